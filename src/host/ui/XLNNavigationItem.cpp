/*
 * Model behind a navigation bar: at most one item on the left, one on the right, and a title. The
 * type alone decides the side, so adding a second item for a side replaces the first. Setters
 * store their value and emit changed whether or not it differs, and the bar redraws itself from
 * the item on that signal.
 */
#include "ui/XLNViewController.h"

namespace {

bool isLeftType(int type)
{
    return type == XLNNavigationItem::Close || type == XLNNavigationItem::Back;
}

bool isRightType(int type)
{
    return type == XLNNavigationItem::Right || type == XLNNavigationItem::ImageButton;
}

// An ImageButton has no word of its own and gets an empty key, so added without an image name it
// has neither text nor image.
QString defaultKeyForType(int type)
{
    switch (type) {
    case XLNNavigationItem::Close:
        return QStringLiteral("buttonClose");
    case XLNNavigationItem::Back:
        return QStringLiteral("buttonBack");
    case XLNNavigationItem::Right:
        return QStringLiteral("buttonDone");
    default:
        return {};
    }
}

} // namespace

XLNNavigationItem::XLNNavigationItem(QObject* parent)
    : QObject(parent)
{
}

void XLNNavigationItem::addNavigationItemType(int type)
{
    addNavigationItemTypeWithTranslationKey(type, defaultKeyForType(type));
}

void XLNNavigationItem::addNavigationItemTypeWithTranslationKey(int type, const QString& translationKey)
{
    // Key and image exclude each other on a side: setting one clears the other, so nothing of the
    // replaced item remains. Close added after Back, for example, leaves Close with buttonClose.
    // The enabled and visible flags are not touched.
    if (isLeftType(type)) {
        m_leftType = type;
        m_leftKey = translationKey;
        m_leftImage.clear();
    } else if (isRightType(type)) {
        m_rightType = type;
        m_rightKey = translationKey;
        m_rightImage.clear();
    } else {
        qWarning("XLNNavigationItem: unknown item type %d", type);
        return;
    }
    emit changed();
}

void XLNNavigationItem::addNavigationItemTypeWithImageName(int type, const QString& imageName)
{
    if (isLeftType(type)) {
        m_leftType = type;
        m_leftKey.clear();
        m_leftImage = imageName;
    } else if (isRightType(type)) {
        m_rightType = type;
        m_rightKey.clear();
        m_rightImage = imageName;
    } else {
        qWarning("XLNNavigationItem: unknown item type %d", type);
        return;
    }
    emit changed();
}

void XLNNavigationItem::addNavigationItemTypeWithImageNameFromImageBundlePath(int type, const QString& imageName,
                                                                              int bundle)
{
    Q_UNUSED(bundle);
    addNavigationItemTypeWithImageName(type, imageName);
}

void XLNNavigationItem::removeNavigationItemType(int type)
{
    if (m_leftType == type) {
        m_leftType = NoItem;
        m_leftKey.clear();
        m_leftImage.clear();
    }
    if (m_rightType == type) {
        m_rightType = NoItem;
        m_rightKey.clear();
        m_rightImage.clear();
    }
    emit changed();
}

void XLNNavigationItem::applyNavigationTitle(const QString& translationKey)
{
    m_titleKey = translationKey;
    emit changed();
}

// The bar prefers this literal text to a title key while it is not empty; the key stays stored.
void XLNNavigationItem::applyNavigationTitleText(const QString& text)
{
    m_titleText = text;
    emit changed();
}

void XLNNavigationItem::rightBarButtonEnable(bool enable)
{
    m_rightEnabled = enable;
    emit changed();
}

void XLNNavigationItem::rightBarButtonVisible(bool visible)
{
    m_rightVisible = visible;
    emit changed();
}

void XLNNavigationItem::leftBarButtonEnable(bool enable)
{
    m_leftEnabled = enable;
    emit changed();
}

void XLNNavigationItem::leftBarButtonVisible(bool visible)
{
    m_leftVisible = visible;
    emit changed();
}

// The visible flags do not count: an item whose only button is hidden is still not empty, so the
// bar stays.
bool XLNNavigationItem::isEmpty() const
{
    return m_titleKey.isEmpty() && m_titleText.isEmpty() && m_leftType == NoItem && m_rightType == NoItem;
}
