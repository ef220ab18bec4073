// A sale is numbered and its money signed by the document it is when it is finished, whatever it passed through
// on the screen. Each road below is walked with the screen's own widgets: the document changed from the menu
// (a change refused while the terminal holds a charge), a gift card issued on the gift-card document, the
// payment screen opened and left (rows of cash, a card or an other way kept with the sale, or cleared) before,
// after or never, and the sale finished with Done. The finished document carries its
// own numbering's next number, no other numbering moves, the next receipt never shares the number, and every
// stored row takes money in or pays it out as the finished document does.

#include "SalesLinesFixture.h"

#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/shared/Ct.h"
#include "ui/AlertControllerMethods.h"
#include "ui/AlertViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/TransactionMenuListMethods.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTest>
#include <QTimer>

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
        // A card way and an other way (a transfer) beside cash, and the gift-card issue the screen offers.
        db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('02', 'Card', 2, 1), ('30', 'Bank transfer', 4, 1)");
        db->exec("UPDATE payway_doctype SET payways_allowed = 'CASH,02,30'");
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                 "handwritten, mydata_cancel_doc_success) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0, 0)");
        db->exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI'");
        db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GCI', 12)");
        PersistentRecord::uncacheAllModels();
        SalesMenuListMethods::forgetCaches();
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
    // What the rows left is taken in cash, as the cash tile adds it: Done is on.
    void payTheRestInCash(SalesPaymentViewController* payment)
    {
        if (!payment->doneButton()->isEnabled()) {
            ASSERT_TRUE(payment->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode(QStringLiteral("CASH"))));
            payment->checkBottomViewStatusForSumAndCashValue(std::nullopt);
            settle();
        }
        ASSERT_TRUE(payment->doneButton()->isEnabled()) << payment->footerLabel()->text().toStdString();
    }
    void finishWithDone()
    {
        auto* payment = openPayment();
        ASSERT_TRUE(payment);
        ASSERT_NO_FATAL_FAILURE(payTheRestInCash(payment));
        tap(payment->doneButton());
        settle();
    }
    // Issues a card on the gift-card document's card list: its number typed, its value on the pad, Add.
    void issueCard(const QString& number, double value)
    {
        GiftcardSearchViewController* cards = nullptr;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* c = qobject_cast<GiftcardSearchViewController*>(w); c && c->isVisible())
                cards = c;
        }
        ASSERT_TRUE(cards) << "no card list";
        QTest::keyClicks(cards->codeField(), number);
        cards->numPadViewController()->applySelectedNumber(value);
        tap(cards->addButton());
        ASSERT_TRUE(cards->messageLabel()->text().isEmpty()) << cards->messageLabel()->text().toStdString();
        ASSERT_EQ(tran()->giftCardTranArray().size(), 1);
    }
    // On the payment screen: the tile of the way's kind, then the way in its list; left with the row kept.
    void keepRowOf(const QString& way)
    {
        auto* payment = openPayment();
        ASSERT_TRUE(payment);
        const auto chosen = Payway::cachedPaywayForCode(way);
        ASSERT_TRUE(chosen);
        const QString kind = chosen->type().value_or(0) == Payway::Card ? QStringLiteral("credit") : QStringLiteral("other");
        XLNCollectionView* tiles = payment->paywayCollectionView();
        QWidget* tile = nullptr;
        for (int i = 0; i < tiles->numberOfItemsInSection(0); ++i) {
            auto* t = qobject_cast<SalesPaywayCollectionViewCell*>(tiles->cellForItemAtIndexPath({0, i}));
            if (t && t->salesPaywayObject() && t->salesPaywayObject()->code == kind)
                tile = t;
        }
        ASSERT_TRUE(tile) << kind.toStdString();
        const qsizetype before = payment->selectedPaywayMethodsArray().size();
        tap(tile);
        // Its entry in the list the tile opened (a card way's says under its name that it only records).
        TopContainerViewController* list = Taps::topSheet();
        ASSERT_TRUE(list);
        QWidget* entry = nullptr;
        for (QLabel* label : list->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().startsWith(chosen->descr()))
                entry = label;
        }
        ASSERT_TRUE(entry) << "no entry " << chosen->descr().toStdString();
        tap(entry);
        ASSERT_EQ(payment->selectedPaywayMethodsArray().size(), before + 1);
        EXPECT_EQ(payment->selectedPaywayMethodsArray().last()->payway(), way);
        payment->didCloseButtonTapped(nullptr);
        settle();
    }
    // On the payment screen: the way's row cleared by its button; left.
    void clearRowOf(const QString& way)
    {
        auto* payment = openPayment();
        ASSERT_TRUE(payment);
        XLNTableView* table = payment->paywayTableView();
        const auto rows = payment->selectedPaywayMethodsArray();
        int at = -1;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r)->payway() == way)
                at = r;
        }
        ASSERT_GE(at, 0) << "no row of " << way.toStdString();
        auto* cell = qobject_cast<SalesPaymentTableViewCell*>(table->cellForRowAtIndexPath({0, at}));
        ASSERT_TRUE(cell);
        tap(cell->clearButton());
        closeAlerts();
        for (const auto& row : payment->selectedPaywayMethodsArray())
            EXPECT_NE(row->payway(), way);
        payment->didCloseButtonTapped(nullptr);
        settle();
    }
    static inline const QStringList kCodes = {"ALP", "PEP", "TPY", "PAR", "GCI"};
};

} // namespace

TEST_F(SaleFinishedAsItIsTest, EveryRoadOfTheScreenFinishesAsItsFinalDocument)
{
    // Steps: "items" (5 loaves, 20,00), a code picked from the menu (the change goes through), "!" and a code
    // (refused: the terminal holds 1,00 for the sale), "card" (the terminal approves 1,00 for the sale), "pay"
    // (the payment screen opened and left), "gift" (a gift card of 20,00 issued on its card list), "+" and a
    // way (its tile and its entry tapped on the payment screen, a row for what remains, kept as the screen is
    // left), "-" and a way (that row cleared on the payment screen before it is left). Every road then
    // finishes with Done on the payment screen.
    const struct {
        const char* road;
        QStringList steps;
        const char* finishedAs;
    } roads[] = {
        {"return refused under a card charge, payment never opened before", {"items", "card", "!PEP"}, "ALP"},
        {"order refused under a card charge", {"items", "card", "!PAR"}, "ALP"},
        {"payment opened, then return refused", {"items", "card", "pay", "!PEP"}, "ALP"},
        {"return refused, then payment opened", {"items", "card", "!PEP", "pay"}, "ALP"},
        {"the refund screen opened as a return, then back to receipt", {"items", "PEP", "pay", "ALP"}, "ALP"},
        {"return and back, payment never opened before", {"items", "PEP", "ALP"}, "ALP"},
        {"payment opened as a receipt, then a return", {"items", "pay", "PEP"}, "PEP"},
        {"invoice, return refused, payment opened", {"items", "card", "TPY", "!PEP", "pay"}, "TPY"},
        {"the refund screen opened, then an invoice", {"items", "PEP", "pay", "TPY"}, "TPY"},
        {"a gift-card issue refused under a card charge, then items sold", {"card", "!GCI", "items"}, "ALP"},
        {"a gift-card issue", {"GCI", "gift"}, "GCI"},
        {"a gift-card issue paid by card", {"GCI", "gift", "+02"}, "GCI"},
        {"a gift-card issue from a return, its payment opened", {"PEP", "GCI", "gift", "pay"}, "GCI"},
        {"a gift-card issue under a card charge of its own", {"GCI", "gift", "card"}, "GCI"},
        {"a gift-card issue left for a receipt", {"GCI", "ALP", "items"}, "ALP"},
        {"a gift-card issue, its card row cleared", {"GCI", "gift", "+02", "-02"}, "GCI"},
        {"a card row kept", {"items", "+02"}, "ALP"},
        {"an other way's row kept, then a return", {"items", "+30", "PEP"}, "PEP"},
        {"a card row kept, then an invoice", {"items", "+02", "TPY", "pay"}, "TPY"},
        {"a card row cleared, an other way's row kept", {"items", "+02", "-02", "+30"}, "ALP"},
        {"a return's other way row kept, then a receipt", {"items", "PEP", "+30", "ALP"}, "ALP"},
    };
    openLines();
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    int cards = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // The numberings as this road finds them (the roads before moved them on).
        QMap<QString, qint64> start;
        for (const QString& code : kCodes)
            start.insert(code, count("SELECT seq_nr FROM document_sequence WHERE doccode = ?", {code}));
        QStringList kept, cleared;
        for (const QString& step : road.steps) {
            SCOPED_TRACE(step.toStdString());
            const qint64 sale = *tran()->dt()->map();
            if (step == QLatin1String("items")) {
                addLine(QStringLiteral("1002"), 5);
            } else if (step == QLatin1String("card")) {
                db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) "
                         "VALUES (?, 'PDA1', ?, 'PDA1', 'CASH', 1.00, 0)",
                         {sale + 7, sale});
            } else if (step == QLatin1String("pay")) {
                openAndLeavePayment();
            } else if (step == QLatin1String("gift")) {
                ASSERT_NO_FATAL_FAILURE(issueCard(QStringLiteral("77000000%1").arg(++cards, 5, 10, QLatin1Char('0')), 20.0));
            } else if (step.startsWith(QLatin1Char('+')) || step.startsWith(QLatin1Char('-'))) {
                const QString way = step.mid(1);
                if (step.startsWith(QLatin1Char('+'))) {
                    ASSERT_NO_FATAL_FAILURE(keepRowOf(way));
                    kept << way;
                } else {
                    ASSERT_NO_FATAL_FAILURE(clearRowOf(way));
                    kept.removeAll(way);
                    cleared << way;
                }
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
        const qint64 map = *tran()->dt()->map();
        ASSERT_NO_FATAL_FAILURE(finishWithDone());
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
        // A row kept from the payment screen is stored once; one cleared there is not stored.
        for (const QString& way : kept)
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = ?", {map, way}), 1) << way.toStdString();
        for (const QString& way : cleared)
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = ?", {map, way}), 0) << way.toStdString();

        // The next receipt, paid in cash, never shares the number.
        ASSERT_NE(*tran()->dt()->map(), map);
        ASSERT_EQ(tran()->dt()->doccode(), QStringLiteral("ALP"));
        addLine(QStringLiteral("1001"));
        const qint64 next = *tran()->dt()->map();
        ASSERT_NO_FATAL_FAILURE(finishWithDone());
        closeAlerts();
        EXPECT_EQ(count("SELECT seq_nr FROM dt WHERE map = ?", {next}), start.value("ALP") + (finishedAs == "ALP" ? 2 : 1));
        EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT 1 FROM dt WHERE doccode = 'ALP' GROUP BY seq, seq_nr HAVING COUNT(*) > 1)"), 0);
        Error unread;
        EXPECT_TRUE(conn.execute(QStringLiteral("DELETE FROM card_approval"), {}, &unread) >= 0);
    }
}

namespace {

// A sale whose finishing write runs `atFinishStart` first, inside its transaction (where a print or a post
// of the finish would run).
class SaleFinishingWithHook : public SalesTransactionObject {
public:
    std::shared_ptr<std::function<void()>> atFinishStart;
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels) override
    {
        if (atFinishStart && *atFinishStart)
            (*atFinishStart)();
        return SalesTransactionObject::prepareFinalizationWithErrorAndOtherModels(error, otherModels);
    }
};

class SaleScreenFinishingWithHook : public SalesContainerViewController {
public:
    std::shared_ptr<std::function<void()>> atFinishStart = std::make_shared<std::function<void()>>();
    std::shared_ptr<TransactionsObject> newTransactionObject() override
    {
        auto sale = std::make_shared<SaleFinishingWithHook>();
        sale->atFinishStart = atFinishStart;
        return sale;
    }
};

} // namespace

// A card approval no row of the sale stands for is kept for a refund as Done finishes the sale: one that came
// while the payment screen was up (Done reads it), or one that came while the finishing write ran, a nested
// event loop turning there; a receipt finished from its payment screen, an order (no payment step) from the
// payment button. The cashier reads it at once over the completion page, in the words of the sale it names:
// the alert is what a tap reaches, the page lies under it and nothing else; once answered, the page takes the
// taps.
TEST_F(SaleFinishedAsItIsTest, ACardApprovalKeptForARefundAtDoneIsReadOverThePageThatFollows)
{
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::CompletionIdentifier,
                                                   [] { return new SalesCompletionViewController; });
    const std::shared_ptr<void> unregister(nullptr, [](void*) {
        ViewControllerRegistry::unregisterViewController(SalesCheckoutScreens::StoryboardName,
                                                         SalesCheckoutScreens::CompletionIdentifier);
    });
    auto hook = std::make_shared<std::function<void()>>();
    makeScreen = [hook] {
        auto* made = new SaleScreenFinishingWithHook;
        made->atFinishStart = hook;
        return made;
    };
    const struct {
        const char* road;
        const char* doccode;
        bool inTheWrite; // else on the payment screen before Done
        bool paymentScreen; // else finished from the payment button
    } roads[] = {
        {"a receipt's approval on the payment screen, read by Done", "ALP", false, true},
        {"a receipt's approval during its finishing write", "ALP", true, true},
        {"an order's approval during its finishing write (no payment screen)", "PAR", true, false},
    };
    openLines();
    // The sale screen is the application's window, as at the till: what is told from elsewhere shows there too.
    const QPointer<QWidget> appWindow = TopContainerViewController::mainWindow();
    TopContainerViewController::setMainWindow(screen.get());
    const std::shared_ptr<void> restore(nullptr, [appWindow](void*) { TopContainerViewController::setMainWindow(appWindow); });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const QString doccode = QString::fromLatin1(road.doccode);
        if (tran()->dt()->doccode() != doccode)
            pickDocument(doccode);
        ASSERT_EQ(tran()->dt()->doccode(), doccode);
        addLine(QStringLiteral("1002"), 5);
        const qint64 map = *tran()->dt()->map();
        const auto approve = [&] {
            db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, auth_code, state) "
                     "VALUES (?, 'PDA1', ?, 'PDA1', 'CASH', 3.00, '1234', '123456', 0)",
                     {map + 11, map});
        };
        *hook = [&] {
            if (!road.inTheWrite)
                return;
            approve();
            // A print or a post of the finish lets events through meanwhile.
            QEventLoop nested;
            QTimer::singleShot(0, &nested, &QEventLoop::quit);
            nested.exec();
        };
        if (road.paymentScreen) {
            auto* payment = openPayment();
            ASSERT_TRUE(payment);
            ASSERT_NO_FATAL_FAILURE(payTheRestInCash(payment));
            if (!road.inTheWrite)
                approve();
            tap(payment->doneButton());
        } else {
            tap(screen->paymentButton());
        }
        *hook = nullptr;
        settle();
        ASSERT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ?", {map}), 1) << "finished";
        EXPECT_EQ(count("SELECT state FROM card_approval WHERE map = ?", {map + 11}), CardApproval::Refund);

        const auto alerts = AlertControllerMethods::visibleAlertObjects();
        ASSERT_EQ(alerts.size(), 1);
        const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(3.00);
        // Read on the payment screen it is the open sale's; in the write, the sale just finished, named by its
        // type, series and number.
        const QString finished = QStringLiteral("%1 A %2")
                                     .arg(doccode == QLatin1String("PAR") ? QStringLiteral("Order") : QStringLiteral("Receipt"))
                                     .arg(count("SELECT seq_nr FROM dt WHERE map = ?", {map}));
        const QString told = road.inTheWrite
            ? Language::translate(QStringLiteral("alertMessageCardApprovalNotRecordedOfSale")).arg(amount, "1234", "123456", finished)
            : Language::translate(CardApproval::NotRecorded).arg(amount, "1234", "123456");
        EXPECT_EQ(alerts.first()->alertMessage().toStdString(), told.toStdString());
        // The pages on screen, bottom to top, end with the page that follows the finish and the alert over it.
        QList<XLNViewController*> shown;
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers()) {
            if (c->isVisible())
                shown << c->containerXLNViewController();
        }
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), alerts.first()->getUIAlertControler());
        ASSERT_GE(shown.size(), 2);
        auto* completion = dynamic_cast<SalesCompletionViewController*>(shown.at(shown.size() - 2));
        ASSERT_TRUE(completion) << shown.at(shown.size() - 2)->metaObject()->className();
        // A finger reaches the alert's OK, not a page laid over it.
        auto* alertScreen = qobject_cast<AlertViewController*>(alerts.first()->getUIAlertControler());
        ASSERT_TRUE(alertScreen);
        QWidget* ok = alertScreen->buttonForAction(AlertControllerMethods::ActionOK);
        ASSERT_TRUE(ok && ok->isVisible());
        QWidget* window = ok->window();
        const auto reaches = [window](QWidget* target) {
            QWidget* hit = window->childAt(window->mapFromGlobal(target->mapToGlobal(target->rect().center())));
            return hit == target || target->isAncestorOf(hit);
        };
        EXPECT_TRUE(reaches(ok));
        tap(ok);
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        QWidget* next = completion->doneButton();
        ASSERT_TRUE(next && next->isVisible());
        EXPECT_TRUE(reaches(next)) << "the completion page takes the taps now";
        tap(next);
        closeAlerts();
        ASSERT_NE(*tran()->dt()->map(), map) << "the next sale";
    }
}
