#include "app/StartSteps.h"

#include "app/DataFolderModes.h"
#include "app/DatabaseUpdateWindow.h"
#include "app/DeviceSettingsCopy.h"
#include "app/GlobalsDelegateObject.h"
#include "app/QuitSignals.h"
#include "core/DataFolder.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/DeviceRole.h"
#include "db/OwedPacket.h"
#include "db/Schema.h"
#include "db/StoredKeys.h"
#include "sync/BackOfficeSettings.h"
#include "sync/InitialPacket.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>
#include <utility>

namespace {

QString deviceCodeInDatabase(DatabaseConnection& db, Error* error)
{
    const Rows rows = db.query(QStringLiteral("SELECT pda FROM device_identity WHERE id = 1"), {}, error);
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("pda")).toString().trimmed();
}

QString backOfficeInSettings()
{
    return SettingsBundle::readFromSettingsValueForKey(BackOfficeSettings::UrlKey).toString().trimmed();
}

// Whether the device is a demo device: what the database recorded. A database of an earlier build records
// it at its first start whose settings file is whole; with the file lost it stays unknown, which is never
// taken for a demo. A demo device pointed at a back office of its own becomes a shop's, never the reverse.
std::optional<bool> demoDevice(DatabaseConnection& db, const QString& backOffice, bool settingsLost)
{
    Error e;
    const std::optional<bool> recorded = DeviceRole::recordedDemo(db, &e);
    if (recorded) {
        if (*recorded && !settingsLost && !BackOfficeSettings::isDemo(backOffice)) {
            DeviceRole::recordDemo(db, false, &e);
            return false;
        }
        return recorded;
    }
    if (settingsLost || e)
        return std::nullopt;
    const bool demo = BackOfficeSettings::isDemo(backOffice);
    DeviceRole::recordDemo(db, demo, &e);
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

AppDelegate::StartNotice demoPacketOwedNotice(const Error& why)
{
    return {QStringLiteral("alertTitleDemoPacketOwed"), [why] {
                return Language::translate(QStringLiteral("alertMessageDemoPacketOwed")).arg(why.errorMessage());
            }};
}

AppDelegate::StartNotice demoDocumentsMissingNotice(const Error& why)
{
    return {QStringLiteral("alertTitleDemoDocumentsMissing"), [why] {
                return Language::translate(QStringLiteral("alertMessageDemoDocumentsMissing")).arg(why.errorMessage());
            }};
}

} // namespace

namespace StartSteps {

QList<std::function<bool(Error*)>>& moduleSteps()
{
    static QList<std::function<bool(Error*)>> steps;
    return steps;
}

QList<AppDelegate::StartNotice>& moduleNotices()
{
    static QList<AppDelegate::StartNotice> notices;
    return notices;
}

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

bool checkDataFolder(StartState&, Error* error)
{
    // A folder made by an earlier build may be open to others: it holds the sales and the back-office key.
    DataFolderModes::makeOwnerOnly(DataFolder::path());
    // Before anything is written: a device whose settings cannot be kept must not start half-working.
    return SettingsBundle::checkWritableWithError(error);
}

bool openDatabase(StartState& state, Error* error)
{
    SchemaUpgrade upgrade;
    {
        // An upgrade of a large database takes seconds before any other window exists: it shows its own.
        const DatabaseUpdateWindow::Watch updateWindow;
        // The upgrade owes this version's demo packet in its own transaction: a start killed after the
        // upgrade still applies it at the next one.
        if (!Schema::openDatabase(DataFolder::databaseFile(), error, &upgrade,
                                  [](DatabaseConnection& db, Error* e) { return OwedPacket::owe(db, OwedPacket::Demo, e); }))
            return false;
    }
    state.schemaGaps.clear();
    for (const SchemaShape::Difference& d : upgrade.remaining)
        state.schemaGaps << d.where();
    state.schemaGaps.removeDuplicates();
    return true;
}

bool raiseKeyFloor(StartState&, Error* error)
{
    Error e;
    const qint64 largestKey = StoredKeys::largestMap(DatabaseConnection::forCurrentThread(), &e);
    if (e) {
        setError(error, e);
        return false;
    }
    GlobalMethods::raiseKeydateFloor(largestKey);
    return true;
}

bool identifyDevice(StartState& state, Error* error)
{
    Error e;
    const QString known = deviceCodeInDatabase(DatabaseConnection::forCurrentThread(), &e);
    state.settingsLost = !e && !known.isEmpty()
        && SettingsBundle::readFromSettingsValueForKey(AppDelegate::DeviceCodeKey).toString().trimmed().isEmpty();
    state.pda = AppDelegate::deviceCodeWithError(&e);
    if (state.pda.isEmpty()) {
        setError(error, e);
        return false;
    }
    Globals::sharedSingletonInstance().setPda(state.pda);
    return true;
}

void restoreLostSettings(StartState& state)
{
    if (!state.settingsLost)
        return;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const bool copyExisted = !db.query(QStringLiteral("SELECT 1 FROM device_setting LIMIT 1"), {}, &e).isEmpty();
    const DeviceSettingsCopy::Restored restored = DeviceSettingsCopy::restore(db, state.pda, &e);
    qWarning().noquote() << "the settings file was missing; taken back from the database:"
                         << restored.taken.join(QStringLiteral(", ")) << "; not taken back:"
                         << restored.lost.join(QStringLiteral(", "));
    state.notices << settingsLostNotice(restored, copyExisted);
}

bool runModuleSteps(StartState& state, Error* error)
{
    moduleNotices().clear();
    bool ran = true;
    for (const auto& step : moduleSteps()) {
        if (quitAsked(error) || !step(error)) {
            ran = false;
            break;
        }
    }
    state.notices << std::exchange(moduleNotices(), {});
    return ran;
}

void keepPinLock(StartState&)
{
    // A settings file lost or rebuilt on a device in use never turns the lock off.
    if (!SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).isValid())
        SettingsBundle::writeToSettingsValueForKey(true, GlobalsDelegateObject::PinSecurityActiveKey);
}

void applyOwedDemoPacket(StartState& state)
{
    // A device's master data comes from its back office, whose next packet fills the columns and tables an
    // upgrade added. A demo device got its data from the demo packet: the packet of this version fills them
    // instead (the user's rights, the scenarios of new features); stored running numbers are never lowered
    // by a packet.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString backOffice = backOfficeInSettings();
    Error e;
    const std::optional<bool> owed = OwedPacket::isOwed(db, OwedPacket::Demo, &e);
    if (!owed) {
        // Not known to be settled: left for the next start, and said.
        qWarning().noquote() << "whether the demo packet is owed could not be read:" << e.errorMessage() << e.detail();
        state.notices << demoPacketOwedNotice(e);
        return;
    }
    if (!*owed) {
        demoDevice(db, backOffice, state.settingsLost);
        return;
    }
    if (demoDevice(db, backOffice, state.settingsLost) != true) {
        OwedPacket::settle(db, OwedPacket::Demo, &e);
        return;
    }
    Error demoError;
    if (!SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, &demoError)
        || (demoUpgradeHook() && !demoUpgradeHook()(&demoError))) {
        // Still owed: the next start tries again, and the user knows why settings may be missing.
        qWarning().noquote() << "demo data after the upgrade:" << demoError.errorMessage() << demoError.detail();
        OwedPacket::noteFailure(db, OwedPacket::Demo, demoError.errorMessage() + QLatin1Char(' ') + demoError.detail());
        state.notices << demoPacketOwedNotice(demoError);
        return;
    }
    OwedPacket::settle(db, OwedPacket::Demo, &e);
    if (backOffice.isEmpty())
        SettingsBundle::writeToSettingsValueForKey(AppDelegate::DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
}

bool setUpFreshDevice(StartState& state, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString backOffice = backOfficeInSettings();
    if (!SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, error))
        return false;
    Error e;
    OwedPacket::settle(db, OwedPacket::Demo, &e);
    DeviceRole::recordDemo(db, BackOfficeSettings::isDemo(backOffice), &e);
    // A demo device asks the demo back office, unless its settings already name one.
    if (backOffice.isEmpty())
        SettingsBundle::writeToSettingsValueForKey(AppDelegate::DemoBackOfficeUrl, BackOfficeSettings::UrlKey);
    if (demoDataHook()) {
        Error hookError;
        if (!demoDataHook()(&hookError)) {
            // The device works without its demo week, but whoever tries it out is told why the lists are empty.
            qWarning().noquote() << "demo data:" << hookError.errorMessage() << hookError.detail();
            state.notices << demoDocumentsMissingNotice(hookError);
        }
    }
    return true;
}

void resumeOwedFiles(StartState&)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    for (const QString& file : InitialPacket::owedFiles(db, &e)) {
        if (QFileInfo::exists(file)) {
            SynchroDB::sharedSynchroDB().addInitialPacketFile(file);
        } else {
            qWarning().noquote() << "a packet cut short can no longer be read, the back office's next one brings its rows:" << file;
            OwedPacket::settle(db, OwedPacket::fileKey(file), &e);
        }
    }
}

void keepSettingsCopy(StartState&)
{
    Error copyError;
    if (!DeviceSettingsCopy::keep(DatabaseConnection::forCurrentThread(), &copyError))
        qWarning().noquote() << "the settings could not be copied into the database:" << copyError.detail();
}

void makePlannerStatistics(DatabaseConnection& db)
{
    if (Schema::hasStatistics(db))
        return;
    const DatabaseUpdateWindow::LongStep window(QStringLiteral("labelDatabasePreparing"));
    Schema::ensureStatistics(db);
}

bool run(StartState& state, Error* error)
{
    // The copy is made again when the shop's back office is first used, so a settings file lost in the
    // course of the set-up gives back that address, not the demo's.
    static std::once_flag copyAtFirstShopUse;
    std::call_once(copyAtFirstShopUse, [] {
        BackOfficeSettings::setShopBackOfficeFirstUse([] {
            Error copyError;
            if (!DeviceSettingsCopy::keep(DatabaseConnection::forCurrentThread(), &copyError))
                qWarning().noquote() << "the settings could not be copied into the database:" << copyError.detail();
        });
    });
    // A quit asked for meanwhile (a shutdown's signal) ends the start between two steps, each whole.
    const auto go = [error] { return !quitAsked(error); };
    if (!go() || !checkDataFolder(state, error) || !go() || !openDatabase(state, error) || !go()
        || !raiseKeyFloor(state, error) || !go() || !identifyDevice(state, error) || !go())
        return false;
    restoreLostSettings(state);
    if (!go() || !runModuleSteps(state, error) || !go())
        return false;
    keepPinLock(state);
    if (RemoteSetupIpad::isInitializationCompleted())
        applyOwedDemoPacket(state);
    else if (!setUpFreshDevice(state, error))
        return false;
    if (!go())
        return false;
    resumeOwedFiles(state);
    keepSettingsCopy(state);
    return true;
}

bool quitAsked(Error* error)
{
    if (!QuitSignals::received())
        return false;
    setError(error, Error::errorWithText(QStringLiteral("the start ended: the application was asked to quit"), QuitAskedCode));
    return true;
}

} // namespace StartSteps
