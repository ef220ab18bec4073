#pragma once

#include "WalkFixture.h"

#include "db/DatabaseConnection.h"

#include <QDateTime>
#include <QVariantList>

class SalesCompletionViewController;
class SalesContainerViewController;

// A walk on a clock of the test's own (GlobalMethods::now): the device's clock is set by assigning `clock`,
// at any step, restarts included.
class ClockWalkTest : public WalkTest {
protected:
    ClockWalkTest();
    ~ClockWalkTest() override;

    static const QSize& size();
    // Ends the application, starts it again on the same folder and logs `user` in; the start's notice that
    // e-invoices wait for the clock, when it came, is read into `waitingNotice` and acknowledged first.
    void again(const QString& user, const QString& password);
    // The Sales tile: the sale screen (null when it did not open, the alert that said why left up).
    SalesContainerViewController* openSales();
    // On the sale screen: Payment, then Done with the page's own way for the whole amount. The completion
    // page once it came and its questions were answered; null when it did not come (the alert left up).
    SalesCompletionViewController* payInCash();
    // The completion's Done (the next sale), then every sheet closed: back on the main screen.
    void leaveCompletion(SalesCompletionViewController* completion);
    // Scans `barcode` on a new sale and pays it in cash: the finished document's key (0 when refused).
    qint64 sellInCash(const QString& barcode);
    // The badge's register row: tapped, its question answered Yes and `user` logged in on the sheet.
    void takeTheTillBack(const QString& user, const QString& password);
    // The badge's closing of the register, without a transfer.
    void closeRegister();

    static QVariant value(const QString& sql, const QVariantList& binds = {});

    QDateTime clock = QDateTime(QDate(2031, 3, 14), QTime(23, 40));
    QString waitingNotice;
};
