// Card charges the device cannot write or read: the request, the approval and its row refused, a kill
// before the next write, the start's list, and the payment screen's and the finish's reads.

#include "CardPaymentFixture.h"

#include "core/DataFolder.h"
#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "db/RefusedReads.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/SalesPaymentRows.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <numeric>

namespace {

// The warnings logged while it lives.
class LoggedWarnings {
public:
    LoggedWarnings() { m_previous = qInstallMessageHandler(&LoggedWarnings::handle); }
    ~LoggedWarnings() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// The terminal approves, but the approval cannot be written (the disk refuses it): no row is made of it. The
// charge stays pending with what the terminal said; settled once the disk takes writes again, it is stored
// and makes exactly one row.
TEST_F(CardPaymentTest, AnApprovalThatCouldNotBeStoredStaysPendingAndMakesOneRowWhenSettled)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty()) << "a row without a stored approval";
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval"), 0);
    EXPECT_EQ(requestState(), CardRequest::Sent);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
    EXPECT_EQ(saleScreen.calls, 0);
    ASSERT_TRUE(requestCell());
    const QString detail = requestCell()->detailLabel()->text();
    EXPECT_TRUE(detail.contains("1234")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("123456")) << detail.toStdString();

    // Still refused: the answer fails, the row stays as it was.
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(AlertControllerMethods::visibleAlerts().isEmpty());
    closeAlerts();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(requestState(), CardRequest::Sent);

    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_EQ(requestState(), CardRequest::Answered);
    // Stored with the terminal's own data.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND cardpan_masked = '1234' "
                    "AND auth_code = '123456'"),
              1);
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
    EXPECT_EQ(requestCell(), nullptr);
}

// The terminal's answer settles the request as it arrives, even after the reply time-out; an exchange
// that ends in silence is asked about at once; nothing is sent when the request cannot be written down.
TEST_F(CardPaymentTest, TheTerminalsAnswerSettlesTheRequestAndAnUnwrittenRequestIsNotSent)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(12.34);
    ASSERT_TRUE(waitIdle());
    closeAlerts();
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 30000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE state = 1 AND approval_map IS NOT NULL"), 1);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_FALSE(screen->hasUnansweredCardRequest());

    // The terminal closes the link without an answer: the exchange is over, the charge stays pending.
    terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Pause, {}, 200},
                            EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Close, {}, 0}});
    charge(5);
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000));
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_TRUE(screen->hasUnansweredCardRequest());
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(screen->hasUnansweredCardRequest());
    EXPECT_EQ(rowValues(), QList<double>{12.34});

    db->exec("DROP TABLE card_request");
    const int framesBefore = int(terminal.receivedFrames().size());
    charge(5);
    ASSERT_TRUE(waitIdle());
    // Refused before any exchange began: no client is left that could still send.
    QTRY_VERIFY_WITH_TIMEOUT(!AlertControllerMethods::visibleAlerts().isEmpty(), 60000);
    QPointer<TcpSocketConnectionMethods> refused = screen->socketConnectionMethods();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.isNull(); }, 60000)) << "an exchange is still running";
    EXPECT_EQ(terminal.receivedFrames().size(), framesBefore) << "sent without its trace";
    // Told that the request was not stored (and, its table gone, that the card charges cannot be read).
    QStringList said;
    for (const auto& alert : AlertControllerMethods::visibleAlerts())
        said << alert.message;
    EXPECT_EQ(std::count_if(said.cbegin(), said.cend(),
                            [](const QString& m) { return m.startsWith(Language::translate("alertMessageCardRequestNotStored")); }),
              1)
        << said.join(QLatin1Char('\n')).toStdString();
}

// Killed while the terminal worked, and the sale was not kept: no payment screen will ask, so the next start
// lists the payment sent without an answer until the cashier confirms.
TEST_F(CardPaymentTest, ACardPaymentInFlightWhoseSaleIsGoneIsListedAtTheStart)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    showSaleOf35();
    charge(12.99);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminal.receivedFrames().isEmpty(); }, 30000));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "its sale is still there to ask";
    delete screen->socketConnectionMethods();
    delete screen.data();
    Error error;
    ASSERT_TRUE(SalesTransactionObject::deleteTempTransactionWithError(sale->dt(), &error));
    sale.reset();
    closeAlerts();

    const QString listed = startListText();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(12.99))) << listed.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerStartList(false));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE state = 5 AND settled_as = 'by_hand'"), 1);
}

// The approval is stored, but the write of its row with its link is refused (a lock held too long): nothing
// is appended, the charge stays pending with the terminal's data and holds its amount; once writes go
// through again it becomes exactly one row, however often the screen is opened again.
TEST_F(CardPaymentTest, ARefusedWriteOfACardRowAndItsLinkLeavesOnePendingChargeAndLaterOneRow)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_link BEFORE UPDATE OF ct_line ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    const QString cardA = Payway::getDescrForPayway(Payway::cachedPaywayForCode("02"));
    const auto expectPending = [&](const char* where, QList<double> rows) {
        SCOPED_TRACE(where);
        GuiTestApplication::processEvents();
        EXPECT_EQ(rowValues(), rows);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND ct_line IS NULL"), 1);
        EXPECT_DOUBLE_EQ(screen->remainingValue(), withRoundedDouble(25.0 - std::accumulate(rows.begin(), rows.end(), 0.0)));
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        SalesCardRequestCell* cell = requestCell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(requestCell(1), nullptr);
        EXPECT_EQ(cell->titleLabel()->text(), Language::translate("labelCardApprovalNotYetARow").arg(cardA));
        EXPECT_EQ(cell->valueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(10));
        EXPECT_TRUE(cell->detailLabel()->text().contains("1234")) << cell->detailLabel()->text().toStdString();
        EXPECT_TRUE(cell->detailLabel()->text().contains("123456")) << cell->detailLabel()->text().toStdString();
        EXPECT_FALSE(cell->approvedButton()->isVisible());
    };
    ASSERT_NO_FATAL_FAILURE(expectPending("refused", {}));
    EXPECT_EQ(saleScreen.calls, 0);
    showPaymentScreenAgain();
    ASSERT_NO_FATAL_FAILURE(expectPending("Back and Pay again", {25.0}));
    closeAlerts();

    db->exec("DROP TRIGGER refuse_link");
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), (QList<double>{25.0, 10.0}));
    EXPECT_EQ(requestCell(), nullptr);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    QList<double> cards;
    for (const auto& row : screen->selectedPaywayMethodsArray()) {
        if (row->payway() == "02")
            cards << *row->value();
    }
    EXPECT_EQ(cards, QList<double>{10.0});
    EXPECT_EQ(requestCell(), nullptr);
}

// The terminal approved more than was asked, but the approval could not be stored then; the cashier's
// "Approved on the terminal" stores the terminal's own answer (kept for a refund), never an approval of the
// amount asked.
TEST_F(CardPaymentTest, AnUnstoredApprovalAboveTheAmountAskedStaysARefundWhenTheCashierAnswers)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    terminal.setPartialCents(1500);
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    closeAlerts();
    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 15 AND refusal = ?",
                    {CardApproval::AboveRequest}),
              1);
    EXPECT_EQ(requestState(), CardRequest::Answered);
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().contains(GlobalFormatters::currencyFormatter().stringFromNumber(15)));
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 35.0);
}

// The terminal approves 10.00 but the device refuses its write, and the till is killed before any later
// write. The approval was kept on the disk: the next start stores it, and the parked sale's payment screen
// shows its row with the terminal's amount and card data. The log named the charge, not the card number.
TEST_F(CardPaymentTest, AnApprovalWhoseWriteFailedSurvivesAKillAndIsStoredAtTheStart)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    {
        LoggedWarnings logged;
        LoggedWarnings::lines().clear();
        charge(10);
        ASSERT_TRUE(waitIdle());
        GuiTestApplication::processEvents();
        const QStringList lines = LoggedWarnings::lines().filter("card approval not stored");
        ASSERT_EQ(lines.size(), 1) << LoggedWarnings::lines().join("\n").toStdString();
        for (const char* part : {"10.00", "…1234", "123456", "600123456789", "journal"})
            EXPECT_TRUE(lines.first().contains(QString::fromUtf8(part))) << part << ": " << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains("*1234")) << lines.first().toStdString();
    }
    closeAlerts();
    ASSERT_TRUE(requestCell());
    EXPECT_EQ(requestState(), CardRequest::Sent);
    EXPECT_EQ(QFile(QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName)).size(), CardAnswerJournal::FileBytes)
        << "its room is taken while there is some";

    // kill -9: what the process held goes; the next start finds a disk that takes writes again.
    delete screen.data();
    CardAnswerJournal::close();
    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(CardCharges::shared().storeJournaledAnswers());
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    QList<double> cards;
    for (const auto& row : screen->selectedPaywayMethodsArray()) {
        if (row->payway() == "02")
            cards << *row->value();
    }
    EXPECT_EQ(cards, QList<double>{10.0});
    EXPECT_EQ(requestCell(), nullptr);
    EXPECT_EQ(requestState(), CardRequest::Answered);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND cardpan_masked = '1234' "
                    "AND auth_code = '123456' AND rrn = '600123456789' AND ct_line IS NOT NULL"),
              1);
    EXPECT_TRUE(CardAnswerJournal::entries().isEmpty());

    // Another start stores nothing twice.
    CardAnswerJournal::close();
    ASSERT_TRUE(CardCharges::shared().storeJournaledAnswers());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval"), 1);
}

// The sale's finishing write cannot read which approvals wait for it: it is refused with words and finishes
// nothing, the approval still waiting with its row; once the read works, the sale is finished once and the
// approval booked.
TEST_F(CardPaymentTest, AFinishThatCannotReadItsWaitingApprovalsIsRefused)
{
    useSimulator();
    auto finishing = std::make_shared<SaleFinishingSlowly>();
    ASSERT_NO_FATAL_FAILURE(showSaleOf35(finishing));
    charge(20);
    ASSERT_TRUE(waitIdle());
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    delete screen.data();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};

    finishing->atFinishStart = [] {
        RefusedReads::refuse(QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ?"));
    };
    Error error;
    EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND pda = ?", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 20 AND ct_line IS NOT NULL"), 1);
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "nothing offered for a refund";

    finishing->atFinishStart = {};
    RefusedReads::clear();
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 1 AND amount = 20"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02' AND value = 20 AND sign = 1", key), 1);
}

// The payment screen's reads of the card charges, refused by the database: a card row is not taken off, the
// approvals waiting are not taken up, and the rows are not kept over what the store holds; each says why and
// changes nothing, and works once the read does.
TEST_F(CardPaymentTest, ThePaymentScreensCardRoadsRefuseWhenTheirReadFails)
{
    useSimulator();
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rowValues(), QList<double>{20.0});
    const QString waiting = QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ?");
    // The screen's rows as its owner takes them.
    SalesPaymentRows rows;
    rows.setHeader(sale->dt());
    rows.setPaywayDoctype(QStringLiteral("PS"));
    rows.setTotalPayValue(35);
    rows.setRows(screen->selectedPaywayMethodsArray());
    const auto values = [&] {
        QList<double> out;
        for (const auto& row : rows.rows())
            out << *row->value();
        return out;
    };
    Error error;

    RefusedReads::refuse(waiting);
    EXPECT_FALSE(CardCharges::shared().takeRowOff(*sale, rows, rows.rows().first(), &error));
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(values(), QList<double>{20.0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 1);

    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept with the sale" : "taken up");
        error = Error();
        RefusedReads::refuse(waiting);
        EXPECT_FALSE(keep ? CardCharges::shared().keepCashierRows(*sale, rows, &error)
                          : CardCharges::shared().takeUp(*sale, rows, false, &error));
        EXPECT_EQ(RefusedReads::refusedCount(), 1);
        EXPECT_FALSE(error.errorMessage().isEmpty());
        EXPECT_EQ(values(), QList<double>{20.0});
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE payway = '02' AND value = 20"), 1);
    }
    RefusedReads::clear();
    EXPECT_TRUE(CardCharges::shared().keepCashierRows(*sale, rows, &error)) << error.detail().toStdString();
    EXPECT_EQ(values(), QList<double>{20.0});

    // Done, the rest paid in cash, while the sale's card requests cannot be read: not handed over as paid.
    showPaymentScreenAgain();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    GuiTestApplication::processEvents();
    ASSERT_TRUE(screen->doneButton()->isEnabled());
    RefusedReads::refuse(QStringLiteral("FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state IN (?, ?)"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    RefusedReads::clear();
    EXPECT_EQ(saleScreen.calls, 0);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    closeAlerts();
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(saleScreen.calls, 1) << "handed over once the read works";
}

// The terminal approved 2,00 for the sale while the sale screen was shown; the payment screen then opens while
// the sale's waiting approvals cannot be read. What remains is shown without the 2,00, so the screen says in
// words that it could not read the card charges, once while the read keeps failing, again after it worked
// and failed anew; once read, the 2,00 is a row and counts.
TEST_F(CardPaymentTest, APaymentScreenThatCannotReadTheCardChargesSaysSo)
{
    sale = newSale();
    add(*sale, "A", 3);
    add(*sale, "B", 2);
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (7, 'PDA1', ?, 'PDA1', "
             "'02', 2.00, 0)",
             {*sale->dt()->map()});
    const QString waiting = QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ?");
    const QString unreadWords = Language::translate("alertMessageCardChargesUnread").section(QStringLiteral("%1"), 0, 0);
    const auto toldUnread = [&] {
        int told = 0;
        for (const auto& alert : AlertControllerMethods::visibleAlerts())
            told += alert.message.startsWith(unreadWords) ? 1 : 0;
        return told;
    };
    const auto storeChanged = [&] {
        emit CardCharges::shared().saleChanged(*sale->dt()->map(), sale->dt()->pda());
        GuiTestApplication::processEvents();
    };

    RefusedReads::refuse(waiting);
    showPaymentScreen();
    GuiTestApplication::processEvents();
    EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
    EXPECT_EQ(toldUnread(), 1) << "opened unread";
    storeChanged();
    EXPECT_EQ(toldUnread(), 1) << "still unread: told once";
    closeAlerts();

    RefusedReads::clear();
    storeChanged();
    EXPECT_EQ(toldUnread(), 0) << "read";
    EXPECT_EQ(rowValues().count(2.0), 1);

    RefusedReads::refuse(waiting);
    storeChanged();
    EXPECT_EQ(toldUnread(), 1) << "unread again";
    RefusedReads::clear();
}
