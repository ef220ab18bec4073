// A sale is numbered and its money signed by the document it is when it is finished, whatever it passed through
// on the screen. Each road below is walked with the screen's own widgets: the document changed from the menu
// (a change refused while the terminal holds a charge), the payment screen opened and left (its default cash row
// kept with the sale) before, after or never, and the sale finished with Done. The finished document carries its
// own numbering's next number, no other numbering moves, the next receipt never shares the number, and every
// stored row takes money in or pays it out as the finished document does.

#include "SalesLinesFixture.h"

#include "support/Taps.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/transaction/TransactionMenuListMethods.h"

#include <QMap>
#include <QTest>

#include <functional>

namespace {

class SaleFinishedAsItIsTest : public SalesLinesTest {
protected:
    void SetUp() override
    {
        SalesLinesTest::SetUp();
        ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                       SalesCheckoutScreens::PaymentIdentifier,
                                                       [] { return new SalesPaymentViewController; });
    }
    void TearDown() override
    {
        ViewControllerRegistry::unregisterViewController(SalesCheckoutScreens::StoryboardName,
                                                         SalesCheckoutScreens::PaymentIdentifier);
        closeAlerts();
        for (auto* c : TopContainerViewController::visibleContainers())
            c->deleteLater();
        settle();
        SalesLinesTest::TearDown();
    }
    QStringList closeAlerts()
    {
        QStringList said;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            said << a.message;
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            settle();
        return said;
    }
    SalesPaymentViewController* openPayment()
    {
        tap(screen->paymentButton());
        return dynamic_cast<SalesPaymentViewController*>(screen->salesPaymentScreen());
    }
    // The payment screen opened and left with its back button: what it shows is kept with the sale.
    void openAndLeavePayment()
    {
        auto* payment = openPayment();
        ASSERT_TRUE(payment);
        payment->didCloseButtonTapped(nullptr);
        settle();
    }
    void finishWithDone()
    {
        auto* payment = openPayment();
        ASSERT_TRUE(payment);
        // What the card left is taken in cash, as the cash tile adds it.
        if (!payment->doneButton()->isEnabled()) {
            ASSERT_TRUE(payment->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode(QStringLiteral("CASH"))));
            payment->checkBottomViewStatusForSumAndCashValue(std::nullopt);
            settle();
        }
        ASSERT_TRUE(payment->doneButton()->isEnabled()) << payment->footerLabel()->text().toStdString();
        tap(payment->doneButton());
        settle();
    }
    static inline const QStringList kCodes = {"ALP", "PEP", "TPY", "PAR"};
};

} // namespace

TEST_F(SaleFinishedAsItIsTest, EveryRoadOfTheScreenFinishesAsItsFinalDocument)
{
    // Steps: a code picked from the menu (the change goes through), "!" and a code (refused: the terminal holds
    // 1,00 for the sale), "card" (the terminal approves 1,00 for the sale), "pay" (the payment screen opened and
    // left). Every road then finishes with Done on the payment screen.
    const struct {
        const char* road;
        QStringList steps;
        const char* finishedAs;
    } roads[] = {
        {"return refused under a card charge, payment never opened before", {"card", "!PEP"}, "ALP"},
        {"order refused under a card charge", {"card", "!PAR"}, "ALP"},
        {"payment opened, then return refused", {"card", "pay", "!PEP"}, "ALP"},
        {"return refused, then payment opened", {"card", "!PEP", "pay"}, "ALP"},
        {"the refund screen opened as a return, then back to receipt", {"PEP", "pay", "ALP"}, "ALP"},
        {"return and back, payment never opened before", {"PEP", "ALP"}, "ALP"},
        {"payment opened as a receipt, then a return", {"pay", "PEP"}, "PEP"},
        {"invoice, return refused, payment opened", {"card", "TPY", "!PEP", "pay"}, "TPY"},
        {"the refund screen opened, then an invoice", {"PEP", "pay", "TPY"}, "TPY"},
    };
    openLines();
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // The numberings as this road finds them (the roads before moved them on).
        QMap<QString, qint64> start;
        for (const QString& code : kCodes)
            start.insert(code, count("SELECT seq_nr FROM document_sequence WHERE doccode = ?", {code}));
        addLine(QStringLiteral("1002"), 5);
        const qint64 map = *tran()->dt()->map();
        for (const QString& step : road.steps) {
            SCOPED_TRACE(step.toStdString());
            if (step == QLatin1String("card")) {
                db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) "
                         "VALUES (?, 'PDA1', ?, 'PDA1', 'CASH', 1.00, 0)",
                         {map + 7, map});
            } else if (step == QLatin1String("pay")) {
                openAndLeavePayment();
            } else {
                const bool refused = step.startsWith(QLatin1Char('!'));
                const QString code = refused ? step.mid(1) : step;
                const QString before = tran()->dt()->doccode();
                pickDocument(code);
                const QStringList said = closeAlerts();
                EXPECT_EQ(said.isEmpty(), !refused) << said.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(tran()->dt()->doccode(), refused ? before : code);
            }
        }
        finishWithDone();
        closeAlerts();
        const QString finishedAs = QString::fromLatin1(road.finishedAs);
        const qint64 number = start.value(finishedAs) + 1;
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND doccode = ? AND seq_nr = ?", {map, finishedAs, number}),
                  1)
            << count("SELECT seq_nr FROM dt WHERE map = ?", {map});
        for (auto it = start.cbegin(); it != start.cend(); ++it) {
            EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = ?", {it.key()}),
                      it.value() + (it.key() == finishedAs ? 1 : 0))
                << it.key().toStdString();
        }
        // 20,00 taken in or paid out as the document does, by rows of its own payment type.
        const qint64 sign = finishedAs == QLatin1String("PEP") ? -1 : 1;
        const QString doctype = sign < 0 ? QStringLiteral("PR") : QStringLiteral("PS");
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND (payway_doctype <> ? OR sign <> ?)", {map, doctype, sign}),
                  0);
        EXPECT_EQ(count("SELECT CAST(round(SUM(sign * value) * 100) AS INTEGER) FROM ct WHERE map = ?", {map}), sign * 2000);

        // The next receipt, paid in cash, never shares the number.
        ASSERT_NE(*tran()->dt()->map(), map);
        ASSERT_EQ(tran()->dt()->doccode(), QStringLiteral("ALP"));
        addLine(QStringLiteral("1001"));
        const qint64 next = *tran()->dt()->map();
        finishWithDone();
        closeAlerts();
        EXPECT_EQ(count("SELECT seq_nr FROM dt WHERE map = ?", {next}), start.value("ALP") + (finishedAs == "ALP" ? 2 : 1));
        EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT 1 FROM dt WHERE doccode = 'ALP' GROUP BY seq, seq_nr HAVING COUNT(*) > 1)"), 0);
        Error unread;
        EXPECT_TRUE(conn.execute(QStringLiteral("DELETE FROM card_approval"), {}, &unread) >= 0);
    }
}
