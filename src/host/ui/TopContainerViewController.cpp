#include "ui/TopContainerViewController.h"

#include "ui/XLNScanRouter.h"

#include "core/Theme.h"
#include "ui/XLNProgressHUD.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNViewController.h"

#include <algorithm>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QPointer<QWidget>& mainWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}

QList<QPointer<TopContainerViewController>>& liveContainers()
{
    static QList<QPointer<TopContainerViewController>> list;
    return list;
}

XLNViewController* screenOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* vc = qobject_cast<XLNViewController*>(w))
            return vc;
    }
    return nullptr;
}

constexpr int kWindowMargin = 16;

// Keys go to the top-most modal container of their window only: the overlay already takes the taps, and a
// hardware keyboard must not reach a button under a lock screen or a popup by Tab and Space.
class KeyGuard : public QObject {
public:
    static void install()
    {
        static KeyGuard* guard = nullptr;
        if (!guard && QCoreApplication::instance()) {
            guard = new KeyGuard(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(guard);
        }
    }

protected:
    explicit KeyGuard(QObject* parent)
        : QObject(parent)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target)
            return false;
        // Escape from outside the top-most sheet or popover of the window (the focus was left under it)
        // leaves that sheet; from inside, the focused widget has it first (a pad, a list) and the
        // container gets it when nobody took it.
        if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            const auto containers = TopContainerViewController::visibleContainers();
            for (auto it = containers.crbegin(); it != containers.crend(); ++it) {
                TopContainerViewController* sheet = *it;
                if (!sheet->isVisible() || sheet->window() != target->window())
                    continue;
                if (sheet == target || sheet->isAncestorOf(target))
                    return false;
                sheet->leaveByWayOut();
                return true;
            }
        }
        TopContainerViewController* top = nullptr;
        const auto containers = TopContainerViewController::visibleContainers();
        for (auto it = containers.crbegin(); it != containers.crend(); ++it) {
            if (!(*it)->isPopover() && (*it)->isVisible() && (*it)->window() == target->window()) {
                top = *it;
                break;
            }
        }
        if (!top || top == target || top->isAncestorOf(target))
            return false;
        // A key the focused field did not take (Shift for a capital, Ctrl, Alt) travels up the field's
        // parents and so reaches widgets under the container: it came from inside, so it stops here and
        // the focus stays in the field.
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == top || top->isAncestorOf(focus)))
            return true;
        // Anything above the container (a progress indicator over it, a later popover) keeps its keys; a
        // sheet under it does not (its fields are out of sight).
        const qsizetype topAt = containers.indexOf(top);
        for (QWidget* w = target; w; w = w->parentWidget()) {
            auto* other = qobject_cast<TopContainerViewController*>(w);
            if (other && other != top && !(containers.contains(other) && containers.indexOf(other) < topAt))
                return false;
        }
        if (t == QEvent::KeyPress && top->containerXLNViewController())
            top->containerXLNViewController()->setFocus(Qt::OtherFocusReason);
        return true;
    }
};

} // namespace

QSize TopContainerViewController::sizeForSizeCode(int sizeCode, const QSize& windowSize)
{
    const int W = windowSize.width();
    const int H = windowSize.height();
    // Fractions of the window, measured on a 1024 x 768 terminal (where the sizes are the host's classic
    // ones), so that a popup grows with a larger screen; each with a floor for small windows.
    auto part = [](int whole, int num, int den, int floor) { return qMax(floor, whole * num / den); };
    QSize s;
    switch (sizeCode) {
    case Small:
        s = QSize(part(W, 480, 1024, 420), part(H, 560, 768, 480));
        break;
    case Large:
        s = QSize(part(W, 880, 1024, 720), part(H, 700, 768, 560));
        break;
    case AlmostFull:
        s = QSize(W - 2 * 40, H - 2 * 32);
        break;
    case NarrowTall:
        s = QSize(part(W, 520, 1024, 460), H - 2 * 40);
        break;
    case BottomSheet:
        // With room for the bar that carries the sheet's ✕ above its content.
        s = QSize(W, qMax(376, H * 62 / 100));
        break;
    case FullScreen:
        return windowSize;
    case Medium:
    default:
        s = QSize(part(W, 640, 1024, 560), part(H, 560, 768, 480));
        break;
    }
    const int maxW = sizeCode == BottomSheet ? W : W - 2 * kWindowMargin;
    const int maxH = H - 2 * kWindowMargin;
    return QSize(qBound(XLNMinimumTouchSize, s.width(), qMax(XLNMinimumTouchSize, maxW)),
                 qBound(XLNMinimumTouchSize, s.height(), qMax(XLNMinimumTouchSize, maxH)));
}

void TopContainerViewController::setMainWindow(QWidget* window)
{
    mainWindowRef() = window;
}

QWidget* TopContainerViewController::mainWindow()
{
    return mainWindowRef();
}

QList<TopContainerViewController*> TopContainerViewController::visibleContainers()
{
    QList<TopContainerViewController*> out;
    liveContainers().removeAll(nullptr);
    for (const auto& c : std::as_const(liveContainers())) {
        if (c && !c->m_dismissed)
            out.append(c);
    }
    return out;
}

QWidget* TopContainerViewController::hostWindowFor(QWidget* from)
{
    // A screen that is not on screen yet is presented over the application's window instead.
    if (from && from->window()->isVisible())
        return from->window();
    if (mainWindowRef())
        return mainWindowRef();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (w->isVisible() && !qobject_cast<TopContainerViewController*>(w))
            return w;
    }
    return from ? from->window() : nullptr;
}

TopContainerViewController::TopContainerViewController(XLNViewController* vc, QWidget* host)
    : QWidget(host)
    , m_vc(vc)
    , m_panel(new QWidget(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_panel->setObjectName(QStringLiteral("topContainerPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, Theme::color(QStringLiteral("screenBackgroundColor")));
    m_panel->setPalette(pal);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    vc->setParent(m_panel);
    layout->addWidget(vc);
    vc->setTopContainerViewController(this);
    liveContainers().append(this);
    // A screen deleted from elsewhere takes its container along.
    m_vcDestroyed = connect(vc, &QObject::destroyed, this, [this] {
        if (!m_dismissed)
            dismissWithReturnedObject({});
    });
    if (!host) {
        // Nothing to cover: the container is its own window.
        resize(1024, 768);
    }
}

TopContainerViewController::~TopContainerViewController()
{
    disconnect(m_vcDestroyed);
    liveContainers().removeAll(this);
    liveContainers().removeAll(nullptr);
}

TopContainerViewController* TopContainerViewController::present(XLNViewController* vc, QWidget* from,
                                                                int sizeCode, bool fromBottom, bool progressHud)
{
    if (!vc)
        return nullptr;
    vc->xlnDidConstruct();
    auto* container = new TopContainerViewController(vc, hostWindowFor(from));
    container->m_sizeCode = sizeCode;
    container->m_fromBottom = fromBottom;
    container->showContainer(from);
    if (progressHud)
        XLNProgressHUD::showHUDAddedTo(vc);
    return container;
}

TopContainerViewController* TopContainerViewController::presentVCWithSizeFromVC(XLNViewController* vc,
                                                                                 int sizeCode, QWidget* from)
{
    return present(vc, from, sizeCode, false, false);
}

TopContainerViewController* TopContainerViewController::presentFromBottomVCWithSizeFromVC(XLNViewController* vc,
                                                                                           int sizeCode,
                                                                                           QWidget* from)
{
    return present(vc, from, sizeCode, true, false);
}

TopContainerViewController* TopContainerViewController::presentVCWithProgressHudWithSizeFromVC(
    XLNViewController* vc, bool progressHud, int sizeCode, QWidget* from)
{
    return present(vc, from, sizeCode, false, progressHud);
}

TopContainerViewController* TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
    XLNViewController* vc, bool progressHud, QWidget* from, bool usingNavBar, QSize customSize, QMargins customInsets)
{
    if (!vc)
        return nullptr;
    // The bar follows the screen's own navigation item; a screen without items shows none either way.
    Q_UNUSED(usingNavBar);
    vc->xlnDidConstruct();
    auto* container = new TopContainerViewController(vc, hostWindowFor(from));
    container->m_custom = true;
    container->m_customSize = customSize;
    container->m_customInsets = customInsets;
    container->showContainer(from);
    if (progressHud)
        XLNProgressHUD::showHUDAddedTo(vc);
    return container;
}

TopContainerViewController* TopContainerViewController::presentPopoverVCFromViewWithSize(XLNViewController* vc,
                                                                                         QWidget* anchor,
                                                                                         QSize size)
{
    if (!vc)
        return nullptr;
    vc->xlnDidConstruct();
    auto* container = new TopContainerViewController(vc, hostWindowFor(anchor));
    container->m_anchor = anchor;
    container->m_customSize = size;
    container->showContainer(anchor);
    return container;
}

void TopContainerViewController::showContainer(QWidget* from)
{
    if (XLNViewController* presenting = screenOf(from)) {
        // Presented over the top-most screen of the chain, as a second popup goes over the first.
        presenting = presenting->topMostPresentedViewController();
        m_presenting = presenting;
        presenting->setPresentedViewController(m_vc);
        if (m_vc)
            m_vc->setPresentingViewController(presenting);
    }
    if (QWidget* host = parentWidget()) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    m_panel->installEventFilter(this);
    placePanel();
    KeyGuard::install();
    // The scan routers see every key before the guard does.
    XLNScanRouter::install();
    show();
    raise();
    // What the screen inside presented while it appeared (a printer choice, an alert) lies over it, not
    // under it.
    liveContainers().removeAll(nullptr);
    const qsizetype own = liveContainers().indexOf(this);
    for (qsizetype i = own + 1; own >= 0 && i < liveContainers().size(); ++i) {
        TopContainerViewController* later = liveContainers().at(i);
        if (later && !later->m_dismissed && later->parentWidget() == parentWidget())
            later->raise();
    }
    // The keyboard goes into the sheet: to its first field that takes text (a search, a code: a scanner
    // types there at once), else to the screen itself; a screen that placed the focus inside keeps it.
    QWidget* focus = window()->focusWidget();
    if (m_vc && !(focus && isAncestorOf(focus))) {
        QWidget* target = m_vc;
        for (QLineEdit* field : m_vc->findChildren<QLineEdit*>()) {
            // A date's own editor is tapped for its calendar, not typed into.
            if (field->isVisible() && field->isEnabled() && !field->isReadOnly() && field->focusPolicy() != Qt::NoFocus
                && !qobject_cast<QAbstractSpinBox*>(field->parentWidget())) {
                target = field;
                break;
            }
        }
        target->setFocus(Qt::OtherFocusReason);
    }
    // Listeners are added by the presenter after this returns; they hear it before the first paint.
    QPointer<TopContainerViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->m_dismissed)
                return;
            // A sheet always has a way out a finger can see: a screen its presenter left without a left item
            // gets the ✕ (alerts and pads, placed by their own size, have their answers and keys). So does a
            // popover that shows a bar; a bare list dropped from its button closes by a tap beside it.
            const bool barredPopover = self->isPopover() && self->m_vc && !self->m_vc->isNavigationBarHidden()
                && !self->m_vc->xlnNavigationItem()->isEmpty();
            if (!self->m_custom && (!self->isPopover() || barredPopover) && self->m_vc) {
                XLNViewController* root = self->m_vc;
                if (auto* navigation = qobject_cast<XLNNavigationController*>(root); navigation && navigation->rootViewController()
                    && !navigation->rootViewController()->isNavigationBarHidden())
                    root = navigation->rootViewController();
                if (root->xlnNavigationItem()->leftNavigationItemType() == XLNNavigationItem::NoItem && root->canBeDismissed())
                    root->addNavigationItemType(XLNNavigationItem::Close);
            }
            const auto listeners = self->m_listeners;
            for (const Listener& listener : listeners) {
                if (listener.isQObject && !listener.guard)
                    continue;
                listener.delegate->topContainerViewControllerWillAppear(self);
            }
        },
        Qt::QueuedConnection);
}

QRect TopContainerViewController::popoverRectForAnchor(const QRect& anchor, const QSize& preferred,
                                                       const QSize& area)
{
    // A margin from the window's edges so the frame and the list's indicator stay on screen, and the
    // popover never touches the edge a finger slides in from; a tiny window gives the margin up.
    const int margin = qMax(0, qMin(kWindowMargin, qMin(area.width(), area.height()) / 8));
    const QRect room(QPoint(margin, margin), area - QSize(2 * margin, 2 * margin));
    QSize s = preferred.isValid() && !preferred.isEmpty() ? preferred : sizeForSizeCode(Small, area);
    s = s.boundedTo(room.size());
    // Below the anchor, or above it when only there it fits whole; with no room whole on either side,
    // on the side with more room and as high as that room (the list inside scrolls).
    const int gap = 8;
    const int below = room.bottom() + 1 - (anchor.bottom() + gap);
    const int above = anchor.top() - gap - room.top();
    int y;
    if (s.height() <= below) {
        y = anchor.bottom() + gap;
    } else if (s.height() <= above) {
        y = anchor.top() - gap - s.height();
    } else if (below >= above && below >= XLNMinimumTouchSize) {
        s.setHeight(below);
        y = anchor.bottom() + gap;
    } else if (above > below && above >= XLNMinimumTouchSize) {
        s.setHeight(above);
        y = anchor.top() - gap - s.height();
    } else {
        y = room.top() + (room.height() - s.height()) / 2;
    }
    // Centred on the anchor, shifted sideways to stay inside.
    int x = anchor.center().x() - s.width() / 2;
    x = qBound(room.left(), x, qMax(room.left(), room.right() + 1 - s.width()));
    y = qBound(room.top(), y, qMax(room.top(), room.bottom() + 1 - s.height()));
    return QRect(QPoint(x, y), s);
}

void TopContainerViewController::placePanel()
{
    const QSize area = size();
    QRect r;
    if (m_anchor) {
        const QRect a(mapFromGlobal(m_anchor->mapToGlobal(QPoint(0, 0))), m_anchor->size());
        r = popoverRectForAnchor(a, m_customSize, area);
        // A popover whose content does not scroll (a calendar's weeks) is never squeezed under its least
        // height beside its anchor, its last row under its bottom keys: it grows within the window, over
        // the anchor if it must.
        if (m_vc && m_vc->layout()) {
            const int margin = qMax(0, qMin(kWindowMargin, qMin(area.width(), area.height()) / 8));
            const int needed = std::min(m_vc->minimumSizeHint().height(), area.height() - 2 * margin);
            if (needed > r.height()) {
                r.setHeight(needed);
                r.moveTop(std::clamp(r.top(), margin, area.height() - margin - needed));
            }
        }
    } else if (m_custom) {
        const QMargins& in = m_customInsets;
        QSize s = m_customSize.isValid() && !m_customSize.isEmpty() ? m_customSize : sizeForSizeCode(Medium, area);
        const bool lFree = in.left() == FreeInset, rFree = in.right() == FreeInset;
        const bool tFree = in.top() == FreeInset, bFree = in.bottom() == FreeInset;
        // Within the window less its fixed insets: a panel kept off the bottom edge must not be pushed past
        // the top one instead.
        const QSize room(area.width() - (lFree ? 0 : in.left()) - (rFree ? 0 : in.right()),
                         area.height() - (tFree ? 0 : in.top()) - (bFree ? 0 : in.bottom()));
        // A screen whose content grows after it was shown (a form scaled to a larger screen) grows its panel
        // too, within that room, rather than have its last row cut.
        if (m_vc && m_vc->layout())
            s = s.expandedTo(m_vc->minimumSizeHint());
        s = s.boundedTo(room.expandedTo(QSize(XLNMinimumTouchSize, XLNMinimumTouchSize))).boundedTo(area);
        int x, y, w = s.width(), h = s.height();
        if (lFree && rFree) {
            x = (area.width() - w) / 2;
        } else if (!lFree && !rFree) {
            x = in.left();
            w = area.width() - in.left() - in.right();
        } else if (!lFree) {
            x = in.left();
        } else {
            x = area.width() - in.right() - w;
        }
        if (tFree && bFree) {
            y = (area.height() - h) / 2;
        } else if (!tFree && !bFree) {
            y = in.top();
            h = area.height() - in.top() - in.bottom();
        } else if (!tFree) {
            y = in.top();
        } else {
            y = area.height() - in.bottom() - h;
        }
        r = QRect(x, y, w, h).intersected(rect());
        if (r.isEmpty())
            r = QRect(QPoint(0, 0), s.boundedTo(area));
    } else {
        QSize s = sizeForSizeCode(m_sizeCode, area);
        // A screen whose rows need more than its size code gives grows, within the window, rather than
        // have its last rows cut at the panel's bottom edge.
        if (m_vc && m_vc->layout()) {
            const int needed = m_vc->minimumSizeHint().height();
            if (needed > s.height())
                s.setHeight(std::min(needed, m_fromBottom ? area.height() : area.height() - 2 * kWindowMargin));
        }
        // A sheet from the bottom narrower than the window stands off its edge, so that its frame and last
        // row are seen whole; one as wide as the window is the window's bottom.
        const int lift = m_fromBottom && s.width() < area.width() ? kWindowMargin : 0;
        s.setHeight(std::min(s.height(), area.height() - lift));
        if (m_fromBottom)
            r = QRect((area.width() - s.width()) / 2, area.height() - s.height() - lift, s.width(), s.height());
        else
            r = QRect((area.width() - s.width()) / 2, (area.height() - s.height()) / 2, s.width(), s.height());
    }
    // The frame is drawn around the panel by this overlay: a panel that moved or shrank leaves none behind.
    if (m_panel->geometry() != r) {
        m_panel->setGeometry(r);
        update();
    }
}

void TopContainerViewController::addDelegate(TopContainerViewControllerDelegate* delegate)
{
    if (!delegate)
        return;
    for (const Listener& l : std::as_const(m_listeners)) {
        if (l.delegate == delegate)
            return;
    }
    QObject* asObject = dynamic_cast<QObject*>(delegate);
    m_listeners.append({delegate, asObject, asObject != nullptr});
}

void TopContainerViewController::removeDelegate(TopContainerViewControllerDelegate* delegate)
{
    m_listeners.removeIf([delegate](const Listener& l) { return l.delegate == delegate; });
}

void TopContainerViewController::dismissWithReturnedObject(const QVariant& returnedObject)
{
    if (m_dismissed)
        return;
    if (m_vc && !m_vc->canBeDismissed())
        return;
    m_dismissed = true;
    disconnect(m_vcDestroyed);
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    if (m_presenting && m_presenting->presentedViewController() == m_vc)
        m_presenting->setPresentedViewController(nullptr);
    XLNViewController* vc = m_vc;
    emit didDismiss(returnedObject);
    const QList<Listener> listeners = m_listeners;
    for (const Listener& l : listeners) {
        if (l.isQObject && l.guard.isNull())
            continue;
        l.delegate->topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(this, vc,
                                                                                              returnedObject);
    }
    liveContainers().removeAll(this);
    deleteLater();
}

bool TopContainerViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    // The screen inside asks for another size (its content grew or shrank): the panel follows.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && !m_dismissed)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void TopContainerViewController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        leaveByWayOut();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TopContainerViewController::mousePressEvent(QMouseEvent* event)
{
    // Outside the panel: a popover closes; a modal sheet closes as its ✕ would when nothing would be lost,
    // and otherwise ignores the tap. Nothing under the overlay gets it either way.
    event->accept();
    if (m_panel->geometry().contains(event->position().toPoint()))
        return;
    if (isPopover()) {
        dismissWithReturnedObject({});
        return;
    }
    XLNViewController* screen = currentScreen();
    if (screen && screen->dismissesOnOutsideTap() && (screen == m_vc || m_vc->dismissesOnOutsideTap()))
        leaveByWayOut();
}

XLNViewController* TopContainerViewController::currentScreen() const
{
    // The top of a navigation, unless the navigation's own bar stands in for the one the top hides.
    if (auto* navigation = qobject_cast<XLNNavigationController*>(m_vc.data())) {
        if (XLNViewController* top = navigation->topViewController(); top && !top->isNavigationBarHidden())
            return top;
    }
    return m_vc;
}

void TopContainerViewController::leaveByWayOut()
{
    if (m_dismissed)
        return;
    XLNViewController* screen = currentScreen();
    if (!screen) {
        dismissWithReturnedObject({});
        return;
    }
    if (!screen->canBeDismissed())
        return;
    const XLNNavigationItem* item = screen->xlnNavigationItem();
    const int type = item->leftNavigationItemType();
    if (type != XLNNavigationItem::NoItem) {
        // The screen closed its way out for now (work under way): so do the keys and the overlay.
        if (!item->isLeftBarButtonEnabled() || !item->isLeftBarButtonVisible())
            return;
        if (XLNButton* button = screen->leftBarButton(); button && button->isVisible()) {
            button->click();
            return;
        }
    }
    if (type == XLNNavigationItem::Back)
        screen->didBackButtonTapped(nullptr);
    else
        screen->didCloseButtonTapped(nullptr);
}

void TopContainerViewController::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.fillRect(rect(), Theme::color(isPopover() ? QStringLiteral("popoverDimColor") : QStringLiteral("overlayDimColor")));
    // A thin frame so the panel stands out even where the dimming is light.
    p.setPen(Theme::color(QStringLiteral("separatorColor")));
    p.drawRect(m_panel->geometry().adjusted(-1, -1, 0, 0));
}
