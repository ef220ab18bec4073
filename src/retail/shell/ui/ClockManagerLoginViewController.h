#pragma once

#include "retail/shell/ui/UserLoginRTViewController.h"

#include <QPointer>

// The login a cashier opens from a refusal of the clock guard, for the manager called to the till: the
// credentials are checked as at any login, but nobody's shift or session changes; the manager is then asked
// the clock's question (ClockBehindQuestion) over the screen the refusal stood on.
class ClockManagerLoginViewController : public UserLoginRTViewController {
    Q_OBJECT
public:
    explicit ClockManagerLoginViewController(QWidget* parent = nullptr);

    // Opens the login over `over`, sized as the badge's login.
    static ClockManagerLoginViewController* presentOver(XLNViewController* over);

    void startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode, const QString& storeCode) override;

private:
    QPointer<XLNViewController> m_over;
};
