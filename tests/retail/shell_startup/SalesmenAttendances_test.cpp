/*
 * Checks that adding, selecting and closing salesman attendances keeps three things in step: the
 * rows of attendance_salesman, the tiles on the startup screen and the selected attendance held in
 * GlobalsRetail. The tests act through the picker, the tiles or the screen's own methods, then
 * read the result back through the fixture's helpers. All but the last test store their
 * attendances before showScreen, because a row inserted later stays unseen until the screen is
 * notified. Forced database failures and notification recorders are set up after the screen is
 * shown, so they touch only the step under test.
 */
#include "StartupFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/SalesmanCollectionViewCell.h"
#include "retail/sale/ui/lines/SalesmanSelectionTableViewCell.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/XLNToggle.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "support/Taps.h"

namespace {

class SalesmenTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Anna lacks the salesman flag, so the picker test can expect four entries, the codes
        // below, and not five.
        addUser("anna", {.type = 2, .cashier = true}, "Άννα");
        for (const char* code : {"kostas", "maria", "petros", "sofia"})
            addUser(code, {.type = 3, .cashier = false, .salesman = true});
        makeCurrent(addStartedAttendance(10, "anna"));
    }

    // Keeps the order of the tiles, so comparisons with this list check the order as well as who
    // is shown.
    QStringList tileUsers() const
    {
        QStringList users;
        for (SalesmanCollectionViewCell* tile : salesmanTiles())
            users << tile->attendanceSalesman()->iuser();
        return users;
    }
    // Empty when no tile is marked. A second marked tile fails the test but does not stop the
    // loop, so the last one found is returned.
    QString markedUser() const
    {
        QString marked;
        for (SalesmanCollectionViewCell* tile : salesmanTiles()) {
            if (tile->selectionMarkState() == SalesmanCollectionViewCell::MarkSelected) {
                EXPECT_TRUE(marked.isEmpty()) << "one tile marked at most";
                marked = tile->attendanceSalesman()->iuser();
            }
        }
        return marked;
    }
    // Gives nullptr when the user has no tile. Look the tile up again after each pick or close
    // instead of keeping the pointer, since the tile list is rebuilt.
    SalesmanCollectionViewCell* tileOf(const QString& iuser) const
    {
        for (SalesmanCollectionViewCell* tile : salesmanTiles()) {
            if (tile->attendanceSalesman()->iuser() == iuser)
                return tile;
        }
        return nullptr;
    }
    // An attendance is open while its finish is NULL. The count covers salesmen only; the
    // cashier's attendance from SetUp is not in it.
    qint64 openAttendances() { return db->scalar("SELECT COUNT(*) FROM attendance_salesman WHERE finish IS NULL"); }
};

TEST_F(SalesmenTest, PickingSeveralSalesmenSavesThemAtOnceAndSelectsTheFirst)
{
    addSalesmanAttendance(101, "petros");
    showScreen();
    ASSERT_EQ(tileUsers(), QStringList{"petros"});

    auto* picker = qobject_cast<ModelDataPickerTableViewController*>(
        screen->didAddSalesmanButtonTapped(screen->addSalesmanButton()));
    ASSERT_NE(picker, nullptr);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(picker->allowsMultipleSelection());
    // Petros is offered although he is already active, so it is the saving step that has to leave
    // him out.
    const auto entries = picker->modelDataPicker()->modelResultsArray();
    ASSERT_EQ(entries.size(), 4) << "the store's salesmen";
    auto* row = qobject_cast<SalesmanSelectionTableViewCell*>(picker->modelDataTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr) << "rows are salesman rows";
    EXPECT_FALSE(row->salesPersonNameLabel()->text().isEmpty());

    // sofia, petros (already active), maria: two new attendances, sofia first.
    for (const QString code : {"sofia", "petros", "maria"}) {
        // The entries are searched anew for each code, so the selection order is sofia, petros,
        // maria whatever order the picker lists them in.
        for (const auto& entry : entries) {
            if (entry->objectRecord<Iuser>()->code() == code)
                picker->modelDataPicker()->selectObject(entry);
        }
    }
    // Created just before Done, so that posts made while the screen was being shown are not
    // counted.
    NotificationRecorder recorder({GlobalsRetail::UpdateAttendanceSalesmanNotif});
    picker->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();

    // One attendance stored above plus two new ones; petros, picked again, adds none.
    EXPECT_EQ(openAttendances(), 3);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'petros'"), 1);
    EXPECT_EQ(tileUsers(), (QStringList{"petros", "sofia", "maria"}));
    ASSERT_TRUE(GlobalsRetail::selectedSalesmanAttendance());
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "sofia");
    EXPECT_EQ(markedUser(), "sofia");
    // One post for the whole choice, not one for each salesman saved.
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 1);
}

TEST_F(SalesmenTest, ChoosingOnlyActiveSalesmenSavesNothing)
{
    addSalesmanAttendance(101, "petros");
    addSalesmanAttendance(102, "maria");
    showScreen();
    const auto petros = Iuser::cachedIuserWithCode("petros");
    const auto maria = Iuser::cachedIuserWithCode("maria");
    // The null entry has to be passed over. False here means only that nothing was saved: no alert
    // may appear, unlike after a failed insert.
    EXPECT_FALSE(screen->addNewAttendanceSalesmanForIusers({petros, maria, nullptr}));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM attendance_salesman"), 2);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());

    // The same user twice in one choice is one attendance.
    const auto sofia = Iuser::cachedIuserWithCode("sofia");
    EXPECT_TRUE(screen->addNewAttendanceSalesmanForIusers({sofia, sofia}));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'sofia'"), 1);
}

TEST_F(SalesmenTest, FailedAddChangesNothingAndSaysWhy)
{
    addSalesmanAttendance(101, "petros");
    showScreen();
    // Must come after petros is stored, as his own row goes into the same table.
    failInsertsInto("attendance_salesman");
    NotificationRecorder recorder({GlobalsRetail::UpdateAttendanceSalesmanNotif});
    EXPECT_FALSE(screen->addNewAttendanceSalesmanForIusers({Iuser::cachedIuserWithCode("sofia"),
                                                            Iuser::cachedIuserWithCode("maria")}));
    // Two salesmen were asked for and neither may remain: the single row is petros's.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM attendance_salesman"), 1);
    EXPECT_EQ(tileUsers(), QStringList{"petros"});
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 0) << "the selection stays";
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
}

TEST_F(SalesmenTest, ClosingAfterYesSelectsTheFirstActiveSalesman)
{
    addSalesmanAttendance(101, "petros");
    addSalesmanAttendance(102, "maria");
    addSalesmanAttendance(103, "sofia");
    showScreen();
    ASSERT_EQ(tileUsers(), (QStringList{"petros", "maria", "sofia"}));
    // Selecting sofia first makes the later check telling: closing maria has to move the selection
    // to petros, not leave it on sofia.
    tileOf("sofia")->didSelectSalesmanButtonTapped();
    ASSERT_EQ(markedUser(), "sofia");

    // "No" keeps the attendance.
    tileOf("maria")->didCloseSalesmanShiftButtonTapped();
    auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleCloseSalesmanAttendance");
    EXPECT_EQ(alerts.first().kind, AlertControllerMethods::KindQuestion);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    GuiTestApplication::processEvents();
    EXPECT_EQ(openAttendances(), 3);

    // "Yes" closes it; the first active salesman becomes the selected one although maria was not selected.
    tileOf("maria")->didCloseSalesmanShiftButtonTapped();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    EXPECT_EQ(openAttendances(), 2);
    // Closing fills in finish and keeps the row, so the attendance leaves the tiles but not the
    // table.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM attendance_salesman WHERE iuser = 'maria' AND finish IS NOT NULL"), 1);
    EXPECT_EQ(tileUsers(), (QStringList{"petros", "sofia"}));
    EXPECT_EQ(GlobalsRetail::selectedSalesmanAttendance()->iuser(), "petros");
    EXPECT_EQ(markedUser(), "petros");
}

TEST_F(SalesmenTest, FailedCloseKeepsTheSalesmanAndSaysWhy)
{
    addSalesmanAttendance(101, "petros");
    showScreen();
    failUpdatesOf("attendance_salesman");
    const auto attendance = tileOf("petros")->attendanceSalesman();

    // Called directly, so no question comes first and the only alert to expect is the error.
    EXPECT_FALSE(screen->closeSalesmanAttendance(attendance));
    // The failed update must also be undone on the object, with neither a finish time nor a
    // pending change left on it.
    EXPECT_FALSE(attendance->finish().isValid()) << "still open in memory";
    EXPECT_FALSE(attendance->hasChanges());
    EXPECT_EQ(openAttendances(), 1);
    EXPECT_EQ(tileUsers(), QStringList{"petros"});
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
}

TEST_F(SalesmenTest, OnlyThisDevicesChangeableAttendancesCanBeClosedHere)
{
    // Closing needs both this device's pda and a change flag of 1. Maria fails on the device
    // alone, sofia on a flag of 0, and kostas shows that a missing flag counts as not allowed.
    struct Case {
        const char* user;
        const char* pda;
        std::optional<int> changeAllowed;
        bool closable;
    } cases[] = {
        {"petros", "PDA1", 1, true},
        {"maria", "PDA2", 1, false},
        {"sofia", "PDA1", 0, false},
        {"kostas", "PDA1", std::nullopt, false},
    };
    // Incremented before use, so the attendances get maps 101 to 104.
    qint64 map = 100;
    for (const Case& c : cases)
        addSalesmanAttendance(++map, c.user, c.pda, c.changeAllowed);
    showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        SalesmanCollectionViewCell* tile = tileOf(c.user);
        ASSERT_NE(tile, nullptr);
        // isHidden tells whether the button itself was hidden; isVisible would also depend on its
        // parents being shown.
        EXPECT_EQ(!tile->closeSalesmanShiftButton()->isHidden(), c.closable);
    }
}

TEST_F(SalesmenTest, PickingATileMovesTheMark)
{
    addSalesmanAttendance(101, "petros");
    addSalesmanAttendance(102, "maria");
    showScreen();
    NotificationRecorder recorder({GlobalsRetail::UpdateAttendanceSalesmanNotif});
    tileOf("maria")->didSelectSalesmanButtonTapped();
    EXPECT_EQ(markedUser(), "maria");
    tileOf("petros")->didSelectSalesmanButtonTapped();
    EXPECT_EQ(markedUser(), "petros");
    tileOf("petros")->didSelectSalesmanButtonTapped();
    // Three picks, two changes: maria, then petros, then petros again, which changes nothing.
    EXPECT_EQ(recorder.count(GlobalsRetail::UpdateAttendanceSalesmanNotif), 2) << "the same pick posts nothing";

    // A real tap: the tile list is rebuilt under the tapped button without harm.
    tileOf("maria")->selectedSalesmanView()->click();
    GuiTestApplication::processEvents();
    EXPECT_EQ(markedUser(), "maria");

    // The choice is a switch a finger hits: on for the one chosen, off for the others, and a tap on an
    // off one turns it on and the other off.
    for (const char* user : {"maria", "petros"}) {
        auto* toggle = qobject_cast<XLNToggle*>(tileOf(user)->selectedSalesmanView());
        ASSERT_TRUE(toggle) << user;
        // The smaller side is measured, so a wide but flat switch would fail.
        EXPECT_GE(std::min(toggle->width(), toggle->height()), XLNMinimumTouchSize) << user;
        EXPECT_EQ(toggle->isOn(), QString(user) == "maria") << user;
    }
    ASSERT_TRUE(Taps::tap(tileOf("petros")->selectedSalesmanView()));
    GuiTestApplication::processEvents();
    EXPECT_EQ(markedUser(), "petros");
    EXPECT_TRUE(qobject_cast<XLNToggle*>(tileOf("petros")->selectedSalesmanView())->isOn());
    EXPECT_FALSE(qobject_cast<XLNToggle*>(tileOf("maria")->selectedSalesmanView())->isOn());
}

TEST_F(SalesmenTest, TilesFollowTheActiveListWhileShown)
{
    showScreen();
    ASSERT_TRUE(tileUsers().isEmpty());
    addSalesmanAttendance(101, "kostas"); // stored by another device's synchronisation
    // The insert alone must not alter the tiles; they change only with the notification below.
    EXPECT_TRUE(tileUsers().isEmpty());
    postNotificationNamed(GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif);
    // Checked without processing events first, so the tiles have to be rebuilt during the post
    // itself.
    EXPECT_EQ(tileUsers(), QStringList{"kostas"});
}

} // namespace
