#pragma once

#include "concurrent/BackgroundWork.h"
#include "core/Error.h"
#include "sync/BackOfficeSettings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class AppStartupViewController;
class XLNViewController;
class ForegroundMonitor;
class IdleTimeMonitor;

// Starts the host: the data folder, the database, the demo packet on a fresh device, then the one window
// with the start-up screen (the module's when it registered one), the idle and foreground watchers.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The device's own code (`pda`) in the settings; a fresh device makes one.
    static inline const QString DeviceCodeKey = QStringLiteral("DeviceCode");
    static inline const QString DemoPacketPath = QStringLiteral(":/demo/initial.json");
    // The demo back office among the demo peers; a fresh demo device's settings name it.
    static inline const QString DemoBackOfficeUrl = BackOfficeSettings::DemoUrl;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Arguments (the process's when none are given): the window fills the screen; --windowed keeps a 1024 x 768 window for development.
    // --check-start ends the application once its first screen is shown (status 0), to check an installation.
    bool applicationDidFinishLaunching(const QStringList& arguments = {});
    // What main() runs: the quit signals first (SIGTERM, SIGINT, SIGHUP end the application as closing its
    // window does; during the start, once the step under way has ended), then the launch. False when the
    // start failed or was ended by such a signal (`QuitSignals::received()`).
    bool launchWithQuitSignals(const QStringList& arguments = {});
    QWidget* window() const;
    // Ends the application as closing its window does (a shutdown's or a terminal's signal).
    void closeWindow();
    // The quit's whole budget: the exchanges under way may bring their answers until shortly before its end.
    static constexpr int QuitBudgetMilliseconds = 2000;
    // How long the end of an application waits for its upkeep to stop (as a program that ends does).
    static constexpr int UpkeepStopMilliseconds = 15000;
    // How long the quit waits for the synchroniser: its exchange under way may bring its answer until
    // shortly before, then it stores what it has received and ends.
    static constexpr int QuitSynchronizerMilliseconds = 1500;
    // How long the quit waits for the background work it cancelled before it empties the write-ahead log.
    static constexpr int QuitBackgroundMilliseconds = 5000;
    // From the quit's start, how long work kept to its end (an exchange whose answer is written to the disk
    // as it arrives: the sale's own send, the resend's post it stopped waiting for) may still end by itself;
    // then it is ended, and the quit waits at most QuitKeptEndMilliseconds for that.
    static constexpr int QuitKeptWorkMilliseconds = 1750;
    static constexpr int QuitKeptEndMilliseconds = 200;
    // Another budget for this run's quit (the waits above keep their distance from its end): a test whose
    // peer answers during the quit makes it generous, so that a loaded machine does not decide the outcome.
    void setQuitBudgetMilliseconds(int milliseconds) { m_quitBudgetMs = milliseconds; }
    AppStartupViewController* startupViewController() const;
    IdleTimeMonitor* idleTimeMonitor() const { return m_idleMonitor; }

    // The database and device, without any window: checks that the settings file can be written, opens
    // the schema, starts keys above the largest one stored, sets the device code, runs the modules' start
    // steps and applies the demo packet when the device has not been initialised (a demo device locks
    // behind the PIN screen unless its settings say otherwise). Nothing is half-applied on failure.
    // `schemaGaps` receives what the database still lacks of the schema once it is open (see Schema).
    // What the start has to tell the user once the window shows (a settings file given back from the
    // database, a packet still owed): an alert each, in the language of that moment.
    struct StartNotice {
        QString titleKey;
        std::function<QString()> text; // in the language of the moment it is asked
        QString message() const { return text ? text() : QString(); }
    };
    // `notices` receives them; a device that is a shop's is never given the demo packet, also when its
    // settings file was lost (the database records which it is).
    static bool prepareDataWithError(Error* error = nullptr, QStringList* schemaGaps = nullptr,
                                     QList<StartNotice>* notices = nullptr);
    static void showStartNotices(const QList<StartNotice>& notices, XLNViewController* vc);
    // The alert that names what the database lacks (table.column), for the start-up screen.
    static void showSchemaGaps(const QStringList& gaps, XLNViewController* vc);
    // The device's code: the database's copy when there is one (a lost or unwritable settings file does
    // not make the device a new one), else the settings', else a new one; both places are kept in step.
    // Empty, with the error, when a new code could not be stored in both.
    static QString deviceCodeWithError(Error* error = nullptr);
    static QString deviceCode() { return deviceCodeWithError(nullptr); }
    // A step a module runs at every start once the database and device are ready (tidying what an
    // interrupted run left); a failing step stops the start with its error.
    static void addStartStep(const std::function<bool(Error*)>& step);
    // What a module's start step has to tell the user once the window shows (with the start's own notices).
    static void addStartNotice(const StartNotice& notice);
    // What a module adds to a fresh demo device right after the demo packet (its demo documents). A failing
    // hook is logged and start-up goes on: the demo packet alone is a working device.
    static void setDemoDataHook(std::function<bool(Error*)> hook);
    // What a module adds to an upgraded demo device after this version's demo packet (its printers, when
    // the earlier build had none); logged on failure, like the demo data hook.
    static void setDemoUpgradeHook(std::function<bool(Error*)> hook);
    // The start's upkeep of the data folder, once the database is open and before the first screen: the
    // write-ahead log emptied, then, in the background, the change-log rows the back office has taken
    // removed.
    static BackgroundTask startUpkeep();

private:
    static void showStartupError(const Error& error);
    // The data folder's lock and the start's steps; a failure is logged and told (but a quit asked for).
    bool takeDataFolder(QStringList* schemaGaps, QList<StartNotice>* notices);
    // The quit's steps, in the order that keeps every answer and write of the run.
    void quitInOrder();
    // The start-up screen (the module's when it registered one) as the one window, not shown yet.
    AppStartupViewController* makeStartupWindow();
    void showStartupWindow(AppStartupViewController* startup, const QStringList& args);
    // Ends the application once its loop runs when a quit signal came late or the start is only checked.
    void endOnceStartedWhenAsked(const QStringList& args);

    QPointer<AppStartupViewController> m_startup;
    bool m_quitting = false; // the application's quit has begun
    // The start's upkeep: stopped before the application goes, as it reads the record classes and the
    // database the application leaves behind (a test's next start opens another).
    BackgroundTask m_upkeep;
    int m_quitBudgetMs = QuitBudgetMilliseconds;
    IdleTimeMonitor* m_idleMonitor = nullptr;
    ForegroundMonitor* m_foregroundMonitor = nullptr;
};
