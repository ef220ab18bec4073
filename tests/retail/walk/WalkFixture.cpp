/*
 * Drives the whole application inside the test process as a user would, by taps, keys and typed
 * text, against a data folder of the test's own. A start builds and launches the application,
 * login and the opening of a shift bring it to a working main screen, and a teardown takes it down
 * so that another can start on the same folder. Sheets are left through one routine, which the
 * closing loop and the walk over the ways out both build on. They share the sheet remembered as
 * the base, which the closing loop leaves standing.
 */
#include "WalkFixture.h"

#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "app/DataFolderLock.h"
#include "app/GlobalsDelegateObject.h"
#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "sync/SynchroDB.h"
#include "retail/shell/ui/RetailModule.h"
#include "ui/AlertControllerMethods.h"
#include "ui/AlertViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"
#include "ui/controls/DataPickerCollectionViewCell.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <cstdlib>

// The folder is put in the environment before anything of the application is built, so that no
// start in this test opens another one.
void WalkTest::SetUp()
{
    ASSERT_TRUE(dataDir.isValid());
    qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
    qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    GuiTestApplication::ensure();
    registerRetailModule();
}

// The data folder outlives the teardown, so the new application finds what the former one
// recorded, such as a register still open. The base is cleared first because its sheet goes with
// the old application.
void WalkTest::restart(const QSize& size)
{
    base = nullptr;
    TearDown();
    start(size);
}

// Needs the main screen of a logged-in user. A failed assertion here ends only this helper; the
// calling test runs on unless it checks for a fatal failure.
void WalkTest::openShiftAndRegister()
{
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAttendanceStartShift")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
    closeEverySheet();
}

// Runs in the middle of a test too, from restart or called directly, and again at the test's end,
// so it must bear having no application left.
void WalkTest::TearDown()
{
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    // The synchroniser's packet in hand ends before its application and its database go: a process that
    // ends waits for it the same way (its quit), and the next start here opens another database.
    SynchroDB::sharedSynchroDB().stopSynchronizer();
    app.reset();
    // The application's data folder lock lies in this test's folder, which goes before the process ends.
    DataFolderLock::release();
    Taps::settle();
    // What is held statically outlives the application object: cached records, the database path,
    // the main window and the alerts' delegate. It is cleared here, or the next start in this
    // process would meet leftovers of the last.
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    TopContainerViewController::setMainWindow(nullptr);
    AlertControllerMethods::setDefaultDelegate(nullptr);
}

void WalkTest::start(const QSize& size)
{
    // Written before the application exists, so that its launch already finds the setting off.
    SettingsBundle::writeToSettingsValueForKey(false, GlobalsDelegateObject::PinSecurityActiveKey);
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching({QStringLiteral("tameio"), QStringLiteral("--windowed")}));
    QWidget* w = window();
    w->setMinimumSize(size);
    w->resize(size);
    w->activateWindow();
    // The result is dropped on purpose: a window that doesn't become active within two seconds
    // doesn't by itself fail the start.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(w, 2000);
    Taps::settle();
}

QWidget* WalkTest::window() const
{
    return app ? app->window() : nullptr;
}

void WalkTest::typeInto(const QString& objectName, const QString& text)
{
    QWidget* field = Taps::findByName(objectName);
    ASSERT_NE(field, nullptr) << objectName.toStdString();
    ASSERT_TRUE(Taps::tap(field));
    Taps::typeByHand(text, 0);
}

void WalkTest::login(const QString& user, const QString& password)
{
    typeInto(QStringLiteral("firstTextField"), user);
    typeInto(QStringLiteral("secondTextField"), password);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("actionButton")));
    // A device without a store yet asks for the store and the register, each from a list under its field.
    if (Taps::findByName(QStringLiteral("menuContainerView")))
        return;
    // Both forms use the same field names, so only the placeholder tells the choice of store from
    // a login that was refused and stayed.
    auto* store = qobject_cast<XLNTextField*>(Taps::findByName(QStringLiteral("firstTextField")));
    ASSERT_TRUE(store && store->placeholderTranslationKey() == QLatin1String("labelSelectStore"))
        << "after the login: neither the main screen nor the choice of store";
    for (const QString& field : {QStringLiteral("firstTextField"), QStringLiteral("secondTextField")}) {
        ASSERT_TRUE(Taps::tapName(field));
        pickFirstRow();
    }
    ASSERT_TRUE(Taps::tapName(QStringLiteral("actionButton")));
}

// The order of findChildren is that of the object tree, not of the screen, so the heights within
// the sheet are compared: of visible rows at 96, 48 and 144 the one at 48 is tapped.
void WalkTest::pickFirstRow()
{
    TopContainerViewController* sheet = Taps::topSheet();
    ASSERT_NE(sheet, nullptr) << "no list opened";
    const auto rows = sheet->findChildren<XLNTableViewCell*>();
    XLNTableViewCell* first = nullptr;
    for (XLNTableViewCell* row : rows) {
        if (row->isVisible() && (!first || row->mapTo(sheet, QPoint()).y() < first->mapTo(sheet, QPoint()).y()))
            first = row;
    }
    ASSERT_NE(first, nullptr) << "the list is empty";
    ASSERT_TRUE(Taps::tap(first));
}

const char* WalkTest::nameOf(Way way)
{
    switch (way) {
    case Way::Cross:
        return "cross";
    case Way::Escape:
        return "Escape";
    case Way::Outside:
        return "tap outside";
    }
    return "";
}

// Returns whether the top sheet, or the screen it showed, went. The way asked for may be exchanged
// for one the sheet offers. The sheet is held by a QPointer since leaving may delete it, and the
// screen's class name is taken beforehand for the messages.
bool WalkTest::leaveTopSheet(Way way)
{
    QPointer<TopContainerViewController> sheet = Taps::topSheet();
    if (!sheet) {
        ADD_FAILURE() << "nothing on top to leave";
        return false;
    }
    XLNViewController* screen = sheet->currentScreen();
    const QString what = screen ? QString::fromLatin1(screen->metaObject()->className()) : QStringLiteral("?");
    // An alert's way out is its answer that changes nothing.
    if (auto* alert = qobject_cast<AlertViewController*>(screen); alert && way == Way::Cross) {
        XLNButton* no = nullptr;
        for (int action : {AlertControllerMethods::ActionNo, AlertControllerMethods::ActionCancel, AlertControllerMethods::ActionOK}) {
            if ((no = alert->buttonForAction(action)))
                break;
        }
        if (!no) {
            ADD_FAILURE() << "an alert without a way out";
            return false;
        }
        Taps::tap(no);
        Taps::settle();
        const bool gone = sheet.isNull() || sheet->isDismissed();
        EXPECT_TRUE(gone) << "the alert stayed after its answer";
        return gone;
    }
    // A list dropped from its button without a bar (a choice of ways, of printers) is left as a dropdown is:
    // the finger's way out is the spot beside it, where nothing is lost.
    if (way == Way::Cross && sheet->isPopover() && screen && screen->isNavigationBarHidden())
        way = Way::Outside;
    // Where something would be lost the tap beside the sheet is ignored (tested for itself): Escape instead.
    if (way == Way::Outside && screen && !screen->dismissesOnOutsideTap())
        way = Way::Escape;
    // The exchanges above may chain: Cross on a popover without a bar becomes Outside, and then
    // Escape if its screen ignores taps beside it.
    switch (way) {
    case Way::Cross: {
        QWidget* cross = screen ? screen->leftBarButton() : nullptr;
        // A pad's way out is its Cancel key.
        if (!cross || !cross->isVisible())
            cross = Taps::findByText(QStringLiteral("buttonCancel"), sheet);
        if (!cross || !cross->isVisible()) {
            ADD_FAILURE() << what.toStdString() << " shows no ✕ or Back (left item "
                          << screen->xlnNavigationItem()->leftNavigationItemType() << ", button "
                          << (cross ? "hidden" : "none") << ", bar hidden " << screen->isNavigationBarHidden() << ")";
            return false;
        }
        Taps::tap(cross);
        break;
    }
    case Way::Escape:
        Taps::pressKey(Qt::Key_Escape, window());
        break;
    case Way::Outside:
        // A margin of up to 8 pixels on each side counts as none: a panel of 1010x760 at (7,4) in
        // a 1024x768 sheet grows to 1026x776 at (-1,-4) and covers it.
        if (sheet->panel()->geometry().adjusted(-8, -8, 8, 8).contains(sheet->rect()))
            return leaveTopSheet(Way::Escape); // a sheet the size of the window has no outside
        Taps::tapOutside(sheet);
        break;
    }
    Taps::settle();
    // A sheet that stepped back to another screen counts as left too, so true doesn't mean the
    // sheet itself is closed. The old screen is only compared by address here, as it may be
    // deleted.
    const bool gone = sheet.isNull() || sheet->isDismissed() || !sheet->isVisible() || sheet->currentScreen() != screen;
    EXPECT_TRUE(gone) << what.toStdString() << " stayed after " << nameOf(way);
    return gone;
}

// Closes down to the base, or down to nothing when the base is null. A round may only step back
// one screen, hence the loop, and eight rounds keep a stubborn sheet from hanging the test. An
// Escape that fails is already recorded as a failure, even if the cross then works.
void WalkTest::closeEverySheet()
{
    for (int guard = 0; guard < 8 && Taps::topSheet() && Taps::topSheet() != base; ++guard) {
        if (!leaveTopSheet(Way::Escape))
            leaveTopSheet(Way::Cross);
    }
    EXPECT_TRUE(Taps::topSheet() == base) << "a sheet stayed";
}

QStringList WalkTest::mainTiles() const
{
    QStringList out;
    QWidget* menu = Taps::findByName(QStringLiteral("menuContainerView"), window());
    if (!menu)
        return out;
    for (DataPickerCollectionViewCell* tile : menu->findChildren<DataPickerCollectionViewCell*>()) {
        if (tile->isVisible())
            out << tile->titleLabel()->text();
    }
    return out;
}

// With no alert up, an empty value comes back, so a test comparing its key or message fails
// instead of crashing.
AlertControllerMethods::VisibleAlert WalkTest::lastAlert()
{
    const auto alerts = AlertControllerMethods::visibleAlerts();
    return alerts.isEmpty() ? AlertControllerMethods::VisibleAlert{} : alerts.last();
}

QString WalkTest::registerState()
{
    auto* label = qobject_cast<QLabel*>(Taps::findByName(QStringLiteral("statusRegisterStateLabel")));
    return label ? label->text() : QString();
}

// Looks through every top-level widget, not just the main window, and gives null when no such row
// is visible.
CashierProfileTableViewCell* WalkTest::cashierRow(bool shift)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* row : top->findChildren<CashierProfileTableViewCell*>()) {
            if (row->isVisible() && row->isShiftRow() == shift)
                return row;
        }
    }
    return nullptr;
}

QStringList WalkTest::tilesIn(const QString& panel)
{
    QStringList out;
    QWidget* root = Taps::findByName(panel);
    if (!root)
        return out;
    // A tile with no object behind it counts as available; a protected entry is left out even when
    // its tile is visible and enabled.
    for (DataPickerCollectionViewCell* tile : root->findChildren<DataPickerCollectionViewCell*>()) {
        const bool available = !tile->dataPickerObject() || !tile->dataPickerObject()->isProtectedEntry();
        if (tile->isVisible() && tile->isEnabled() && available)
            out << tile->titleLabel()->text();
    }
    return out;
}

void WalkTest::shot(const QString& name) const
{
    const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window())
        return;
    QDir().mkpath(dir);
    window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The opener runs once for each way, so it must work again from the state the last closing left.
// If nothing opens, the remaining ways are skipped.
void WalkTest::eachWayOut(const QString& what, const std::function<void()>& open)
{
    for (Way way : {Way::Cross, Way::Escape, Way::Outside}) {
        SCOPED_TRACE((what + QStringLiteral(", left by ") + QString::fromLatin1(nameOf(way))).toStdString());
        open();
        Taps::settle();
        if (!Taps::topSheet() || Taps::topSheet() == base) {
            ADD_FAILURE() << "nothing opened";
            return;
        }
        leaveTopSheet(way);
        closeEverySheet();
    }
}

// Never returns. std::exit doesn't destroy the caller's locals, so the application is freed
// through the reference, after background work has had up to 15 seconds to end.
void runChildApplicationToItsEnd(std::unique_ptr<AppDelegate>& app)
{
    const int code = QApplication::exec();
    std::printf("ended\n");
    BackgroundWork::waitForAll(15000);
    app.reset();
    DataFolderLock::release();
    std::fflush(stdout);
    std::exit(code);
}
