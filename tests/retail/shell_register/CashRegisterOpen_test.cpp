/*
 * Drives the opening side of the register screen against a real database and checks the rows,
 * alerts, notifications and delegate calls it leaves behind. A test first inserts settings and
 * earlier closures, then shows the screen, may state an amount on the number pad, and taps the
 * action button to save. The setup has to come before showing, because a screen already on display
 * takes in new closures only after a refresh notification. The expected amount comes from the
 * newest closure, and an amount that differs from it shows up as a payment row in ct.
 */
#include "CashRegisterScreenFixture.h"

#include "core/GlobalFormatters.h"
#include "core/NotificationCenter.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/PosTranMasterTableViewCell.h"
#include "support/TestPictures.h"
#include "images/Pictures.h"
#include "ui/AlertControllerMethods.h"

namespace {

// Evaluated once at program start, so closures of one test that keep the default share exactly the
// same finish time.
const QDateTime kYesterday = QDateTime::currentDateTime().addDays(-1);

// One pos_tran_detail row of a closure. The amount is stored positive and the sign gives its
// direction: {3, -1, 150.0} takes 150 off what the other lines add up to.
struct ClosureLine {
    int type;
    int sign;
    double amount;
};

} // namespace

class CashRegisterOpenTest : public CashRegisterScreenTest {
protected:
    // A closed opening of yesterday with these amount lines.
    void addClosure(qint64 map, const QList<ClosureLine>& lines, const QDateTime& finish = kYesterday,
                    std::optional<int> status = 1)
    {
        // The opening starts eight hours before its finish and is dated at the finish, since
        // addOpening uses a valid finish as curdate.
        addOpening(map, finish.addSecs(-8 * 3600), finish, 1, status);
        // Lines are numbered from 1 in list order. An empty list leaves a closure with no amount
        // lines, which is not the same as having no closure.
        int line = 1;
        for (const ClosureLine& l : lines)
            addDetail(map, line++, l.type, l.sign, l.amount);
    }
};

// The closure leaves 100 and the cashier states 130, so the amount line holds the full 130 while
// the payment row holds only the 30 that was added.
TEST_F(CashRegisterOpenTest, OpeningWritesTheOpeningItsAmountLineAndTheDifferenceInOneSave)
{
    addRegisterSettings();
    addClosure(10, {{1, 1, 120.0}, {2, 1, 130.0}, {3, -1, 150.0}});
    QList<QVariant> published;
    QObject observer;
    // Registered before the screen is shown, so a notification posted too early, during loading,
    // would also count against the single one expected at the end.
    NotificationCenter::defaultCenter().addObserver(&observer, GlobalsRetail::UpdatePosTranMasterNotif,
                                                    [&](const Notification& n) { published << n.object; });

    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    // 120 + 130 - 150 = 100, each line taken with its sign.
    EXPECT_EQ(vc->expectedAmount(), 100.0);
    EXPECT_EQ(vc->cashRegisterValueTextField()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(100.0));
    stateAmount(vc, 130.0);
    EXPECT_EQ(vc->detailAmountToSet(), 130.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0"), 0) << "stating saves nothing";

    vc->didCashRegisterActionButtonTapped(nullptr);

    // The log was emptied in showScreen, so these are the screen's own writes. Updates of
    // pos_tran_detail or ct would not appear here, because no trigger records them.
    EXPECT_EQ(writeOrder(), Strings({"master insert", "detail 1 type 1", "ct OPEN 1"}));
    const qint64 map = *vc->posTranMaster()->map();
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 0 AND start IS NOT NULL "
                    "AND iuser = 'U1' AND cash_register = 'CR1'",
                    {map}),
              1);
    EXPECT_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ? AND line = 1 AND type = 1", {map}), 130.0);
    // The link is checked in both directions: the amount line points at the payment row by map and
    // pda, and the payment row points back at the opening through map_tran_pos. Its value is 130 -
    // 100 = 30.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct JOIN pos_tran_detail d ON d.map_ct = ct.map AND d.pda_ct = ct.pda "
                    "WHERE d.map = ? AND ct.map_tran_pos = ? AND ct.payway_doctype = 'OPEN' AND ct.payway = '01' "
                    "AND ct.line = 1 AND ct.sign = 1 AND ct.value = 30.0",
                    {map, map}),
              1);
    // Three rows were written, so the three log tables together must hold three entries.
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM pos_tran_master_log) + (SELECT COUNT(*) FROM pos_tran_detail_log) "
                    "+ (SELECT COUNT(*) FROM ct_log)"),
              3);

    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_EQ(GlobalsRetail::activePosTranMaster()->map(), map);
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{false});
    EXPECT_TRUE(alertTitles().empty());
}

// One row of the amounts table. An absent closure and a closure with an empty list are separate
// cases: the first puts the whole amount in the payment row, the second writes no payment row when
// the initial value is kept.
struct RegisterOpeningCase {
    const char* name;
    // Found by GoogleTest through argument-dependent lookup, so a failing case is printed by name
    // instead of as raw bytes.
    friend void PrintTo(const RegisterOpeningCase& c, std::ostream* os) { *os << c.name; }
    std::optional<QList<ClosureLine>> closure; // nothing: no earlier closure
    std::optional<double> initialValue;
    std::optional<double> stated;              // nothing: the expected amount is kept
    double expected;
    std::optional<double> paymentRowValue;     // nothing: no payment row
};

class CashRegisterOpeningCases : public CashRegisterOpenTest,
                                 public ::testing::WithParamInterface<RegisterOpeningCase> {};

// With an earlier closure, a payment row appears only when the stated amount differs from the
// expected one. Without a closure there is nothing to subtract, so the row carries the whole
// amount, even when that is 0.
TEST_P(CashRegisterOpeningCases, PaymentRowFollowsTheDifferenceToTheExpectedAmount)
{
    const RegisterOpeningCase& c = GetParam();
    RegisterSettings settings;
    settings.initialValue = c.initialValue;
    addRegisterSettings(settings);
    if (c.closure)
        addClosure(10, *c.closure);

    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    EXPECT_EQ(vc->expectedAmount(), c.expected);
    if (c.stated)
        stateAmount(vc, *c.stated);
    vc->didCashRegisterActionButtonTapped(nullptr);

    const qint64 map = *vc->posTranMaster()->map();
    // The amount line holds the full amount, not the difference; an untouched field saves the
    // expected amount.
    EXPECT_EQ(number("SELECT amount FROM pos_tran_detail WHERE map = ? AND type = 1", {map}),
              c.stated.value_or(c.expected));
    if (c.paymentRowValue) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 1);
        // Stored exactly in cents: 70.07 - 50 is 20.07, not 20.069999999999993.
        EXPECT_EQ(number("SELECT value FROM ct WHERE map_tran_pos = ?", {map}), *c.paymentRowValue);
        // A shortage keeps sign 1 and goes negative in the value instead: stating 30 against 50
        // stores -20. The sign comes from OPEN, which the fixture inserts with sign 1.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE sign = 1"), 1) << "the sign is the document type's";
    } else {
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE map = ? AND map_ct IS NULL", {map}), 1);
    }
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{false});
}

using Lines = QList<ClosureLine>;
using Opening = RegisterOpeningCase;
constexpr auto None = std::nullopt;

// Where the closure has a line of 50, the initial value of 100 plays no part: 70 gives 20, and 30
// gives -20. The initial value counts only when the closure has no lines or there is no closure.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CashRegisterOpeningCases,
    ::testing::Values(Opening{"StatedEqualsRemainder", Lines{{1, 1, 50.0}}, 100.0, 50.0, 50.0, None},
                      Opening{"StatedAbove", Lines{{1, 1, 50.0}}, 100.0, 70.0, 50.0, 20.0},
                      Opening{"StatedBelow", Lines{{1, 1, 50.0}}, 100.0, 30.0, 50.0, -20.0},
                      Opening{"DifferenceInCents", Lines{{1, 1, 50.0}}, 100.0, 70.07, 50.0, 20.07},
                      Opening{"ClosureWithoutLinesFallsBackToInitialValue", Lines{}, 100.0, None, 100.0, None},
                      Opening{"NoClosureNoInitialValueStillWritesZero", None, None, None, 0.0, 0.0},
                      Opening{"NoClosureWritesTheWholeStatedAmount", None, 100.0, None, 100.0, 100.0}),
    CashRegisterCaseName());

TEST_F(CashRegisterOpenTest, RetryAfterAFailedSaveWritesOnePaymentRowAndPointsTheLineAtIt)
{
    addRegisterSettings();
    addClosure(10, {{1, 1, 100.0}});
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    stateAmount(vc, 130.0);
    // ct is the last table the save writes, so the opening and its amount line are already
    // inserted when this fires. ABORT undoes only the failing statement; removing the earlier rows
    // takes a rollback of the whole save.
    db->exec("CREATE TRIGGER refuse_ct BEFORE INSERT ON ct BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(alertTitles(), Strings{"alertTitleError"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0"), 0) << "all or nothing";
    // Map 10 is the closure the test inserted, which has a type 1 line of its own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE type = 1 AND map <> 10"), 0);
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_TRUE(recorder.resumeFlags.isEmpty());

    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    db->exec("DROP TRIGGER refuse_ct");
    // The same screen is tapped again without restating the amount, so the 130 must have survived
    // the failed save.
    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 1);
    EXPECT_EQ(number("SELECT value FROM ct"), 30.0);
    // The join finds nothing if the amount line still points at the key of a payment row that was
    // rolled back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail d JOIN ct ON d.map_ct = ct.map WHERE d.type = 1 "
                    "AND d.map <> 10"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0"), 1);
    EXPECT_EQ(recorder.resumeFlags, QList<bool>{false});
}

TEST_F(CashRegisterOpenTest, RetryWithTheExpectedAmountLeavesNoPointerToTheUnwrittenRow)
{
    addRegisterSettings();
    addClosure(10, {{1, 1, 100.0}});
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    stateAmount(vc, 130.0);
    db->exec("CREATE TRIGGER refuse_ct BEFORE INSERT ON ct BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    vc->didCashRegisterActionButtonTapped(nullptr);
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    // Back to the expected amount, so no payment row is due. The trigger is still in place, so any
    // attempt to insert one would make this save fail too.
    stateAmount(vc, 100.0);
    vc->didCashRegisterActionButtonTapped(nullptr);

    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);
    // Both halves of the pointer must be empty; the failed attempt had a payment row to point at,
    // this one has none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_detail WHERE type = 1 AND map <> 10 AND amount = 100 "
                    "AND map_ct IS NULL AND pda_ct IS NULL"),
              1);
}

struct RegisterOpeningSettingsCase {
    const char* name;
    friend void PrintTo(const RegisterOpeningSettingsCase& c, std::ostream* os) { *os << c.name; }
    QString openDoctype;
    QString openPayway;
    QString errorKey;
};

class CashRegisterOpeningSettings : public CashRegisterOpenTest,
                                    public ::testing::WithParamInterface<RegisterOpeningSettingsCase> {};

// No closure is added and the initial value stays at 100, so the opening needs a payment row and
// with it both settings.
TEST_P(CashRegisterOpeningSettings, MissingSettingIsAClearErrorAndNothingIsWritten)
{
    const RegisterOpeningSettingsCase& c = GetParam();
    RegisterSettings settings;
    settings.openDoctype = c.openDoctype;
    settings.openPayway = c.openPayway;
    addRegisterSettings(settings);
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);

    vc->didCashRegisterActionButtonTapped(nullptr);

    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
    Error expected = Error::errorWithTranslationKey(c.errorKey);
    // This message names the document type, so the expected text needs the same argument before
    // the two are compared.
    if (c.errorKey == QLatin1String("errorPaywayDoctypeWithoutSign"))
        expected.withArguments({c.openDoctype});
    EXPECT_EQ(alerts.first().message, expected.errorMessage());
    // If both sides fell back to the bare key, the comparison above would still pass.
    EXPECT_NE(alerts.first().message, c.errorKey) << "the key has a text";
    EXPECT_TRUE(writeOrder().empty());
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
}

using Settings = RegisterOpeningSettingsCase;

// GONE is a filled-in setting, but it is not among the document types the fixture inserts, so no
// sign can be found for it.
INSTANTIATE_TEST_SUITE_P(
    Settings, CashRegisterOpeningSettings,
    ::testing::Values(Settings{"NoDocumentType", QString(), "01", "errorCashRegisterOpenSettingsMissing"},
                      Settings{"NoPaymentWay", "OPEN", QString(), "errorCashRegisterOpenSettingsMissing"},
                      Settings{"UnknownDocumentType", "GONE", "01", "errorPaywayDoctypeWithoutSign"}),
    CashRegisterCaseName());

TEST_F(CashRegisterOpenTest, ClosuresAreListedNewestFirstAndATapAsksForTheirResume)
{
    addRegisterSettings();
    // The older closure is inserted first, so a list in insertion order would fail. Status 2 gives
    // the tick with doubt and status 1 the successful one.
    addClosure(10, {{1, 1, 80.0}}, kYesterday.addDays(-1), 2);
    addClosure(11, {{1, 1, 90.0}}, kYesterday, 1);
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);

    XLNTableView* table = vc->posTranTableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    auto* newest = qobject_cast<PosTranMasterTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
    auto* older = qobject_cast<PosTranMasterTableViewCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(newest && older);
    EXPECT_EQ(newest->posTranMaster()->map(), 11);
    EXPECT_EQ(newest->cashierNameLabel()->text(), QStringLiteral("Maria"));
    EXPECT_EQ(newest->tickState(), PosTranMasterTableViewCell::TickSignedSuccess);
    EXPECT_EQ(older->tickState(), PosTranMasterTableViewCell::TickSignedWithDoubt);
    EXPECT_EQ(vc->expectedAmount(), 90.0) << "the newest closure's remainder";

    table->selectRowAtIndexPath({0, 1}, true);
    EXPECT_EQ(vc->posTranMaster()->map(), 10);
    table->selectRowAtIndexPath({0, 0}, true);
    EXPECT_EQ(vc->posTranMaster()->map(), 11);
    // The older closure is tapped first and asks for a resume without the unlock button; the
    // newest asks for one with it.
    EXPECT_EQ(recorder.unlockFlags, QList<bool>({false, true}));
}

TEST_F(CashRegisterOpenTest, RefreshNotificationReloadsOnceOnTheNextAppearance)
{
    addRegisterSettings();
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    EXPECT_TRUE(vc->closuresArray().isEmpty());
    // An empty list has no section at all, rather than one section without rows.
    EXPECT_EQ(vc->posTranTableView()->numberOfSections(), 0);

    addClosure(10, {{1, 1, 60.0}});
    reappear(vc);
    EXPECT_TRUE(vc->closuresArray().isEmpty()) << "no reload without the notification";

    NotificationCenter::defaultCenter().postNotificationName(GlobalsRetail::RefreshCashRegisterNotif);
    EXPECT_TRUE(vc->shouldRefreshCashRegisterVC());
    EXPECT_TRUE(vc->closuresArray().isEmpty()) << "the notification only marks the screen";
    reappear(vc);
    EXPECT_EQ(vc->closuresArray().size(), 1);
    EXPECT_EQ(vc->expectedAmount(), 60.0);

    // The previous appearance used up the mark, so this closure stays unseen until another
    // notification arrives.
    addClosure(11, {{1, 1, 70.0}});
    reappear(vc);
    EXPECT_EQ(vc->closuresArray().size(), 1) << "reloaded once only";
}

// A closure of the list shows its cashier's photo; a cashier without one keeps the fixed picture.
TEST_F(CashRegisterOpenTest, ClosuresShowTheClosingCashiersPhoto)
{
    addRegisterSettings();
    addClosure(11, {{1, 1, 90.0}}, kYesterday, 1);
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    // Fetched anew at each use, because reloading the table may replace the cell and leave an
    // older pointer stale.
    auto cell = [&] {
        return qobject_cast<PosTranMasterTableViewCell*>(vc->posTranTableView()->cellForRowAtIndexPath({0, 0}));
    };
    ASSERT_TRUE(cell());
    EXPECT_EQ(cell()->cashierImageView()->imageName(), QStringLiteral("user"));

    ASSERT_TRUE(TestPictures::giveUserPhoto(QStringLiteral("U1"), QColor(170, 0, 120)));
    vc->posTranTableView()->reloadData();
    GuiTestApplication::processEvents();
    ASSERT_TRUE(cell());
    // The fixed picture is known by its image name, so an empty name shows it was replaced; the
    // centre colour then tells that the photo is the one given.
    EXPECT_TRUE(cell()->cashierImageView()->imageName().isEmpty());
    EXPECT_EQ(TestPictures::centreColour(cell()->cashierImageView()), QColor(170, 0, 120));
    Pictures::forgetPictures(); // the next test starts without this photo
}
