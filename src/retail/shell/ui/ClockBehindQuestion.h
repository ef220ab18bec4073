#pragma once

#include "ui/AlertControllerMethods.h"

#include <QString>

class XLNViewController;

// After any login while numbering is held (DocumentClock): a manager, a user with the numbering right, is
// asked whether the clock is right, and Yes releases numbering; anyone else is told why nothing is numbered.
// A login through the badge asks as the start's login does: the manager called to the till confirms there
// and hands it back to the cashier, no restart between; so does the manager's login a refusal offers.
class ClockBehindQuestion : public AlertControllerMethodsDelegate {
public:
    static inline const QString TitleKey = QStringLiteral("alertTitleClockBehind");

    // The alert for `iuser`, shown over `presenting`; nothing when numbering is not held.
    static AlertControllerMethods* askAfterLoginOf(const QString& iuser, XLNViewController* presenting);
    // Every refusal of the clock guard offers the manager's login (ClockManagerLoginViewController) beside OK:
    // the manager called to the till confirms there, whatever is open, and the cashier goes on.
    static void offerManagerFromRefusals();

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    static ClockBehindQuestion& shared();
};
