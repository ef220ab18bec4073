#pragma once

#include "app/AppDelegate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseConnection;

// What the steps of the start found, for the steps after them and for the first screen.
struct StartState {
    QString pda;
    // The database knows the device and the settings file did not: the file was lost or made anew.
    bool settingsLost = false;
    QStringList schemaGaps;
    QList<AppDelegate::StartNotice> notices;
};

// The start of the application (AppDelegate::prepareDataWithError) as a sequence of named steps, each of
// which can run on its own on a database that is open. A step that answers false stops the start with its
// error; the others say what went wrong in a notice or in the log and let the start go on.
namespace StartSteps {

// Before anything is written: the data folder the owner's only, the settings file writable.
bool checkDataFolder(StartState& state, Error* error);
// Opens the database, upgrading it (a window shows the upgrade's progress); the upgrade owes this version's
// demo packet in its own transaction.
bool openDatabase(StartState& state, Error* error);
// Keys are made above the largest one stored, whatever the clock says.
bool raiseKeyFloor(StartState& state, Error* error);
// The device's code (the database's copy first), and whether the settings file was lost.
bool identifyDevice(StartState& state, Error* error);
// Lost settings: what the database's copy of them holds is written back, and a notice says what was not.
void restoreLostSettings(StartState& state);
// The modules' own steps (AppDelegate::addStartStep).
bool runModuleSteps(StartState& state, Error* error);
// The PIN lock is on unless the settings say otherwise.
void keepPinLock(StartState& state);
// The owed packet: this version's demo packet, owed by an upgrade, goes into a demo device and is let go on
// a shop's. A packet that fails, or an owed table that cannot be read, is said in a notice and tried again.
void applyOwedDemoPacket(StartState& state);
// A fresh device: the demo data, through the road a back office's first packet takes.
bool setUpFreshDevice(StartState& state, Error* error);
// Owed files: packets cut short by the end of the last run go in again, from their start, in the background.
void resumeOwedFiles(StartState& state);
// The settings copy: the settings' values worth giving back, kept in the database.
void keepSettingsCopy(StartState& state);
// The query planner's statistics for a database that has none (ANALYZE reads every index: seconds on a
// year's data). Shown in a window while it runs.
void makePlannerStatistics(DatabaseConnection& db);

// All of the above that prepare the data, in order; a quit asked for during the start (QuitSignals) ends it
// after the step under way, with the error QuitAskedCode.
bool run(StartState& state, Error* error);
constexpr qint64 QuitAskedCode = -90;
// Whether a quit was asked for; then false is what the start answers, with that error.
bool quitAsked(Error* error);

QList<std::function<bool(Error*)>>& moduleSteps();
// The notices the modules' steps of this start gave (AppDelegate::addStartNotice), taken by `runModuleSteps`.
QList<AppDelegate::StartNotice>& moduleNotices();
std::function<bool(Error*)>& demoDataHook();
std::function<bool(Error*)>& demoUpgradeHook();

} // namespace StartSteps
