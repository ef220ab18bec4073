/*
 * Drives the start-up screen through a cashier's day: login, start of shift, opening and closing
 * the register, end of shift. The tests arrange rows in the database and a current attendance in
 * the globals, show the screen, act on it through its buttons or handlers, and then compare three
 * things: the cashier area, the stored rows and the objects in memory. The later tests also build
 * the screen in each language and size and collect texts that are cut or unreadable. Globals and
 * open containers outlive a single case, so tests that loop over cases clear them between rounds.
 */
#include "StartupFixture.h"
#include "support/FitCheck.h"
#include "db/RefusedReads.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "retail/shell/startup/SalesmanCollectionViewCell.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "retail/shell/ui/UserLoginRTViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"

#include <QFontMetricsF>
#include <QScrollBar>

namespace {

using Type = CashierProfileTableViewCell::CellType;

class CashierStartupTest : public StartupTest {
protected:
    // The three users differ in what the screen may offer them: anna and nikos are cashiers of
    // type 2, petros is a salesman of type 3 and no cashier.
    void SetUp() override
    {
        StartupTest::SetUp();
        addUser("anna", {.type = 2, .cashier = true}, "Άννα");
        addUser("nikos", {.type = 2, .cashier = true}, "Νίκος");
        addUser("petros", {.type = 3, .cashier = false, .salesman = true}, "Πέτρος");
    }

    // What the cashier area shows: nothing but the add button, or the two rows.
    struct Shown {
        // Cases fill these fields by position, so their order is part of every expectation below.
        // {true} alone means the add button and leaves the rest at its defaults.
        bool addCashier;
        int shiftType = Type::NoType;
        bool shiftEnabled = false;
        int registerType = Type::NoType;
        bool registerEnabled = false;
        QString name = {};
        // True by default, so a case names it only when the photo button should be disabled, as
        // with another user logged in during an open shift.
        bool photoEnabled = true;
    };
    Shown shown()
    {
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents, so the answer does not depend on the window being on screen.
        Shown s{!screen->addCashierButton()->isHidden()};
        EXPECT_NE(s.addCashier, !screen->cashierInfoView()->isHidden()) << "one of the two, never both";
        // With the add button showing there are no rows to read, so the remaining fields keep
        // their defaults.
        if (s.addCashier)
            return s;
        CashierProfileTableViewCell* shift = cashierRow(0);
        CashierProfileTableViewCell* reg = cashierRow(1);
        // A function that returns a value cannot use ASSERT, so a missing row is reported here and
        // the early return avoids a null pointer.
        if (!shift || !reg) {
            ADD_FAILURE() << "the cashier rows are missing";
            return s;
        }
        s.shiftType = shift->cellType();
        s.shiftEnabled = shift->cashierActionButton()->isEnabled();
        s.registerType = reg->cellType();
        s.registerEnabled = reg->cashierActionButton()->isEnabled();
        s.name = screen->cashierNameLabel()->text();
        s.photoEnabled = screen->cashierUserButton()->isEnabled();
        return s;
    }
    // Compares field by field, so a failure names the part that differs. When the add button is
    // expected the row fields are not compared, because they carry no meaning then.
    void expectShown(const Shown& expected)
    {
        const Shown got = shown();
        EXPECT_EQ(got.addCashier, expected.addCashier);
        if (expected.addCashier)
            return;
        EXPECT_EQ(got.shiftType, expected.shiftType);
        EXPECT_EQ(got.shiftEnabled, expected.shiftEnabled);
        EXPECT_EQ(got.registerType, expected.registerType);
        EXPECT_EQ(got.registerEnabled, expected.registerEnabled);
        EXPECT_EQ(got.name, expected.name);
        EXPECT_EQ(got.photoEnabled, expected.photoEnabled);
    }
    // Asks the database itself, so a test can tell what was stored from what an object in memory
    // claims.
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }
};

// Walks through the states a till can be in and checks both rows for each. The shift's button is
// enabled only while no register is open, and the register row changes from changing the cashier
// to opening and then closing the register.
TEST_F(CashierStartupTest, StatesOfTheShiftGiveTheirRowsAndButtons)
{
    struct Case {
        const char* name;
        // Runs after the till is cleared and before the screen is shown, so the screen finds the
        // state already in place.
        std::function<void()> arrange;
        Shown expected;
    } cases[] = {
        {"nobody logged in", [] {}, {true}},
        {"cashier logged in, shift not started", [&] { makeCurrent(loginAttendance("anna")); },
         {false, Type::StartShift, true, Type::ChangeCashier, true, "Άννα"}},
        {"shift started", [&] { makeCurrent(addStartedAttendance(10, "anna")); },
         {false, Type::EndShift, true, Type::OpenCashRegister, true, "Άννα"}},
        {"register open: the shift cannot end",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
         },
         {false, Type::EndShift, false, Type::CloseCashRegister, true, "Άννα"}},
        {"shift ended", [&] { makeCurrent(addStartedAttendance(10, "anna", QDateTime::currentDateTime())); }, {true}},
        {"a salesman without a shift", [&] { makeCurrent(loginAttendance("petros")); }, {true}},
        {"another user while the cashier's shift is open",
         [&] {
             // The order matters: anna's shift and register come first, then nikos becomes
             // current. The card keeps showing anna, whose shift is the open one, but nikos can
             // use neither the two row buttons nor the photo button.
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             makeCurrent(loginAttendance("nikos"));
         },
         {false, Type::EndShift, false, Type::CloseCashRegister, false, "Άννα", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from a clean till.
        db->exec("DELETE FROM attendance");
        db->exec("DELETE FROM pos_tran_master");
        // Deleting the rows does not touch the attendance held in memory, so that is dropped as
        // well before the globals are replaced.
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        globals = std::make_unique<GlobalsRetail>();
        // Must follow the line above directly: the assignment destroyed the previous globals, and
        // the delegate is handed a plain pointer while the test keeps the ownership.
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());

        c.arrange();
        showScreen();
        expectShown(c.expected);
        // The caption is compared by its translation key, which holds in any language, and only
        // when there is a first row to ask.
        if (!c.expected.addCashier) {
            EXPECT_EQ(cashierRow(0)->cashierActionButton()->translationKey(),
                      CashierProfileTableViewCell::actionTranslationKeyForCellType(c.expected.shiftType));
        }
        // The screen shown for this case is closed and pending events run, so the next case does
        // not find it still open.
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// Follows one cashier who is also a salesman, so each step has to keep two attendances together:
// the shift and her salesman tile.
TEST_F(CashierStartupTest, ShiftFromStartToEnd)
{
    addUser("eleni", {.type = 2, .cashier = true, .salesman = true}, "Ελένη");
    auto login = loginAttendance("eleni");
    makeCurrent(login);
    showScreen();
    EXPECT_EQ(screen->xlnNavigationItem()->titleText(), "Κεντρικό - Ταμείο 1");
    expectShown({false, Type::StartShift, true, Type::ChangeCashier, true, "Ελένη"});

    // Starting the shift stores the attendance and, the cashier being a salesman too, her salesman tile.
    cashierRow(0)->didCashierActionButtonTapped(cashierRow(0)->cashierActionButton());
    // A started shift is a row with an attid and no finish; both conditions together rule out a
    // login that was never started and a shift already ended.
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE iuser = 'eleni' AND attid IS NOT NULL AND finish IS NULL"), 1);
    // Compares the pointers: the active shift is the very object that logged in, not a second one
    // loaded from the row.
    EXPECT_EQ(GlobalsRetail::activeCashierAttendance(), login);
    expectShown({false, Type::EndShift, true, Type::OpenCashRegister, true, "Ελένη"});
    ASSERT_EQ(salesmanTiles().size(), 1);
    EXPECT_EQ(salesmanTiles().first()->attendanceSalesman()->iuser(), "eleni");
    EXPECT_EQ(salesmanTiles().first()->selectionMarkState(), SalesmanCollectionViewCell::MarkSelected);

    // Opening the register refreshes the register row only; the shift row still offers its button, but
    // the shift does not end under an open register.
    openRegister(500, "eleni");
    EXPECT_EQ(cashierRow(1)->cellType(), Type::CloseCashRegister);
    // The tap below is a test of the refusal only if the button can still be pressed, so the test
    // stops here if it cannot.
    ASSERT_TRUE(cashierRow(0)->cashierActionButton()->isEnabled());
    cashierRow(0)->didCashierActionButtonTapped(cashierRow(0)->cashierActionButton());
    EXPECT_TRUE(login->isOpened());
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE finish IS NOT NULL"), 0);
    // The refused tap has brought the shift row up to date: its button was enabled before the tap
    // and is disabled now.
    expectShown({false, Type::EndShift, false, Type::CloseCashRegister, true, "Ελένη"});

    // Register closed: the shift ends (a real tap, which rebuilds the rows under the button), with the
    // cashier's salesman attendance.
    GlobalsRetail::applyPosTranMaster(nullptr);
    // The register was taken out of the globals directly and not through a button of the screen,
    // so the test asks for the refresh itself.
    screen->refreshCashierView();
    expectShown({false, Type::EndShift, true, Type::OpenCashRegister, true, "Ελένη"});
    cashierRow(0)->cashierActionButton()->click();
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE iuser = 'eleni' AND finish IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'eleni' AND finish IS NOT NULL"), 1);
    expectShown({true});
    EXPECT_TRUE(salesmanTiles().isEmpty());
}

// A shift begun before a restart ends with its cashier's salesman attendance too, and her next shift of the
// day starts one of its own: the ended one is never shown as active again.
TEST_F(CashierStartupTest, AShiftBegunBeforeARestartEndsWithItsSalesmanAttendance)
{
    addUser("eleni", {.type = 2, .cashier = true, .salesman = true}, "Ελένη");
    // Both attendances are put in the database before the screen exists, as an earlier run would
    // have left them; the screen has to find the salesman's one by itself.
    addSalesmanAttendance(20, "eleni");
    makeCurrent(addStartedAttendance(10, "eleni"));
    showScreen();
    ASSERT_EQ(salesmanTiles().size(), 1);

    // One click has to finish both rows; the two counts below look for any row of hers left
    // without a finish.
    cashierRow(0)->cashierActionButton()->click();
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE iuser = 'eleni' AND finish IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'eleni' AND finish IS NULL"), 0);
    expectShown({true});
    EXPECT_TRUE(salesmanTiles().isEmpty());

    // Her next shift of the day: a salesman attendance of its own, the only one open.
    makeCurrent(loginAttendance("eleni"));
    screen->refreshCashierView();
    cashierRow(0)->didCashierActionButtonTapped(cashierRow(0)->cashierActionButton());
    GuiTestApplication::processEvents();
    // Two rows in total and one open row that is not 20: the new shift added its own attendance
    // and left the ended one finished.
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'eleni'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'eleni' AND finish IS NULL AND map <> 20"), 1);
    ASSERT_EQ(salesmanTiles().size(), 1);
    EXPECT_NE(salesmanTiles().first()->attendanceSalesman()->map(), 20);
}

// When the database refuses the finish, the shift must look untouched everywhere: in the object,
// in the table and on the screen.
TEST_F(CashierStartupTest, FailedShiftEndKeepsTheShiftOpenAndSaysWhy)
{
    auto shift = addStartedAttendance(10, "anna");
    makeCurrent(shift);
    showScreen();
    // Set after the shift is stored and the screen shown, so the first update to fail is the one
    // that ends the shift.
    failUpdatesOf("attendance");

    screen->cashierProfileTableViewCellDidEndShiftButtonTapped(cashierRow(0), nullptr);
    EXPECT_TRUE(shift->isOpened()) << "not finished in memory when it is not finished in the database";
    // The object must not keep the finish as an unsaved change either, or a later save could write
    // an end the cashier was told had failed.
    EXPECT_FALSE(shift->hasChanges());
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE finish IS NOT NULL"), 0);
    const auto alerts = AlertControllerMethods::visibleAlerts();
    // ASSERT, because the lines below read the first alert and an empty list has none.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleError");
    EXPECT_FALSE(alerts.first().message.isEmpty());
    expectShown({false, Type::EndShift, true, Type::OpenCashRegister, true, "Άννα"});
}

// Separates two effects of a login: becoming the current attendance and being stored as a started
// shift. Nikos gets both when no shift is active, but only the first while anna's is open.
TEST_F(CashierStartupTest, StartingAShiftStoresItOnlyForANewCashierWhenNoneIsActive)
{
    struct Case {
        const char* name;
        QString user;
        bool otherCashierActive;
        // Whether the login ends up as a row in attendance with an attid in the object.
        bool stored;
        // Whether the login becomes the current attendance, which happens for petros too although
        // he starts no shift.
        bool current;
    } cases[] = {
        {"a cashier, no shift active", "nikos", false, true, true},
        {"another cashier's shift active", "nikos", true, false, true},
        {"a salesman who is no cashier", "petros", false, false, true},
        {"a user of another type", "boss", false, false, false},
    };
    // Carries the cashier flag but type 1, so the case shows that the flag alone is not enough.
    addUser("boss", {.type = 1, .cashier = true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM attendance");
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        if (c.otherCashierActive)
            makeCurrent(addStartedAttendance(10, "anna"));
        // The screen is shown after anna's shift is set up, so her card is already there when the
        // next user logs in.
        showScreen();

        auto attendance = loginAttendance(c.user);
        screen->checkAndStartShiftForAttendance(attendance);
        EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE iuser = ?", {c.user}), c.stored ? 1 : 0);
        // The object and the table have to agree: an attid in memory without a row, or the
        // reverse, fails one of these two checks.
        EXPECT_EQ(attendance->attid().has_value(), c.stored);
        EXPECT_EQ(GlobalsDelegateObject::currentAttendance() == attendance, c.current);
        if (c.otherCashierActive) {
            ASSERT_TRUE(GlobalsRetail::activeCashierAttendance());
            EXPECT_EQ(GlobalsRetail::activeCashierAttendance()->iuser(), "anna") << "the active shift stays";
            EXPECT_EQ(screen->cashierNameLabel()->text(), "Άννα");
        }
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// A shift that could not be inserted must not count as started: no attid, no row, no active
// cashier, and the row still offers to start it.
TEST_F(CashierStartupTest, FailedInsertLeavesTheShiftUnstarted)
{
    auto login = loginAttendance("anna");
    makeCurrent(login);
    showScreen();
    // Switched on after the login and the screen are ready, so the failure meets the start of the
    // shift and nothing before it.
    failInsertsInto("attendance");
    screen->cashierProfileTableViewCellDidStartShiftButtonTapped(cashierRow(0), nullptr);
    EXPECT_FALSE(login->attid().has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance"), 0);
    EXPECT_EQ(GlobalsRetail::activeCashierAttendance(), nullptr);
    expectShown({false, Type::StartShift, true, Type::ChangeCashier, true, "Άννα"});
}

// The whole path through the sheet: the button opens it, the fields are filled, and a successful
// login both sets the cashier and starts the shift with no tap on the shift row.
TEST_F(CashierStartupTest, LoginSheetLogsInACashierAndStartsTheShift)
{
    // The table holds a digest of the password, while the sheet below is given the plain text.
    db->exec("UPDATE iuser SET password = ? WHERE code = 'nikos'", {PasswordDigest::make("1234")});
    showScreen();
    expectShown({true});

    auto* login = qobject_cast<UserLoginRTViewController*>(screen->didAddCashierButtonTapped(screen->addCashierButton()));
    ASSERT_NE(login, nullptr);
    TopContainerViewController* sheet = login->topContainerViewController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->panel()->width(), 500);
    // The store is set by hand before the login, as the test makes no choice of store on the
    // sheet.
    login->setDefStoreCode("S1");
    login->userNameTextField()->setText("nikos");
    login->passwordTextField()->setText("1234");
    ASSERT_TRUE(login->didLoginButtonTapped(login->loginButton()));
    GuiTestApplication::processEvents();

    // The attid shows that the shift was started and not just prepared by the login.
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance WHERE iuser = 'nikos' AND attid IS NOT NULL"), 1);
    ASSERT_TRUE(GlobalsRetail::activeCashierAttendance());
    EXPECT_EQ(GlobalsRetail::activeCashierAttendance()->iuser(), "nikos");
    expectShown({false, Type::EndShift, true, Type::OpenCashRegister, true, "Νίκος"});
}

// The same button leads to one container in two forms, 0 for opening and 1 for closing, depending
// on whether a register is open. The cases share one till: the second opens the register on top of
// the shift set up here, so "open" has to run before "close".
TEST_F(CashierStartupTest, RegisterButtonsOpenTheContainerOverTheScreen)
{
    makeCurrent(addStartedAttendance(10, "anna"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int expectedType;
    } cases[] = {
        {"open", [] {}, 0},
        {"close", [&] { openRegister(500, "anna"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        showScreen();
        CashierProfileTableViewCell* row = cashierRow(1);
        ASSERT_NE(row, nullptr);
        row->didCashierActionButtonTapped(row->cashierActionButton());
        GuiTestApplication::processEvents();

        CashRegisterContainerViewController* container = nullptr;
        // Starts at a value outside the expected one, so a container that is never found cannot
        // pass as the right size.
        int sizeCode = -1;
        for (TopContainerViewController* top : TopContainerViewController::visibleContainers()) {
            // Several containers can be visible at once; the cast picks the one holding the
            // register screen and skips the others.
            if (auto* found = qobject_cast<CashRegisterContainerViewController*>(top->containerXLNViewController())) {
                container = found;
                sizeCode = top->sizeCode();
            }
        }
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->cashRegisterViewType(), c.expectedType);
        EXPECT_EQ(container->parentVC(), screen.data());
        EXPECT_EQ(sizeCode, TopContainerViewController::Small);
        for (TopContainerViewController* top : TopContainerViewController::visibleContainers())
            top->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// Builds each state in each language and size and gathers what does not read whole, with extra
// checks on the list of totals and on the salesman tiles.
TEST_F(CashierStartupTest, EveryStateReadsWholeInBothLanguagesAndSizes)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"startupEmpty", [] {}},
        {"startupShiftStarted", [&] { makeCurrent(addStartedAttendance(10, "anna")); }},
        {"startupRegisterOpen",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             addSalesmanAttendance(20, "petros");
         }},
        {"startupLongSalesmanName",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             db->exec("UPDATE iuser SET descr = 'Κωνσταντίνα Παπαδοπούλου-Χατζηγεωργίου' WHERE code = 'petros'");
             addSalesmanAttendance(20, "petros");
         }},
        // The demo's manager working as a salesman: a name of two words reads whole on the tile.
        {"startupManagerAsSalesman",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             db->exec("UPDATE iuser SET descr = 'Διευθυντής καταστήματος' WHERE code = 'petros'");
             addSalesmanAttendance(20, "petros");
         }},
        // A cashier's name on two lines: the card keeps its rows and their buttons inside it.
        {"startupTwoLineCashierName",
         [&] {
             db->exec("UPDATE iuser SET descr = 'Διευθυντής καταστήματος' WHERE code = 'anna'");
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
         }},
        // The payments could not be read: three totals say so in words, where an amount would be.
        {"startupTotalsUnread",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             // Stays in force through all the showings of this case, because each of them reads
             // the totals again; it is lifted after the check.
             RefusedReads::refuse(QStringLiteral("FROM ct INDEXED BY ct_register"), -1);
         }},
        // Every total the shift can show: sales, receipts, cash, cards and gift cards.
        {"startupEveryTotal",
         [&] {
             makeCurrent(addStartedAttendance(10, "anna"));
             openRegister(500, "anna");
             // REPLACE, so the test sets name and type itself even if a payway with the same code
             // is already stored.
             db->exec("INSERT OR REPLACE INTO payway (code, descr, type) VALUES ('CASH', 'Μετρητά', 1), "
                      "('VISA', 'Visa', 2), ('GIFT', 'Δωροκάρτα', 3)");
             // Counts up with each payment, giving 2001, 2002 and 2003, so the three rows on PDA1
             // do not share a map.
             int map = 2001;
             for (const char* payway : {"CASH", "VISA", "GIFT"}) {
                 // The last value, 500, ties the payment to the register opened above; cash, card
                 // and gift card each get 12.40.
                 db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                          "payway_doctype, payway, sign, value, canceled, map_tran_pos) VALUES (?, 'PDA1', 1, 'S1', "
                          "'CR1', 'anna', 1, '2024-05-01 10:00:00.000', '2024-05-01 10:00:00.000', 'PD', ?, 1, 12.40, 0, 500)",
                          {map++, QString::fromLatin1(payway)});
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh fixture. The calls stay paired: this TearDown ends the
        // framework's SetUp or that of the previous case, and the last SetUp is ended by the
        // framework. The cases reach the members through the test object, so they work on the new
        // ones.
        TearDown();
        SetUp();
        c.arrange();
        const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
            window.get(), QString::fromLatin1(c.name), [&]() -> QWidget* {
                // As the main screen's badge opens it.
                screen = newFromXib<UserStartupRTViewController>();
                TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::NarrowTall,
                                                                     window.get());
                return window.get();
            },
            [&] { screen->closeVC(); },
            [&](QWidget* root) {
                // Whole, uncovered (a salesman's name over its caption), inside the window.
                QStringList found = FitCheck::notWholeOnScreen(root);
                // The shift's last total is whole, or its list scrolls to it.
                XLNTableView* totals = screen->cashierDetailsTableView();
                // The number of totals is checked as well, since a list with a total missing could
                // still read whole.
                const int rows = totals->numberOfRowsInSection(0);
                if (QString::fromLatin1(c.name) == QLatin1String("startupEveryTotal") && rows != 5)
                    found << QStringLiteral("%1 totals where the shift has five").arg(rows);
                if (QString::fromLatin1(c.name) == QLatin1String("startupTotalsUnread") && rows != 5)
                    found << QStringLiteral("%1 totals where two read and three could not").arg(rows);
                if (rows > 0) {
                    QWidget* last = totals->cellForRowAtIndexPath({0, rows - 1});
                    // The lower edge of the last row in the viewport's coordinates. With a
                    // viewport of 200 px and a row ending at 230, the total is a problem only if
                    // the scroll bar has no range to bring it into view.
                    const int bottom = last ? last->mapTo(totals->viewport(), QPoint(0, last->height())).y() : 0;
                    if (bottom > totals->viewport()->height() && totals->verticalScrollBar()->maximum() <= 0)
                        found << QStringLiteral("the last total is cut (%1 of %2 px) and its list does not scroll")
                                     .arg(totals->viewport()->height()).arg(bottom);
                }
                // The first salesman row is whole in its list: its name and start are not cut at the bottom.
                for (auto* list : screen->findChildren<XLNCollectionView*>()) {
                    for (QWidget* cell : list->findChildren<SalesmanCollectionViewCell*>()) {
                        if (!cell->isVisible())
                            continue;
                        // The cell's place in the list's coordinates. A QRect's bottom is its last
                        // pixel, so a cell at 100 with height 60 ends at 159: it fits a list 160
                        // high, while one 150 high cuts it and 50 of 60 px are reported. A cell
                        // starting below the list is not counted as cut.
                        const QRect inList(cell->mapTo(list, QPoint(0, 0)), cell->size());
                        if (inList.top() < list->height() && inList.bottom() >= list->height())
                            found << QStringLiteral("the salesman row is cut at the list's bottom (%1 of %2 px shown)")
                                         .arg(list->height() - inList.top()).arg(cell->height());
                        // Its name ends in "…" on purpose only when even a caption's size cannot hold it.
                        const XLNLabel* name = static_cast<SalesmanCollectionViewCell*>(cell)->salesmanNameLabel();
                        // Measures the full name in the font the label settled on and compares it
                        // with the room inside the label. Only this case demands it, because the
                        // longer name of another case may end in an ellipsis.
                        if (QString::fromLatin1(c.name) == QLatin1String("startupManagerAsSalesman")
                            && QFontMetricsF(name->fittedFont()).horizontalAdvance(name->text()) > name->contentsRect().width())
                            found << QStringLiteral("the salesman's name \"%1\" is cut on its tile").arg(name->text());
                        // Hidden cells were passed over above, so this stops after the first
                        // visible cell of each list.
                        break;
                    }
                }
                return found;
            });
        // Lifted for every case, so a refusal set by one does not reach the reads of the next.
        RefusedReads::clear();
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

// The "Change cashier" login sheet reads whole and lies inside the window at both sizes and in both languages.
TEST_F(CashierStartupTest, TheChangeCashierSheetReadsWholeAtBothSizes)
{
    makeCurrent(addStartedAttendance(10, "anna"));
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("startupChangeCashier"), [&]() -> QWidget* {
            screen = newFromXib<UserStartupRTViewController>();
            TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::NarrowTall,
                                                                 window.get());
            // Lets the screen settle before the sheet is opened over it.
            GuiTestApplication::processEvents();
            // With a shift started the add button is hidden, so its handler is called directly to
            // bring up the same login sheet.
            auto* login = screen->didAddCashierButtonTapped(screen->addCashierButton());
            GuiTestApplication::processEvents();
            // Returns the sheet's own container, so the check looks at the sheet and not at the
            // screen behind it.
            return login ? login->topContainerViewController() : nullptr;
        },
        [&] {
            for (TopContainerViewController* top : TopContainerViewController::visibleContainers())
                top->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// After End shift no cashier is shown: the area is the button that logs one in, and it says so in the
// screen's language, whole, at both sizes.
TEST_F(CashierStartupTest, AfterEndShiftTheCashierAreaSaysWhatItDoes)
{
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("startup_after_end_shift"),
        [&]() -> QWidget* {
            // This step runs once for each showing and stores shift 10 each time, so the row of
            // the previous showing has to go first.
            db->exec("DELETE FROM attendance");
            auto shift = addStartedAttendance(10, "anna");
            makeCurrent(shift);
            showScreen();
            screen->cashierProfileTableViewCellDidEndShiftButtonTapped(cashierRow(0), nullptr);
            GuiTestApplication::processEvents();
            EXPECT_FALSE(shift->isOpened());
            EXPECT_FALSE(screen->addCashierButton()->isHidden());
            // Translated inside the step, so the expected words are in the language of the showing
            // being checked.
            EXPECT_EQ(screen->addCashierButton()->text(), Language::translate(QStringLiteral("buttonLogInCashier")));
            const auto* details = screen->view()->findChild<QWidget*>(QStringLiteral("cashierDetailsView"));
            EXPECT_TRUE(details && !details->isVisible()) << "no shift, no shift details box";
            // Returns the view and not the window, which limits the check to this screen.
            return screen->view();
        },
        [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        },
        [](QWidget* root) { return FitCheck::unreadableOrCut(root); });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

// A login on the sheet while the clock is behind the newest document is asked about it as the start's login
// is: a cashier is told and numbering stays held; a user with the numbering right, called to the till, is
// asked and his Yes releases it, without a restart.
TEST_F(CashierStartupTest, ALoginOnTheSheetWhileTheClockIsBehindTellsACashierAndAsksAManager)
{
    // Maria has the right to edit the numbering, given two lines below, and nikos does not; that
    // right decides which alert each of them gets.
    addUser("maria", {.type = 3, .cashier = true}, "Μαρία");
    db->exec("UPDATE iuser SET password = ? WHERE code IN ('nikos', 'maria')", {PasswordDigest::make("1234")});
    db->exec("UPDATE iuser SET edit_document_sequence = 1 WHERE code = 'maria'");
    // A document dated one day ahead puts the device's clock behind the newest document without
    // touching the clock.
    db->exec("INSERT INTO dt (map, pda, store, doccode, seq_nr, curdate) VALUES (1, 'PDA1', 'S1', 'ALP', 54, ?)",
             {QDateTime::currentDateTime().addDays(1)});
    // The hold follows from this read, so it comes after the insert; both lines are ASSERT because
    // the logins below prove nothing unless numbering is held.
    ASSERT_TRUE(DocumentClock::readNewestDocumentWithError());
    ASSERT_TRUE(DocumentClock::isNumberingHeld());
    showScreen();
    // The order matters: nikos only confirms the message and leaves numbering held, which is the
    // state maria's question needs. Her Yes then releases it.
    const struct {
        const char* user;
        int kind;
        int answer;
        bool heldAfter;
    } cases[] = {
        {"nikos", AlertControllerMethods::KindOK, AlertControllerMethods::ActionOK, true},
        {"maria", AlertControllerMethods::KindQuestion, AlertControllerMethods::ActionYes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        auto* login = qobject_cast<UserLoginRTViewController*>(screen->didAddCashierButtonTapped(nullptr));
        ASSERT_NE(login, nullptr);
        login->setDefStoreCode("S1");
        login->userNameTextField()->setText(QString::fromLatin1(c.user));
        login->passwordTextField()->setText("1234");
        ASSERT_TRUE(login->didLoginButtonTapped(login->loginButton()));
        GuiTestApplication::processEvents();
        // Read after the pending events have run; the clock's alert is expected as the last in the
        // list, the one on top that is answered below.
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last().titleKey, QStringLiteral("alertTitleClockBehind"));
        EXPECT_EQ(alerts.last().kind, c.kind);
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(c.answer));
        GuiTestApplication::processEvents();
        EXPECT_EQ(DocumentClock::isNumberingHeld(), c.heldAfter);
    }
    // The clock's state is reached through static functions and not through the fixture's objects,
    // so it is reset here for the tests that follow.
    DocumentClock::reset();
}
