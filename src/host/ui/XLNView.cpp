#include "ui/XLNViewController.h"

#include "core/Theme.h"
#include "ui/XLNTreeRefresh.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyleOption>

namespace {

// Walks the widgets below root: the kit's leaf controls get leafFn, nested views viewFn (they refresh their
// own subtree); nested screens are left alone, they refresh themselves.
template <class LeafFn, class ViewFn>
void walk(QWidget* root, LeafFn leafFn, ViewFn viewFn)
{
    const auto children = root->children();
    for (QObject* o : children) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || qobject_cast<XLNViewController*>(w))
            continue;
        if (auto* v = qobject_cast<XLNView*>(w)) {
            if (v->isAwake())
                viewFn(v);
            continue;
        }
        leafFn(w);
        walk(w, leafFn, viewFn);
    }
}

} // namespace

namespace XLNTreeRefresh {

void applyLanguage(QWidget* root)
{
    walk(
        root,
        [](QWidget* w) {
            if (auto* l = qobject_cast<XLNLabel*>(w))
                l->applyLanguage();
            else if (auto* b = qobject_cast<XLNButton*>(w))
                b->applyLanguage();
            else if (auto* t = qobject_cast<XLNTextField*>(w))
                t->applyLanguage();
        },
        [](XLNView* v) { v->applyLanguage(); });
}

void applySkin(QWidget* root)
{
    walk(
        root,
        [](QWidget* w) {
            if (auto* l = qobject_cast<XLNLabel*>(w))
                l->applySkin();
            else if (auto* b = qobject_cast<XLNButton*>(w))
                b->applySkin();
            else if (auto* t = qobject_cast<XLNTextField*>(w))
                t->applySkin();
            else if (auto* i = qobject_cast<XLNImageView*>(w))
                i->applySkin();
        },
        [](XLNView* v) { v->applySkin(); });
}

} // namespace XLNTreeRefresh

// ---- XLNView

XLNView::XLNView(QWidget* parent)
    : QWidget(parent)
{
    NotificationCenter::defaultCenter().addObserver(this, LanguageDidChangeNotification, [this](const Notification&) {
        // Only top views of a tree refresh here; nested ones follow their parent's applyLanguage.
        if (m_awake && !qobject_cast<XLNView*>(parentWidget()) && !findParentScreen())
            applyLanguage();
    });
}

XLNView::~XLNView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool XLNView::findParentScreen() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<XLNViewController*>(w))
            return true;
    }
    return false;
}

void XLNView::xlnDidConstruct()
{
    if (m_awake)
        return;
    m_awake = true;
    awakeFromNib();
    applySkin();
    applyLanguage();
}

void XLNView::applySkin()
{
    if (!m_backgroundColorName.isEmpty())
        XLNTheme::applyThemeBackgroundColorName(this, m_backgroundColorName);
    // Subviews of a view that is still being built get their hooks when they are woken themselves.
    XLNTreeRefresh::applySkin(this);
}

void XLNView::applyLanguage()
{
    XLNTreeRefresh::applyLanguage(this);
}

void XLNView::applyThemeBackgroundColorName(const QString& colorName)
{
    m_backgroundColorName = colorName;
    XLNTheme::applyThemeBackgroundColorName(this, colorName);
}

bool XLNView::event(QEvent* event)
{
    if (event->type() == QEvent::Polish)
        xlnDidConstruct();
    return QWidget::event(event);
}

void XLNView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        xlnDidConstruct();
}

void XLNView::paintEvent(QPaintEvent* event)
{
    // Lets style sheets give a plain view a background.
    QStyleOption option;
    option.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
    QWidget::paintEvent(event);
}

// ---- Cells

void XLNCellTouch::press(const QMouseEvent* event)
{
    // A cell that appeared under the finger ignores the rest of the tap that made it appear.
    pressed = event->button() == Qt::LeftButton && !guard.ignorePress(event);
    pressPosition = event->globalPosition();
}

bool XLNCellTouch::release(const QWidget* cell, const QMouseEvent* event)
{
    // A tap is a press and release in one place; a finger that dragged the list has scrolled, not tapped.
    const bool tap = pressed && event->button() == Qt::LeftButton && cell->rect().contains(event->position().toPoint())
        && (event->globalPosition() - pressPosition).manhattanLength() <= QApplication::startDragDistance();
    pressed = false;
    return tap;
}

bool XLNCellTouch::setSelected(bool value)
{
    if (selected == value)
        return false;
    selected = value;
    return true;
}

void XLNCellTouch::paint(QWidget* cell) const
{
    if (!selected && !pressed)
        return;
    QPainter p(cell);
    // A pressed cell shows the touch at once; the selection stays after it.
    p.fillRect(cell->rect(), Theme::color(selected ? selectedColorName : selectedColorName + QStringLiteral("||50")));
}

XLNTableViewCell::XLNTableViewCell(QWidget* parent)
    : XLNView(parent)
{
    setMinimumHeight(XLNMinimumTouchSize);
    setAttribute(Qt::WA_StyledBackground, true);
}

void XLNTableViewCell::setSelected(bool selected)
{
    if (!m_touch.setSelected(selected))
        return;
    update();
    emit selectedChanged(this, selected);
}

void XLNTableViewCell::mousePressEvent(QMouseEvent* event)
{
    // Left unaccepted, so that a scrolling list still sees the press.
    XLNView::mousePressEvent(event);
    m_touch.press(event);
    update();
}

void XLNTableViewCell::showEvent(QShowEvent* event)
{
    XLNView::showEvent(event);
    m_touch.guard.shown();
}

void XLNTableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    XLNView::mouseReleaseEvent(event);
    const bool tap = m_touch.release(this, event);
    update();
    if (tap)
        emit tapped(this);
}

void XLNTableViewCell::paintEvent(QPaintEvent* event)
{
    XLNView::paintEvent(event);
    m_touch.paint(this);
}

XLNCollectionViewCell::XLNCollectionViewCell(QWidget* parent)
    : XLNView(parent)
{
    setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    setAttribute(Qt::WA_StyledBackground, true);
}

void XLNCollectionViewCell::setSelected(bool selected)
{
    if (m_touch.setSelected(selected))
        update();
}

void XLNCollectionViewCell::mousePressEvent(QMouseEvent* event)
{
    // Left unaccepted, so that a scrolling list still sees the press.
    XLNView::mousePressEvent(event);
    m_touch.press(event);
    update();
}

void XLNCollectionViewCell::showEvent(QShowEvent* event)
{
    XLNView::showEvent(event);
    m_touch.guard.shown();
}

void XLNCollectionViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    XLNView::mouseReleaseEvent(event);
    const bool tap = m_touch.release(this, event);
    update();
    if (tap)
        emit tapped(this);
}

void XLNCollectionViewCell::paintEvent(QPaintEvent* event)
{
    XLNView::paintEvent(event);
    m_touch.paint(this);
}
