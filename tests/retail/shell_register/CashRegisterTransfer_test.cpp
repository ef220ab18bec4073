/*
 * Exercises the screen that moves the counted cash out of a register when an opening is closed,
 * from the amounts it shows to the rows it leaves in the database. Each test sets the register
 * settings and payment document types it needs, builds a screen over an opening and a counted-cash
 * line, and then reads its amounts, takes its records or taps Done. Done passes the records and
 * the amount to the delegate, which saves them together with the closing's own records, so the
 * tests can check that both are written or neither is. The settings must be in the database before
 * the screen is loaded or asked for its records.
 */
#include "TransferSignatureFixture.h"
#include "support/FitCheck.h"

#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shell/register/CashRegisterTranTableViewCell.h"
#include "retail/shell/register/CashRegisterTranViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QTest>

namespace {

// Saves what it is handed together with the closing's own records, in one call, as the closing screen does.
class ClosingDelegate : public CashRegisterTranViewControllerDelegate {
public:
    // Filled by the test before Done is tapped. They go first in the saved list, so the opening
    // and the counted line precede the transfer that is numbered after them.
    RecordList closingRecords;
    // One entry per Done that reached the delegate, failed saves included. Keeping the record
    // pointers lets a test compare the sets of two attempts.
    QList<RecordList> handedOver;
    QList<std::optional<double>> values;

    // The returned result of the save decides what the screen does next: the tests expect it to
    // stay open after a failed save and to close after a good one.
    bool cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        CashRegisterTranViewController* vc, QObject* sender, const RecordList& transferModels,
        std::optional<double> transferValue) override
    {
        Q_UNUSED(vc);
        Q_UNUSED(sender);
        // Noted before saving, so an attempt counts even when the database refuses it.
        handedOver << transferModels;
        values << transferValue;
        return PersistentRecord::saveModelsArray(closingRecords + transferModels);
    }
};

// Gives each test an opening prepared for closing and a counted-cash line of 210, both still
// unsaved, as they are when the closing screen brings up the transfer.
class CashRegisterTransferTest : public TransferSignatureTest {
protected:
    void SetUp() override
    {
        TransferSignatureTest::SetUp();
        // The stored openings are put back to open, so a later read of closed = 0 proves that no
        // closing was written.
        db->exec(QStringLiteral("UPDATE pos_tran_master SET closed = 0, finish = NULL"));
        opening = loadOpening();
        ASSERT_NE(opening, nullptr);
        // Changes the object in memory only. The row keeps closed = 0 until a test saves the
        // opening.
        opening->preparePosTranMasterToClose();
        counted = PosTranDetail::initForCashWithMapAndPda(opening->map(), opening->pda());
        // Gives the counted line its number before any transfer is made, because the transfer line
        // is expected at that number plus one.
        counted->prepareInsert();
        // Matches the worked case used below: 310 in the drawer less a float of 100 leaves 210.
        counted->setAmount(210);
    }

    // Sets the opening, the counted line and the total before the view is loaded. The caller gets
    // a bare pointer: tests that don't present the screen put it in a unique_ptr, the others hand
    // it to present().
    CashRegisterTranViewController* makeScreen(std::optional<double> total)
    {
        auto* screen = newFromXib<CashRegisterTranViewController>();
        screen->setPosTranMaster(opening);
        screen->setPosTranDetail(counted);
        screen->setTotalCashValue(total);
        return screen;
    }

    // Amounts in row order: total, float, amount to transfer. A row without a value stays nullopt
    // and does not turn into 0, so the two can be told apart.
    static QList<std::optional<double>> rowAmounts(CashRegisterTranViewController* screen)
    {
        QList<std::optional<double>> out;
        for (const auto& row : screen->cashierTransferDetailsArray())
            out << row->codeidValue();
        return out;
    }

    // Expected texts go through the application's own formatter, so they hold whatever currency
    // format is in force.
    static QString money(double v) { return GlobalFormatters::currencyFormatter().stringFromNumber(v); }

    std::shared_ptr<PosTranMaster> opening;
    std::shared_ptr<PosTranDetail> counted;
};

// The transfer is the total less the float when the total is larger, 250 - 100 = 150. Otherwise
// the whole total goes, so 80 against a float of 100 transfers 80. A missing float or total is
// shown as 0.
TEST_F(CashRegisterTransferTest, AmountsLeaveTheFloatInTheRegister)
{
    // The optionals are the input, where nullopt means not set. The three doubles are the expected
    // rows, which always have a value.
    struct Case {
        const char* name;
        std::optional<double> total;
        std::optional<double> initial;
        double shownTotal, shownInitial, inTransfer;
    } cases[] = {
        {"surplus over the float", 250, 100, 250, 100, 150},
        {"less than the float: everything goes", 80, 100, 80, 100, 80},
        {"no initial value: the whole total", 250, std::nullopt, 250, 0, 250},
        {"worked case", 310, 100, 310, 100, 210},
        {"amounts compared in cents", 250.004, 99.995, 250, 100, 150},
        {"no total", std::nullopt, 100, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own settings row; one left from the case before would compete with
        // it.
        db->exec(QStringLiteral("DELETE FROM pos_per_store"));
        addRegisterSettings(c.initial, 1);
        std::unique_ptr<CashRegisterTranViewController> screen(makeScreen(c.total));
        screen->loadViewIfNeeded();
        // Compared exactly, which is what the cents case relies on: 250.004 and 99.995 must become
        // 250 and 100 before subtracting. The raw difference would be 150.009 and show as 150.01.
        EXPECT_EQ(rowAmounts(screen.get()),
                  (QList<std::optional<double>>{c.shownTotal, c.shownInitial, c.inTransfer}));
        EXPECT_EQ(screen->transferValue(), c.inTransfer);
        EXPECT_EQ(screen->cashierTransferValueTextField()->text(), money(c.inTransfer));

        // In the order of the table's rows, since the loop below uses the row number as index into
        // both the keys and the amounts.
        const QStringList keys = {QStringLiteral("labelTotalCash"), QStringLiteral("labelInitialStated"),
                                  QStringLiteral("labelInTransfer")};
        XLNTableView* table = screen->cashierTransferDetailsTableView();
        ASSERT_EQ(table->numberOfRowsInSection(0), 3);
        for (int row = 0; row < 3; ++row) {
            auto* cell = qobject_cast<CashRegisterTranTableViewCell*>(table->cellForRowAtIndexPath({0, row}));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->titleLabel()->text(), Language::translate(keys.at(row)));
            EXPECT_EQ(cell->valueLabel()->text(), money(*rowAmounts(screen.get()).at(row)));
        }
    }
}

TEST_F(CashRegisterTransferTest, RecordsAreOnePaymentDocumentLeavingAndEnteringARegister)
{
    addRegisterSettings(100, 0);
    // The last argument names the counterpart type. CLOSE takes the money out with sign -1 and
    // points to TIN, whose own row supplies the payment way and sign of the entering side.
    addPaywayDoctype(QStringLiteral("CLOSE"), -1, QStringLiteral("01"), QStringLiteral("TIN"));
    addPaywayDoctype(QStringLiteral("TIN"), 1, QStringLiteral("02"));
    std::unique_ptr<CashRegisterTranViewController> screen(makeScreen(310));
    screen->loadViewIfNeeded();

    const RecordList records = screen->createTransferModelsToSaveArray();
    ASSERT_EQ(records.size(), 3);
    // The positions are fixed: the register's transfer line first, then the leaving row, then the
    // entering one. A record of another class makes its cast null and stops the test.
    const auto transfer = std::dynamic_pointer_cast<PosTranDetail>(records.at(0));
    const auto leaving = std::dynamic_pointer_cast<Ct>(records.at(1));
    const auto entering = std::dynamic_pointer_cast<Ct>(records.at(2));
    ASSERT_TRUE(transfer && leaving && entering);

    EXPECT_EQ(transfer->type(), PosTranDetail::TransferType);
    EXPECT_EQ(transfer->sign(), -1);
    EXPECT_EQ(transfer->line(), *counted->line() + 1) << "numbered after the unsaved counted-cash line";
    EXPECT_EQ(transfer->amount(), 210);
    // The transfer line points to the payment document by map and pda, the key that both of its
    // rows share.
    EXPECT_EQ(transfer->map_ct(), leaving->map());
    EXPECT_EQ(transfer->pda_ct(), leaving->pda());

    // What sets the two rows of the document apart: line number, document type, payment way, sign
    // and register. Everything checked in the loop without using r is common to both.
    struct Row {
        std::shared_ptr<Ct> ct;
        qint64 line;
        const char* doctype;
        const char* payway;
        qint64 sign;
        const char* cashRegister;
    } rows[] = {{leaving, 1, "CLOSE", "01", -1, "CR1"}, {entering, 2, "TIN", "02", 1, "CR2"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.doctype);
        EXPECT_EQ(r.ct->map(), leaving->map());
        EXPECT_EQ(r.ct->pda(), QStringLiteral("PDA1"));
        EXPECT_EQ(r.ct->line(), r.line);
        EXPECT_EQ(r.ct->map_tran_pos(), OpeningMap);
        EXPECT_EQ(r.ct->payway_doctype(), QString::fromLatin1(r.doctype));
        EXPECT_EQ(r.ct->payway(), QString::fromLatin1(r.payway));
        EXPECT_EQ(r.ct->sign(), r.sign);
        EXPECT_EQ(r.ct->value(), 210);
        EXPECT_EQ(r.ct->cash_register(), QString::fromLatin1(r.cashRegister));
    }

    // One save with the closing writes all three as new rows.
    ASSERT_TRUE(PersistentRecord::saveModelsArray(RecordList{opening, counted} + records));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_detail WHERE map = ? AND type = 3 AND line = 3 "
                                   "AND amount = 210 AND map_ct = ?"),
                    {OpeningMap, *leaving->map()}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ct WHERE map = ? AND map_tran_pos = ? AND value = 210"),
                    {*leaving->map(), OpeningMap}),
              2);
    // 210 × -1 + 210 × 1 = 0, so the document as a whole neither creates nor loses cash.
    EXPECT_EQ(count(QStringLiteral("SELECT sum(value * sign) FROM ct WHERE map = ?"), {*leaving->map()}), 0)
        << "what leaves one register enters the other";
}

// Without a counterpart there is no type to book the entering side with, so the set shrinks to the
// transfer line and the leaving row. The amount does not depend on the type: 250 - 100 = 150 in
// both cases.
TEST_F(CashRegisterTransferTest, WithoutCounterpartOnlyTheLeavingRowIsMade)
{
    struct Case {
        const char* name;
        bool withDoctype;
        // An unknown type has no sign to copy, so the leaving row is expected to carry none, not a
        // default of -1.
        std::optional<qint64> sign;
    } cases[] = {{"payment document type without counterpart", true, -1},
                 {"payment document type unknown", false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec(QStringLiteral("DELETE FROM pos_per_store"));
        db->exec(QStringLiteral("DELETE FROM payway_doctype"));
        addRegisterSettings(100, 0);
        if (c.withDoctype)
            addPaywayDoctype(QStringLiteral("CLOSE"), -1, QStringLiteral("01"));
        // The types are cached across screens. Without this the second case could still find the
        // CLOSE deleted just above.
        PaywayDoctype::uncacheClassModelDictionary();
        std::unique_ptr<CashRegisterTranViewController> screen(makeScreen(250));
        const RecordList records = screen->createTransferModelsToSaveArray();
        ASSERT_EQ(records.size(), 2);
        const auto leaving = std::dynamic_pointer_cast<Ct>(records.at(1));
        ASSERT_NE(leaving, nullptr);
        EXPECT_EQ(leaving->sign(), c.sign);
        EXPECT_EQ(leaving->value(), 150);
    }
}

// With logic 1 the amount can be typed. It may go below the proposed 210 but not above the counted
// total of 310, and the field, the summary row and the records must all follow it.
TEST_F(CashRegisterTransferTest, TypedAmountIsBookedUpToTheTotal)
{
    addRegisterSettings(100, 1);
    addPaywayDoctype(QStringLiteral("CLOSE"), -1, QStringLiteral("01"), QStringLiteral("TIN"));
    addPaywayDoctype(QStringLiteral("TIN"), 1, QStringLiteral("01"));
    auto* screen = makeScreen(310);
    present(screen, false);
    ASSERT_TRUE(screen->isTransferValueEditable());

    QTest::mouseClick(screen->cashierTransferValueTextField(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    // The pad opens in a container of its own on top of the screen, so it is the last of the
    // visible ones.
    auto* pad = qobject_cast<NumPadViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->maxValue(), 310);
    EXPECT_EQ(pad->getNumberValue(), 210);

    // 320 is 10 more than the total, so Done must leave the pad open with an error and the
    // screen's amount untouched.
    for (int digit : {3, 2, 0})
        pad->didDigitTapped(digit);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_FALSE(pad->errorText().isEmpty()) << "above the total is refused";
    EXPECT_EQ(screen->transferValue(), 210);

    // The refused digits are still in the pad and would run into the new ones.
    pad->didClearTapped();
    for (int digit : {1, 2, 5})
        pad->didDigitTapped(digit);
    pad->didDecimalSeparatorTapped();
    pad->didDigitTapped(5);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();

    EXPECT_EQ(screen->transferValue(), 125.5);
    EXPECT_EQ(screen->cashierTransferValueTextField()->text(), money(125.5));
    EXPECT_EQ(screen->cashierTransferDetailsArray().at(2)->codeidValue(), 125.5)
        << "the summary's amount to transfer is the field's";
    auto* summary = qobject_cast<CashRegisterTranTableViewCell*>(
        screen->cashierTransferDetailsTableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->valueLabel()->text(), money(125.5));
    // Made only after typing, so the amount has to come from the field and not from the proposal
    // computed at load.
    const RecordList records = screen->createTransferModelsToSaveArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(std::dynamic_pointer_cast<PosTranDetail>(records.at(0))->amount(), 125.5);
    EXPECT_EQ(std::dynamic_pointer_cast<Ct>(records.at(1))->value(), 125.5);
    EXPECT_EQ(std::dynamic_pointer_cast<Ct>(records.at(2))->value(), 125.5);
}

TEST_F(CashRegisterTransferTest, FixedAmountTakesNoTouches)
{
    // A null logic counts as 0: the amount stays at the computed 250 - 100 = 150.
    for (std::optional<int> logic : {std::optional<int>(0), std::optional<int>()}) {
        SCOPED_TRACE(logic ? "logic 0" : "logic null");
        db->exec(QStringLiteral("DELETE FROM pos_per_store"));
        addRegisterSettings(100, logic);
        auto* screen = makeScreen(250);
        TopContainerViewController* container = present(screen, false);
        EXPECT_FALSE(screen->isTransferValueEditable());
        // Counted with the screen already open, so any further container after the click would be
        // the pad.
        const int shown = static_cast<int>(TopContainerViewController::visibleContainers().size());
        QTest::mouseClick(screen->cashierTransferValueTextField(), Qt::LeftButton);
        GuiTestApplication::processEvents();
        EXPECT_EQ(TopContainerViewController::visibleContainers().size(), shown) << "no number pad";
        // The direct call is refused as well, so the rule does not depend on the field ignoring
        // clicks.
        EXPECT_EQ(screen->presentTransferValueNumPad(), nullptr);
        EXPECT_EQ(screen->transferValue(), 150);
        // Closed before the next pass, which presents a screen of its own.
        container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

TEST_F(CashRegisterTransferTest, FailedSaveKeepsTheScreenAndTheRetryWritesOneSet)
{
    addRegisterSettings(100, 1);
    addPaywayDoctype(QStringLiteral("CLOSE"), -1, QStringLiteral("01"), QStringLiteral("TIN"));
    addPaywayDoctype(QStringLiteral("TIN"), 1, QStringLiteral("01"));
    // The first attempt fails half-way, after the opening and the transfer line were written.
    db->exec(QStringLiteral("CREATE TRIGGER refuse_ct BEFORE INSERT ON ct "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    ClosingDelegate closing;
    closing.closingRecords = {opening, counted};
    auto* screen = makeScreen(310);
    screen->setCashRegisterTranDelegate(&closing);
    TopContainerViewController* container = present(screen, false);
    // Dismissal may delete the container. The guard then turns null, which is why the last check
    // on it accepts either null or dismissed.
    QPointer<TopContainerViewController> guard(container);

    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_EQ(closing.handedOver.size(), 1);
    EXPECT_TRUE(guard && !guard->isDismissed()) << "the screen stays open";
    // The one row is the line the opening had from the start. The transfer line inserted before
    // the trigger fired must be gone again.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_detail WHERE map = ?"), {OpeningMap}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT closed FROM pos_tran_master WHERE map = ?"), {OpeningMap}), 0)
        << "the closing is not written without its transfer";

    db->exec(QStringLiteral("DROP TRIGGER refuse_ct"));
    // Same screen and same delegate, now with nothing in the way: the retry needs no new input.
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_EQ(closing.handedOver.size(), 2);
    EXPECT_EQ(closing.values, (QList<std::optional<double>>{210, 210}));
    // Compares pointers. Each Done has to build new records, as those of the failed save have
    // already been through an insert.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(closing.handedOver.at(0).at(i), closing.handedOver.at(1).at(i)) << "a fresh set, record " << i;
    EXPECT_TRUE(!guard || guard->isDismissed()) << "a saved transfer closes the screen";

    // Type 3 is the transfer and type 2 the counted cash. A count of 2 would mean that the failed
    // attempt left its row behind.
    const QString linesOfType = QStringLiteral("SELECT count(*) FROM pos_tran_detail WHERE map = ? AND type = ?");
    EXPECT_EQ(count(linesOfType, {OpeningMap, 3}), 1);
    EXPECT_EQ(count(linesOfType, {OpeningMap, 2}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ct WHERE map_tran_pos = ?"), {OpeningMap}), 2);
}

// An emptied amount is not the same as 0: the value becomes nullopt, and Done stops with an alert
// before the delegate is called.
TEST_F(CashRegisterTransferTest, EmptiedAmountIsRefusedWithAMessage)
{
    addRegisterSettings(100, 1);
    addPaywayDoctype(QStringLiteral("CLOSE"), -1, QStringLiteral("01"));
    ClosingDelegate closing;
    closing.closingRecords = {opening, counted};
    auto* screen = makeScreen(310);
    screen->setCashRegisterTranDelegate(&closing);
    present(screen, false);

    NumPadViewController* pad = screen->presentTransferValueNumPad();
    ASSERT_NE(pad, nullptr);
    pad->didClearTapped();
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    EXPECT_EQ(screen->transferValue(), std::nullopt);

    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(closing.handedOver.isEmpty());
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().titleKey, QStringLiteral("alertTitleError"));
    EXPECT_EQ(alerts.last().messageKey, QStringLiteral("alertMessageTransferValueMissing"));
    // Still just the line the opening started with: neither the counted cash nor a transfer was
    // stored.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_detail WHERE map = ?"), {OpeningMap}), 1);
}


TEST_F(CashRegisterTransferTest, TransferScreenReadsWhole)
{
    // Set anew for each language and size. A QPointer, because the container may already be gone
    // when the clean-up runs.
    QPointer<TopContainerViewController> shown;
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("transfer"), [&]() -> QWidget* {
            // An amount with many digits, so that the value labels are tested with a wide text.
            shown = present(makeScreen(12345.67), false);
            return window.get();
        },
        [&] {
            if (shown)
                shown->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
