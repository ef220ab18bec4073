/*
 * Tests the closing of a cash register from its screen, with the results read back from the
 * database. A test first stores the settings, an opening and its payments, since the screen works
 * out its sections from them, and then shows the screen and taps its action button. The checks
 * cover the stored rows, the order of the writes, the alerts, the resume signal caught by the
 * recorder and the global active opening. Where a write has to fail, a trigger raises ABORT on the
 * table concerned. One base class holds the worked opening and the walk through the closing menu,
 * and the classes derived from it add an earlier closing or a set of cases.
 */
#include "CashRegisterScreenFixture.h"
#include "support/FitCheck.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashRegisterTranViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

namespace {

// The map of the opening under test. Master and detail rows carry it in map, payments and
// documents in map_tran_pos, so a query on the wrong column would find nothing.
constexpr qint64 kOpening = 100;

// Builds the map expected for one row of a section. An absent amount or type leaves its key out
// instead of storing zero; maps compare by keys as well as values, so a row without an amount does
// not equal a row with 0.0.
QVariantMap row(const QString& code, const QString& descr, std::optional<double> sum, std::optional<int> type = {})
{
    QVariantMap m{{"code", code}, {"paywayDescr", descr}};
    if (sum)
        m.insert("sumValue", *sum);
    // In the expected sections the cash row has type 1, while the previous balance and stated rows
    // have no type key at all.
    if (type)
        m.insert("paywayType", *type);
    return m;
}


} // namespace

// Shared rows and steps for the closing tests. The figures of the worked opening recur in most of
// them: 30 previous balance + 180 cash + 100 stated = 310 new balance, with 75.50 by card kept
// apart.
class CashRegisterCloseTest : public CashRegisterScreenTest {
protected:
    // The open register of the worked example: 130 stated at opening (100 of them the initial value),
    // cash 01 = 150 + 50, cash 05 = -20, card 10 = 75.50.
    void addWorkedOpening()
    {
        addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-2 * 3600));
        // The OPEN payment holds just the 30 found above the initial value of 100, while the
        // detail line holds the whole 130. The screen has to show the two parts separately, so
        // both rows are needed.
        addCt(500, 1, "OPEN", "01", 1, 30.0, kOpening);
        addDetail(kOpening, 1, 1, 1, 130.0, 500);
        addCt(501, 1, "RCP", "01", 1, 150.0, kOpening);
        addCt(502, 1, "RCP", "01", 1, 50.0, kOpening);
        // The amount is stored positive and the sign makes it an outflow: 150 + 50 - 20 = 180.
        // Codes 01 and 05 end up in the same cash row, whereas code 10 belongs to the card
        // section.
        addCt(503, 1, "RCP", "05", -1, 20.0, kOpening);
        addCt(504, 1, "RCP", "10", 1, 75.5, kOpening);
    }
    // Taps the action button and picks an entry of the closing menu.
    void closeThroughMenu(CashRegisterViewController* vc, int entry)
    {
        vc->didCashRegisterActionButtonTapped(nullptr);
        auto* menu = presented<ModelDataPickerTableViewController>();
        // A failed ASSERT returns from this helper, not from the test that called it, so the
        // caller goes on and its own checks may then fail as well. Look at the first failure.
        ASSERT_NE(menu, nullptr) << "the menu is offered";
        ASSERT_EQ(menu->modelResultsMutableArray().size(), 2);
        // Entry 0 closes without a transfer, entry 1 opens the transfer screen. The size check
        // above keeps these positions meaningful if an entry is ever added.
        menu->didSelectRow(entry);
        GuiTestApplication::processEvents();
    }
    // The records a transfer screen hands over: the transfer line after the counted line and the payment
    // document leaving this register and entering CR2.
    RecordList transferRecords(double value)
    {
        auto line = PosTranDetail::initForTransferWithMapAndPda(kOpening, "PDA1");
        line->setLine(3);
        line->setAmount(value);
        auto out = Ct::initWithDefaultValues();
        out->setMap_tran_pos(kOpening);
        out->setPayway_doctype("CLOSE");
        out->setPayway("01");
        out->setLine(1);
        out->setSign(-1);
        out->setValue(value);
        // Ties the detail line to the leaving document by its map and pda. This must come after
        // that document has been created, as its map is read from it.
        line->setMap_ct(out->map());
        line->setPda_ct(out->pda());
        auto in = Ct::initWithDefaultValues();
        // Both documents share one map and are told apart by line, 1 for leaving and 2 for
        // entering. With the same value and opposite signs they cancel out: a transfer of 210 is
        // -210 here and +210 in CR2.
        in->setMap(out->map());
        in->setMap_tran_pos(kOpening);
        in->setPayway_doctype("TRIN");
        in->setCash_register("CR2");
        in->setPayway("01");
        in->setSign(1);
        in->setLine(2);
        in->setValue(value);
        return {line, out, in};
    }
    // Finds a cell by zero-based position, not by section key: section 1 here is the one stored
    // under key 2. The result is null when the cell is missing or of another class, so tests that
    // depend on it check the pointer first.
    CashRegisterDetailTableViewCell* cell(CashRegisterViewController* vc, int section, int row)
    {
        XLNTableViewCell* found = vc->posTranTableView()->cellForRowAtIndexPath({section, row});
        return qobject_cast<CashRegisterDetailTableViewCell*>(found);
    }
};

// Checks how the worked opening is condensed for display: several cash payments become one row,
// between what was found at opening and the stated initial value.
TEST_F(CashRegisterCloseTest, SectionsReduceCashToPreviousBalanceCashAndStatedValue)
{
    addRegisterSettings();
    addWorkedOpening();
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    EXPECT_EQ(vc->posTranTableKeysArray(), QList<int>({1, 2}));
    const auto sections = vc->posTranTableDict();
    // The code of the cash row lists the payment codes it sums, each followed by a comma. Its 180
    // is 150 + 50 - 20; the 30 is the 130 counted at opening less the initial 100.
    EXPECT_EQ(sections.value(1), QList<QVariantMap>({row("remaining", "labelPreviousBalance", 30.0),
                                                     row("01,05,", "labelCash", 180.0, 1),
                                                     row("fixed", "labelStated", 100.0)}));
    ASSERT_EQ(sections.value(2).size(), 1);
    EXPECT_EQ(sections.value(2).first().value("sumValue").toDouble(), 75.5);
    EXPECT_EQ(sections.value(2).first().value("paywayDescr").toString(), QStringLiteral("Card"));
    // The amount the closing will store as counted cash is the 180 taken during the opening,
    // without the previous balance or the initial value.
    EXPECT_EQ(vc->detailAmountToSet(), 180.0);
    EXPECT_FALSE(vc->cashRegisterValueTextField()->isVisible());

    // Each section ends with its total.
    auto* cashTotal = cell(vc, 0, 3);
    // The total sits one row after the last payment row: index 3 after three cash rows, index 1
    // after the single card row.
    auto* cardTotal = cell(vc, 1, 1);
    ASSERT_TRUE(cashTotal && cardTotal);
    EXPECT_TRUE(cashTotal->isFooterView());
    EXPECT_EQ(cashTotal->paywayDict().value("paywayDescr").toString(), QStringLiteral("labelNewBalance"));
    // 30 + 180 + 100 = 310. The card section keeps its own total, so its 75.50 does not enter this
    // balance.
    EXPECT_EQ(cashTotal->paywayDict().value("sumValue").toDouble(), 310.0);
    EXPECT_EQ(cardTotal->paywayDict().value("paywayDescr").toString(), QStringLiteral("labelTotals"));
    EXPECT_EQ(cardTotal->paywayDict().value("sumValue").toDouble(), 75.5);
    // Rows that lead nowhere show no arrow.
    EXPECT_EQ(cell(vc, 0, 0)->arrowImageView(), nullptr);
    // Of the three cash rows, the middle one is the one made up of payments, and it does carry the
    // arrow.
    EXPECT_NE(cell(vc, 0, 1)->arrowImageView(), nullptr);
    EXPECT_EQ(cell(vc, 0, 2)->arrowImageView(), nullptr);
    EXPECT_EQ(CashRegisterDetailTableViewCell::captionForPaywayType(2), QStringLiteral("labelCreditCards"));
}

// An opening that found less than the stated float calls the difference a shortfall, with its minus sign,
// in both languages (more is a surplus, as the worked opening shows).
TEST_F(CashRegisterCloseTest, AnOpeningBelowTheFloatShowsAShortfall)
{
    addRegisterSettings();
    addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-3600));
    addCt(500, 1, "OPEN", "01", 1, 92.58, kOpening);
    addDetail(kOpening, 1, 1, 1, 92.58, 500);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    // 92.58 counted less the initial 100 gives -7.42. The negative difference changes the caption
    // key, and the amount keeps its sign.
    EXPECT_EQ(vc->posTranTableDict().value(1).value(0), row("remaining", "labelPreviousShortfall", -7.42));
    for (const char* language : {"el", "en"}) {
        Language::setCurrentLanguage(QString::fromLatin1(language));
        // The cell is fetched again after the switch, so that its title is read in the language
        // just set.
        auto* first = cell(vc, 0, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->paywayTitleLabel()->text(), tr_(QStringLiteral("labelPreviousShortfall"))) << language;
    }
    // The language is set through a static call and outlives the loop, which ends on English;
    // Greek is put back for whatever runs next.
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// Covers an opening with no initial value, no payments and no detail line. The previous balance
// row is left out, but a cash row of zero remains so that there is something to close with.
TEST_F(CashRegisterCloseTest, NoCashAndNoPreviousBalanceGiveTwoCashRowsWithCode01)
{
    RegisterSettings settings;
    settings.initialValue = std::nullopt;
    addRegisterSettings(settings);
    addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-3600));
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    // With no payments to list, the code is a plain 01 without the trailing comma. The stated row
    // is still there but has no amount key, unlike a row of 0.0.
    EXPECT_EQ(vc->posTranTableDict().value(1),
              QList<QVariantMap>({row("01", "labelCash", 0.0, 1), row("fixed", "labelStated", std::nullopt)}));
    EXPECT_EQ(cell(vc, 0, 1)->paywayValueLabel()->text(), QString()) << "no initial value, no amount";

    vc->didCashRegisterActionButtonTapped(nullptr);
    EXPECT_EQ(presented<ModelDataPickerTableViewController>(), nullptr) << "nothing to transfer";
    EXPECT_EQ(writeOrder(), Strings({"master update", "detail 1 type 2"}));
    EXPECT_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ?", {kOpening}), 0.0);
}

// Follows the first menu entry to the end: the master and the counted cash are stored, and then
// the state shared by the other screens is cleared.
TEST_F(CashRegisterCloseTest, ClosingWithoutTransferWritesTheCountedCashAndClosesTheRegisterForEveryone)
{
    addRegisterSettings();
    addWorkedOpening();
    // Sets a last active date beforehand; without it, the later check that the closing clears the
    // date would pass even if nothing cleared it.
    GlobalsRetail::applyLastActiveDate(QDateTime::currentDateTime().addDays(-1));
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    closeThroughMenu(vc, 0);

    // The master is updated before the counted cash is inserted, and no transfer line or payment
    // document follows.
    EXPECT_EQ(writeOrder(), Strings({"master update", "detail 2 type 2"}));
    EXPECT_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ? AND line = 2", {kOpening}), 180.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1 AND finish IS NOT NULL",
                    {kOpening}),
              1);
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{true});
    // The global opening is gone by now, but the screen keeps its own master, from which the
    // resume can still be shown.
    EXPECT_EQ(vc->posTranMaster()->map(), kOpening) << "the container shows this opening's resume";
    EXPECT_TRUE(alertTitles().empty());
}

// One case of the menu test. A null closeDoctype means that no closing document type is set;
// withSales chooses between the worked opening and one without payments.
struct RegisterCloseMenuCase {
    const char* name;
    // Found by the test framework through argument lookup, so that a failing case is reported by
    // its name and not as a dump of the object's bytes.
    friend void PrintTo(const RegisterCloseMenuCase& c, std::ostream* os) { *os << c.name; }
    QString closeDoctype;
    bool withSales;
    bool menuOffered;
};

class CashRegisterCloseMenu : public CashRegisterCloseTest,
                              public ::testing::WithParamInterface<RegisterCloseMenuCase> {};

// Checks both outcomes of the first tap. If the menu appears, nothing may be closed until an entry
// is chosen; if it does not, the same tap has already closed the register.
TEST_P(CashRegisterCloseMenu, TransferIsOfferedOnlyWithACloseTypeAndCashAboveZero)
{
    const RegisterCloseMenuCase& c = GetParam();
    RegisterSettings settings;
    settings.closeDoctype = c.closeDoctype;
    addRegisterSettings(settings);
    if (c.withSales) {
        addWorkedOpening();
    } else {
        addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-3600));
        // The detail states 100, which is exactly the initial value, so there is no previous
        // balance and no cash taken. The drawer is not empty, yet there is nothing to hand over.
        addDetail(kOpening, 1, 1, 1, 100.0);
    }
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(presented<ModelDataPickerTableViewController>() != nullptr, c.menuOffered);
    // The closed count tells a missing menu apart from a tap that did nothing: without the menu
    // exactly one master must be closed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 1"), c.menuOffered ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Menu, CashRegisterCloseMenu,
                         ::testing::Values(RegisterCloseMenuCase{"Offered", "CLOSE", true, true},
                                           RegisterCloseMenuCase{"NoCloseType", QString(), true, false},
                                           RegisterCloseMenuCase{"NothingAboveTheInitialValue", "CLOSE", false, false}),
                         CashRegisterCaseName());

// Follows the second menu entry. The screen keeps its writes back until the transfer screen hands
// over its records through the delegate call, and then stores everything together.
TEST_F(CashRegisterCloseTest, ClosingWithTransferSavesTheTransferAfterTheOpeningAndTheCountedCash)
{
    addRegisterSettings();
    addWorkedOpening();
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    closeThroughMenu(vc, 1);

    auto* transfer = presented<CashRegisterTranViewController>();
    ASSERT_NE(transfer, nullptr);
    // The transfer screen is given the whole new balance of 310, not just the 180 of cash taken.
    // Moving 210 of it leaves the initial 100 in the drawer.
    EXPECT_EQ(transfer->totalCashValue(), 310.0);
    EXPECT_EQ(transfer->cashRegisterTranDelegate(), vc);
    EXPECT_TRUE(writeOrder().empty()) << "nothing is saved before the transfer is confirmed";
    // An empty list of records makes the delegate call return false, which tells the transfer
    // screen that nothing was saved. The register stays open and the call can be repeated.
    EXPECT_FALSE(vc->cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        transfer, nullptr, {}, 210.0))
        << "no records, no save";
    EXPECT_TRUE(writeOrder().empty());

    EXPECT_TRUE(vc->cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        transfer, nullptr, transferRecords(210.0), 210.0));

    EXPECT_EQ(writeOrder(),
              Strings({"master update", "detail 2 type 2", "detail 3 type 3", "ct CLOSE 1", "ct TRIN 2"}));
    // The counted cash stays 180. The 210 moved out has its own line and is not taken off this
    // amount.
    EXPECT_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ? AND line = 2", {kOpening}), 180.0);
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{true});
}

// A transfer that fails halfway must leave no trace, or the second attempt would add its records
// to those of the first.
TEST_F(CashRegisterCloseTest, RetriedTransferWritesOneSetOfTransferRecords)
{
    addRegisterSettings();
    addWorkedOpening();
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    closeThroughMenu(vc, 1);
    auto* transfer = presented<CashRegisterTranViewController>();
    ASSERT_NE(transfer, nullptr);
    // Refuses the entering document, which is the last of the five writes. The master, both
    // details and the leaving document have gone through by then, so this is the hardest point
    // from which to undo them.
    db->exec("CREATE TRIGGER refuse_transfer BEFORE INSERT ON ct WHEN NEW.payway_doctype = 'TRIN' "
             "BEGIN SELECT RAISE(ABORT, 'register CR2 is locked'); END");

    EXPECT_FALSE(vc->cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        transfer, nullptr, transferRecords(210.0), 210.0));

    EXPECT_EQ(alertTitles(), Strings{"alertTitleError"});
    // The master is open again with no finish time, although its update was the first write to
    // succeed. The global opening must agree with it, and no resume is announced.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 0 AND finish IS NULL",
                    {kOpening}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE type IN (2, 3)"), 0);
    EXPECT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_TRUE(recorder.resumeFlags.isEmpty());

    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    db->exec("DROP TRIGGER refuse_transfer");
    // A repeated Done brings a new set of records.
    EXPECT_TRUE(vc->cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        transfer, nullptr, transferRecords(200.0), 200.0));

    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE type = 3"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE type = 2"), 1);
    // The second attempt moves 200 instead of 210, so leftovers can be recognised. Two documents
    // of 200 and two documents in all mean that none of 210 remained.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE payway_doctype IN ('CLOSE', 'TRIN') AND value = 200"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE payway_doctype IN ('CLOSE', 'TRIN')"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {kOpening}), 1);
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{true});
}

// The menu still appears, because the closing document type is set; just the payway is missing.
// The refusal comes when the transfer entry is picked, before any screen is opened or record
// written.
TEST_F(CashRegisterCloseTest, TransferWithoutItsSettingsIsRefusedBeforeAnythingIsPrepared)
{
    RegisterSettings settings;
    settings.closePayway = QString();
    addRegisterSettings(settings);
    addWorkedOpening();
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    closeThroughMenu(vc, 1);

    EXPECT_EQ(presented<CashRegisterTranViewController>(), nullptr);
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
    EXPECT_EQ(alerts.first().message,
              Error::errorWithTranslationKey("errorCashRegisterCloseSettingsMissing").errorMessage());
    EXPECT_TRUE(writeOrder().empty());
    // The opening stays active, so the cashier can still close without a transfer or try again
    // once the settings are complete.
    EXPECT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
}

// Adds an opening that already went through one closing, for the tests that close it a second
// time.
class CashRegisterCloseAgainTest : public CashRegisterCloseTest {
protected:
    // A register closed with a transfer and a signature, then unlocked as the container does.
    void addUnlockedClosing()
    {
        // The note belongs to the first closing. It is filled in here so that the later check for
        // NULL notes proves that the second closing cleared it.
        addOpening(kOpening, QDateTime::currentDateTime().addSecs(-3 * 3600), {}, 0, 2, "short by 5", 1);
        addCt(500, 1, "OPEN", "01", 1, 30.0, kOpening);
        addDetail(kOpening, 1, 1, 1, 130.0, 500);
        addCt(501, 1, "RCP", "01", 1, 80.0, kOpening);
        addDetail(kOpening, 2, 2, 1, 80.0);
        addCt(600, 1, "CLOSE", "01", -1, 110.0, kOpening);
        addCt(600, 2, "TRIN", "01", 1, 110.0, kOpening, "CR2");
        addDetail(kOpening, 3, 3, -1, 110.0, 600);
        addSignature(kOpening);
        // Reads the master back from the database and makes it the active opening, since the
        // screen closes the opening held there. It comes last, after the row and its details
        // exist.
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(kOpening, "PDA1").value());
    }
};

// Showing the screen in this mode is enough to remove the earlier closing; the tap then writes a
// new one.
TEST_F(CashRegisterCloseAgainTest, EarlierClosingIsRemovedAndTheOpeningClosedAfresh)
{
    RegisterSettings settings;
    settings.closeDoctype = QString();
    addRegisterSettings(settings);
    addUnlockedClosing();

    auto* vc = showScreen(CashRegisterViewController::CloseAgainViewType);

    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master_signature"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND type IN (2, 3)", {kOpening}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = 600"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map IN (500, 501)"), 2) << "the opening's own rows stay";
    // The 80 comes from payment 501 alone. Had the old CLOSE row of -110 been left in, the cash
    // would come to 80 - 110 = -30.
    EXPECT_EQ(vc->detailAmountToSet(), 80.0);

    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1 AND notes IS NULL "
                    "AND status = 1 AND has_sign = 0",
                    {kOpening}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND type = 2 AND line = 2 AND amount = 80",
                    {kOpening}),
              1);
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{true});
}

// The removal at the start may fail without blocking the screen. The closing itself then has to do
// the removal, before or together with its own writes.
TEST_F(CashRegisterCloseAgainTest, EarlierClosingThatCouldNotBeRemovedAtOnceGoesWithTheClosing)
{
    RegisterSettings settings;
    settings.closeDoctype = QString();
    addRegisterSettings(settings);
    addUnlockedClosing();
    // Refuses the deletion of the signature alone. Both details of the old closing must then still
    // be there, so the removal does not stop halfway with some of the rows gone.
    db->exec("CREATE TRIGGER keep_signature BEFORE DELETE ON pos_tran_master_signature "
             "BEGIN SELECT RAISE(ABORT, 'busy'); END");
    auto* vc = showScreen(CashRegisterViewController::CloseAgainViewType);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND type IN (2, 3)", {kOpening}), 2);
    db->exec("DROP TRIGGER keep_signature");

    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master_signature"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = 600"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND type = 3", {kOpening}), 0);
    // Had the old line survived, there would be two rows of type 2 and the 80 would count as 160.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND type = 2", {kOpening}), 1)
        << "the earlier counted cash does not count twice";
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {kOpening}), 1);
}

// The parameter says whether deleting the parked sales fails. Both runs share one body, because
// the closing must come out the same either way.
class CashRegisterAfterClosing : public CashRegisterCloseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CashRegisterAfterClosing, ParkedSalesGoAndTheRegisterIsClosedEvenWhenThatFails)
{
    const bool deletionFails = GetParam();
    RegisterSettings settings;
    settings.closeDoctype = QString();
    addRegisterSettings(settings);
    addWorkedOpening();
    addParkedSale(900);
    // The trigger blocks deletions from dt_temp and nothing else, so the closing's own writes go
    // through while the clean-up after them fails.
    if (deletionFails)
        db->exec("CREATE TRIGGER keep_parked BEFORE DELETE ON dt_temp BEGIN SELECT RAISE(ABORT, 'busy'); END");
    GlobalsRetail::applyLastActiveDate(QDateTime::currentDateTime().addDays(-1));
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    // The cashier is told first which parked sales the closing deletes; Cancel closes nothing.
    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_EQ(alertTitles(), Strings{"alertTitleCloseRegisterParkedSales"});
    // Named by its lines and total: a parked sale has no number of its own.
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains(
        Language::translate("labelParkedSaleLines").arg(0) + QStringLiteral(" · ")
        + GlobalFormatters::currencyFormatter().stringFromNumber(0.0)));
    EXPECT_FALSE(AlertControllerMethods::visibleAlerts().first().message.contains("RCP"));
    // One sale is spoken of as one ("the parked sale", not "the 1 parked sales").
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.startsWith(
        Language::translate("alertMessageCloseRegisterParkedSale").section(QLatin1Char('\n'), 0, 0)));
    // Answering No must leave both the master and the parked sale alone. The button is then tapped
    // again, as the first question is used up.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {kOpening}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 1);
    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();

    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {kOpening}), 1);
    // A sale that could not be deleted stays, and the cashier gets an error alert, but the closing
    // is not undone: the master is closed and the resume is shown in both runs.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), deletionFails ? 1 : 0);
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{true});
    EXPECT_EQ(alertTitles(), deletionFails ? Strings{"alertTitleError"} : Strings());
}

INSTANTIATE_TEST_SUITE_P(Deletion, CashRegisterAfterClosing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the runs readable names. The framework accepts only letters,
                             // digits and underscores here, and the names must differ.
                             return std::string(info.param ? "Fails" : "Succeeds");
                         });

// One case of the e-invoicing line: the mode of the screen, the status of each document's trace
// and the count expected after the label.
struct RegisterEInvoicingCase {
    const char* name;
    friend void PrintTo(const RegisterEInvoicingCase& c, std::ostream* os) { *os << c.name; }
    int viewType;
    QList<std::optional<int>> traceStatuses;
    QString shown; // empty: the line is removed
};

class CashRegisterEInvoicingLine : public CashRegisterCloseTest,
                                   public ::testing::WithParamInterface<RegisterEInvoicingCase> {};

TEST_P(CashRegisterEInvoicingLine, CountsTheOpeningsDocumentsNotAuthenticated)
{
    const RegisterEInvoicingCase& c = GetParam();
    addRegisterSettings();
    // In opening mode no active opening is added, though the documents are still stored, so a
    // missing line there is due to the mode and not to missing documents.
    if (c.viewType != CashRegisterViewController::OpenViewType)
        addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-3600));
    qint64 map = 700;
    for (const auto& status : c.traceStatuses) {
        db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, curdate) "
                 "VALUES (?, 'PDA1', 'S1', 'RCP', 'CR1', ?, ?)",
                 {map, kOpening, QDateTime::currentDateTime().addSecs(-600)});
        // Replaces any trace already stored under the same key, so each document has the status of
        // its case. An empty optional would be stored as NULL.
        db->exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status) VALUES (?, 'PDA1', ?)",
                 {map, status ? QVariant(*status) : QVariant()});
        ++map;
    }
    auto* vc = showScreen(c.viewType);
    GuiTestApplication::processEvents();

    if (c.shown.isEmpty()) {
        // With nothing to report the whole container is removed, not just emptied, so the pointer
        // itself is null.
        EXPECT_EQ(vc->myDataStatusContainerView(), nullptr);
    } else {
        ASSERT_NE(vc->myDataStatusLabel(), nullptr);
        EXPECT_EQ(vc->myDataStatusLabel()->text(),
                  Language::translate("labelMyDataAythenticationError") + c.shown);
    }
}

// Status 1 counts as authenticated, while 0 and -1 do not: of 0, -1 and 1 two are counted, which
// gives (2). The last case has a status that would count, but the opening mode hides the line.
INSTANTIATE_TEST_SUITE_P(
    Traces, CashRegisterEInvoicingLine,
    ::testing::Values(RegisterEInvoicingCase{"TwoFailures", 1, {0, -1, 1}, " (2)"},
                      RegisterEInvoicingCase{"AllAuthenticated", 1, {1, 1}, QString()},
                      RegisterEInvoicingCase{"OpeningMode", 0, {0}, QString()}),
    CashRegisterCaseName());

TEST_F(CashRegisterCloseTest, TransactionsDateIsPickedAmongTheOpeningsDays)
{
    addRegisterSettings();
    // The device's clock held: the days offered and those expected are counted from one day, also across
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    // The lambda holds its own copy of the moment, so repeated calls return the same value.
    GlobalMethods::setClock([now] { return now; });
    // Puts the real clock back when the test ends, also when a failed ASSERT leaves it early;
    // otherwise later tests would run with the clock stopped.
    struct ClockBack {
        ~ClockBack() { GlobalMethods::setClock({}); }
    } clockBack;
    const QDateTime start = now.addDays(-2);
    addActiveOpening(kOpening, start);
    GlobalsRetail::applyLastActiveDate(start);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    ASSERT_TRUE(vc->isTransactionsDateViewVisible());

    // The field refuses keyboard editing and opens the picker instead, so false is the expected
    // answer even when there is a choice.
    EXPECT_FALSE(vc->textFieldShouldBeginEditing(vc->transactionsStartDateTextField()));

    auto* picker = presented<ModelDataPickerTableViewController>();
    ASSERT_NE(picker, nullptr);
    const auto entries = picker->modelResultsMutableArray();
    // An opening of two days ago spans three calendar days, counting today. They are listed newest
    // first, each as the start of its day, so row 1 is yesterday.
    ASSERT_EQ(entries.size(), 3);
    const QDateTime yesterday = DateTimeMethods::getDateStart(now.addDays(-1));
    EXPECT_EQ(entries.at(0)->object().toDateTime(), DateTimeMethods::getDateStart(now));
    EXPECT_EQ(entries.at(1)->object().toDateTime(), yesterday);
    picker->didSelectRow(1);
    EXPECT_EQ(GlobalsRetail::lastActiveDate(), yesterday);
    EXPECT_EQ(vc->transactionsStartDateTextField()->text(), DateTimeMethods::getDisplayDateStringFromDate(yesterday));
}

TEST_F(CashRegisterCloseTest, TransactionsDateOfAnOpeningOfTodayOffersNoChoice)
{
    addRegisterSettings();
    // One second after midnight lies on today's date whatever the hour. An opening set an hour
    // back would fall on yesterday if the test ran shortly after midnight.
    addActiveOpening(kOpening, DateTimeMethods::getDateStart(QDateTime::currentDateTime()).addSecs(1));
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    EXPECT_FALSE(vc->isTransactionsDateViewVisible()) << "no last active date";

    EXPECT_FALSE(vc->textFieldShouldBeginEditing(vc->transactionsStartDateTextField()));
    // With a single day there is nothing to choose, so the tap opens no picker, and the field
    // still refuses typing.
    EXPECT_EQ(presented<ModelDataPickerTableViewController>(), nullptr);
}

// A parked sale's saved payment row is not cash in the drawer: the closing deletes the sale with it, so
// neither the counted cash nor the next opening's expected amount may include it. Such rows wait beside
// the parked sale in ct_temp.
TEST_F(CashRegisterCloseTest, ParkedSalePaymentsCountNeitherInTheClosingNorInTheNextOpening)
{
    RegisterSettings settings;
    settings.closeDoctype = QString();
    addRegisterSettings(settings);
    addActiveOpening(kOpening, QDateTime::currentDateTime().addSecs(-3600));
    addDetail(kOpening, 1, 1, 1, 100.0);
    db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, status) "
             "VALUES (501, 'PDA1', 'S1', 'RCP', 'CR1', ?, 1)",
             {kOpening});
    addCt(501, 1, "RCP", "01", 1, 12.40, kOpening);
    addParkedSale(900);
    addCt(900, 1, "RCP", "01", 1, 24.80, kOpening);
    const QString columns = QStringLiteral("map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                                           "payway_doctype, payway, sign, value, map_tran_pos");
    // Moves the payment of the parked sale from ct, where the fixture wrote it, to ct_temp. The
    // columns are named on both sides, so the copy does not depend on their order in the two
    // tables.
    db->exec(QStringLiteral("INSERT INTO ct_temp (%1) SELECT %1 FROM ct WHERE map = 900").arg(columns));
    db->exec("DELETE FROM ct WHERE map = 900");
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    // The cash is 12.40 and not 12.40 + 24.80 = 37.20. It is the first row of the section because
    // an opening of exactly 100 leaves no previous balance to show.
    EXPECT_EQ(vc->posTranTableDict().value(1).at(0), row("01,", "labelCash", 12.40, 1));

    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes)) << "the parked sale is named first";
    GuiTestApplication::processEvents();

    EXPECT_DOUBLE_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ? AND type = 2", {kOpening}), 12.40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = 900"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = 900"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT SUM(value * sign) FROM ct WHERE map_tran_pos = ?", {kOpening}), 12.40);
    delete vc;
    auto* next = showScreen(CashRegisterViewController::OpenViewType);
    ASSERT_TRUE(next->expectedAmount().has_value());
    // The next opening expects the 100 stated at this one plus the 12.40 taken: 112.40. Including
    // the parked payment would give 137.20.
    EXPECT_DOUBLE_EQ(*next->expectedAmount(), 112.40);
}
// Looks for clipped texts on the closing sheet with all its parts filled: both sections, their
// totals and the e-invoicing line.
TEST_F(CashRegisterCloseTest, ClosingScreenReadsWholeInItsPopup)
{
    addRegisterSettings();
    addWorkedOpening();
    // Three documents the platform has not taken: their line, the longest of the sheet, reads whole.
    for (qint64 map = 700; map < 703; ++map) {
        db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, curdate) "
                 "VALUES (?, 'PDA1', 'S1', 'RCP', 'CR1', ?, ?)",
                 {map, kOpening, QDateTime::currentDateTime().addSecs(-600)});
        db->exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status) VALUES (?, 'PDA1', 0)", {map});
    }
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("closing"), [&]() -> QWidget* {
            // The sheet is built anew on every call, so its texts and layout come from the
            // language and size in force at that moment. It is presented in the small container,
            // as the width decides what fits.
            auto* vc = newFromXib<CashRegisterViewController>();
            vc->setCashRegisterViewType(CashRegisterViewController::CloseViewType);
            vc->setCashRegisterDelegate(&recorder);
            TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Small, window.get());
            return window.get();
        },
        [] {
            // Closes the containers after a pass, so that an earlier sheet does not lie under the
            // next one and get measured with it.
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}


// The closing screen names the moment the register was opened (as the resume, the report and the main screen
// do), not the moment its opening sheet was made a minute before.
TEST_F(CashRegisterCloseTest, TheClosingShowsTheOpeningsTime)
{
    addRegisterSettings();
    const QDateTime opened = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime sheetMade = opened.addSecs(-60);
    // The two times are a full minute apart, so they differ even in a display that shows no
    // seconds. If they were equal, the test could not tell which one the screen uses.
    RegisterRows::insertOpening(*db, {.map = kOpening, .start = opened, .status = 1, .curdate = sheetMade});
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(kOpening, QStringLiteral("PDA1")).value());
    ASSERT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    EXPECT_EQ(vc->cashRegisterTimeLabel()->text(), GlobalFormatters::displayTimeFormatter().stringFromDate(opened));
    EXPECT_EQ(vc->cashRegisterDateLabel()->text(), DateTimeMethods::getDisplayDateMonthStringFromDate(opened));
}
