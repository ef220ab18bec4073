/*
 * Asks about the clock after a login while numbering is held, and passes a manager's Yes on to
 * DocumentClock. The right of the user selects the alert: an unread right or a missing one gives a
 * plain message, a granted one a question whose answer comes back to a single shared delegate.
 */
#include "retail/shell/ui/ClockBehindQuestion.h"

#include "retail/shared/DocumentClock.h"
#include "retail/shell/ui/ClockManagerLoginViewController.h"

// Lives until the process ends, so an alert's delegate stays valid after the screen beneath it has
// closed. It holds no state; the user comes with the alert.
ClockBehindQuestion& ClockBehindQuestion::shared()
{
    static ClockBehindQuestion question;
    return question;
}

AlertControllerMethods* ClockBehindQuestion::askAfterLoginOf(const QString& iuser, XLNViewController* presenting)
{
    if (!DocumentClock::isNumberingHeld())
        return nullptr;
    // Unread, the right is neither granted nor denied: the user reads that it could not be read.
    const auto right = DocumentClock::fetchMayConfirm(iuser);
    if (right.failed()) {
        return AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            TitleKey, right.error().errorMessage(), presenting);
    }
    if (!right.value()) {
        return AlertControllerMethods::showAlertWithTitleAndMessageForViewController(TitleKey, DocumentClock::behindMessage(),
                                                                                     presenting);
    }
    // The user's code goes along as the info object, from which the answer learns who confirmed.
    AlertControllerMethods* alert = AlertControllerMethods::showAlert(
        AlertControllerMethods::KindQuestion, TitleKey,
        DocumentClock::behindMessage(QStringLiteral("alertMessageClockBehindConfirm")), presenting, iuser);
    // The answer is the clock's, whichever screen the question stood over.
    if (alert)
        alert->setDelegate(&shared());
    return alert;
}

void ClockBehindQuestion::offerManagerFromRefusals()
{
    // The road is tied to the message key of the refusal. The function captures nothing, so it
    // depends on no screen that may be gone.
    AlertControllerMethods::setRoadForError(QStringLiteral("alertMessageClockBehind"),
                                            QStringLiteral("buttonClockManagerLogin"),
                                            [](XLNViewController* over) { ClockManagerLoginViewController::presentOver(over); });
}

void ClockBehindQuestion::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // The right is checked again at the answer, as it may have changed while the question stood
    // open.
    if (titleKey == TitleKey && actionType == AlertControllerMethods::ActionYes
        && DocumentClock::mayConfirm(info.toString()))
        DocumentClock::confirmByManager(info.toString());
}
