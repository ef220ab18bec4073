/*
 * Walks the till by taps while the application reads its time from `clock`, in steps that tests
 * chain together. sellInCash is the whole chain: openSales, a scan, payInCash, then
 * leaveCompletion, with the document's key handed back. `base` is shared between the steps:
 * openSales sets it to the sale's sheet and leaveCompletion clears it before the sheets are
 * closed. Steps with a result report failure as null or 0; the void ones stop at a failed ASSERT,
 * which ends only that function, so the calling test goes on unless it checks.
 */
#include "ClockWalkFixture.h"

#include "core/GlobalMethods.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shell/register/CashierSignatureViewController.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "records/Dt.h"

#include <QTest>

ClockWalkTest::ClockWalkTest()
{
    // The lambda holds `this` and reads `clock` at every call, so a new value assigned in mid-test
    // counts from the next reading on.
    GlobalMethods::setClock([this] { return clock; });
}

ClockWalkTest::~ClockWalkTest()
{
    // The installed lambda points into this object, so it has to go before the members do.
    GlobalMethods::setClock(nullptr);
    DocumentClock::reset();
}

const QSize& ClockWalkTest::size()
{
    static const QSize s(1024, 768);
    return s;
}

void ClockWalkTest::again(const QString& user, const QString& password)
{
    restart(size());
    // Emptied first, so that an empty text afterwards means this start gave no notice.
    waitingNotice.clear();
    // Each start of this process adds the modules' steps again: the notice may come more than once.
    for (auto notice = lastAlert(); notice.titleKey == QLatin1String("alertTitleClockBehind"); notice = lastAlert()) {
        // When the notice repeats, the last text stays. A failed answer leaves the function here,
        // otherwise the loop would meet the same alert for ever.
        waitingNotice = notice.message;
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
    }
    login(user, password);
    Taps::settle();
}

SalesContainerViewController* ClockWalkTest::openSales()
{
    const QStringList tiles = mainTiles();
    if (tiles.isEmpty() || !Taps::tapText(tiles.first()))
        return nullptr;
    Taps::settle();
    auto* sale = Taps::shown<SalesContainerViewController>();
    // Only a sale that opened becomes `base`; after a failure the former value stays.
    if (sale)
        base = Taps::topSheet();
    return sale;
}

SalesCompletionViewController* ClockWalkTest::payInCash()
{
    if (!Taps::tapName(QStringLiteral("paymentButton")))
        return nullptr;
    Taps::settle();
    auto* payment = Taps::shown<SalesPaymentViewController>();
    if (!payment) {
        ADD_FAILURE() << "no payment page";
        return nullptr;
    }
    // No amount is typed here, so Done can be on only if the way the page chose by itself covers
    // the sale.
    if (!payment->doneButton()->isEnabled()) {
        ADD_FAILURE() << "the payment page's own way does not cover the sale";
        return nullptr;
    }
    Taps::tap(payment->doneButton());
    SalesCompletionViewController* completion = nullptr;
    // Refused: the alert that says why comes at once, on the payment page.
    (void)QTest::qWaitFor([&] {
        return (completion = Taps::shown<SalesCompletionViewController>()) != nullptr
            || !AlertControllerMethods::visibleAlerts().isEmpty();
    }, QtWaitsForGtest::kDefaultWaitMs);
    // The wait may have ended on an alert or run out of time, so the page is looked up once more
    // before the sale counts as refused.
    completion = Taps::shown<SalesCompletionViewController>();
    if (!completion)
        return nullptr;
    // What the completion asks (the printer, the e-invoice's wait) is answered by Escape until Done is on.
    (void)QTest::qWaitFor([&] {
        // Four Escapes at most in one poll: a sheet that does not close cannot hold the loop, and
        // the next poll tries again.
        for (int guard = 0; guard < 4 && Taps::topSheet() != completion->topContainerViewController(); ++guard)
            Taps::pressKey(Qt::Key_Escape, window());
        Taps::settle();
        return completion->doneButton()->isEnabled() && Taps::topSheet() == completion->topContainerViewController();
    }, QtWaitsForGtest::kDefaultWaitMs);
    // Returned even when the wait ran out with Done still off; leaveCompletion asserts on the
    // button.
    return completion;
}

void ClockWalkTest::leaveCompletion(SalesCompletionViewController* completion)
{
    ASSERT_NE(completion, nullptr);
    ASSERT_TRUE(completion->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(completion->doneButton()));
    Taps::settle();
    base = nullptr;
    closeEverySheet();
}

qint64 ClockWalkTest::sellInCash(const QString& barcode)
{
    SalesContainerViewController* sale = openSales();
    if (!sale) {
        ADD_FAILURE() << "Sales did not open: " << lastAlert().message.toStdString();
        return 0;
    }
    Taps::scan(barcode);
    Taps::settle();
    if (!sale->tranObject() || !sale->tranObject()->dt() || sale->tranObject()->totalTransactionItems() != 1) {
        ADD_FAILURE() << "the scan made no line";
        return 0;
    }
    // Read before paying, because Done on the completion moves the screen on to the next sale. A
    // document without a key gives 0, the same as a refusal.
    const qint64 map = sale->tranObject()->dt()->map().value_or(0);
    SalesCompletionViewController* completion = payInCash();
    if (!completion)
        return 0;
    leaveCompletion(completion);
    return map;
}

void ClockWalkTest::takeTheTillBack(const QString& user, const QString& password)
{
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    CashierProfileTableViewCell* registerRow = cashierRow(false);
    ASSERT_NE(registerRow, nullptr);
    ASSERT_TRUE(Taps::tap(registerRow->cashierActionButton()));
    // Checked before answering, so that Yes cannot go to some other question.
    ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleOtherCashierShift")) << lastAlert().message.toStdString();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();
    login(user, password);
    Taps::settle();
}

void ClockWalkTest::closeRegister()
{
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCloseCashRegister")));
    Taps::settle();
    // With cash in it, the register asks whether the cash moves elsewhere: it stays.
    if (QWidget* stay = Taps::findByText(QStringLiteral("labelCloseWithoutTransfer"))) {
        ASSERT_TRUE(Taps::tap(stay));
    }
    Taps::settle();
    // The closing waits for the cashier's signature: a stroke on the pad, then Done.
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelSignature")));
    Taps::settle();
    shot(QStringLiteral("closing-signature"));
    auto* pad = Taps::shown<CashierSignatureViewController>();
    ASSERT_NE(pad, nullptr);
    QWidget* area = pad->signatureView();
    // The stroke is measured from the pad's own size to stay inside it: on a pad of 400 x 300 it
    // runs from (200, 75) to (100, 100).
    ASSERT_TRUE(Taps::drag(area, QPoint(area->width() / 2, area->height() / 4), QPoint(area->width() / 4, area->height() / 3)));
    ASSERT_TRUE(Taps::tap(pad->rightBarButton()));
    Taps::settle();
    closeEverySheet();
}

QVariant ClockWalkTest::value(const QString& sql, const QVariantList& binds)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    // The first column of the first row. No row gives an invalid QVariant, which toInt() would
    // turn into 0, so isValid() is what tells the two apart.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}
