// What the terminal approved for a sale stays on a document that takes money in, for at least its amount: every
// change the sale screen offers is tried in turn on a sale holding such a charge. A change that would turn the
// money round (a return, a document without payment) or take the amount under it is refused with its reason,
// naming the amount, and leaves the stored sale as it was; the others go through.

#include "SalesLinesFixture.h"

#include "support/FitCheck.h"
#include "support/SearchCatalogueWait.h"
#include "support/Taps.h"

#include "concurrent/BackgroundWork.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/sale/ParkedSaleName.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/ui/customer/SalesCustomerSearchView.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/customer/CustomerListViewController.h"
#include "ui/transaction/TransactionMenuListMethods.h"

#include <QPointer>
#include <QTest>

#include <functional>

namespace {

class SaleCardMoneyTest : public SalesLinesTest {
protected:
    void SetUp() override
    {
        SalesLinesTest::SetUp();
        db->exec("INSERT INTO customer (code, fname, lname, mobile) VALUES ('C0002', 'Maria', 'Konstantinou', '6944000001')");
        db->exec("INSERT INTO club (code, descr, shortcut) VALUES ('CL1', 'Club Gold', 'GOLD')");
        // Gift cards are issued on a document of their own: a new sale, not this one changed.
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                 "handwritten, mydata_cancel_doc_success) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0, 0)");
        db->exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI'");
        db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GCI', 0)");
        PersistentRecord::uncacheAllModels();
        SalesMenuListMethods::forgetCaches();
    }
    void TearDown() override
    {
        closeSheets();
        // Customer refreshes still queued finish on this test's database.
        BackgroundWork::waitForAll(10000);
        settle();
        SalesLinesTest::TearDown();
    }
    void closeSheets()
    {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            settle();
        for (auto* c : TopContainerViewController::visibleContainers())
            c->deleteLater();
        settle();
    }
    template <class T>
    T* topSheet()
    {
        const auto containers = TopContainerViewController::visibleContainers();
        for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
            if (T* vc = (*it)->findChild<T*>())
                return vc;
        }
        return nullptr;
    }
    static void typeOnPad(NumPadViewController* pad, const QString& digits, const QString& mode)
    {
        ASSERT_TRUE(pad);
        if (!mode.isEmpty())
            pad->didButtonTappedWithCode(mode);
        pad->didClearTapped();
        for (QChar c : digits)
            pad->didDigitTapped(c.digitValue());
        pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    }
    // The totals panel (opened when it is not) and its discount pad, left closed after.
    void totalsPad(const QString& digits, const QString& mode)
    {
        auto* summary = screen->findChild<SalesSummaryViewController*>();
        if (!summary || !summary->isVisible()) {
            ASSERT_TRUE(Taps::tap(screen->summaryButton()));
            settle();
            summary = screen->findChild<SalesSummaryViewController*>();
        }
        ASSERT_TRUE(summary);
        const QPointer<NumPadViewController> pad = summary->openDiscountPad();
        typeOnPad(pad, digits, mode);
        settle();
        if (pad && pad->isVisible())
            pad->didCancelTapped();
        settle();
    }
    // The row's quantity pad: the stepper `steps` times (below 0: down), or digits typed.
    void rowQuantity(int steps, const QString& digits = {})
    {
        ASSERT_TRUE(Taps::tap(rowAt(0)->quantityChangeButton()));
        settle();
        NumPadViewController* pad = lines->lastNumPad();
        ASSERT_TRUE(pad);
        if (!digits.isEmpty()) {
            typeOnPad(pad, digits, {});
        } else {
            for (int i = 0; i < std::abs(steps); ++i)
                pad->didStepperTapped(steps);
            pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
        }
        settle();
        if (lines->lastNumPad() && lines->lastNumPad()->isVisible())
            lines->lastNumPad()->didCancelTapped();
    }
    SalesCustomerSearchView* bar() { return screen->customerSearchView(); }
    // The stored sale as it stands: its document, customer, mobile and total.
    std::string stored()
    {
        const auto header = tran()->dt();
        QString out;
        EXPECT_TRUE(DatabaseConnection::forCurrentThread().forEachRow(
            QStringLiteral("SELECT doccode, customer, IFNULL(mobile, ''), CAST(round(totalvalue * 100) AS INTEGER) "
                           "FROM dt_temp WHERE map = ? AND pda = ?"),
            {*header->map(), header->pda()}, [&](const QVariantList& row) {
                QStringList parts;
                for (const QVariant& v : row)
                    parts << v.toString();
                out += parts.join(QLatin1Char(' ')) + QLatin1Char(';');
            }));
        return out.toStdString();
    }

    // Three honey jars (37.20) on the open sale, 30.00 of it approved by the terminal.
    void threeJarsWithCardMoney()
    {
        openLines();
        addLine(QStringLiteral("HON"), 3);
        const auto header = tran()->dt();
        db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (1, 'PDA1', ?, ?, 'CASH', 30.00, 0)",
                 {*header->map(), header->pda()});
    }
};

} // namespace

// Three honey jars (37.20) with 30.00 approved by the terminal; a fourth jar (49.60) on the way.
TEST_F(SaleCardMoneyTest, ApprovedCardMoneyStaysOnADocumentThatTakesItIn)
{
    const auto totalsPanel = withTotalsPanel();
    threeJarsWithCardMoney();
    const QString held = GlobalFormatters::currencyFormatter().stringFromNumber(30.00);
    const QString turnsRound = Language::translate(QStringLiteral("alertMessageDocumentPaysOutCardCharges")).arg(held);
    const QString under = Language::translate(QStringLiteral("alertMessageTotalBelowCardCharges")).arg(held);
    const QString aside = Language::translate(QStringLiteral("alertMessageCardChargesKeepTheSaleOnScreen")).arg(held);

    const struct {
        const char* road;
        std::function<void()> act;
        QString refusal; // empty: the change goes through
    } cases[] = {
        {"document: return", [&] { pickDocument(QStringLiteral("PEP")); }, turnsRound},
        {"document: order, no payment", [&] { pickDocument(QStringLiteral("PAR")); }, turnsRound},
        // As its tile does (the menu offers it where the store sells gift cards).
        {"document: gift card issue, a new sale", [&] { screen->applyDocCode(QStringLiteral("GCI")); }, aside},
        {"document: invoice", [&] { pickDocument(QStringLiteral("TPY")); }, {}},
        {"document: receipt again", [&] { pickDocument(QStringLiteral("ALP")); }, {}},
        {"sign: the row's stepper under 0", [&] { rowQuantity(-4); }, under},
        {"line: the row's quantity", [&] { rowQuantity(0, QStringLiteral("2")); }, under},
        {"raise: a fourth jar", [&] { rowQuantity(1); }, {}},
        {"discount: the totals' percent", [&] { totalsPad(QStringLiteral("50"), NUMPAD_BUTTON_PERC); }, under},
        {"discount: the totals' amount", [&] { totalsPad(QStringLiteral("20"), NUMPAD_BUTTON_AMOUNT); }, under},
        {"total: the totals' amount to pay", [&] { totalsPad(QStringLiteral("20"), NUMPAD_BUTTON_CUSTOM); }, under},
        {"customer edit: the anonymous details",
         [&] {
             bar()->didSelectCustomerButtonLongPress();
             settle();
             auto* list = topSheet<CustomerListViewController>();
             ASSERT_TRUE(list);
             list->applyValueForColumn(QStringLiteral("mobile"), QStringLiteral("6944000009"));
             list->applyValueForColumn(QStringLiteral("club"), QStringLiteral("CL1"));
             ASSERT_TRUE(list->tryDismiss());
             settle();
         },
         {}},
        {"customer: a registered one",
         [&] {
             bar()->didCancelSelectionButtonTapped();
             settle();
             bar()->didSelectCustomerButtonTapped();
             settle();
             auto* list = topSheet<CustomerListViewController>();
             ASSERT_TRUE(list);
             ASSERT_TRUE(awaitSearchCatalogues());
             list->searchText(QStringLiteral("konst"));
             ASSERT_TRUE(list->didSelectCustomerCode(QStringLiteral("C0002")));
             settle();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const std::string before = stored();
        c.act();
        settle();
        QStringList alerts;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            alerts << a.message;
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(alerts, QStringList{c.refusal});
            EXPECT_EQ(stored(), before);
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
            EXPECT_NE(stored(), before);
        }
        closeSheets();
        // The rule itself, on the stored records: the approval's sale takes money in, at least its amount.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval a JOIN dt_temp t ON t.map = a.dt_map AND t.pda = a.dt_pda "
                        "JOIN document d ON d.code = t.doccode JOIN payway_doctype p ON p.code = d.payway_doctype "
                        "WHERE a.state = 0 AND p.sign = 1 AND round(t.totalvalue * 100) >= round(a.amount * 100)"),
                  1);
        EXPECT_GE(qRound64(tran()->payValueTakenIn() * 100), 3000);
    }
}

// The same roads with the answer's timing as a column: the cashier said "Not approved" (the request holds
// nothing), the sale changed document, and only then the terminal approved 30.00; then back to the receipt.
// Whenever it comes, the approval is money taken in: on a document that takes money in it waits for its row
// ("charged after all"), on any other it is kept for a refund and told, never held as money paid out. One word
// each time.
TEST_F(SaleCardMoneyTest, ALateApprovalAfterNotApprovedIsMoneyTakenInOnEveryDocument)
{
    openLines();
    addLine(QStringLiteral("HON"), 3);
    const auto header = tran()->dt();
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(30.00);
    const auto stored = DtTemp::loadWithMapAndPda(*header->map(), header->pda());
    ASSERT_TRUE(stored);
    // The word names the sale it is about (it may not be the one on screen).
    const QString chargedAfterAll = Language::translate(QStringLiteral("alertMessageCardTerminalApprovedNotApprovedOfSale"))
                                        .arg(amount, "1234", "123456", ParkedSaleName::nameOf(*stored));
    const QString paysOut = Language::translate(CardApproval::PaysOut).arg(amount, "1234", "123456");
    const struct {
        const char* road;
        QString document;
        QString told;
        qint64 approval;
    } cases[] = {
        {"document: return", QStringLiteral("PEP"), paysOut, CardApproval::Refund},
        {"document: order, no payment", QStringLiteral("PAR"), paysOut, CardApproval::Refund},
        {"document: invoice", QStringLiteral("TPY"), chargedAfterAll, CardApproval::Waiting},
    };
    qint64 key = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        ++key;
        db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state, curdate) "
                 "VALUES (?, 'PDA1', ?, ?, 'CASH', 30.00, ?, '2026-12-17 10:00:00')",
                 {key, *header->map(), header->pda(), int(CardRequest::ConfirmedNotApproved)});
        pickDocument(c.document);
        settle();
        QStringList alerts;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            alerts << a.message;
        EXPECT_TRUE(alerts.isEmpty()) << "\"Not approved\" holds nothing: " << alerts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(tran()->dt()->doccode(), c.document);

        TcpSocketConnectionObject answer;
        answer.amount = 30.00;
        answer.cardpanMasked = QStringLiteral("************1234");
        answer.authCode = 123456;
        EXPECT_TRUE(CardCharges::shared().terminalApproved(CardRequest::fetchWithKey({key, QStringLiteral("PDA1")}).value(), answer));
        settle();
        alerts.clear();
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            alerts << a.message;
        EXPECT_EQ(alerts, QStringList{c.told}) << alerts.join(QLatin1Char('\n')).toStdString();
        closeSheets();
        EXPECT_EQ(count("SELECT state FROM card_approval WHERE dt_map = ? AND auth_code = '123456' AND state IN (0, 3)",
                        {*header->map()}),
                  c.approval);
        // The rule on the stored records: an approval waits only for a sale whose document takes money in.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval a JOIN dt_temp t ON t.map = a.dt_map AND t.pda = a.dt_pda "
                        "JOIN document d ON d.code = t.doccode LEFT JOIN payway_doctype p ON p.code = d.payway_doctype "
                        "WHERE a.state IN (0, 1) AND IFNULL(p.sign, 0) <> 1"),
                  0);

        // Back to the receipt: allowed, the approval still money taken in.
        pickDocument(QStringLiteral("ALP"));
        settle();
        closeSheets();
        EXPECT_EQ(tran()->dt()->doccode(), QStringLiteral("ALP"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval a JOIN dt_temp t ON t.map = a.dt_map AND t.pda = a.dt_pda "
                        "JOIN document d ON d.code = t.doccode LEFT JOIN payway_doctype p ON p.code = d.payway_doctype "
                        "WHERE a.state IN (0, 1) AND IFNULL(p.sign, 0) <> 1"),
                  0);
        // Settled on the terminal before the next road.
        db->exec("UPDATE card_approval SET state = 2 WHERE state IN (0, 3)");
    }
}

// Every guard of a sale holding 30.00, its read of the sale's charges refused by the database: the change is
// refused with the database's words and the stored sale stays as it was, never taken for "nothing held".
TEST_F(SaleCardMoneyTest, AGuardWhoseReadFailsRefusesTheChange)
{
    const auto totalsPanel = withTotalsPanel();
    threeJarsWithCardMoney();
    const QString failed = Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseError")).errorMessage();
    const struct {
        const char* road;
        std::function<void()> act;
    } cases[] = {
        {"document: return", [&] { pickDocument(QStringLiteral("PEP")); }},
        {"document: gift card issue, a new sale", [&] { screen->applyDocCode(QStringLiteral("GCI")); }},
        {"line: the row's quantity", [&] { rowQuantity(0, QStringLiteral("2")); }},
        {"discount: the totals' amount", [&] { totalsPad(QStringLiteral("20"), NUMPAD_BUTTON_AMOUNT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const std::string before = stored();
        RefusedReads::refuse(QStringLiteral("UNION ALL SELECT amount, payway, 0, "), -1);
        c.act();
        settle();
        EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
        RefusedReads::clear();
        QStringList alerts;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            alerts << a.message;
        EXPECT_EQ(alerts, QStringList{failed}) << alerts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(), before);
        closeSheets();
    }
}

// The refusal of a return reads whole over the sale in both languages and sizes.
TEST_F(SaleCardMoneyTest, TheRefusalReadsWhole)
{
    threeJarsWithCardMoney();
    EXPECT_EQ(FitCheck::notWholeInEveryLanguageAndSize(screen.get(), QStringLiteral("sale-return-refused"),
                                                       [&]() -> QWidget* {
                                                           closeSheets();
                                                           pickDocument(QStringLiteral("PEP"));
                                                           // The refusal itself, never what lies under it.
                                                           return AlertControllerMethods::visibleAlerts().size() == 1
                                                               ? Taps::topSheet() : nullptr;
                                                       }),
              QStringList());
    EXPECT_EQ(tran()->dt()->doccode(), QStringLiteral("ALP"));
}

// One jar of honey (12.40), its card payment marked "Not approved", then its price set to 0.00 in the line
// editor (a payment said not approved holds nothing), and only then the terminal's approval of 12.40: nothing
// is left to pay, so the one word is that it is kept for a refund, never "charged after all" before it.
TEST_F(SaleCardMoneyTest, ALateApprovalOnASaleOfNothingToPayIsToldOnceAsKeptForARefund)
{
    openLines();
    addLine(QStringLiteral("HON"), 1);
    const auto header = tran()->dt();
    db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state, curdate) "
             "VALUES (201, 'PDA1', ?, ?, 'CASH', 12.40, ?, '2026-12-17 10:00:00')",
             {*header->map(), header->pda(), int(CardRequest::ConfirmedNotApproved)});
    auto* editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    typeOnPad(editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("price"))), QStringLiteral("0"), {});
    settle();
    ASSERT_TRUE(Taps::tap(editor->rightBarButton()));
    settle();
    closeSheets();
    ASSERT_EQ(count("SELECT round(totalvalue * 100) FROM dt_temp WHERE map = ? AND pda = ?", {*header->map(), header->pda()}), 0);

    TcpSocketConnectionObject answer;
    answer.amount = 12.40;
    answer.cardpanMasked = QStringLiteral("************1234");
    answer.authCode = 123456;
    EXPECT_TRUE(CardCharges::shared().terminalApproved(CardRequest::fetchWithKey({201, QStringLiteral("PDA1")}).value(), answer));
    settle();
    QStringList alerts;
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        alerts << a.message;
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(12.40);
    EXPECT_EQ(alerts, QStringList{Language::translate(CardApproval::NotRecorded).arg(amount, "1234", "123456")});
    EXPECT_EQ(count("SELECT state FROM card_approval WHERE dt_map = ? AND auth_code = '123456'", {*header->map()}),
              CardApproval::Refund);
}

// One jar of honey, its card payment marked "Not approved", the sale parked (an empty sale on screen), and only
// then the terminal's approval: the word names the parked sale that holds the money, as the parked list names it.
TEST_F(SaleCardMoneyTest, ALateApprovalOnAParkedSaleNamesThatSale)
{
    openLines();
    addLine(QStringLiteral("HON"), 1);
    const qint64 parkedMap = *tran()->dt()->map();
    const QString parkedPda = tran()->dt()->pda();
    db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state, curdate) "
             "VALUES (202, 'PDA1', ?, ?, 'CASH', 12.40, ?, '2026-12-17 10:00:00')",
             {parkedMap, parkedPda, int(CardRequest::ConfirmedNotApproved)});
    screen->parkCurrentTransaction();
    settle();
    closeSheets();
    ASSERT_TRUE(screen->tranObject() && screen->tranObject()->dt());
    ASSERT_NE(screen->tranObject()->dt()->map(), std::optional<qint64>(parkedMap)) << "another sale on screen";
    EXPECT_EQ(screen->tranObject()->totalTransactionItems(), 0);

    TcpSocketConnectionObject answer;
    answer.amount = 12.40;
    answer.cardpanMasked = QStringLiteral("************1234");
    answer.authCode = 123456;
    EXPECT_TRUE(CardCharges::shared().terminalApproved(CardRequest::fetchWithKey({202, QStringLiteral("PDA1")}).value(), answer));
    settle();
    QStringList alerts;
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        alerts << a.message;
    const auto parked = DtTemp::loadWithMapAndPda(parkedMap, parkedPda);
    ASSERT_TRUE(parked);
    const QString parkedName = ParkedSaleName::nameOf(*parked);
    EXPECT_TRUE(parkedName.contains(GlobalFormatters::currencyFormatter().stringFromNumber(12.40))) << parkedName.toStdString();
    EXPECT_EQ(alerts, QStringList{Language::translate(QStringLiteral("alertMessageCardTerminalApprovedNotApprovedOfSale"))
                                      .arg(GlobalFormatters::currencyFormatter().stringFromNumber(12.40), "1234", "123456",
                                           parkedName)});
    EXPECT_EQ(count("SELECT state FROM card_approval WHERE dt_map = ? AND auth_code = '123456'", {parkedMap}),
              CardApproval::Waiting);
}
