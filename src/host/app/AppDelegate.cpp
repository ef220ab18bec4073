#include "app/AppDelegate.h"

#include "app/AppStartupViewController.h"
#include "app/DatabaseUpdateWindow.h"
#include "core/DataFolder.h"
#include "app/DataFolderLock.h"
#include "app/DataFolderLockWaitWindow.h"
#include "app/DataFolderModes.h"
#include "app/DeviceSettingsCopy.h"
#include "app/OwedPacket.h"
#include "app/ForegroundMonitor.h"
#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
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

#include <QCoreApplication>
#include <QDateTime>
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

namespace {

std::function<bool(Error*)>& demoDataHook()
{
    static std::function<bool(Error*)> hook;
    return hook;
}

std::function<bool(Error*)>& demoUpgradeHook()
{
    static std::function<bool(Error*)> hook;
    return hook;
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    delete m_startup;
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

QList<std::function<bool(Error*)>>& startSteps()
{
    static QList<std::function<bool(Error*)>> steps;
    return steps;
}

QString storedDeviceCode(DatabaseConnection& db, Error* error)
{
    const Rows rows = db.query(QStringLiteral("SELECT pda FROM device_identity WHERE id = 1"), {}, error);
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("pda")).toString().trimmed();
}

} // namespace

void AppDelegate::addStartStep(const std::function<bool(Error*)>& step)
{
    startSteps().append(step);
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

namespace {

bool isDemoBackOffice(const QString& url)
{
    return url.isEmpty() || url == AppDelegate::DemoBackOfficeUrl;
}

bool recordDemo(DatabaseConnection& db, bool demo, Error* error)
{
    return db.execute(QStringLiteral("UPDATE device_identity SET demo = ? WHERE id = 1"), {demo ? 1 : 0}, error) >= 0;
}

// Whether the device is a demo device: what the database recorded. A database of an earlier build records
// it at its first start whose settings file is whole; with the file lost it stays unknown, which is never
// taken for a demo. A demo device pointed at a back office of its own becomes a shop's, never the reverse.
std::optional<bool> demoDevice(DatabaseConnection& db, const QString& backOffice, bool settingsLost)
{
    Error e;
    const Rows rows = db.query(QStringLiteral("SELECT demo FROM device_identity WHERE id = 1"), {}, &e);
    const QVariant recorded = rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("demo"));
    if (!recorded.isNull()) {
        const bool demo = recorded.toInt() == 1;
        if (demo && !settingsLost && !isDemoBackOffice(backOffice)) {
            recordDemo(db, false, &e);
            return false;
        }
        return demo;
    }
    if (settingsLost)
        return std::nullopt;
    const bool demo = isDemoBackOffice(backOffice);
    recordDemo(db, demo, &e);
    return demo;
}

AppDelegate::StartNotice settingsLostNotice(const DeviceSettingsCopy::Restored& restored, bool copyExisted)
{
    QStringList taken;
    for (const QString& key : restored.taken) {
        const QString value = SettingsBundle::readFromSettingsValueForKey(key).toString();
        taken << (value.isEmpty() ? key : key + QStringLiteral(" = ") + value);
    }
    const QStringList lost = restored.lost;
    const QString file = QDir::toNativeSeparators(SettingsBundle::settingsFile());
    return {QStringLiteral("alertTitleSettingsLost"), [=] {
                QStringList notBack = lost;
                // A copy made by this build names every key the file had; without one, nobody knows what else
                // it held.
                if (!copyExisted)
                    notBack << Language::translate(QStringLiteral("labelSettingsWhateverElse"));
                const QString nothing = Language::translate(QStringLiteral("labelSettingsNothing"));
                return Language::translate(QStringLiteral("alertMessageSettingsLost"))
                    .arg(file, taken.isEmpty() ? nothing : taken.join(QStringLiteral(", ")),
                         notBack.isEmpty() ? nothing : notBack.join(QStringLiteral(", ")));
            }};
}

} // namespace

bool AppDelegate::prepareDataWithError(Error* error, QStringList* schemaGaps, QList<StartNotice>* notices)
{
    QList<StartNotice> said;
    // A folder made by an earlier build may be open to others: it holds the sales and the back-office key.
    DataFolderModes::makeOwnerOnly(DataFolder::path());
    // Before anything is written: a device whose settings cannot be kept must not start half-working.
    if (!SettingsBundle::checkWritableWithError(error))
        return false;
    SchemaUpgrade upgrade;
    // An upgrade of a large database takes seconds before any other window exists: it shows its own.
    std::optional<DatabaseUpdateWindow::Watch> updateWindow;
    updateWindow.emplace();
    // The upgrade owes this version's demo packet in its own transaction: a start killed after the upgrade
    // still applies it at the next one.
    if (!Schema::openDatabase(DataFolder::databaseFile(), error, &upgrade,
                              [](DatabaseConnection& db, Error* e) { return OwedPacket::owe(db, OwedPacket::Demo, e); }))
        return false;
    updateWindow.reset();
    if (schemaGaps) {
        schemaGaps->clear();
        for (const SchemaShape::Difference& d : upgrade.remaining)
            *schemaGaps << d.where();
        schemaGaps->removeDuplicates();
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const qint64 largestKey = StoredKeys::largestMap(db, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    GlobalMethods::raiseKeydateFloor(largestKey);
    // The database knows the device and the settings file does not: the file was lost or made anew.
    const QString known = storedDeviceCode(db, &e);
    const bool settingsLost = !e && !known.isEmpty()
        && SettingsBundle::readFromSettingsValueForKey(DeviceCodeKey).toString().trimmed().isEmpty();
    const QString pda = deviceCodeWithError(&e);
    if (pda.isEmpty()) {
        setError(error, e);
        return false;
    }
    Globals::sharedSingletonInstance().setPda(pda);
    if (settingsLost) {
        const bool copyExisted = !db.query(QStringLiteral("SELECT 1 FROM device_setting LIMIT 1"), {}, &e).isEmpty();
        const DeviceSettingsCopy::Restored restored = DeviceSettingsCopy::restore(db, pda, &e);
        qWarning().noquote() << "the settings file was missing; taken back from the database:"
                             << restored.taken.join(QStringLiteral(", ")) << "; not taken back:"
                             << restored.lost.join(QStringLiteral(", "));
        said << settingsLostNotice(restored, copyExisted);
    }
    for (const auto& step : startSteps()) {
        if (!step(error))
            return false;
    }
    // The PIN lock is on unless the settings say otherwise: a settings file lost or rebuilt on a device in
    // use never turns it off.
    if (!SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).isValid())
        SettingsBundle::writeToSettingsValueForKey(true, GlobalsDelegateObject::PinSecurityActiveKey);
    const QString backOffice = SettingsBundle::readFromSettingsValueForKey(BackOfficeSettings::UrlKey).toString().trimmed();
    const auto finish = [&] {
        // Packets cut short by the end of the last run go in again, from their start, in the background.
        for (const QString& file : InitialPacket::owedFiles(db, &e)) {
            if (QFileInfo::exists(file)) {
                SynchroDB::sharedSynchroDB().addInitialPacketFile(file);
            } else {
                qWarning().noquote() << "a packet cut short can no longer be read, the back office's next one brings its rows:" << file;
                OwedPacket::settle(db, OwedPacket::fileKey(file), &e);
            }
        }
        Error copyError;
        if (!DeviceSettingsCopy::keep(db, &copyError))
            qWarning().noquote() << "the settings could not be copied into the database:" << copyError.detail();
        if (notices)
            *notices = said;
        return true;
    };
    if (RemoteSetupIpad::isInitializationCompleted()) {
        // A device's master data comes from its back office, whose next packet fills the columns and tables
        // an upgrade added. A demo device got its data from the demo packet: the packet of this version
        // fills them instead (the user's rights, the scenarios of new features); stored running numbers are
        // never lowered by a packet.
        if (OwedPacket::isOwed(db, OwedPacket::Demo, &e)) {
            if (demoDevice(db, backOffice, settingsLost) != true) {
                OwedPacket::settle(db, OwedPacket::Demo, &e);
            } else {
                Error demoError;
                if (!SynchroDB::applyInitialPacketFile(DemoPacketPath, &demoError)
                    || (demoUpgradeHook() && !demoUpgradeHook()(&demoError))) {
                    // Still owed: the next start tries again, and the user knows why settings may be missing.
                    qWarning().noquote() << "demo data after the upgrade:" << demoError.errorMessage() << demoError.detail();
                    OwedPacket::noteFailure(db, OwedPacket::Demo, demoError.errorMessage() + QLatin1Char(' ') + demoError.detail());
                    said << StartNotice{QStringLiteral("alertTitleDemoPacketOwed"), [demoError] {
                                            return Language::translate(QStringLiteral("alertMessageDemoPacketOwed"))
                                                .arg(demoError.errorMessage());
                                        }};
                } else {
                    OwedPacket::settle(db, OwedPacket::Demo, &e);
                    if (backOffice.isEmpty())
                        SettingsBundle::writeToSettingsValueForKey(DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
                }
            }
        } else {
            demoDevice(db, backOffice, settingsLost);
        }
        return finish();
    }
    // A fresh device starts from the demo data, through the same road a back office's first packet takes.
    if (!SynchroDB::applyInitialPacketFile(DemoPacketPath, error))
        return false;
    OwedPacket::settle(db, OwedPacket::Demo, &e);
    recordDemo(db, isDemoBackOffice(backOffice), &e);
    // A demo device asks the demo back office, unless its settings already name one.
    if (backOffice.isEmpty())
        SettingsBundle::writeToSettingsValueForKey(DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
    if (demoDataHook()) {
        Error hookError;
        if (!demoDataHook()(&hookError))
            qWarning().noquote() << "demo data:" << hookError.errorMessage() << hookError.detail();
    }
    return finish();
}

void AppDelegate::setDemoDataHook(std::function<bool(Error*)> hook)
{
    demoDataHook() = std::move(hook);
}

void AppDelegate::setDemoUpgradeHook(std::function<bool(Error*)> hook)
{
    demoUpgradeHook() = std::move(hook);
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

bool AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    Error error;
    QStringList schemaGaps;
    QList<StartNotice> notices;
    // One running application per data folder; a second start says so and ends. One while the previous run
    // is still closing says that, and waits for it (bounded).
    std::unique_ptr<DataFolderLockWaitWindow> closingNotice;
    const bool locked = DataFolderLock::acquire(DataFolder::path(), &error, [&closingNotice](const Error& notice) {
        qInfo().noquote() << "start-up:" << notice.errorMessage();
        closingNotice = DataFolderLockWaitWindow::showNotice(notice.errorMessage());
    });
    closingNotice.reset();
    if (!locked || !prepareDataWithError(&error, &schemaGaps, &notices)) {
        qWarning().noquote() << "start-up failed:" << error.errorMessage() << error.detail();
        showStartupError(error);
        return false;
    }
    // The query planner's statistics: made now when the database has none, refreshed when the application ends.
    Schema::ensureStatistics(DatabaseConnection::forCurrentThread());
    startUpkeep();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        // First the synchroniser: its packet in hand stops posting, stores the answers it has received and
        // its thread ends, before the database is tidied and long before any of the process's statics go.
        SynchroDB::sharedSynchroDB().quitSynchronizer(QuitSynchronizerMilliseconds);
        Schema::optimize(DatabaseConnection::forCurrentThread());
        // Nobody waits at the counter any more: the write-ahead log goes back into the database.
        DatabaseConnection::forCurrentThread().checkpointTruncate();
        // What the settings gained during the run (the register chosen at the first login, the language).
        Error copyError;
        DeviceSettingsCopy::keep(DatabaseConnection::forCurrentThread(), &copyError);
    });

    // Idle time and a return to the foreground lock the till only on a device whose settings ask for it.
    GlobalsDelegateObject::setPinSecurityActive(
        SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey, false).toBool());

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

    m_idleMonitor = new IdleTimeMonitor(this);
    m_idleMonitor->start();
    m_foregroundMonitor = new ForegroundMonitor(this);
    m_foregroundMonitor->start();

    const QStringList args = arguments.isEmpty() ? QCoreApplication::arguments() : arguments;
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
    showSchemaGaps(schemaGaps, startup);
    showStartNotices(notices, startup);
    // An installation's check: once the event loop has shown the first screen, the application ends as a
    // quit would, with status 0 only when the screen is up.
    if (args.contains(QStringLiteral("--check-start"))) {
        QTimer::singleShot(0, this, [this] {
            const bool shown = m_startup && m_startup->isVisible();
            qInfo().noquote() << (shown ? "start checked: the first screen is shown" : "start check: no screen is shown");
            QCoreApplication::exit(shown ? 0 : 1);
        });
    }
    return true;
}
