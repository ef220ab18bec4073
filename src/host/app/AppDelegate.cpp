#include "app/AppDelegate.h"

#include "app/AppStartupViewController.h"
#include "core/DataFolder.h"
#include "app/DataFolderLock.h"
#include "app/ForegroundMonitor.h"
#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "db/StoredKeys.h"
#include "sync/BackOfficeSettings.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUuid>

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
    if (db.execute(QStringLiteral("INSERT OR REPLACE INTO device_identity (id, pda, created_at) VALUES (1, ?, ?)"),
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

bool AppDelegate::prepareDataWithError(Error* error, QStringList* schemaGaps)
{
    // Before anything is written: a device whose settings cannot be kept must not start half-working.
    if (!SettingsBundle::checkWritableWithError(error))
        return false;
    SchemaUpgrade upgrade;
    if (!Schema::openDatabase(DataFolder::databaseFile(), error, &upgrade))
        return false;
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
    const QString pda = deviceCodeWithError(&e);
    if (pda.isEmpty()) {
        setError(error, e);
        return false;
    }
    Globals::sharedSingletonInstance().setPda(pda);
    for (const auto& step : startSteps()) {
        if (!step(error))
            return false;
    }
    // The PIN lock is on unless the settings say otherwise: a settings file lost or rebuilt on a device in
    // use never turns it off.
    if (!SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).isValid())
        SettingsBundle::writeToSettingsValueForKey(true, GlobalsDelegateObject::PinSecurityActiveKey);
    const QString backOffice = SettingsBundle::readFromSettingsValueForKey(BackOfficeSettings::UrlKey).toString().trimmed();
    if (RemoteSetupIpad::isInitializationCompleted()) {
        // A device's master data comes from its back office, whose next packet fills the columns and tables
        // an upgrade added. A device with no back office but the demo's got its data from the demo packet:
        // the packet of this version fills them instead (the user's rights, the scenarios of new features);
        // stored running numbers are never lowered by a packet.
        if (upgrade.upgraded && (backOffice.isEmpty() || backOffice == DemoBackOfficeUrl)) {
            Error demoError;
            if (!SynchroDB::applyInitialPacketFile(DemoPacketPath, &demoError)
                || (demoUpgradeHook() && !demoUpgradeHook()(&demoError)))
                qWarning().noquote() << "demo data after the upgrade:" << demoError.errorMessage() << demoError.detail();
            else if (backOffice.isEmpty())
                SettingsBundle::writeToSettingsValueForKey(DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
        }
        return true;
    }
    // A fresh device starts from the demo data, through the same road a back office's first packet takes.
    if (!SynchroDB::applyInitialPacketFile(DemoPacketPath, error))
        return false;
    // A demo device asks the demo back office, unless its settings already name one.
    if (backOffice.isEmpty())
        SettingsBundle::writeToSettingsValueForKey(DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
    if (demoDataHook()) {
        Error hookError;
        if (!demoDataHook()(&hookError))
            qWarning().noquote() << "demo data:" << hookError.errorMessage() << hookError.detail();
    }
    return true;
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

void AppDelegate::showStartupError(const Error& error)
{
    // Nothing else runs yet, so a blocking box costs no timer or socket here.
    QMessageBox::critical(nullptr, Language::translate(QStringLiteral("alertTitleInitializationError")),
                          error.errorMessage());
}

bool AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    Error error;
    QStringList schemaGaps;
    // One running application per data folder; a second start says so and ends.
    if (!DataFolderLock::acquire(DataFolder::path(), &error) || !prepareDataWithError(&error, &schemaGaps)) {
        qWarning().noquote() << "start-up failed:" << error.errorMessage() << error.detail();
        showStartupError(error);
        return false;
    }
    // The query planner's statistics: made now when the database has none, refreshed when the application ends.
    Schema::ensureStatistics(DatabaseConnection::forCurrentThread());
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [] { Schema::optimize(DatabaseConnection::forCurrentThread()); });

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
