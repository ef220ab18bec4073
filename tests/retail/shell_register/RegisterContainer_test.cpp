/*
 * Drives the register container through its life: from register screen to resume, then on to
 * closing, signing, unlocking or deleting. The tests call the container's and the resume's
 * handlers directly, process the pending events, and check the screen shown, the bar buttons, the
 * notifications and the stored rows. The settings and the opening are stored before the container
 * is shown, as the container picks its first screen from them. For unlock and delete, a database
 * trigger makes the write fail, to check that the screen and the data stay as they were.
 */
#include "RegisterContainerFixture.h"

#include "core/GlobalMethods.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "retail/shell/register/PosTranMasterTableViewCell.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <algorithm>

namespace {

// Stands in for the start-up screen as the container's parent and counts the refreshes instead of
// doing them.
class CountingStartupViewController : public UserStartupRTViewController {
public:
    void refreshCashierView() override { ++refreshCount; }
    int refreshCount = 0;
};

bool isPresented(CashRegisterContainerViewController* container)
{
    for (TopContainerViewController* top : TopContainerViewController::visibleContainers()) {
        // The container is compared by address and not dereferenced, so this can be asked after it
        // was closed. A top container that is still listed but already dismissed does not count.
        if (top->containerXLNViewController() == container && !top->isDismissed())
            return true;
    }
    return false;
}

// The type of the register screen, or -1 when the container has none, as when it shows a resume.
int registerTypeShown(CashRegisterContainerViewController* container)
{
    CashRegisterViewController* registerVC = container->cashRegisterViewController();
    return registerVC ? registerVC->cashRegisterViewType() : -1;
}

} // namespace

// The close button on a resume: back to the opening screen in a container opened to open a register,
// the container closes in one opened to close.
struct CloseCase {
    int containerType;
    bool reachedByClose; // a closing just saved (resume type 1), else a past closing picked (resume type 0)
    int resumeType;
    bool closeReturnsToOpeningScreen;
};

// Runs without a required signature, so the close button is free from the start.
class ContainerCloseTest : public RegisterContainerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ContainerCloseTest, ResumeAndCloseButtonFollowTheContainerType)
{
    const CloseCase c = GetParam();
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    auto* container = showContainer(c.containerType);

    EXPECT_EQ(container->xlnNavigationItem()->titleKey(), "labelCashRegister");
    EXPECT_EQ(registerTypeShown(container), c.containerType);
    EXPECT_FALSE(container->xlnNavigationItem()->isRightBarButtonVisible());

    // The true enables the unlock button for a past closing; the resume after a saved closing
    // enables it without being told.
    CashierResumeViewController* resume = c.reachedByClose ? showResumeAfterClose(container, loadOpening())
                                                           : showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->cashRegisterViewType(), c.resumeType);
    EXPECT_TRUE(resume->unlockCashierButtonEnabled());
    EXPECT_EQ(container->posTranMaster()->map(), OpeningMap);
    EXPECT_TRUE(container->xlnNavigationItem()->isRightBarButtonVisible());
    // A past closing shows its marks; a closing just saved offers the signature instead.
    EXPECT_EQ(resume->statusView()->isHidden(), c.resumeType == 1);
    EXPECT_EQ(resume->signatureButton()->isHidden(), c.resumeType == 0);

    container->didCloseButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_FALSE(container->xlnNavigationItem()->isRightBarButtonVisible());
    // A container of type 0 takes two taps: the first swaps the resume for the opening screen, the
    // second closes the container. One of type 1 is gone after the first.
    if (c.closeReturnsToOpeningScreen) {
        ASSERT_TRUE(isPresented(container));
        EXPECT_EQ(registerTypeShown(container), 0);
        container->didCloseButtonTapped(nullptr);
        GuiTestApplication::processEvents();
    }
    EXPECT_FALSE(isPresented(container));
}

INSTANTIATE_TEST_SUITE_P(States, ContainerCloseTest,
                         ::testing::Values(CloseCase{0, false, 0, true}, CloseCase{0, true, 1, true},
                                           CloseCase{1, true, 1, false}));

TEST_F(RegisterContainerTest, EverySaveRefreshesTheStartupScreenThatOpenedTheContainer)
{
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    auto* startup = newFromXib<CountingStartupViewController>();
    auto* container = showContainer(1, startup);
    // Counts are taken relative to this one, so a refresh made while the container was being shown
    // does not matter.
    const int before = startup->refreshCount;

    // After an opening no resume follows; after a closing it does.
    container->cashRegisterViewControllerShouldLoadCashierResumeVC(container->cashRegisterViewController(), false);
    EXPECT_EQ(startup->refreshCount, before + 1);
    EXPECT_EQ(container->cashierResumeViewController(), nullptr);
    ASSERT_NE(showResumeAfterClose(container, loadOpening()), nullptr);
    EXPECT_EQ(startup->refreshCount, before + 2);

    // Any other parent is left alone.
    std::unique_ptr<XLNViewController> otherParent(newFromXib<XLNViewController>());
    // This parent is a plain view controller with no cashier view to refresh. The counter staying
    // at before + 2 also shows that the second container does not reach the first one's parent.
    auto* other = showContainer(1, otherParent.get());
    ASSERT_NE(showResumeAfterClose(other, loadOpening()), nullptr);
    EXPECT_EQ(startup->refreshCount, before + 2);
    // The start-up screen is freed by hand, after the last read of its counter.
    delete startup;
}

// A register that requires a signature keeps the user on the resume until a drawing is saved.
struct LockCase {
    int closeCrReqSign;
    bool lockedAfterClose;
};

class ContainerSignatureLockTest : public RegisterContainerTest, public ::testing::WithParamInterface<LockCase> {};

// With {1, true} the buttons start disabled, stay so after a status alone, and are enabled once
// has_sign is 1. With {0, false} they are enabled throughout.
TEST_P(ContainerSignatureLockTest, BarButtonsWaitForASavedDrawing)
{
    const LockCase c = GetParam();
    setRegisterSettings(100.0, c.closeCrReqSign);
    addOpening(OpeningMap, today(8), today(9));
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);
    XLNNavigationItem* item = container->xlnNavigationItem();
    EXPECT_EQ(item->isLeftBarButtonEnabled(), !c.lockedAfterClose);
    EXPECT_EQ(item->isRightBarButtonEnabled(), !c.lockedAfterClose);

    // A status saved without a drawing lifts nothing.
    resume->posTranMaster()->setStatus(2);
    // The handler is called with no controller and no signature object, so what it does rests on
    // the fields of the resume's own opening: here status 2 with has_sign still 0.
    resume->cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(nullptr, nullptr);
    EXPECT_EQ(item->isLeftBarButtonEnabled(), !c.lockedAfterClose);
    // The marks take the place of the signature button after this save, even while the bar buttons
    // stay locked.
    EXPECT_FALSE(resume->statusView()->isHidden());
    EXPECT_TRUE(resume->signatureButton()->isHidden());

    // Setting has_sign in memory is enough to lift the lock; no signature row is stored here.
    resume->posTranMaster()->setHas_sign(1);
    resume->cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(nullptr, nullptr);
    EXPECT_TRUE(item->isLeftBarButtonEnabled());
    EXPECT_TRUE(item->isRightBarButtonEnabled());
    EXPECT_EQ(resume->hasSignLabel()->text(), Language::translate("labelHasSigned"));
}

INSTANTIATE_TEST_SUITE_P(Settings, ContainerSignatureLockTest,
                         ::testing::Values(LockCase{1, true}, LockCase{0, false}));

// Unlocking a closing of today leaves the working date alone; one of an earlier day makes that day the
// working date, so the sales of the re-opened register are dated on it.
class ContainerUnlockTest : public RegisterContainerTest, public ::testing::WithParamInterface<int> {};

// Covers the whole round: a signed closing is unlocked, its row and the active opening are
// checked, then the container is led through a closing again.
TEST_P(ContainerUnlockTest, UnlockMakesTheOpeningActiveAndClosesItAgain)
{
    const int daysAgo = GetParam();
    setRegisterSettings(100.0);
    // The device's clock held at this moment, whatever the minute: "today" is a moment of its day before
    // it, also in the first minute after midnight.
    const QDateTime now = QDateTime::currentDateTime();
    // The lambda holds its own copy of the moment, so each reading of this clock gives the same
    // time.
    GlobalMethods::setClock([now] { return now; });
    // A failed ASSERT returns from the test at once; the destructor puts the clock back on that
    // way out too, so no later test runs on the held time.
    struct ClockBack {
        ~ClockBack() { GlobalMethods::setClock({}); }
    } clockBack;
    // At 00:00:30, a minute earlier would be 23:59:30 of yesterday, so the later of the two,
    // midnight, is taken. With 3 days ago, the finish is simply three days and a minute before
    // now.
    const QDateTime finish = daysAgo == 0 ? std::max(now.addSecs(-60), now.date().startOfDay())
                                          : now.addDays(-daysAgo).addSecs(-60);
    // Stored as closed and signed, so the unlock has both marks to clear.
    addOpening(OpeningMap, finish.addSecs(-3600), finish, 1, 1, 1);
    addSignature(OpeningMap);
    auto* container = showContainer(0);
    CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);

    // The log starts only now, so notifications posted while the resume was being shown are not in
    // it.
    RegisterNotificationLog log({GlobalsRetail::UpdateLastActiveDateNotif, GlobalsRetail::UpdatePosTranMasterNotif,
                                 GlobalsRetail::RefreshCashRegisterNotif});
    container->didCashierResumeUnlockCashierButtonTappedForPosTranMaster(resume->posTranMaster());
    GuiTestApplication::processEvents();

    EXPECT_EQ(container->xlnNavigationItem()->titleKey(), "labelCloseCashRegister");
    EXPECT_EQ(registerTypeShown(container), 2);
    EXPECT_FALSE(container->xlnNavigationItem()->isRightBarButtonVisible());
    // The register screen is now of type 2 but the container keeps its own type 0, which is why
    // its close button leads back to the opening screen at the end.
    EXPECT_EQ(container->cashRegisterViewType(), 0);
    const auto active = GlobalsRetail::activePosTranMaster();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->map(), OpeningMap);
    EXPECT_EQ(active->closed(), 0);

    QStringList expected{GlobalsRetail::UpdatePosTranMasterNotif, GlobalsRetail::RefreshCashRegisterNotif};
    // For 3 days ago the date notification is expected first, before the two about the opening;
    // for today only those two are posted, in this order.
    if (daysAgo > 0)
        expected.prepend(GlobalsRetail::UpdateLastActiveDateNotif);
    EXPECT_EQ(log.names, expected);
    // The working date takes the full finish time of the closing, not just its day. For today it
    // stays unset.
    if (daysAgo > 0)
        EXPECT_EQ(GlobalsRetail::lastActiveDate(), finish);
    else
        EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());

    // One count over all conditions shows that the same row lost its finish, its closed mark and
    // its signature mark while keeping status 1.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master WHERE map = ? AND finish IS NULL AND closed = 0 "
                         "AND has_sign = 0 AND status = 1",
                         {OpeningMap}),
              1);

    // Closed again and back on the opening screen: the title of the unlock no longer applies.
    ASSERT_NE(showResumeAfterClose(container, loadOpening()), nullptr);
    container->didCloseButtonTapped(nullptr);
    EXPECT_EQ(registerTypeShown(container), 0);
    EXPECT_EQ(container->xlnNavigationItem()->titleKey(), "labelCashRegister");
}

INSTANTIATE_TEST_SUITE_P(FinishedDaysAgo, ContainerUnlockTest, ::testing::Values(0, 3));

TEST_F(RegisterContainerTest, FailedUnlockKeepsTheClosingAndSaysWhy)
{
    setRegisterSettings(100.0);
    const QDateTime finish = QDateTime::currentDateTime().addDays(-2);
    addOpening(OpeningMap, finish.addSecs(-3600), finish, 1, 1, 1);
    // The trigger aborts each UPDATE of pos_tran_master but leaves reading alone, so the opening
    // still loads and only the unlock's save fails.
    db->exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON pos_tran_master BEGIN SELECT RAISE(ABORT, 'locked'); END");
    auto* container = showContainer(0);
    CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);
    RegisterNotificationLog log({GlobalsRetail::UpdateLastActiveDateNotif, GlobalsRetail::UpdatePosTranMasterNotif,
                                 GlobalsRetail::RefreshCashRegisterNotif});

    container->didCashierResumeUnlockCashierButtonTappedForPosTranMaster(resume->posTranMaster());
    GuiTestApplication::processEvents();

    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleError");
    // The same resume object is still there; it was not rebuilt after the failure.
    EXPECT_EQ(container->cashierResumeViewController(), resume);
    EXPECT_EQ(resume->posTranMaster()->closed(), 1);
    EXPECT_EQ(resume->posTranMaster()->has_sign(), 1);
    EXPECT_EQ(resume->posTranMaster()->finish(), finish);
    // The opening in memory is back at its stored values with nothing pending, so a later save
    // would not carry half an unlock.
    EXPECT_FALSE(resume->posTranMaster()->hasChanges());
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
    // The closing is two days old, so a successful unlock would have set this date. It stays
    // unset, and the empty log shows that nobody was told of a change.
    EXPECT_FALSE(GlobalsRetail::lastActiveDate().isValid());
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(container->xlnNavigationItem()->titleKey(), "labelCashRegister");
}

TEST_F(RegisterContainerTest, DeleteRemovesTheOpeningWithItsLinesAndSignatureButNotItsPayments)
{
    setRegisterSettings(100.0, 1);
    addOpening(OpeningMap, today(8), today(9));
    addCt(7001, 1, "01", 1, 100, OpeningMap);
    addDetail(OpeningMap, 1, 1, 1, 100, 7001);
    // This line has no payment behind it, unlike the first, so both kinds of line must go.
    addDetail(OpeningMap, 2, 2, 1, 0);
    addSignature(OpeningMap);
    addOpening(OpeningMap + 1, today(6), today(7)); // another opening stays
    addDetail(OpeningMap + 1, 1, 1, 1, 100);
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);
    // The required signature has locked the close button; the deletion below must lift that lock,
    // or the user could not leave.
    ASSERT_FALSE(container->xlnNavigationItem()->isLeftBarButtonEnabled());

    container->didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(resume->posTranMaster());
    GuiTestApplication::processEvents();

    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master WHERE map = ?", {OpeningMap}), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_detail WHERE map = ?", {OpeningMap}), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master_signature WHERE map = ?", {OpeningMap}), 0);
    // The payment row stays and still carries the map of the deleted opening.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM ct WHERE map_tran_pos = ?", {OpeningMap}), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_detail WHERE map = ?", {OpeningMap + 1}), 1);
    // The container opened to close now shows the opening screen, and can be left.
    EXPECT_EQ(registerTypeShown(container), 0);
    // Only the screen inside changed: the container itself remains of type 1.
    EXPECT_EQ(container->cashRegisterViewType(), 1);
    EXPECT_FALSE(container->xlnNavigationItem()->isRightBarButtonVisible());
    EXPECT_TRUE(container->xlnNavigationItem()->isLeftBarButtonEnabled());
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
}

TEST_F(RegisterContainerTest, FailedDeleteLeavesEverythingInPlaceAndSaysWhy)
{
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    addDetail(OpeningMap, 1, 1, 1, 100);
    addSignature(OpeningMap);
    // The trigger guards the master table alone, so deleting the lines and the signature would
    // succeed by itself; that they are still there at the end proves the rollback.
    db->exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON pos_tran_master BEGIN SELECT RAISE(ABORT, 'kept'); END");
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);

    container->didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(resume->posTranMaster());
    GuiTestApplication::processEvents();

    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleError");
    EXPECT_EQ(container->cashierResumeViewController(), resume);
    // The lines and the signature went first in the list; one transaction keeps them too.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master WHERE map = ?", {OpeningMap}), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_detail WHERE map = ?", {OpeningMap}), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master_signature WHERE map = ?", {OpeningMap}), 1);
}

// The application stopped while a closing waited for its required signature: the database holds the
// closing unsigned. Screens made afresh find it waiting, not closed successfully.
TEST_F(RegisterContainerTest, AnUnsignedClosingFoundAfterARestartStillWaitsForItsSignature)
{
    struct Case {
        const char* name;
        int closeCrReqSign;
        int hasSign;
        bool waits;
    } cases[] = {{"required and unsigned", 1, 0, true},
                 {"required and signed", 1, 1, false},
                 {"not required", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets up once per test, so each case tears down and sets up again by hand
        // to start from an empty database. The framework's own TearDown then ends the last case.
        TearDown();
        SetUp();
        setRegisterSettings(100.0, c.closeCrReqSign);
        addOpening(OpeningMap, today(8), today(9), 1, 1, c.hasSign);

        // The container is asked for the opening screen (type 0). Only for the first case,
        // required and unsigned, does it show the resume instead, with both bar buttons locked.
        auto* container = showContainer(0);
        XLNNavigationItem* item = container->xlnNavigationItem();
        CashierResumeViewController* resume = container->cashierResumeViewController();
        EXPECT_EQ(resume != nullptr, c.waits) << "the resume instead of a new opening";
        EXPECT_EQ(registerTypeShown(container), c.waits ? -1 : 0);
        EXPECT_EQ(item->isLeftBarButtonEnabled(), !c.waits);
        EXPECT_EQ(item->isRightBarButtonEnabled(), !c.waits);
        if (resume) {
            EXPECT_EQ(resume->posTranMaster()->map(), OpeningMap);
            EXPECT_FALSE(resume->signatureButton()->isHidden());
        }

        // A past closing picked from the list offers the signature it owes, and its tick is no success.
        container->loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
            loadOpening(), CashierResumeViewController::PastClosingResumeType, true);
        GuiTestApplication::processEvents();
        CashierResumeViewController* pastResume = container->cashierResumeViewController();
        ASSERT_NE(pastResume, nullptr);
        // The button shows only while a signature is owed: a signed closing hides it, and so does
        // an unsigned one when the settings ask for none.
        EXPECT_EQ(pastResume->signatureButton()->isHidden(), !c.waits);
        PosTranMasterTableViewCell cell;
        cell.setPosTranMaster(loadOpening());
        ASSERT_TRUE(cell.tickState().has_value());
        // The third case has no signature either, yet its tick is a success, so the tick depends
        // on the register's setting as well as on has_sign.
        EXPECT_EQ(*cell.tickState(), c.waits ? int(PosTranMasterTableViewCell::TickSignedWithDoubt)
                                             : int(PosTranMasterTableViewCell::TickSignedSuccess));
    }
}
