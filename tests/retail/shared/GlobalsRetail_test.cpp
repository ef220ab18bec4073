/*
 * Drives the shared retail state through logins, register openings, salesman selection and
 * synchronisation, and checks both what it holds and what it announces. A login reaches it through
 * the host's delegate calls; it then picks the cashier attendance, publishes the opening and loads
 * the active salesmen. Changes go out as notifications, which a recorder collects, so several
 * tests create the recorder only after their preparation. The static calls act on the installed
 * instance, so a test that swaps or destroys that instance changes what they all return.
 */
#include "ShellFixture.h"

#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Customer.h"
#include "retail/shared/PosTranMaster.h"
#include "sync/SynchroMethods.h"

namespace {

// Notifications carry records as a pointer to the base class, so the value is taken out as that
// type and cast down afterwards. An invalid variant gives a null pointer, which lets a test
// compare an announcement of nothing with nullptr.
std::shared_ptr<PosTranMaster> openingOf(const QVariant& object)
{
    return std::dynamic_pointer_cast<PosTranMaster>(object.value<std::shared_ptr<PersistentRecord>>());
}

std::shared_ptr<AttendanceSalesman> salesmanOf(const QVariant& object)
{
    return std::dynamic_pointer_cast<AttendanceSalesman>(object.value<std::shared_ptr<PersistentRecord>>());
}

class GlobalsRetailTest : public ShellTest {
protected:
    // Returns an opening that has started but is not saved, so it is still new. Tests that need a
    // stored row call save() on it themselves.
    std::shared_ptr<PosTranMaster> newOpening(const QString& iuser)
    {
        auto p = PosTranMaster::initWithDefaultValues();
        p->setIuser(iuser);
        p->setStart(QDateTime::currentDateTime());
        return p;
    }
    // The login attendance the host applies: a stored cashier attendance, or one only made in memory.
    std::shared_ptr<Attendance> loginAttendance(const QString& iuser, std::optional<qint64> storedMap)
    {
        if (storedMap)
            return Attendance::loadWithKey({*storedMap, "PDA1"});
        // This attendance is never saved and has no start, so it does not count as an open shift.
        // Its map 9000 lies apart from the small maps of the stored rows, so a result of 9000
        // shows that the login object itself stayed current.
        auto a = Attendance::create();
        a->setMap(9000);
        a->setPda("PDA1");
        a->setType(2);
        a->setStore("S1");
        a->setIuser(iuser);
        return a;
    }
    // Recording all four lets a test prove that an action posted nothing else, by looking at the
    // total as well as at one name.
    const QStringList allNotifications = {GlobalsRetail::UpdatePosTranMasterNotif,
                                          GlobalsRetail::UpdateAttendanceSalesmanNotif,
                                          GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif,
                                          GlobalsRetail::UpdateLastActiveDateNotif};
};

TEST_F(GlobalsRetailTest, InstallingTurnsMultiUserLoginOff)
{
    EXPECT_EQ(GlobalsRetail::sharedGlobalsRetail(), globals.get());
    EXPECT_FALSE(GlobalsDelegateObject::allowsMultiUserLogin());
}

TEST_F(GlobalsRetailTest, AppliedOpeningIsAHeldCopyAnnouncedOnce)
{
    NotificationRecorder recorder(allNotifications);
    Customer::cachedCustomerForCode("none");
    db.exec("INSERT INTO customer (code, fname) VALUES ('C1', 'Before')");
    ASSERT_EQ(Customer::cachedCustomerForCode("C1")->fname(), "Before");
    // The row is changed by plain SQL, behind the cache that the line before has just filled with
    // "Before". Only an emptied cache can give "After" further down.
    db.exec("UPDATE customer SET fname = 'After' WHERE code = 'C1'");

    auto opening = newOpening("U1");
    GlobalsRetail::applyPosTranMaster(opening);
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdatePosTranMasterNotif), 1);
    // No other of the four notifications goes along with the opening.
    EXPECT_EQ(recorder.received.size(), 1);
    auto held = GlobalsRetail::activePosTranMaster();
    ASSERT_TRUE(held);
    EXPECT_NE(held.get(), opening.get());
    // Observers receive the held copy, not the object the caller passed in, so they share later
    // changes made to the held one.
    EXPECT_EQ(held.get(), openingOf(recorder.lastObject(GlobalsRetail::UpdatePosTranMasterNotif)).get());
    EXPECT_EQ(held->map(), opening->map());
    EXPECT_TRUE(held->isNew()) << "a copy of an unsaved opening is still to be inserted";
    opening->setIuser("CHANGED");
    EXPECT_EQ(held->iuser(), "U1") << "the caller's later changes do not reach the held copy";
    EXPECT_EQ(Customer::cachedCustomerForCode("C1")->fname(), "After") << "the customer cache was emptied";

    // Applying nothing clears the held opening and is announced too, with an invalid object.
    GlobalsRetail::applyPosTranMaster(nullptr);
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdatePosTranMasterNotif), 2);
    EXPECT_FALSE(recorder.lastObject(GlobalsRetail::UpdatePosTranMasterNotif).isValid());
    EXPECT_FALSE(GlobalsRetail::activePosTranMaster());
}

TEST_F(GlobalsRetailTest, CopyOfAStoredOpeningUpdatesItsRow)
{
    auto opening = newOpening("U1");
    ASSERT_TRUE(opening->save());
    GlobalsRetail::applyPosTranMaster(opening);
    auto held = GlobalsRetail::activePosTranMaster();
    ASSERT_TRUE(held);
    // The copy has to keep the stored state of its source. A copy that counted as new would go
    // into the table as a second row on save, instead of closing the first.
    EXPECT_FALSE(held->isNew());
    held->preparePosTranMasterToClose();
    Error error;
    ASSERT_TRUE(held->save(&error)) << error.detail().toStdString();
    // One closed row and one row in total: the save updated the opening in place.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_master WHERE closed = 1"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_master"), 1);
}

TEST_F(GlobalsRetailTest, HeldOpeningIsActiveOnlyWhileOpen)
{
    auto opening = newOpening("U1");
    GlobalsRetail::applyPosTranMaster(opening);
    auto held = GlobalsRetail::activePosTranMaster();
    ASSERT_TRUE(held);
    // The held object is changed directly, without applying it again. The getter looks at finish
    // and closed on each call, and either one alone is enough to hide the opening.
    held->setFinish(QDateTime::currentDateTime());
    EXPECT_FALSE(GlobalsRetail::activePosTranMaster());
    held->setFinish({});
    held->setClosed(1);
    EXPECT_FALSE(GlobalsRetail::activePosTranMaster());
    held->setClosed(0);
    EXPECT_TRUE(GlobalsRetail::activePosTranMaster()) << "still held all along";
}

// Follows one opening through a login, a logout and the login of another user. An opening is valid
// only while somebody is logged in whose own cashier attendance is open.
TEST_F(GlobalsRetailTest, ValidOpeningNeedsTheLoggedInUsersOpenCashierAttendance)
{
    addCashierAttendance(1, "A", at("2024-05-01 08:00"));
    addCashierAttendance(2, "U1", at("2024-05-01 08:00"));
    const auto a = Attendance::loadWithKey({1, "PDA1"});
    const auto u1 = Attendance::loadWithKey({2, "PDA1"});

    GlobalsDelegateObject::applyCurrentAttendance(a);          // a later login: A's open shift is the cashier's
    GlobalsRetail::applyPosTranMaster(newOpening("A"));
    EXPECT_TRUE(GlobalsRetail::hasValidPosTranMaster());

    // The opening is not touched here. Validity is lost just because the current attendance is
    // gone.
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    EXPECT_FALSE(GlobalsRetail::hasValidPosTranMaster()) << "nobody logged in";

    // U1 logs in while A's shift and opening are held: U1's own open shift becomes the cashier's.
    GlobalsDelegateObject::applyCurrentAttendance(u1);
    EXPECT_EQ(GlobalsRetail::activeCashierAttendance().get(), u1.get());
    // The opening still belongs to A. It is valid for U1 all the same, because what counts is U1's
    // open shift and not whose name the opening carries.
    EXPECT_TRUE(GlobalsRetail::hasValidPosTranMaster());

    // A finished shift is not an active cashier attendance.
    u1->setFinish(QDateTime::currentDateTime());
    EXPECT_FALSE(GlobalsRetail::activeCashierAttendance());
    EXPECT_FALSE(GlobalsRetail::hasValidPosTranMaster());
}

TEST_F(GlobalsRetailTest, LaterLoginOfAShiftNotOpenChangesNothing)
{
    NotificationRecorder recorder(allNotifications);
    auto notStarted = loginAttendance("U1", std::nullopt);
    // The second argument false makes this a later login. The attendance has no start, so it is
    // not taken as the cashier's and nothing is posted.
    globals->didApplyAttendanceForFirstLogin(notStarted, false);
    EXPECT_FALSE(GlobalsRetail::activeCashierAttendance());
    EXPECT_TRUE(recorder.received.isEmpty());
}

// Runs the choice at first login as a table. Without an opening, the login user's open shift comes
// before the newest shift of others, and an empty opening is announced. With an opening, only a
// shift of the opening's user will do, and the opening is published only if that shift is found.
TEST_F(GlobalsRetailTest, FirstLoginChoosesTheCashierAttendance)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;                  // openings and cashier attendances already stored
        QString login;                                // the user logging in
        std::optional<qint64> loginMap;               // the login attendance is stored under this map
        std::optional<qint64> cashierMap;             // expected cashier attendance (nothing: none)
        bool cashierIsLogin;                          // ...and it is the login attendance object itself
        std::optional<qint64> currentMap;             // the host's current attendance afterwards
        int openingNotes;                             // UpdatePosTranMasterNotification posted
        std::optional<qint64> openingMap;             // the opening published (nothing: posted with nothing)
    };
    // In the first row the login is the stored shift 1, so cashier and current attendance are both
    // 1. In the second nothing is stored: there is no cashier, and the login made in memory, 9000,
    // stays current. Both announce one empty opening.
    const Case cases[] = {
        {"no opening, login's own stored shift",
         [&] { addCashierAttendance(1, "U1", at("2024-05-01 08:00")); }, "U1", 1, 1, true, 1, 1, std::nullopt},
        {"no opening, no shift at all: the login stays current", [] {}, "U1", std::nullopt, std::nullopt, false,
         9000, 1, std::nullopt},
        {"no opening, several shifts: the login user's",
         [&] {
             // B's shift 2 started an hour later, yet shift 1 is chosen, because the user logging
             // in comes before the newest.
             addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
             addCashierAttendance(2, "B", at("2024-05-01 09:00"));
         },
         "U1", 1, 1, true, 1, 1, std::nullopt},
        {"no opening, several shifts, login not started: the stored one goes to the host",
         [&] {
             // The login is the unstarted 9000, but U1 has shift 1 in the table. That shift
             // becomes the cashier's and also replaces 9000 as the host's current attendance.
             addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
             addCashierAttendance(2, "B", at("2024-05-01 09:00"));
         },
         "U1", std::nullopt, 1, false, 1, 1, std::nullopt},
        {"no opening, several shifts of others: the newest",
         [&] {
             // U1 has no shift at all, so the newest start decides: 09:00 beats 08:00 and shift 2
             // is the cashier's. It belongs to B, so the current attendance stays 9000.
             addCashierAttendance(1, "A", at("2024-05-01 08:00"));
             addCashierAttendance(2, "B", at("2024-05-01 09:00"));
         },
         "U1", std::nullopt, 2, false, 9000, 1, std::nullopt},
        {"opening of A, login A with its shift",
         [&] {
             // User, shift and opening agree: shift 1 is taken as the login object itself and
             // opening 50 is announced.
             addOpening(50, "A", at("2024-05-01 08:00"));
             addCashierAttendance(1, "A", at("2024-05-01 08:00"));
         },
         "A", 1, 1, true, 1, 1, 50},
        {"opening of A, login B: A keeps the register, B stays logged in as B",
         [&] {
             // Cashier and current attendance part here. Shift 1 of A goes with opening 50, while
             // the host keeps shift 2 of B as the current one.
             addOpening(50, "A", at("2024-05-01 08:00"));
             addCashierAttendance(1, "A", at("2024-05-01 08:00"));
             addCashierAttendance(2, "B", at("2024-05-01 09:00"));
         },
         "B", 2, 1, false, 2, 1, 50},
        {"opening of A, no shift of A: nothing taken over",
         [&] {
             // Shift 2 is open but belongs to B, and the opening is A's. No cashier is set, and
             // the opening is neither published nor announced, not even as nothing.
             addOpening(50, "A", at("2024-05-01 08:00"));
             addCashierAttendance(2, "B", at("2024-05-01 09:00"));
         },
         "B", 2, std::nullopt, false, 2, 0, std::nullopt},
        {"opening of A in another store: the opening's store is searched",
         [&] {
             // A does have an open shift, but it is stored under S2 and not in the opening's
             // store, so it is not found. The outcome is the same as with no shift of A.
             addOpening(50, "A", at("2024-05-01 08:00"));
             addCashierAttendance(1, "A", at("2024-05-01 08:00"), "S2");
         },
         "A", std::nullopt, std::nullopt, false, 9000, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one database and one host, so each must start from nothing: tables
        // emptied, cached models dropped, nobody logged in and a new instance installed. A
        // leftover from the row before could otherwise be chosen as the cashier's.
        for (const char* table : {"pos_tran_master", "attendance", "attendance_salesman"})
            db.exec(QString("DELETE FROM %1").arg(table));
        PersistentRecord::uncacheAllModels();
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        GlobalsRetail retail;
        GlobalsDelegateObject::installGlobalsDelegate(&retail);
        // The rows must be stored before the login attendance is loaded, since a login with a map
        // is read from them.
        c.setUp();
        auto login = loginAttendance(c.login, c.loginMap);
        ASSERT_TRUE(login);

        // Created after the preparation, so that only what the login itself posts is counted.
        NotificationRecorder recorder(allNotifications);
        GlobalsDelegateObject::applyLoginAttendance(login, true);

        const auto cashier = retail.getActiveCashierAttendance();
        EXPECT_EQ(cashier ? cashier->map() : std::nullopt, c.cashierMap);
        // Checked only where the row asks for it. In the other rows the map alone identifies the
        // cashier attendance.
        if (c.cashierIsLogin) {
            EXPECT_EQ(cashier.get(), login.get());
        }
        const auto current = GlobalsDelegateObject::currentAttendance();
        EXPECT_EQ(current ? current->map() : std::nullopt, c.currentMap);
        EXPECT_EQ(recorder.count(GlobalsRetail::UpdatePosTranMasterNotif), c.openingNotes);
        const auto published = GlobalsRetail::activePosTranMaster();
        EXPECT_EQ(published ? published->map() : std::nullopt, c.openingMap);
        // Where a note was posted it must carry the published object itself. For an empty opening
        // both sides are null.
        if (c.openingNotes) {
            const auto posted = openingOf(recorder.lastObject(GlobalsRetail::UpdatePosTranMasterNotif));
            EXPECT_EQ(posted.get(), published.get());
        }
        EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 0);
    }
    // The instance of the last row ended with its loop pass, so the fixture's own is installed
    // again.
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
}

TEST_F(GlobalsRetailTest, FirstLoginLoadsSalesmenAndFindsTheCashiersOwn)
{
    addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));
    addSalesmanAttendance(12, "U1", at("2024-05-01 08:30"));
    addSalesmanAttendance(13, "T", at("2024-05-01 07:00"), at("2024-05-01 07:30"));   // finished
    GlobalsDelegateObject::applyLoginAttendance(Attendance::loadWithKey({1, "PDA1"}), true);

    // Attendance 13 is finished and stays out, which leaves 11 and 12.
    EXPECT_EQ(GlobalsRetail::activeSalesmanAttendancesArray().size(), 2);
    ASSERT_TRUE(GlobalsRetail::cashierSalesmanAttendance());
    // Attendance 12 is found by its user: U1 is also the cashier logging in.
    EXPECT_EQ(GlobalsRetail::cashierSalesmanAttendance()->map(), 12);
    // Nothing selected: the cashier's own salesman attendance is the one in use, and remembered.
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->map(), 12);
    EXPECT_EQ(GlobalsDelegateObject::lastSalemanCode(), "U1");
}

TEST_F(GlobalsRetailTest, SalesmanSelectionIsAnnouncedOnlyWhenItChanges)
{
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));
    addSalesmanAttendance(12, "T", at("2024-05-01 08:30"));
    NotificationRecorder recorder(allNotifications);
    // The argument true asks for a selection as well as a reload, which is where the first
    // announcement comes from.
    globals->refreshActiveSalesmanAttendancesAndSelectNewAttendance(true);
    auto& active = GlobalsRetail::activeSalesmanAttendancesArray();
    ASSERT_EQ(active.size(), 2);
    auto s = active.at(0);
    auto t = active.at(1);
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 1) << "the first one selected";
    EXPECT_EQ(salesmanOf(recorder.lastObject(GlobalsRetail::UpdateAttendanceSalesmanNotif)).get(), s.get());

    // notesAfter is the running total since the recorder was made, starting at 1 from the refresh
    // above. The steps build on each other, so their order cannot be changed freely.
    struct Step {
        const char* name;
        std::shared_ptr<AttendanceSalesman> apply;
        int notesAfter;
        std::shared_ptr<AttendanceSalesman> selectedAfter;
    };
    // Loading by key gives a separate object for the same record. Applying it must leave s itself
    // selected, which the comparison of pointers below proves.
    auto sameAsS = AttendanceSalesman::loadWithKey({11, "PDA1"});        // another object, same record
    auto finished = AttendanceSalesman::loadWithKey({12, "PDA1"});
    // Finished in memory only. It is the same record as t, which is selected when it is first
    // applied, and still it clears the selection instead of passing as "same again".
    finished->setFinish(QDateTime::currentDateTime());
    const Step steps[] = {
        {"same again", s, 1, s},
        {"an equal record", sameAsS, 1, s},
        {"another one", t, 2, t},
        {"a finished one clears", finished, 3, nullptr},
        {"a finished one with nothing selected", finished, 3, nullptr},
        {"nothing with nothing selected", nullptr, 3, nullptr},
        {"select again", s, 4, s},
        {"nothing clears", nullptr, 5, nullptr},
    };
    for (const Step& step : steps) {
        GlobalsRetail::applySalesmanAttendance(step.apply);
        EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), step.notesAfter) << step.name;
        // Each announcement carries the selection it made; without one the last still holds.
        EXPECT_EQ(salesmanOf(recorder.lastObject(GlobalsRetail::UpdateAttendanceSalesmanNotif)).get(),
                  step.selectedAfter.get())
            << step.name;
    }
}

TEST_F(GlobalsRetailTest, SelectedSalesmanFallsBackAndRemembersTheLastOne)
{
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));
    addSalesmanAttendance(12, "T", at("2024-05-01 08:30"));
    // With false the list is loaded but nothing is selected, so the getter has to fall back.
    globals->refreshActiveSalesmanAttendancesAndSelectNewAttendance(false);
    auto& active = GlobalsRetail::activeSalesmanAttendancesArray();
    ASSERT_EQ(active.size(), 2);

    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "S") << "the first active one";
    EXPECT_EQ(GlobalsDelegateObject::lastSalemanCode(), "S");

    // The call before has just remembered "S". Setting "T" shows that the remembered code wins
    // over the first place in the list.
    GlobalsDelegateObject::applyLastSalesmanCode("T");
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "T") << "the remembered one among the active";

    // The remembered code is still "T" here, so the result "S" can only come from the selection,
    // and asking for it writes "S" back as the remembered code.
    GlobalsRetail::applySalesmanAttendance(active.at(0));
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "S") << "the selected one first";
    EXPECT_EQ(GlobalsDelegateObject::lastSalemanCode(), "S");

    // The selected attendance finished elsewhere: the next in line is used, the selection is kept.
    active.at(0)->setFinish(QDateTime::currentDateTime());
    // The getter remembered "S" two checks earlier, so the code is set to "T" again for the
    // fallback to find it.
    GlobalsDelegateObject::applyLastSalesmanCode("T");
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "T");

    // No active attendance at all: nothing, and nothing remembered.
    active.clear();
    // Clearing the list runs no code of its own. It is this call that finds nobody and then
    // empties the remembered code checked next.
    EXPECT_FALSE(GlobalsRetail::selectedSalesmanAttendance());
    EXPECT_TRUE(GlobalsDelegateObject::lastSalemanCode().isEmpty());
}

TEST_F(GlobalsRetailTest, ActiveListKeepsOneEntryPerAttendance)
{
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));
    auto& active = GlobalsRetail::activeSalesmanAttendancesArray();       // loaded on first use
    ASSERT_EQ(active.size(), 1);

    auto again = AttendanceSalesman::loadWithKey({11, "PDA1"});
    auto other = AttendanceSalesman::initWithDefaultValues();
    other->setIuser("T");
    // The list holds record 11 already and the argument names it twice. The result is still one
    // entry for it, in its old place, with the new unsaved attendance after it.
    globals->addActiveSalesmanAttendances({again, other, again});
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active.at(0).get(), again.get()) << "the given object replaces the equal one";
    EXPECT_EQ(active.at(1).get(), other.get());
}

TEST_F(GlobalsRetailTest, RemovingTheSelectedSalesmanClearsAndAnnouncesIt)
{
    addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));
    addSalesmanAttendance(12, "U1", at("2024-05-01 08:30"));
    GlobalsDelegateObject::applyLoginAttendance(Attendance::loadWithKey({1, "PDA1"}), true);
    auto& active = GlobalsRetail::activeSalesmanAttendancesArray();
    ASSERT_EQ(active.size(), 2);
    // Selects attendance 11, which is not the cashier's own. The two removals below therefore take
    // different paths.
    GlobalsRetail::applySalesmanAttendance(active.at(0));
    ASSERT_TRUE(GlobalsRetail::cashierSalesmanAttendance());

    // Created after the selection above, whose own announcement would otherwise be counted.
    NotificationRecorder recorder(allNotifications);
    // The later total of 1 shows that this call announced nothing either.
    GlobalsRetail::removeActiveSalesmanAttendance(AttendanceSalesman::loadWithKey({99, "PDA1"}));   // not listed
    EXPECT_EQ(active.size(), 2);

    // The entry is matched by record, not by pointer: this is a freshly loaded object. It was the
    // selected one, so the selection goes with it and an empty one is announced.
    GlobalsRetail::removeActiveSalesmanAttendance(AttendanceSalesman::loadWithKey({11, "PDA1"}));
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 1);
    EXPECT_FALSE(recorder.lastObject(GlobalsRetail::UpdateAttendanceSalesmanNotif).isValid());

    // The cashier's own salesman attendance goes silently.
    GlobalsRetail::removeActiveSalesmanAttendance(active.at(0));
    EXPECT_TRUE(active.isEmpty());
    EXPECT_FALSE(GlobalsRetail::cashierSalesmanAttendance());
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 1);
}

TEST_F(GlobalsRetailTest, SynchronisedSalesmenRefreshTheActiveList)
{
    addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
    GlobalsDelegateObject::applyLoginAttendance(Attendance::loadWithKey({1, "PDA1"}), true);
    // This reading matters: the list is now loaded, as empty, before the row is stored. Later
    // readings do not query again, so only a refresh can bring in attendance 11.
    ASSERT_TRUE(GlobalsRetail::activeSalesmanAttendancesArray().isEmpty());
    addSalesmanAttendance(11, "S", at("2024-05-01 08:00"));

    NotificationRecorder recorder(allNotifications);
    SynchroStatus unrelated;
    unrelated.packet = SYNC_LOG_OTHER;
    unrelated.tables = {"item"};
    NotificationCenter::defaultCenter().postNotificationName(SYNC_POST_NOTIF, {},
                                                            SynchroMethods::userInfoForStatus(unrelated));
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif), 0);
    EXPECT_TRUE(GlobalsRetail::activeSalesmanAttendancesArray().isEmpty());

    // The copy keeps the same packet and differs only in its tables, so the table name alone
    // decides whether the list is reloaded.
    SynchroStatus salesmen = unrelated;
    salesmen.tables = {"attendance_salesman"};
    NotificationCenter::defaultCenter().postNotificationName(SYNC_POST_NOTIF, {},
                                                            SynchroMethods::userInfoForStatus(salesmen));
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif), 1);
    EXPECT_EQ(GlobalsRetail::activeSalesmanAttendancesArray().size(), 1);
    // The announcement carries the list itself, so an observer need not ask for it.
    EXPECT_EQ(recorder.lastObject(GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif).value<RecordList>().size(),
              1);
}

TEST_F(GlobalsRetailTest, EndOfInitialisationAppliesTheCurrentAttendanceAgain)
{
    addCashierAttendance(1, "U1", at("2024-05-01 08:00"));
    const auto login = Attendance::loadWithKey({1, "PDA1"});
    GlobalsDelegateObject::applyLoginAttendance(login, true);

    SynchroStatus initial;
    // The packet marks an initial synchronisation, which the completion notification hands over in
    // its user info.
    initial.packet = SYNC_LOG_INITIAL_PACKET;
    NotificationCenter::defaultCenter().postNotificationName(SYNC_COMPLETED_INITIALIZATION_NOTIF, {},
                                                            SynchroMethods::userInfoForStatus(initial));
    const auto current = GlobalsDelegateObject::currentAttendance();
    ASSERT_TRUE(current);
    // The current attendance is a different object for the same record. Code that kept the login
    // pointer no longer holds the current one.
    EXPECT_NE(current.get(), login.get());
    EXPECT_TRUE(current->isEqualToRecord(*login));
    EXPECT_FALSE(current->isNew()) << "the copy is of a stored attendance";
    // The cashier attendance has to follow to the new object. If it stayed on the old one, a
    // finish set on the current attendance would go unnoticed.
    EXPECT_EQ(GlobalsRetail::activeCashierAttendance().get(), current.get());
}

TEST_F(GlobalsRetailTest, LastActiveDateSurvivesInTheSettings)
{
    NotificationRecorder recorder(allNotifications);
    EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());
    // With no date applied, the active date falls back to today.
    EXPECT_EQ(globals->activeDate().date(), QDate::currentDate());

    const QDateTime date = at("2024-03-02 00:00");
    GlobalsRetail::applyLastActiveDate(date);
    EXPECT_EQ(GlobalsRetail::lastActiveDate(), date);
    // The host's start date follows the applied date, so both getters must agree.
    EXPECT_EQ(GlobalsDelegateObject::activeStartDate(), date);
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateLastActiveDateNotif), 1);
    EXPECT_EQ(recorder.lastObject(GlobalsRetail::UpdateLastActiveDateNotif).toDateTime(), date);

    // An invalid date clears the stored one. It is announced like any other change, with an
    // invalid object.
    GlobalsRetail::applyLastActiveDate({});
    EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateLastActiveDateNotif), 2);
    EXPECT_FALSE(recorder.lastObject(GlobalsRetail::UpdateLastActiveDateNotif).isValid());
}

TEST_F(GlobalsRetailTest, WithoutAnInstalledInstanceNothingIsHeld)
{
    // Destroying the instance also takes it out of its place as the shared one. The static calls
    // must then cope without it: applying is ignored, pointers come back null and the list comes
    // back empty.
    globals.reset();
    EXPECT_FALSE(GlobalsRetail::sharedGlobalsRetail());
    GlobalsRetail::applyPosTranMaster(newOpening("U1"));
    EXPECT_FALSE(GlobalsRetail::activePosTranMaster());
    EXPECT_FALSE(GlobalsRetail::hasValidPosTranMaster());
    EXPECT_TRUE(GlobalsRetail::activeSalesmanAttendancesArray().isEmpty());
    EXPECT_FALSE(GlobalsRetail::selectedSalesmanAttendance());
}

} // namespace
