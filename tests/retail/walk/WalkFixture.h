#pragma once

#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "ui/AlertControllerMethods.h"

class CashierProfileTableViewCell;
class TopContainerViewController;
class QWidget;

// The application as a new user meets it: started as main() starts it on a fresh data folder (the demo
// packet, no demo peers), at a given window size, driven only by taps and keys.
class WalkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application in a window of `size`.
    void start(const QSize& size);
    // Ends the application as TearDown does and starts it again on the same data folder: the login screen.
    void restart(const QSize& size);
    // Opens the shift and the register of the logged-in cashier from the user badge.
    void openShiftAndRegister();
    QWidget* window() const;
    // Types into the field named `objectName` as a person does (tap, then keys).
    void typeInto(const QString& objectName, const QString& text);
    // Logs a demo user in; on a device without a store yet, chooses the first store and register.
    void login(const QString& user, const QString& password);
    // Taps the first row of the list that opened (a picker popover or sheet).
    void pickFirstRow();
    // The way a person leaves what is on top: ✕ or Back, Escape, or a tap beside it.
    enum class Way { Cross, Escape, Outside };
    static const char* nameOf(Way way);
    // Leaves the top sheet by `way`; false (and a failure) when it stays.
    bool leaveTopSheet(Way way);
    // Closes every sheet above `base` (by Escape, then the ✕), failing for each that will not go.
    void closeEverySheet();
    // Opens a sheet with `open` three times, leaving it each way in turn.
    void eachWayOut(const QString& what, const std::function<void()>& open);
    // The main menu's tiles now on screen, by their captions.
    QStringList mainTiles() const;
    // The captions of the tiles in a panel now on screen that act (a faded one only says why it does not).
    static QStringList tilesIn(const QString& panel);
    // The last alert on screen, as shown (an empty one when none is).
    static AlertControllerMethods::VisibleAlert lastAlert();
    // The register's state as the main screen's status bar says it.
    static QString registerState();
    // The badge sheet's visible row of the shift (`shift`) or of the register.
    static CashierProfileTableViewCell* cashierRow(bool shift);
    // Saves the window to TAMEIO_SCREENSHOT_DIR/<name>.png when that is set.
    void shot(const QString& name) const;

    // The screen the walk is on when it is itself a sheet (the sale screen): closing stops there.
    QPointer<TopContainerViewController> base;
    QTemporaryDir dataDir;
    std::unique_ptr<AppDelegate> app;
};

// A child test program that runs the application: its event loop's end, then as main() ends (the background
// work, then the application's objects and the folder's lock), and the process with the loop's code.
[[noreturn]] void runChildApplicationToItsEnd(std::unique_ptr<AppDelegate>& app);
