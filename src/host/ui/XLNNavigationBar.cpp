#include "ui/XLNNavigationBar.h"

#include "core/Language.h"
#include "core/Theme.h"
#include "ui/XLNViewController.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// A title never draws smaller than a caption may: past that it ends in an ellipsis.
constexpr qreal kSmallestTitlePoints = 14.0;

} // namespace

XLNNavigationBar::XLNNavigationBar(XLNViewController* owner, XLNNavigationItem* item)
    : QWidget(owner)
    , m_owner(owner)
    , m_item(item)
    , m_left(new XLNButton(this))
    , m_right(new XLNButton(this))
    , m_title(new XLNLabel(this))
{
    setObjectName(QStringLiteral("xlnNavigationBar"));
    setFixedHeight(64);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    m_title->setAlignment(Qt::AlignCenter);
    // A long title shrinks on its line as the kit's labels do (so the fit check measures what is drawn),
    // down to a caption's size, then ends in an ellipsis; text() stays whole.
    m_title->setAdjustsFontSizeToFitWidth(true);
    m_title->setElidesAtEnd(true);
    m_title->applyThemeFontName(QStringLiteral("fontTitle"));
    const qreal titlePoints = QFontInfo(m_title->font()).pointSizeF();
    m_title->setMinimumScaleFactor(titlePoints > kSmallestTitlePoints ? kSmallestTitlePoints / titlePoints : 1.0);
    m_left->setMinimumWidth(64);
    m_right->setMinimumWidth(64);
    layout->addWidget(m_left);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_right);
    connect(m_left, &QPushButton::clicked, this, &XLNNavigationBar::leftTapped);
    connect(m_right, &QPushButton::clicked, this, &XLNNavigationBar::rightTapped);
    connect(m_item, &XLNNavigationItem::changed, this, &XLNNavigationBar::refresh);
    applySkin();
    refresh();
}

void XLNNavigationBar::refresh()
{
    setVisible(!m_item->isEmpty() && !m_forcedHidden);
    m_title->setText(!m_item->titleText().isEmpty() ? m_item->titleText()
                     : m_item->titleKey().isEmpty() ? QString()
                                                    : Language::translate(m_item->titleKey()));

    const bool hasLeft = m_item->leftNavigationItemType() != XLNNavigationItem::NoItem;
    const bool hasRight = m_item->rightNavigationItemType() != XLNNavigationItem::NoItem;
    // An empty side keeps its width so that the title stays centred.
    auto keepSpace = [](QWidget* w) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    };
    keepSpace(m_left);
    keepSpace(m_right);

    // Dismiss is an X, so that it never stands as a word beside an action of the same word.
    const bool dismissMark = m_item->leftNavigationItemType() == XLNNavigationItem::Close
        && m_item->leftTranslationKey() == QStringLiteral("buttonClose") && m_item->leftImageName().isEmpty();
    if (dismissMark) {
        m_left->applyTranslationKey({});
        m_left->setText({});
        m_left->applyImageName(QStringLiteral("close"));
        m_left->setAccessibleName(Language::translate(QStringLiteral("buttonClose")));
    } else {
        m_left->applyTranslationKey(m_item->leftTranslationKey());
        if (m_item->leftTranslationKey().isEmpty())
            m_left->setText({});
        m_left->applyImageName(m_item->leftImageName());
        m_left->setAccessibleName({});
    }
    m_left->setVisible(hasLeft && m_item->isLeftBarButtonVisible());
    m_left->setEnabled(m_item->isLeftBarButtonEnabled());

    m_right->applyTranslationKey(m_item->rightTranslationKey());
    if (m_item->rightTranslationKey().isEmpty())
        m_right->setText({});
    m_right->applyImageName(m_item->rightImageName());
    m_right->setVisible(hasRight && m_item->isRightBarButtonVisible());
    m_right->setEnabled(m_item->isRightBarButtonEnabled());
}

void XLNNavigationBar::setForcedHidden(bool hidden)
{
    m_forcedHidden = hidden;
    refresh();
}

void XLNNavigationBar::applySkin()
{
    m_title->applyThemeTextColorName(QStringLiteral("navigationBarTextColor"));
    m_left->applyThemeBackgroundColorName(QStringLiteral("navigationBarButtonColor"));
    // A light button on the bar: its text takes the bar's colour to stay readable.
    m_left->applyThemeTextColorName(QStringLiteral("navigationBarBackgroundColor"));
    // The screen's action stands out from the bar it sits on: a light fill with the bar's colour as text.
    m_right->applyThemeBackgroundColorName(QStringLiteral("navigationBarButtonColor"));
    m_right->applyThemeTextColorName(QStringLiteral("navigationBarBackgroundColor"));
    update();
}

void XLNNavigationBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.fillRect(rect(), Theme::color(QStringLiteral("navigationBarBackgroundColor")));
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(QStringLiteral("separatorColor")));
}

void XLNNavigationBar::leftTapped()
{
    if (!m_owner)
        return;
    if (m_item->leftNavigationItemType() == XLNNavigationItem::Back)
        m_owner->didBackButtonTapped(m_left);
    else if (m_item->leftNavigationItemType() == XLNNavigationItem::Close)
        m_owner->didCloseButtonTapped(m_left);
}

void XLNNavigationBar::rightTapped()
{
    if (!m_owner)
        return;
    if (m_item->rightNavigationItemType() == XLNNavigationItem::Right)
        m_owner->didDoneButtonTapped(m_right);
    else if (m_item->rightNavigationItemType() == XLNNavigationItem::ImageButton)
        m_owner->didImageButtonTapped(m_right);
}
