#include "app/AppDelegate.h"
#include "concurrent/BackgroundWork.h"

#include "app/AppStartupViewController.h"
#include "app/DatabaseUpdateWindow.h"
#include "core/DataFolder.h"
#include "app/DataFolderLock.h"
#include "app/DataFolderLockWaitWindow.h"
#include "app/DataFolderModes.h"
#include "app/DeviceSettingsCopy.h"
#include "app/ForegroundMonitor.h"
#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "app/QuitSignals.h"
#include "app/StartSteps.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/ChangeLogUpkeep.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "db/StoredKeys.h"
#include "sync/BackOfficeSettings.h"
#include "sync/InitialPacket.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    // It stops between two statements once cancelled.
    m_upkeep.cancel();
    if (!m_upkeep.wait(UpkeepStopMilliseconds))
        qWarning() << "the data folder's upkeep did not stop in time";
    delete m_startup;
    // The screens write as they go (an empty sale is not left parked): after the quit, what they wrote
    // goes back into the database too, and the log is left empty.
    if (m_quitting)
        DatabaseConnection::forCurrentThread().checkpointTruncate();
}

AppStartupViewController* AppDelegate::startupViewController() const
{
    return m_startup;
}

QWidget* AppDelegate::window() const
{
    return m_startup;
}

void AppDelegate::closeWindow()
{
    if (m_startup)
        m_startup->close();
    // Also when another top-level window (an alert's, an update's) would keep the application going.
    QCoreApplication::quit();
}

namespace {

QString storedDeviceCode(DatabaseConnection& db, Error* error)
{
    const Rows rows = db.query(QStringLiteral("SELECT pda FROM device_identity WHERE id = 1"), {}, error);
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("pda")).toString().trimmed();
}

} // namespace

void AppDelegate::addStartStep(const std::function<bool(Error*)>& step)
{
    StartSteps::moduleSteps().append(step);
}

void AppDelegate::addStartNotice(const StartNotice& notice)
{
    StartSteps::moduleNotices().append(notice);
}

QString AppDelegate::deviceCodeWithError(Error* error)
{
    setError(error, Error());
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const QString stored = storedDeviceCode(db, &e);
    if (e) {
        setError(error, e);
        return QString();
    }
    const QString inSettings = SettingsBundle::readFromSettingsValueForKey(DeviceCodeKey).toString().trimmed();
    if (!stored.isEmpty()) {
        if (inSettings != stored) {
            if (!inSettings.isEmpty())
                qWarning().noquote() << "settings name device" << inSettings << "but the database belongs to" << stored;
            // The settings copy is only a convenience here: the database's code is used either way.
            SettingsBundle::writeToSettingsValueForKey(stored, DeviceCodeKey);
        }
        return stored;
    }
    // Unique per device, so two tills never write the same record keys to the back office.
    const QString code = !inSettings.isEmpty()
        ? inSettings
        : QStringLiteral("PDA-") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    // The database first: a code that only the settings file knows would be lost with it.
    if (db.execute(QStringLiteral("INSERT INTO device_identity (id, pda, created_at) VALUES (1, ?, ?) "
                                  "ON CONFLICT (id) DO UPDATE SET pda = excluded.pda, created_at = excluded.created_at"),
                   {code, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}, &e)
        < 0) {
        setError(error, e);
        return QString();
    }
    if (inSettings != code && !SettingsBundle::writeToSettingsValueForKey(code, DeviceCodeKey, &e)) {
        setError(error, e);
        return QString();
    }
    return code;
}

bool AppDelegate::prepareDataWithError(Error* error, QStringList* schemaGaps, QList<StartNotice>* notices)
{
    StartState state;
    if (!StartSteps::run(state, error))
        return false;
    if (schemaGaps)
        *schemaGaps = state.schemaGaps;
    if (notices)
        *notices = state.notices;
    return true;
}

void AppDelegate::setDemoDataHook(std::function<bool(Error*)> hook)
{
    StartSteps::demoDataHook() = std::move(hook);
}

void AppDelegate::setDemoUpgradeHook(std::function<bool(Error*)> hook)
{
    StartSteps::demoUpgradeHook() = std::move(hook);
}

void AppDelegate::showSchemaGaps(const QStringList& gaps, XLNViewController* vc)
{
    if (gaps.isEmpty())
        return;
    // Each gap is already in the log with what differs; the alert names them so that nobody wonders why
    // a screen or a menu entry is missing.
    // An alert stays readable: the first few, the log has them all.
    constexpr int shown = 8;
    QString names = gaps.mid(0, shown).join(QStringLiteral(", "));
    if (gaps.size() > shown)
        names += QStringLiteral(", … (+%1)").arg(gaps.size() - shown);
    const QString text = Language::translate(QStringLiteral("alertMessageDatabaseIncomplete")).arg(names);
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        QStringLiteral("alertTitleDatabaseIncomplete"), text, vc);
}

void AppDelegate::showStartNotices(const QList<StartNotice>& notices, XLNViewController* vc)
{
    for (const StartNotice& n : notices)
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(n.titleKey, n.message(), vc);
}

void AppDelegate::showStartupError(const Error& error)
{
    // Nothing else runs yet, so a blocking box costs no timer or socket here.
    QMessageBox::critical(nullptr, Language::translate(QStringLiteral("alertTitleInitializationError")),
                          error.errorMessage());
}

BackgroundTask AppDelegate::startUpkeep()
{
    // Before the first screen no save can wait on it: what the last session's large writes (an upgrade, a
    // packet) left in the write-ahead log goes into the database, and its file is emptied.
    DatabaseConnection::forCurrentThread().checkpointTruncate();
    return BackgroundWork::run([](const BackgroundTask& task) {
        ChangeLogUpkeep::run([&task] { return task.isCancelled(); });
    });
}

bool AppDelegate::launchWithQuitSignals(const QStringList& arguments)
{
    QuitSignals::install([this](int) { closeWindow(); });
    return applicationDidFinishLaunching(arguments);
}

bool AppDelegate::takeDataFolder(QStringList* schemaGaps, QList<StartNotice>* notices)
{
    Error error;
    // One running application per data folder; a second start says so and ends. One while the previous run
    // is still closing says that, and waits for it (bounded).
    std::unique_ptr<DataFolderLockWaitWindow> closingNotice;
    const bool locked = DataFolderLock::acquire(DataFolder::path(), &error, [&closingNotice](const Error& notice) {
        qInfo().noquote() << "start-up:" << notice.errorMessage();
        closingNotice = DataFolderLockWaitWindow::showNotice(notice.errorMessage());
    });
    closingNotice.reset();
    if (!locked || !prepareDataWithError(&error, schemaGaps, notices)) {
        qWarning().noquote() << "start-up failed:" << error.errorMessage() << error.detail();
        // A quit asked for during the start is no failure to tell anyone about.
        if (error.code() != StartSteps::QuitAskedCode)
            showStartupError(error);
        return false;
    }
    return true;
}

void AppDelegate::quitInOrder()
{
    m_quitting = true;
    // Until then an answer of a peer on its way that must not be lost (a provider's mark) may still come:
    // the thread that receives it keeps it on the disk, whoever waited for it.
    const int stretch = m_quitBudgetMs - QuitBudgetMilliseconds;
    const QDeadlineTimer keptUntil(QuitKeptWorkMilliseconds + stretch);
    // First the synchroniser: its packet in hand stops posting, stores the answers it has received and
    // its thread ends, before the database is tidied and long before any of the process's statics go.
    SynchroDB::sharedSynchroDB().quitSynchronizer(QuitSynchronizerMilliseconds + stretch);
    // Then the background work the quit cancels (the word index taking in a catalogue stops between two
    // batches): its writes end before the log is emptied, which they would otherwise fill again.
    BackgroundWork::cancelAll();
    BackgroundWork::waitForAllButKept(QuitBackgroundMilliseconds);
    Schema::optimize(DatabaseConnection::forCurrentThread());
    // What the settings gained during the run (the register chosen at the first login, the language).
    Error copyError;
    DeviceSettingsCopy::keep(DatabaseConnection::forCurrentThread(), &copyError);
    // Nobody waits at the counter any more: the write-ahead log goes back into the database, after the
    // last write of the run (another program that has the database open keeps the file in place).
    DatabaseConnection::forCurrentThread().checkpointTruncate();
    // Last, what was kept to the quit's end: given the rest of the budget, then ended, and what it does
    // on its end (an answer that came meanwhile written to the disk) is done before the process goes.
    if (!BackgroundWork::endKeptWork(keptUntil, QuitKeptEndMilliseconds))
        qWarning() << "work kept to the quit's end did not end within" << QuitKeptEndMilliseconds << "ms of its cancel";
}

AppStartupViewController* AppDelegate::makeStartupWindow()
{
    AppStartupViewController* startup = nullptr;
    if (XLNViewController* registered = ViewControllerRegistry::instantiate(AppStartupViewController::StartupStoryboardName,
                                                                            AppStartupViewController::StartupIdentifier)) {
        startup = qobject_cast<AppStartupViewController*>(registered);
        if (!startup)
            delete registered;
    }
    if (!startup)
        startup = newFromXib<AppStartupViewController>();
    m_startup = startup;
    startup->setWindowTitle(QStringLiteral("Tameio"));
    startup->setMinimumSize(800, 600);
    startup->resize(1024, 768);
    TopContainerViewController::setMainWindow(startup);
    AlertControllerMethods::setDefaultDelegate(startup);
    return startup;
}

void AppDelegate::showStartupWindow(AppStartupViewController* startup, const QStringList& args)
{
    // A terminal has nothing else to show: the window fills the screen unless a developer asks for a window.
    if (args.contains(QStringLiteral("--windowed")) && !args.contains(QStringLiteral("--fullscreen")))
        startup->show();
    else {
        // Without a window manager (a kiosk terminal) nobody honours the full-screen request: the window
        // takes the screen's size itself.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            startup->setGeometry(screen->geometry());
        startup->showFullScreen();
    }
}

void AppDelegate::endOnceStartedWhenAsked(const QStringList& args)
{
    // A signal that came after the start's last step (its quit already heard by a window's own event loop,
    // before any main loop ran) still ends the application, once its loop runs.
    if (QuitSignals::received())
        QTimer::singleShot(0, this, [this] { closeWindow(); });
    // An installation's check: once the event loop has shown the first screen, the application ends as a
    // quit would, with status 0 only when the screen is up.
    if (args.contains(QStringLiteral("--check-start"))) {
        QTimer::singleShot(0, this, [this] {
            const bool shown = m_startup && m_startup->isVisible();
            qInfo().noquote() << (shown ? "start checked: the first screen is shown" : "start check: no screen is shown");
            QCoreApplication::exit(shown ? 0 : 1);
        });
    }
}

bool AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    QStringList schemaGaps;
    QList<StartNotice> notices;
    if (!takeDataFolder(&schemaGaps, &notices))
        return false;
    // The query planner's statistics: made now when the database has none (with a window: seconds on a
    // year's data), refreshed when the application ends.
    StartSteps::makePlannerStatistics(DatabaseConnection::forCurrentThread());
    m_upkeep = startUpkeep();
    // A catalogue the index has still to take in (after an update) is read ahead, before the first key.
    SearchCatalogues::shared().prepareItemWords();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quitInOrder(); });

    // Idle time and a return to the foreground lock the till only on a device whose settings ask for it.
    GlobalsDelegateObject::setPinSecurityActive(
        SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey, false).toBool());

    AppStartupViewController* startup = makeStartupWindow();
    m_idleMonitor = new IdleTimeMonitor(this);
    m_idleMonitor->start();
    m_foregroundMonitor = new ForegroundMonitor(this);
    m_foregroundMonitor->start();

    const QStringList args = arguments.isEmpty() ? QCoreApplication::arguments() : arguments;
    showStartupWindow(startup, args);
    showSchemaGaps(schemaGaps, startup);
    showStartNotices(notices, startup);
    endOnceStartedWhenAsked(args);
    return true;
}
