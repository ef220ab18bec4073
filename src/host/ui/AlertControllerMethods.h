#pragma once

#include "core/Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class AlertControllerMethods;
class QProgressBar;
class QWidget;
class TopContainerViewController;
class XLNViewController;

// Who hears the answer of an alert. Screens tell their alerts apart by the title key and the info object.
class AlertControllerMethodsDelegate {
public:
    virtual ~AlertControllerMethodsDelegate() = default;
    virtual void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) = 0;
    // The alert is on screen (a progress alert's owner starts its work here).
    virtual void alertControllerMethodsDidPresentVC(AlertControllerMethods* alert) { Q_UNUSED(alert); }
};

// An alert over a screen, shown without a nested event loop: timers and sockets keep running while it is up.
// Kinds: 1 OK, 3 question (Yes / No), 4 progress with a Cancel button. Answers: 1 OK, 2 cancel, 3 yes, 4 no.
// The delegate is the screen it was shown for when that screen is a delegate, else the application's
// default delegate; setDelegate replaces it. The returned object lives until the alert has closed and the
// event loop has run: do not keep it beyond the answer.
class AlertControllerMethods : public QObject {
    Q_OBJECT
public:
    // KindDestructive: a question whose Yes loses something; Yes shows in red with the action's own verb
    // (showDestructiveQuestion), No reads Back and changes nothing.
    // KindOKWithRoad: an error with a road out of it (setRoadForError): OK, and a button with the road's verb
    // that answers OK to the screen and then opens the road over it.
    enum Kind { KindOK = 1, KindQuestion = 3, KindWithCancel = 4, KindDestructive = 5, KindOKWithRoad = 6 };
    enum Action { ActionOK = 1, ActionCancel = 2, ActionYes = 3, ActionNo = 4 };

    // Title and message are translation keys (a message that is no key shows as it is).
    static AlertControllerMethods* showAlertWithTitleAndMessage(const QString& titleKey, const QString& message);
    // Words told from elsewhere (a peer's answer, a booking at a write's end), not asked for by the screen shown:
    // an OK alert, shown at once unless a page change holds told words (HoldToldWords); then it is shown when
    // the change is over, over the page it brought. An alert dismissed while held is never shown.
    static AlertControllerMethods* tellWithTitleAndMessage(const QString& titleKey, const QString& message);
    // While one lives (a sale being finished and the page that follows it pushed), told words wait: shown
    // before, they would lie under that page. The last hold to go shows them, oldest first.
    class HoldToldWords {
    public:
        HoldToldWords();
        ~HoldToldWords();
        HoldToldWords(const HoldToldWords&) = delete;
        HoldToldWords& operator=(const HoldToldWords&) = delete;
    };
    static AlertControllerMethods* showAlertWithTitleAndMessageForViewController(const QString& titleKey,
                                                                                 const QString& message,
                                                                                 XLNViewController* vc);
    static AlertControllerMethods* showAlert(int kind, const QString& titleKey, const QString& message,
                                             XLNViewController* vc, const QVariant& userInfo = {});
    static AlertControllerMethods* showAlertWithTitleAndMessageForViewController(int kind, const QString& titleKey,
                                                                                 const QString& message,
                                                                                 XLNViewController* vc)
    {
        return showAlert(kind, titleKey, message, vc);
    }
    static AlertControllerMethods* showAlertWithTitleAndMessageForViewControllerWithUserInfoObject(
        int kind, const QString& titleKey, const QString& message, XLNViewController* vc, const QVariant& userInfo)
    {
        return showAlert(kind, titleKey, message, vc, userInfo);
    }
    // Confirms a destructive action: the message names what will be lost, the red button carries the verb
    // (a translation key such as "buttonDelete"); answers ActionYes (the verb) or ActionNo (Back).
    static AlertControllerMethods* showDestructiveQuestion(const QString& titleKey, const QString& message,
                                                           const QString& actionTranslationKey,
                                                           XLNViewController* vc, const QVariant& userInfo = {});
    // The message is the error's own text; a question (yes / no) for a warning, else an OK alert.
    static AlertControllerMethods* showAlertForErrorWithTitleForViewController(const Error& error,
                                                                               const QString& titleKey,
                                                                               XLNViewController* vc);

    // An error of the translation key `errorKey` shown by showAlertForErrorWithTitleForViewController offers
    // `road` beside OK, on a button reading `verbKey`: the way out of the refusal, where the user is.
    static void setRoadForError(const QString& errorKey, const QString& verbKey,
                                std::function<void(XLNViewController* over)> road);

    // Receives answers of alerts shown for no screen (or for a screen that is no delegate).
    static void setDefaultDelegate(AlertControllerMethodsDelegate* delegate);
    static AlertControllerMethodsDelegate* defaultDelegate();

    // What is on screen, oldest first, and answering the newest: lets tests and scripted runs read and answer
    // alerts without a person.
    struct VisibleAlert {
        QString titleKey;
        QString message;    // the text shown
        QString messageKey; // as given (a translation key, or a ready text)
        int kind = KindOK;
        QVariant userInfo;
    };
    static QList<VisibleAlert> visibleAlerts();
    static QList<AlertControllerMethods*> visibleAlertObjects();
    // False when no alert is up or the kind has no such button.
    static bool answerTopAlert(int actionType);

    int alertType() const { return m_kind; }
    QString alertTitle() const { return m_titleKey; }
    // The text shown.
    QString alertMessage() const;
    // Replaces the message of an alert on screen (progress alerts).
    void setAlertMessage(const QString& message);
    QVariant myInfoObject() const { return m_info; }
    void setMyInfoObject(const QVariant& info) { m_info = info; }
    void setDelegate(AlertControllerMethodsDelegate* delegate);
    AlertControllerMethodsDelegate* delegate() const;
    // The progress bar of a kind 4 alert (0-100), else nullptr.
    QProgressBar* progressView() const;
    // The alert's own screen while it is up, else nullptr.
    XLNViewController* getUIAlertControler() const;
    bool isVisible() const;

    // Answers the alert as a tap on its button would (false when the kind has no such button).
    bool selectAction(int actionType);
    // Closes the alert with no answer (its screen went away).
    void dismissWithoutAnswer();

    // The buttons an alert kind offers, in order.
    static QList<int> actionsForKind(int kind);
    static QString translationKeyForAction(int actionType);

private:
    AlertControllerMethods(int kind, const QString& titleKey, const QString& message, const QVariant& info);
    void present(XLNViewController* vc);
    static void showHeldWords();

    int m_kind;
    QString m_titleKey;
    QString m_message;
    QVariant m_info;
    AlertControllerMethodsDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsQObject = false;
    QPointer<TopContainerViewController> m_container;
    QPointer<XLNViewController> m_alertVC;
    bool m_answered = false;
    bool m_messageIsText = false;
    QString m_destructiveKey;
    // The error's road (KindOKWithRoad) and the screen it opens over.
    QString m_roadKey;
    QPointer<XLNViewController> m_over;
};
