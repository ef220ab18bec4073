/*
 * Runs a screen's life: it builds a bar above a content area, loads the content once just before
 * the first show, and turns Qt's show and hide events into the appearance hooks. Closing looks for
 * whoever holds the screen, first a top container, then a navigation stack, then its own window.
 * Embedded children find their navigation controller and container through the parent link set
 * here. Links to other screens are guarded pointers, so a destroyed one reads as null.
 */
#include "ui/XLNViewController.h"

#include "core/Theme.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationBar.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNTreeRefresh.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

XLNViewController::XLNViewController(QWidget* parent)
    : QWidget(parent)
    , m_navigationItem(new XLNNavigationItem(this))
{
    m_rootLayout = new QVBoxLayout(this);
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_rootLayout->setSpacing(0);
    m_navigationBar = new XLNNavigationBar(this, m_navigationItem);
    m_rootLayout->addWidget(m_navigationBar);
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("xlnContentView"));
    // The stretch gives the content all the height the bar leaves.
    m_rootLayout->addWidget(m_contentView, 1);

    NotificationCenter::defaultCenter().addObserver(this, LanguageDidChangeNotification, [this](const Notification&) {
        // A screen not loaded yet needs nothing here, as loading applies the current language at
        // its end.
        if (m_loaded)
            applyLanguage();
    });
}

XLNViewController::~XLNViewController()
{
    // The observers capture this screen, so they must go before it does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void XLNViewController::xlnDidConstruct()
{
    if (m_constructed)
        return;
    // Set before the hook runs, so a postInit that leads back here does not start a second time.
    m_constructed = true;
    postInit();
}

void XLNViewController::loadViewIfNeeded()
{
    if (m_loaded)
        return;
    xlnDidConstruct();
    // Marked before the hooks, so one that asks for the view again returns at once instead of
    // recursing. Skin and language come last because they walk the widgets the two hooks have
    // built.
    m_loaded = true;
    loadView();
    viewDidLoad();
    applySkin();
    applyLanguage();
}

void XLNViewController::applySkin()
{
    XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("screenBackgroundColor"));
    m_navigationBar->applySkin();
    // The walk covers the content area and what lies in it; the bar is its sibling and is
    // refreshed separately.
    XLNTreeRefresh::applySkin(m_contentView);
}

void XLNViewController::applyLanguage()
{
    m_navigationBar->refresh();
    XLNTreeRefresh::applyLanguage(m_contentView);
}

bool XLNViewController::event(QEvent* event)
{
    // Polished just before the first show, before the children are shown: widgets built by the load
    // hooks then show with the screen instead of staying hidden.
    if (event->type() == QEvent::Polish)
        loadViewIfNeeded();
    return QWidget::event(event);
}

void XLNViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system's own shows, such as a restored window, do not count as a new appearance.
    if (event->spontaneous())
        return;
    loadViewIfNeeded();
    viewWillAppear();
    const bool first = !m_appeared;
    // Stays true after a hide: it means the screen has been shown at least once.
    m_appeared = true;
    if (first)
        viewWillAppearForFirstTime();
    // "Did appear" once the show has been processed and painted.
    QPointer<XLNViewController> self(this);
    // By the time the timer fires the screen may be deleted or hidden again. A screen hidden that
    // early gets no "did appear", and its first-time hook waits for a later show.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        self->viewDidAppear();
        if (!self->m_didAppearOnce) {
            self->m_didAppearOnce = true;
            self->viewDidAppearForFirstTime();
        }
    });
}

void XLNViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide before any show has no appearance to end.
    if (event->spontaneous() || !m_appeared)
        return;
    viewWillDisappear();
    viewDidDisappear();
}

void XLNViewController::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void XLNViewController::closeEvent(QCloseEvent* event)
{
    // Sent before the base handles the event, so listeners hear of it while the window is still
    // open.
    emit viewControllerWillClose(this);
    QWidget::closeEvent(event);
}

void XLNViewController::embedContentInScrollArea()
{
    if (m_scrollArea)
        return;
    m_scrollArea = new QScrollArea(this);
    // The content follows the viewport's width, so it scrolls vertically and needs no horizontal
    // bar.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A finger drags the content; the bar only shows where it is.
    XLNTouch::enableTouchScrolling(m_scrollArea);
    // The content view itself moves into the scroll area, so view() returns the same widget before
    // and after.
    m_rootLayout->removeWidget(m_contentView);
    m_scrollArea->setWidget(m_contentView);
    m_rootLayout->addWidget(m_scrollArea, 1);
}

// ---- notifications

void XLNViewController::registerNotification(const QString& name)
{
    if (name.isEmpty())
        return;
    // Asking twice must not deliver twice.
    NotificationCenter::defaultCenter().removeObserver(this, name);
    NotificationCenter::defaultCenter().addObserver(this, name,
                                                    [this](const Notification& n) { notificationCenter(n); });
}

void XLNViewController::unregisterNotification(const QString& name)
{
    if (name.isEmpty()) {
        // Everything the screen asked for; the language switch stays.
        NotificationCenter::defaultCenter().removeObserver(this);
        // The call above also removed the constructor's language observer, so it is added again.
        NotificationCenter::defaultCenter().addObserver(this, LanguageDidChangeNotification,
                                                        [this](const Notification&) {
                                                            if (m_loaded)
                                                                applyLanguage();
                                                        });
        return;
    }
    // Giving up the language notification by name is ignored, or the screen would stop following
    // language switches.
    if (name != LanguageDidChangeNotification)
        NotificationCenter::defaultCenter().removeObserver(this, name);
}

void XLNViewController::postNotificationNamed(const QString& name, const QVariant& mainModel) const
{
    ::postNotificationNamed(name, mainModel);
}

// ---- navigation

void XLNViewController::setNavigationBarHidden(bool hidden)
{
    m_navigationBar->setForcedHidden(hidden);
}

bool XLNViewController::isNavigationBarHidden() const
{
    return m_navigationBar->isForcedHidden();
}

XLNButton* XLNViewController::leftBarButton() const
{
    return m_navigationItem->leftNavigationItemType() == XLNNavigationItem::NoItem ? nullptr
                                                                                  : m_navigationBar->leftButton();
}

XLNButton* XLNViewController::rightBarButton() const
{
    return m_navigationItem->rightNavigationItemType() == XLNNavigationItem::NoItem ? nullptr
                                                                                   : m_navigationBar->rightButton();
}

void XLNViewController::setXlnNavigationController(XLNNavigationController* controller)
{
    m_navigationController = controller;
}

void XLNViewController::setTopContainerViewController(TopContainerViewController* container)
{
    m_topContainer = container;
}

// The screen's own controller wins; otherwise the nearest one up the chain of parents, so a child
// embedded in a pushed screen uses that screen's stack.
XLNNavigationController* XLNViewController::xlnNavigationController() const
{
    if (m_navigationController)
        return m_navigationController;
    for (const XLNViewController* p = m_parentViewController; p; p = p->m_parentViewController) {
        if (p->m_navigationController)
            return p->m_navigationController;
    }
    return nullptr;
}

TopContainerViewController* XLNViewController::topContainerViewController() const
{
    if (m_topContainer)
        return m_topContainer;
    // A screen held by a navigation controller takes that controller's answer, even a null one,
    // without asking its parent. The comparison with this keeps a controller linked to itself from
    // recursing forever.
    if (m_navigationController && m_navigationController != this)
        return m_navigationController->topContainerViewController();
    if (m_parentViewController)
        return m_parentViewController->topContainerViewController();
    return nullptr;
}

// Tries the holders in order and stops at the first that applies. An embedded child with none of
// them stays open, since it is not a window.
void XLNViewController::didCloseButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (TopContainerViewController* container = topContainerViewController()) {
        container->dismissWithReturnedObject({});
        return;
    }
    XLNNavigationController* nav = xlnNavigationController();
    // The last screen of a stack is not popped here, and a child embedded in a stacked screen is
    // not in the list itself; both go on to the window check.
    if (nav && nav != this && nav->count() > 1 && nav->viewControllers().contains(this)) {
        // Screens above this one go first. Closing B in the stack A, B, C, D pops D and C, then B,
        // and leaves A on top.
        while (nav->topViewController() && nav->topViewController() != this)
            nav->popViewController();
        nav->popViewController();
        return;
    }
    if (isWindow())
        close();
}

// Pops only when this screen is on top with another beneath it; in other cases, such as the first
// screen of a stack, Back acts as Close.
void XLNViewController::didBackButtonTapped(QObject* sender)
{
    XLNNavigationController* nav = xlnNavigationController();
    if (nav && nav != this && nav->count() > 1 && nav->topViewController() == this) {
        nav->popViewController();
        return;
    }
    didCloseButtonTapped(sender);
}

// Looks through all nested fields, in three passes because the three editor classes do not derive
// from one another. Hidden and read-only fields hold no typing to lose. A line edit's modified
// flag is set by the user's edits and cleared by setText, so a prefilled field does not block the
// tap.
bool XLNViewController::dismissesOnOutsideTap() const
{
    for (const QLineEdit* field : findChildren<QLineEdit*>()) {
        if (field->isVisible() && !field->isReadOnly() && field->isModified())
            return false;
    }
    for (const QPlainTextEdit* notes : findChildren<QPlainTextEdit*>()) {
        if (notes->isVisible() && !notes->isReadOnly() && notes->document()->isModified())
            return false;
    }
    for (const QTextEdit* notes : findChildren<QTextEdit*>()) {
        if (notes->isVisible() && !notes->isReadOnly() && notes->document()->isModified())
            return false;
    }
    return true;
}

XLNViewController* XLNViewController::topMostPresentedViewController()
{
    XLNViewController* vc = this;
    QList<XLNViewController*> seen;
    // The list of visited screens ends a loop of links: if A presents B and B presents A, the walk
    // goes A, B, A and returns A.
    while (vc->presentedViewController() && !seen.contains(vc)) {
        seen.append(vc);
        vc = vc->presentedViewController();
    }
    return vc;
}

// ---- children

void XLNViewController::setChildViewControllerToView(XLNViewController* child, QWidget* container)
{
    if (!child || !container)
        return;
    child->xlnDidConstruct();
    // An area without a layout gets one without margins; one with another kind of layout keeps it,
    // and the child is added there.
    auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
    if (!container->layout()) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    child->setParent(container);
    if (layout)
        layout->addWidget(child);
    else
        container->layout()->addWidget(child);
    // Linked before the show, because the hooks that run during it may ask for the navigation
    // controller or container, which are found through the parent.
    child->m_parentViewController = this;
    // Children deleted elsewhere leave null entries; they are dropped here, and a child moved to
    // another area is not listed twice.
    m_children.removeAll(nullptr);
    if (!m_children.contains(child))
        m_children.append(child);
    // Changing the parent hides a widget, so it must be shown explicitly.
    child->show();
}

void XLNViewController::removeChildViewControllersFromView(QWidget* container)
{
    if (!container)
        return;
    for (const QPointer<XLNViewController>& c : std::as_const(m_children)) {
        if (!c || c->parentWidget() != container)
            continue;
        // Hidden while still linked, so the disappearance hooks can reach the parent's navigation.
        c->hide();
        if (container->layout())
            container->layout()->removeWidget(c);
        c->setParent(nullptr);
        c->m_parentViewController = nullptr;
        // Deleted later, since this may have been called from one of the child's own handlers.
        c->deleteLater();
    }
    // The loop leaves the list alone while walking it; a cleared parent link marks what it
    // removed, and children in other areas keep theirs.
    m_children.removeIf([container](const QPointer<XLNViewController>& c) {
        return c.isNull() || c->m_parentViewController.isNull();
    });
}

QList<XLNViewController*> XLNViewController::childViewControllers() const
{
    QList<XLNViewController*> out;
    for (const auto& c : m_children) {
        if (c)
            out.append(c);
    }
    return out;
}

// ---- saving

bool XLNViewController::updateModelsArray(const RecordList& records)
{
    return updateModelsArray(records, nullptr);
}

bool XLNViewController::updateModelsArray(const RecordList& records, Error* error)
{
    // A local error lets the failure be logged even when the caller passed no place for one.
    Error e;
    if (PersistentRecord::saveModelsArray(records, &e))
        return true;
    logUpdateError(e.errorMessage() + (e.detail().isEmpty() ? QString() : QStringLiteral(" (") + e.detail() + QLatin1Char(')')));
    setError(error, e);
    return false;
}

bool XLNViewController::deleteModelsArray(const RecordList& records)
{
    return deleteModelsArray(records, nullptr);
}

bool XLNViewController::deleteModelsArray(const RecordList& records, Error* error)
{
    Error e;
    if (PersistentRecord::deleteModelsArray(records, &e))
        return true;
    logUpdateError(e.errorMessage() + (e.detail().isEmpty() ? QString() : QStringLiteral(" (") + e.detail() + QLatin1Char(')')));
    setError(error, e);
    return false;
}

void XLNViewController::logUpdateError(const QString& text) const
{
    // The class name comes from the meta-object, so a subclass declared with Q_OBJECT is logged
    // under its own name.
    qWarning().noquote() << metaObject()->className() << "save failed:" << text;
}

// ---- scroll screen

XLNScrollViewController::XLNScrollViewController(QWidget* parent)
    : XLNViewController(parent)
{
    // Done at construction, so whatever loadView puts into view() is already inside the scroll
    // area.
    embedContentInScrollArea();
}
