// The terminal's answer that comes late, or cannot be a row: against the cashier's answer, after Back or the
// payment screen's going, across the finishing write, whichever document the sale is by then.

#include "CardPaymentFixture.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "db/RefusedReads.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/sale/ParkedSaleName.h"

#include <numeric>

namespace {

// "Charged after all" of an approval of `amount` (card …1234, authorisation 123456), naming the sale it is for.
QString chargedAfterAllText(double amount, qint64 saleMap, const QString& salePda)
{
    const auto header = DtTemp::loadWithMapAndPda(saleMap, salePda);
    return Language::translate("alertMessageCardTerminalApprovedNotApprovedOfSale")
        .arg(GlobalFormatters::currencyFormatter().stringFromNumber(amount), "1234", "123456",
             header ? ParkedSaleName::nameOf(*header) : QString());
}

} // namespace

// The terminal's late answer and the cashier's answer make one row: the terminal's word counts over the
// cashier's either way, and its approval of the same amount takes the cashier's row.
TEST_F(CardPaymentTest, TheCashiersAnswerAndTheTerminalsLateAnswerMakeOneRow)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    // What the screen showed and the terminal's answer differ only after "Not approved": that is told at once.
    const struct {
        const char* name;
        bool approved;
        qint64 state;
        bool toldChargedAfterAll;
    } cases[] = {{"approved on the terminal, then its approval", true, CardRequest::Answered, false},
                 {"not approved, then its approval", false, CardRequest::Answered, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(client);
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(c.approved ? requestCell()->approvedButton() : requestCell()->notApprovedButton()));
        terminal.releaseHeldAnswer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000)) << "the terminal's late answer";
        GuiTestApplication::processEvents();
        QStringList told;
        if (c.toldChargedAfterAll)
            told << chargedAfterAllText(10, *sale->dt()->map(), sale->dt()->pda());
        EXPECT_EQ(alertTexts(), told);
        closeAlerts();
        EXPECT_EQ(requestState(), c.state);
        EXPECT_EQ(rowValues(), QList<double>{10.0});
        // The terminal's own approval, with its card data, is the one the row stands for.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND auth_code = '123456'",
                        {*sale->dt()->map()}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state <> 0 AND state <> 4",
                        {*sale->dt()->map()}),
                  0);
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), QList<double>{10.0});
        EXPECT_EQ(requestCell(), nullptr);
        delete screen.data();
    }
}

// An approval above the amount asked is refused: kept for a refund and listed, never a row, however the
// screen is opened again. A row the terminal approved keeps the amount it approved.
TEST_F(CardPaymentTest, AnApprovalRefusedAsAboveTheAmountAskedNeverBecomesARow)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    const struct {
        double asked;
        qint64 approvedCents;
    } cases[] = {{35.0, 3500000}, {10.0, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.approvedCents);
        terminal.setPartialCents(c.approvedCents);
        showSaleOf35();
        const qint64 saleMap = *sale->dt()->map();
        charge(c.asked);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(alertTexts().size(), 1);
        EXPECT_TRUE(alertTexts().first().contains(GlobalFormatters::currencyFormatter().stringFromNumber(c.approvedCents / 100.0)));
        closeAlerts();
        // Back and Pay again.
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), QList<double>{35.0}) << "only the cash the screen offers";
        EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), "01");
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 3 AND amount = ? "
                        "AND refusal = 'alertMessageCardApprovalAboveRequest'",
                        {saleMap, c.approvedCents / 100.0}),
                  1);
        delete screen.data();
    }
    // Listed for a refund until the cashier confirms.
    const QString listed = startListText();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(35000))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(15))) << listed.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerStartList(true));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3"), 0);

    // An approved row cannot be edited to another amount.
    terminal.setMode(EcrTerminalSimulator::Mode::Approve);
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rowValues(), QList<double>{20.0});
    EXPECT_EQ(screen->editRowAtIndex(0), nullptr);
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains(
        GlobalFormatters::currencyFormatter().stringFromNumber(20)));
    EXPECT_EQ(rowValues(), QList<double>{20.0});
}

// The terminal answers after the cashier went Back and opened Payment again: the new screen takes the
// approval up as a row, nobody is told to refund it, and the sale books it once.
TEST_F(CardPaymentTest, ALateApprovalAfterBackAndPayAgainIsBookedOnceWithoutARefundAlert)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(20.99);
    ASSERT_TRUE(waitIdle());
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    showPaymentScreenAgain();
    ASSERT_EQ(rowValues(), QList<double>{14.01}) << "the cash after the pending charge";
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000)) << "the terminal's late answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowValues().size() == 2; }, 30000)) << "shown on the open screen";
    GuiTestApplication::processEvents();
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
    EXPECT_EQ(rowValues(), (QList<double>{14.01, 20.99}));
    EXPECT_EQ(requestCell(), nullptr);
    ASSERT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02'", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02' AND value = 20.99", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 1 AND amount = 20.99"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state <> 1"), 0);
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
}

// The cashier taps "Approved on the terminal" for 10.00 while the exchange still listens; then the terminal
// answers otherwise. Its answer is stored and stands: the row follows it, and the cashier is told how.
TEST_F(CardPaymentTest, TheTerminalsLateAnswerOverridesTheCashiersApprovedWhileTheSaleIsOpen)
{
    useSimulator("1");
    const struct {
        const char* name;
        QByteArray answer;
        QList<double> rows;
        QList<double> rowsAgain; // on the payment screen opened again
        QString told;
    } cases[] = {
        {"a late decline", EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), {}, {35.0},
         Language::translate("alertMessageCardTerminalDeclinedApproved")
             .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10))},
        {"a late approval of 5.00", EcrTerminalSimulator::frame(EcrTerminalSimulator::approvalMessage("1", 500)), {5.0},
         {5.0},
         Language::translate("alertMessageCardTerminalApprovedOther")
             .arg(GlobalFormatters::currencyFormatter().stringFromNumber(5),
                  GlobalFormatters::currencyFormatter().stringFromNumber(10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Hold, {}, 0},
                                EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Write, c.answer, 0}});
        showSaleOf35();
        const qint64 saleMap = *sale->dt()->map();
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(client);
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
        ASSERT_EQ(rowValues(), QList<double>{10.0});
        terminal.releaseHeldAnswer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000)) << "the terminal's late answer";
        ASSERT_TRUE(QTest::qWaitFor([] { return !AlertControllerMethods::visibleAlerts().isEmpty(); }, 30000));
        GuiTestApplication::processEvents();
        EXPECT_EQ(alertTexts(), QStringList{c.told});
        closeAlerts();
        EXPECT_EQ(rowValues(), c.rows);
        EXPECT_DOUBLE_EQ(screen->remainingValue(), 35.0 - std::accumulate(c.rows.begin(), c.rows.end(), 0.0));
        EXPECT_EQ(requestState(), CardRequest::Answered);
        // The cashier's approval gave way; the terminal's, with its own card data, holds the row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 4 AND amount = 10 "
                        "AND reference IS NOT NULL", {saleMap}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND auth_code = '123456' "
                        "AND ct_line IS NOT NULL", {saleMap}),
                  c.rows.isEmpty() ? 0 : 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), c.rows.size());
        // The request names the answer that stands (none for a decline), never the approval it replaced.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request r JOIN card_approval a ON a.map = r.approval_map "
                        "AND a.pda = r.approval_pda WHERE r.dt_map = ? AND a.state = 4", {saleMap}), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE dt_map = ? AND approval_map IS NULL", {saleMap}),
                  c.rows.isEmpty() ? 1 : 0);
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), c.rowsAgain);
        EXPECT_EQ(requestCell(), nullptr);
        EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
        delete screen.data();
    }
}

// The cashier taps "Approved on the terminal" for 10.00; the terminal then answers otherwise while the cashier's
// approval cannot be read. Nothing is decided as if the sale had been finished with it (never Contested, never
// "completed by card"): the request, the approval and its row stay as they were and the cashier is told to check
// the terminal. An approval is kept in the journal and stored at the next start, the read working.
TEST_F(CardPaymentTest, TheTerminalsLateAnswerWhileTheCashiersApprovalCannotBeReadChangesNothingAndSaysSo)
{
    useSimulator("1");
    const struct {
        const char* name;
        QByteArray answer;
        QList<double> rowsAgain; // on the payment screen opened again, the read working
    } cases[] = {
        {"a late decline", EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), {10.0}},
        {"a late approval of 5.00", EcrTerminalSimulator::frame(EcrTerminalSimulator::approvalMessage("1", 500)), {5.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer comes once the cashier's approval cannot be read, however slowly the machine gets there.
        terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Hold, {}, 0},
                                EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Write, c.answer, 0}});
        showSaleOf35();
        const qint64 saleMap = *sale->dt()->map();
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(client);
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
        ASSERT_EQ(rowValues(), QList<double>{10.0});
        const auto stored = [&] {
            return QList<qint64>{
                count("SELECT state FROM card_request WHERE dt_map = ?", {saleMap}),
                count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ?", {saleMap}),
                count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND amount = 10", {saleMap}),
                count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02' AND value = 10", {saleMap}),
                count("SELECT COUNT(*) FROM dt WHERE map = ?", {saleMap})};
        };
        const auto before = stored();
        ASSERT_EQ(before.first(), CardRequest::ConfirmedApproved);

        RefusedReads::refuse(QStringLiteral("SELECT * FROM card_approval WHERE map = ? AND pda = ?"), -1);
        terminal.releaseHeldAnswer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000)) << "the terminal's late answer";
        ASSERT_TRUE(QTest::qWaitFor([] { return !AlertControllerMethods::visibleAlerts().isEmpty(); }, 30000));
        GuiTestApplication::processEvents();
        const int refused = RefusedReads::refusedCount();
        const auto after = stored();
        const QStringList told = alertTexts();
        RefusedReads::clear();
        EXPECT_GE(refused, 1);
        EXPECT_TRUE(told.contains(Language::translate("alertMessageCardApprovalUnread"))) << told.join(" / ").toStdString();
        EXPECT_EQ(after, before);
        closeAlerts();

        // An approval kept in the journal is stored as the next start stores it; a decline left nothing to store.
        ASSERT_TRUE(CardCharges::shared().storeJournaledAnswers());
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), c.rowsAgain);
        EXPECT_NE(requestState(), CardRequest::Contested);
        closeAlerts();
        delete screen.data();
    }
}

// After the sale was finished with the cashier's "approved", the terminal answers otherwise: the sale keeps
// its rows, the terminal's answer is stored and the difference is told at once and listed at every start,
// with the answers that fit it, until the cashier gives one; the answer settles the request and the
// terminal's own approval together.
TEST_F(CardPaymentTest, ATerminalAnswerThatDiffersAfterTheSaleIsListedAtEveryStartUntilAnswered)
{
    useSimulator("1");
    Language::setCurrentLanguage(QStringLiteral("en"));
    const auto money = [](double v) { return GlobalFormatters::currencyFormatter().stringFromNumber(v); };
    const struct {
        const char* name;
        QByteArray answer;
        QString listed;      // the heading of its line in the start's list (English)
        bool refundable;     // a decline took nothing to refund
        bool refunded;       // the answer tapped
        QString settledAs;
        qint64 disputed;     // the terminal's own approvals stored (5 while listed, then settled)
    } cases[] = {
        {"approved 7.00", EcrTerminalSimulator::frame(EcrTerminalSimulator::approvalMessage("1", 700)),
         QStringLiteral("The terminal approved %1 (").arg(money(7)), true, true, "refunded", 1},
        {"declined", EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), QStringLiteral("The terminal declined ("), false,
         false, "by_hand", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Hold, {}, 0},
                                EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Write, c.answer, 0}});
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
        screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        Error error;
        ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
        const qint64 map = *sale->dt()->map();
        delete screen.data();
        terminal.releaseHeldAnswer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000));
        GuiTestApplication::processEvents();
        ASSERT_EQ(alertTexts().size(), 1);
        EXPECT_TRUE(alertTexts().first().contains(money(10))) << alertTexts().first().toStdString();
        closeAlerts();
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '02' AND value = 10", {map}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 1 AND amount = 10", {map}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 5 AND amount = 7 "
                        "AND auth_code = '123456'", {map}), c.disputed);
        ASSERT_EQ(CardRequest::fetchContested().value().size(), 1);

        // Closing the list answers nothing: the next start lists it again, as the terminal and the sale say.
        for (int start = 0; start < 2; ++start) {
            const QString listed = startListText();
            EXPECT_TRUE(listed.startsWith(c.listed)) << listed.toStdString();
            EXPECT_TRUE(listed.contains(QStringLiteral("the finished sale booked %1 by card").arg(money(10))))
                << listed.toStdString();
            auto* list = Taps::shown<UnbookedCardApprovals>();
            ASSERT_TRUE(list);
            ASSERT_EQ(list->chargeCount(), 1);
            EXPECT_EQ(list->refundedButton(0) != nullptr, c.refundable);
            EXPECT_EQ(list->enteredByHandButton(0)->text(), QStringLiteral("Settled with the customer"));
            if (start == 0) {
                ASSERT_TRUE(Taps::tap(list->leftBarButton()));
                GuiTestApplication::processEvents();
            }
        }
        ASSERT_NO_FATAL_FAILURE(answerStartList(c.refunded));
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE dt_map = ? AND state = 5 AND settled_as = ?",
                        {map, c.settledAs}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 2 AND settled_as = ?",
                        {map, c.settledAs}), c.disputed);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 1", {map}), 1)
            << "the sale's own booking stands";
        EXPECT_TRUE(CardRequest::fetchContested().value().isEmpty());
        EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "answered: not listed again";
    }
}

// An approval of a way this till does not know cannot be a row: it is kept for a refund and the cashier told,
// not left waiting without a word.
TEST_F(CardPaymentTest, AnApprovalOfAnUnknownWayIsListedForARefundNotSkipped)
{
    useSimulator();
    sale = newSale();
    add(*sale, "A", 3);
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, auth_code, state) "
             "VALUES (?, 'PDA1', ?, 'PDA1', '99', 12.5, '4321', '555', 0)",
             {GlobalMethods::keydate(), *sale->dt()->map()});
    showPaymentScreenAgain();
    GuiTestApplication::processEvents();
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_EQ(alertTexts().first(), Language::translate("alertMessageCardApprovalUnknownWay")
                                        .arg(GlobalFormatters::currencyFormatter().stringFromNumber(12.5), "4321", "555"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND refusal = ?", {CardApproval::UnknownWay}), 1);
    EXPECT_EQ(requestCell(), nullptr);
    closeAlerts();
    EXPECT_TRUE(startListText().contains("555")) << "listed at the start for an answer";
}

// 12.99 of a sale of 35.00 goes unanswered; the cashier reads "Not approved" and takes the whole sale in cash;
// before Done the terminal approves after all. The approval pays nothing of the sale: it is told and kept for a
// refund, and the sale waits for the cashier's Done, which hands it over once however often it is tapped.
TEST_F(CardPaymentTest, ALateApprovalKeptForARefundLeavesTheSaleToOneDoneOfTheCashier)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(12.99);
    ASSERT_TRUE(waitIdle());
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    GuiTestApplication::processEvents();
    ASSERT_EQ(rowValues(), QList<double>{35.0});
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000)) << "the terminal's late answer";
    GuiTestApplication::processEvents();
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(12.99);
    // One word, saying what is true now: "charged after all" went when the sale could not take it.
    EXPECT_EQ(alertTexts(), QStringList{Language::translate(CardApproval::NotRecorded).arg(amount, "1234", "123456")});
    // With TAMEIO_SCREENSHOT_DIR set, the alerts as they show are left there for a look by eye.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grab().save(dir + "/card-approved-after-not-approved.png");
    closeAlerts();
    EXPECT_EQ(saleScreen.calls, 0) << "only the cashier's Done finishes a sale";
    EXPECT_EQ(rowValues(), QList<double>{35.0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 12.99 AND refusal = ?",
                    {CardApproval::NotRecorded}),
              1);

    ASSERT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(saleScreen.calls, 1);
    EXPECT_FALSE(screen->doneButton()->isEnabled()) << "handed over";
    // A second tap that got through before the button faded.
    screen->didDoneButtonTapped(screen->doneButton());
    EXPECT_EQ(saleScreen.calls, 1);
}

// The terminal's approval arrives while the sale's finishing write is under way (after "Not approved" and a
// cash payment of the whole sale; the payment screen already gone): no row of the finished sale stands for it,
// so it is kept for a refund and the cashier told as the write ends, not at the next start.
TEST_F(CardPaymentTest, AnApprovalThatCrossesTheFinishingWriteIsToldAtOnce)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    auto finishing = std::make_shared<SaleFinishingSlowly>();
    ASSERT_NO_FATAL_FAILURE(showSaleOf35(finishing));
    charge(10);
    ASSERT_TRUE(waitIdle());
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    delete screen.data();

    bool answeredDuringTheWrite = false;
    finishing->atFinishStart = [&] {
        terminal.releaseHeldAnswer();
        answeredDuringTheWrite = QTest::qWaitFor([&] { return client.isNull(); }, 30000);
    };
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    ASSERT_TRUE(answeredDuringTheWrite);
    GuiTestApplication::processEvents();
    // Named: the cashier may read it over the next sale.
    const auto finished = sale->dt();
    const QString refusal = Language::translate(QStringLiteral("alertMessageCardApprovalNotRecordedOfSale"))
                                .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10), "1234", "123456",
                                     QStringLiteral("Receipt %1 %2").arg(finished->seq()).arg(finished->seq_nr().value_or(0)));
    EXPECT_TRUE(alertTexts().contains(refusal)) << alertTexts().join(" / ").toStdString();
    closeAlerts();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02'", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 10 AND refusal = ?",
                    {CardApproval::NotRecorded}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 0) << "nothing waits for a finished sale";
    EXPECT_TRUE(startListText().contains("123456")) << "and it is listed for an answer";
}

// The terminal's late decline withdraws the row of the cashier's "Approved on the terminal" while the payment
// screen still holds its copy, and the screen goes before it hears of it: what it leaves with the sale has no
// card row, and Payment again finds the whole amount to pay.
TEST_F(CardPaymentTest, APaymentScreenLeavingWritesBackNoCardRowTheTerminalWithdrew)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    ASSERT_EQ(rowValues(), QList<double>{10.0});
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    EXPECT_TRUE(CardCharges::shared().terminalDeclined(request));
    delete screen.data();
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 0);
    showPaymentScreenAgain();
    for (const auto& row : screen->selectedPaywayMethodsArray())
        EXPECT_NE(row->payway(), "02");
    const QList<double> rows = rowValues();
    EXPECT_DOUBLE_EQ(screen->remainingValue() + std::accumulate(rows.begin(), rows.end(), 0.0), 35.0);
}

// The terminal's late approval of 5.00 changes the row of the cashier's "Approved on the terminal" of 10.00
// while the payment screen still holds its copy beside the cash the cashier took, and the screen goes before
// it hears of it: the sale keeps the terminal's amount, never the copy's, and the cash row with it.
TEST_F(CardPaymentTest, APaymentScreenLeavingKeepsTheTerminalsAmountAndTheCashiersRow)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    ASSERT_EQ(rowValues(), QList<double>{10.0});
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0}));
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    TcpSocketConnectionObject answer;
    answer.amount = 5.0;
    answer.cardpanMasked = "****1234";
    answer.authCode = 123456;
    EXPECT_TRUE(CardCharges::shared().terminalApproved(request, answer));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0})) << "the screen has not heard of it yet";
    delete screen.data();
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02' AND value = 5", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '01' AND value = 25", {saleMap}), 1);
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), (QList<double>{5.0, 25.0}));
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 5.0);
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
}

// The terminal's late decline withdraws the card row while the device refuses to write the sale's rows again:
// the screen cannot store its list, yet it shows and hands over no card row the store does not hold. Done
// waits for the 10.00 the decline left to pay; the cash row stays.
TEST_F(CardPaymentTest, DoneHandsOverNoCardRowTheTerminalWithdrewWhenTheRowsCannotBeWritten)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0}));
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    db->exec("CREATE TRIGGER refuse_rows BEFORE INSERT ON ct_temp BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_TRUE(CardCharges::shared().terminalDeclined(request));
    GuiTestApplication::processEvents();
    closeAlerts();
    Taps::tap(screen->doneButton());
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(saleScreen.calls, 0) << "the decline left 10.00 to pay";
    EXPECT_EQ(rowValues(), QList<double>{25.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 10.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 0);
    // Once the device takes writes again, leaving keeps the cash with the sale.
    db->exec("DROP TRIGGER refuse_rows");
    delete screen.data();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ?", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '01' AND value = 25", {saleMap}), 1);
}

// "Not approved", then the sale turned into a refund (allowed: a request said not approved holds nothing) or
// left a receipt, then the terminal's approval of 10.00, then back. Whenever it comes, the approval is money
// taken in: on a refund it is kept for a refund and told, never a card row paid out; on the receipt it is a row
// taking money in, and the refund is then refused. Back on the receipt, no row of the finished sale pays out.
TEST_F(CardPaymentTest, ALateApprovalIsMoneyTakenInWhicheverDocumentTheSaleIsWhenItComes)
{
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(10);
    const struct {
        const char* name;
        bool refundBeforeTheAnswer;
        bool toldChargedAfterAll;
        qint64 approvalState;
        QList<double> cardRows;
    } cases[] = {
        {"the refund, then the approval", true, false, CardApproval::Refund, {}},
        {"the approval on the receipt, then the refund tried", false, true, CardApproval::Booked, {10.0}},
    };
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    // No row booked to an approval waiting or booked pays out, open or finished.
    const auto paidOutForAnApproval = [&] {
        return count("SELECT COUNT(*) FROM card_approval a JOIN (SELECT * FROM ct UNION ALL SELECT * FROM ct_temp) r "
                     "ON r.map = a.dt_map AND r.pda = a.dt_pda AND r.line = a.ct_line AND r.payway = a.payway "
                     "JOIN payway_doctype p ON p.code = r.payway_doctype "
                     "WHERE a.state IN (0, 1) AND (r.sign < 0 OR p.sign < 0)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showSaleOf35());
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
        GuiTestApplication::processEvents();
        Error error;
        // The document changed as the sale screen changes it: its payment screen takes the new payment type.
        const auto changeDocument = [&](const QString& doccode, const QString& paywayDoctype) {
            if (!sale->refreshTransactionValueForColumn(doccode, QStringLiteral("doccode"), &error))
                return false;
            screen->setTranObject(sale);
            screen->refreshSelectedPaywaysWithNewPaywayDoctype(paywayDoctype);
            GuiTestApplication::processEvents();
            return true;
        };
        if (c.refundBeforeTheAnswer) {
            ASSERT_TRUE(changeDocument(QStringLiteral("CRCP"), QStringLiteral("PR"))) << error.errorMessage().toStdString();
        }

        TcpSocketConnectionObject answer;
        answer.amount = 10;
        answer.cardpanMasked = QStringLiteral("************1234");
        answer.authCode = 123456;
        answer.rrn = 600123456789;
        EXPECT_TRUE(CardCharges::shared().terminalApproved(storedRequest(), answer));
        GuiTestApplication::processEvents();
        GuiTestApplication::processEvents();
        const QString told = c.toldChargedAfterAll
            ? chargedAfterAllText(10, *sale->dt()->map(), sale->dt()->pda())
            : Language::translate(CardApproval::PaysOut).arg(amount, "1234", "123456");
        EXPECT_EQ(alertTexts(), QStringList{told});
        closeAlerts();
        EXPECT_EQ(paidOutForAnApproval(), 0);
        QList<double> cards;
        for (const auto& row : screen->selectedPaywayMethodsArray()) {
            if (row->payway() == "02")
                cards << *row->value() * *row->sign();
        }
        EXPECT_EQ(cards, c.cardRows);

        if (c.refundBeforeTheAnswer) {
            // Back to the receipt: the payment screen shows no card row of the approval kept for a refund.
            ASSERT_TRUE(changeDocument(QStringLiteral("RCP"), QStringLiteral("PS"))) << error.errorMessage().toStdString();
        } else {
            EXPECT_FALSE(changeDocument(QStringLiteral("CRCP"), QStringLiteral("PR")));
            EXPECT_EQ(sale->dt()->doccode(), QStringLiteral("RCP"));
        }
        EXPECT_EQ(paidOutForAnApproval(), 0);
        screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
        GuiTestApplication::processEvents();
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
        const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND (sign < 0 OR payway_doctype <> 'PS')", key), 0);
        EXPECT_EQ(count("SELECT CAST(round(SUM(value * sign) * 100) AS INTEGER) FROM ct WHERE map = ? AND pda = ?", key), 3500);
        EXPECT_EQ(count("SELECT state FROM card_approval WHERE auth_code = '123456' AND dt_map = ?", {key.first()}),
                  c.approvalState);
        EXPECT_EQ(paidOutForAnApproval(), 0);
        delete screen.data();
        saleScreen.calls = 0;
    }
}
