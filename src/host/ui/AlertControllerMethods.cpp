/*
 * Creates alerts, puts each one on screen in its own container and passes a single answer to a
 * delegate. The static show functions set what the kind needs and then call present, which reads
 * those settings to build the screen, so they must be in place first. A tap comes back through the
 * screen's onAction into selectAction, which closes the container, tells the delegate and last
 * opens a road if one was chosen. Function-local statics hold what all alerts share: the shown
 * list, the held words, the default delegate and the error roads.
 */
#include "ui/AlertControllerMethods.h"

#include "core/Language.h"
#include "ui/AlertViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QHash>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>

#include <utility>

namespace {

// In order of presentation, so the last is the newest. The pointers are weak: an alert deleted
// with its container leaves a null entry, which visibleAlertObjects clears out.
QList<QPointer<AlertControllerMethods>>& shownAlerts()
{
    static QList<QPointer<AlertControllerMethods>> list;
    return list;
}

struct HeldWords {
    int holds = 0;
    QList<QPointer<AlertControllerMethods>> alerts;
};

HeldWords& heldWords()
{
    static HeldWords held;
    return held;
}

// A null guard alone cannot tell a delegate that never was a QObject from one that has been
// destroyed; isQObject keeps the two apart.
struct DefaultDelegate {
    AlertControllerMethodsDelegate* delegate = nullptr;
    QPointer<QObject> guard;
    bool isQObject = false;
};

DefaultDelegate& defaultDelegateRef()
{
    static DefaultDelegate d;
    return d;
}

struct ErrorRoad {
    QString verbKey;
    std::function<void(XLNViewController*)> road;
};

QHash<QString, ErrorRoad>& errorRoads()
{
    static QHash<QString, ErrorRoad> roads;
    return roads;
}

} // namespace

// A second call for the same key replaces the first, and an empty function takes the road away.
// The table is read when the alert is shown, for the verb, and again when it is answered, for the
// function.
void AlertControllerMethods::setRoadForError(const QString& errorKey, const QString& verbKey,
                                             std::function<void(XLNViewController* over)> road)
{
    if (road)
        errorRoads().insert(errorKey, {verbKey, std::move(road)});
    else
        errorRoads().remove(errorKey);
}

// Gives the order of the buttons and also the answers selectAction accepts. An unknown kind gets a
// lone OK.
QList<int> AlertControllerMethods::actionsForKind(int kind)
{
    switch (kind) {
    case KindQuestion:
    case KindDestructive:
        return {ActionNo, ActionYes};
    case KindWithCancel:
        return {ActionCancel};
    case KindOKWithRoad:
        return {ActionYes, ActionOK};
    default:
        return {ActionOK};
    }
}

QString AlertControllerMethods::translationKeyForAction(int actionType)
{
    switch (actionType) {
    case ActionOK:
        return QStringLiteral("buttonOK");
    case ActionCancel:
        return QStringLiteral("buttonCancel");
    case ActionYes:
        return QStringLiteral("buttonYes");
    case ActionNo:
        return QStringLiteral("buttonNo");
    default:
        return {};
    }
}

AlertControllerMethods::AlertControllerMethods(int kind, const QString& titleKey, const QString& message,
                                               const QVariant& info)
    : m_kind(kind)
    , m_titleKey(titleKey)
    , m_message(message)
    , m_info(info)
{
}

AlertControllerMethods* AlertControllerMethods::showAlertWithTitleAndMessage(const QString& titleKey,
                                                                             const QString& message)
{
    return showAlert(KindOK, titleKey, message, nullptr);
}

// A held alert is returned before it is on screen. A message or delegate set on it meanwhile still
// counts, because present reads the message when it runs and the delegate is looked up at the
// answer.
AlertControllerMethods* AlertControllerMethods::tellWithTitleAndMessage(const QString& titleKey, const QString& message)
{
    HeldWords& held = heldWords();
    if (held.holds == 0)
        return showAlert(KindOK, titleKey, message, nullptr);
    auto* alert = new AlertControllerMethods(KindOK, titleKey, message, {});
    held.alerts.append(alert);
    return alert;
}

AlertControllerMethods::HoldToldWords::HoldToldWords()
{
    ++heldWords().holds;
}

// Holds nest: with two alive, the first to go takes the count from 2 to 1 and shows nothing; the
// second takes it to 0 and releases the queue.
AlertControllerMethods::HoldToldWords::~HoldToldWords()
{
    if (--heldWords().holds == 0)
        showHeldWords();
}

void AlertControllerMethods::showHeldWords()
{
    // Taken first: showing one may tell another (it is shown at once, after these).
    const QList<QPointer<AlertControllerMethods>> alerts = std::exchange(heldWords().alerts, {});
    for (const QPointer<AlertControllerMethods>& alert : alerts) {
        if (!alert)
            continue;
        // Answered or dismissed while it waited, it has no container to be deleted with, so it is
        // deleted here.
        if (alert->m_answered)
            alert->deleteLater();
        else
            alert->present(nullptr);
    }
}

AlertControllerMethods* AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
    const QString& titleKey, const QString& message, XLNViewController* vc)
{
    return showAlert(KindOK, titleKey, message, vc);
}

AlertControllerMethods* AlertControllerMethods::showAlert(int kind, const QString& titleKey, const QString& message,
                                                          XLNViewController* vc, const QVariant& userInfo)
{
    auto* alert = new AlertControllerMethods(kind, titleKey, message, userInfo);
    // The cast gives null for no screen as well as for a screen that is no delegate; delegate()
    // then falls back to the default one.
    if (auto* d = dynamic_cast<AlertControllerMethodsDelegate*>(vc))
        alert->setDelegate(d);
    alert->present(vc);
    return alert;
}

AlertControllerMethods* AlertControllerMethods::showDestructiveQuestion(const QString& titleKey,
                                                                       const QString& message,
                                                                       const QString& actionTranslationKey,
                                                                       XLNViewController* vc, const QVariant& userInfo)
{
    auto* alert = new AlertControllerMethods(KindDestructive, titleKey, message, userInfo);
    alert->m_destructiveKey = actionTranslationKey;
    if (auto* d = dynamic_cast<AlertControllerMethodsDelegate*>(vc))
        alert->setDelegate(d);
    alert->present(vc);
    return alert;
}

AlertControllerMethods* AlertControllerMethods::showAlertForErrorWithTitleForViewController(const Error& error,
                                                                                            const QString& titleKey,
                                                                                            XLNViewController* vc)
{
    // The error's own text: already translated, never looked up again. A warning may be passed: it asks
    // (yes goes on); anything else only informs, with its road out when it has one.
    const bool road = !error.isWarning() && errorRoads().contains(error.messageTranslationKey());
    // Road is already false for a warning, so the kind is 3 for a warning, 6 for an error with a
    // road and 1 otherwise.
    auto* alert = new AlertControllerMethods(error.isWarning() ? KindQuestion : road ? KindOKWithRoad : KindOK, titleKey,
                                             error.errorMessage(), {});
    // Must come before present, which would otherwise look the finished text up as a key.
    alert->m_messageIsText = true;
    if (road) {
        alert->m_roadKey = error.messageTranslationKey();
        alert->m_over = vc;
    }
    if (auto* d = dynamic_cast<AlertControllerMethodsDelegate*>(vc))
        alert->setDelegate(d);
    alert->present(vc);
    return alert;
}

QString AlertControllerMethods::alertMessage() const
{
    return m_messageIsText ? m_message : Language::translate(m_message);
}

void AlertControllerMethods::present(XLNViewController* vc)
{
    auto* screen = new AlertViewController(m_titleKey, alertMessage(), actionsForKind(m_kind), m_kind == KindWithCancel);
    screen->onAction = [this](int action) { selectAction(action); };
    if (m_kind == KindDestructive)
        screen->setDestructiveAction(ActionYes, m_destructiveKey, ActionNo);
    if (m_kind == KindOKWithRoad)
        if (XLNButton* b = screen->buttonForAction(ActionYes))
            b->applyTranslationKey(errorRoads().value(m_roadKey).verbKey);
    m_alertVC = screen;
    // As tall as its message needs, within the window; wider on a large screen.
    QWidget* host = vc ? vc->window() : TopContainerViewController::mainWindow();
    // Takes 36 per cent of the window but at least 480: a width of 1920 gives 691, while 1024
    // gives 368 and so 480.
    const int kWidth = qMax(480, host ? host->width() * 36 / 100 : 480);
    screen->loadViewIfNeeded();
    QLayout* layout = screen->layout();
    // Wrapped text needs more height the narrower it is, so the layout is asked for the width just
    // chosen; one that does not trade height for width gives its size hint.
    int height = layout && layout->hasHeightForWidth() ? layout->heightForWidth(kWidth) : screen->sizeHint().height();
    height = qMax(height, 240);
    const int free = TopContainerViewController::FreeInset;
    m_container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        screen, false, vc, false, QSize(kWidth, height), QMargins(free, free, free, free));
    // The alert lives as long as its container.
    setParent(m_container);
    shownAlerts().append(this);
    QPointer<AlertControllerMethods> self(this);
    // Told from the event loop, when the caller already holds the returned alert and could set a
    // delegate. With the container as context the call is dropped if the container is destroyed
    // first.
    QTimer::singleShot(0, m_container, [self] {
        if (self && !self->m_answered)
            if (AlertControllerMethodsDelegate* d = self->delegate())
                d->alertControllerMethodsDidPresentVC(self);
    });
}

void AlertControllerMethods::setDelegate(AlertControllerMethodsDelegate* delegate)
{
    m_delegate = delegate;
    QObject* asObject = dynamic_cast<QObject*>(delegate);
    m_delegateGuard = asObject;
    m_delegateIsQObject = asObject != nullptr;
}

// A delegate of the alert's own shuts out the default one even after its object is destroyed: the
// result is then null. The default is looked up at each call, so one set after the alert was shown
// still counts.
AlertControllerMethodsDelegate* AlertControllerMethods::delegate() const
{
    if (m_delegate) {
        if (m_delegateIsQObject && m_delegateGuard.isNull())
            return nullptr;
        return m_delegate;
    }
    const DefaultDelegate& d = defaultDelegateRef();
    if (!d.delegate || (d.isQObject && d.guard.isNull()))
        return nullptr;
    return d.delegate;
}

void AlertControllerMethods::setDefaultDelegate(AlertControllerMethodsDelegate* delegate)
{
    DefaultDelegate& d = defaultDelegateRef();
    d.delegate = delegate;
    QObject* asObject = dynamic_cast<QObject*>(delegate);
    d.guard = asObject;
    d.isQObject = asObject != nullptr;
}

AlertControllerMethodsDelegate* AlertControllerMethods::defaultDelegate()
{
    const DefaultDelegate& d = defaultDelegateRef();
    return (d.isQObject && d.guard.isNull()) ? nullptr : d.delegate;
}

// From here on alertMessage returns the text untranslated. With no screen yet, as for a held
// alert, it is stored and present shows it.
void AlertControllerMethods::setAlertMessage(const QString& message)
{
    m_message = message;
    m_messageIsText = true;
    if (auto* screen = qobject_cast<AlertViewController*>(m_alertVC.data()))
        screen->setMessageText(message);
}

QProgressBar* AlertControllerMethods::progressView() const
{
    auto* screen = qobject_cast<AlertViewController*>(m_alertVC.data());
    return screen ? screen->progressBar() : nullptr;
}

XLNViewController* AlertControllerMethods::getUIAlertControler() const
{
    return m_answered ? nullptr : m_alertVC.data();
}

// Also false for an alert still held, which has no container yet.
bool AlertControllerMethods::isVisible() const
{
    return !m_answered && m_container && !m_container->isDismissed();
}

bool AlertControllerMethods::selectAction(int actionType)
{
    if (m_answered || !actionsForKind(m_kind).contains(actionType))
        return false;
    // Marked and taken off the list before anything else is called, so code run by the closing or
    // by the delegate cannot answer it twice or find it among the visible alerts.
    m_answered = true;
    shownAlerts().removeAll(this);
    AlertControllerMethodsDelegate* d = delegate();
    // Closed before the answer is told, so that the answer may show the next alert.
    if (m_container)
        m_container->dismissWithReturnedObject(actionType);
    // The screen hears the OK it waits for; the road opens after it.
    const bool takesRoad = m_kind == KindOKWithRoad && actionType == ActionYes;
    // Road and screen are copied into locals, so nothing of this object is read once the delegate
    // has been called.
    const auto road = takesRoad ? errorRoads().value(m_roadKey).road : std::function<void(XLNViewController*)>();
    const QPointer<XLNViewController> over = m_over;
    // Both buttons of a KindOKWithRoad alert reach the delegate as ActionOK: a tap on the road
    // sends 1, not 3.
    if (d)
        d->alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
            this, takesRoad ? int(ActionOK) : actionType, m_titleKey, m_info);
    // The screen pointer is null when none was given or it has since been destroyed, so a road
    // must cope with null.
    if (road)
        road(over.data());
    return true;
}

// The delegate hears nothing. For a held alert the mark alone does the work: showHeldWords then
// deletes it instead of presenting it.
void AlertControllerMethods::dismissWithoutAnswer()
{
    if (m_answered)
        return;
    m_answered = true;
    shownAlerts().removeAll(this);
    if (m_container)
        m_container->dismissWithReturnedObject({});
}

// Keeps the order of presentation, on which answerTopAlert relies to find the newest.
QList<AlertControllerMethods*> AlertControllerMethods::visibleAlertObjects()
{
    QList<AlertControllerMethods*> out;
    shownAlerts().removeAll(nullptr);
    for (const auto& a : std::as_const(shownAlerts())) {
        if (a && a->isVisible())
            out.append(a);
    }
    return out;
}

QList<AlertControllerMethods::VisibleAlert> AlertControllerMethods::visibleAlerts()
{
    QList<VisibleAlert> out;
    for (AlertControllerMethods* a : visibleAlertObjects())
        out.append({a->m_titleKey, a->alertMessage(), a->m_message, a->m_kind, a->m_info});
    return out;
}

bool AlertControllerMethods::answerTopAlert(int actionType)
{
    const QList<AlertControllerMethods*> alerts = visibleAlertObjects();
    return !alerts.isEmpty() && alerts.last()->selectAction(actionType);
}
