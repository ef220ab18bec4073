// The start's steps, each run on its own against a data folder of the test's own.
#include "AppTestFolder.h"

#include "app/AppDelegate.h"
#include "app/DeviceSettingsCopy.h"
#include "app/StartSteps.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/OwedPacket.h"
#include "sync/BackOfficeSettings.h"
#include "sync/RemoteSetupIpad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

qint64 value(const QString& sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

QString settingOnDisk(const QString& key)
{
    return QSettings(SettingsBundle::settingsFile(), QSettings::IniFormat).value(key).toString();
}

// The next process on the same folder: what memory held goes.
bool restart(Error* error, QList<AppDelegate::StartNotice>* notices = nullptr)
{
    DatabaseConnection::setDatabaseFile(QString());
    PersistentRecord::uncacheAllModels();
    Globals::sharedSingletonInstance().setPda(QString());
    return AppDelegate::prepareDataWithError(error, nullptr, notices);
}

struct UpgradeHookCount {
    int calls = 0;
    UpgradeHookCount()
    {
        AppDelegate::setDemoUpgradeHook([this](Error*) {
            ++calls;
            return true;
        });
    }
    ~UpgradeHookCount() { AppDelegate::setDemoUpgradeHook(nullptr); }
};

} // namespace

// A fresh device, step by step: the folder, the database, the device's code, the demo data, the copy of the
// settings; then the settings file is lost and the same steps find it so and give back what the copy held.
TEST_F(AppFolderTest, EachStepOfTheStartDoesItsPartAlone)
{
    StartState state;
    Error error;
    ASSERT_TRUE(StartSteps::checkDataFolder(state, &error)) << error.detail().toStdString();
    EXPECT_TRUE(QFileInfo(DataFolder::path()).isDir());
    EXPECT_FALSE(QFileInfo::exists(DataFolder::databaseFile())) << "nothing opened yet";

    ASSERT_TRUE(StartSteps::openDatabase(state, &error)) << error.detail().toStdString();
    EXPECT_TRUE(QFileInfo::exists(DataFolder::databaseFile()));
    EXPECT_TRUE(state.schemaGaps.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM device_identity")), 0) << "the device is not named yet";

    ASSERT_TRUE(StartSteps::identifyDevice(state, &error)) << error.detail().toStdString();
    EXPECT_FALSE(state.pda.isEmpty());
    EXPECT_FALSE(state.settingsLost);
    EXPECT_EQ(Globals::sharedSingletonInstance().pda(), state.pda);
    EXPECT_EQ(settingOnDisk(AppDelegate::DeviceCodeKey), state.pda);
    EXPECT_FALSE(RemoteSetupIpad::isInitializationCompleted());

    ASSERT_TRUE(StartSteps::setUpFreshDevice(state, &error)) << error.detail().toStdString();
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted());
    EXPECT_EQ(value(QStringLiteral("SELECT demo FROM device_identity")), 1);
    EXPECT_EQ(settingOnDisk(BackOfficeSettings::UrlKey), AppDelegate::DemoBackOfficeUrl);

    StartSteps::keepPinLock(state);
    EXPECT_EQ(settingOnDisk(QStringLiteral("PinSecurityActive")), QStringLiteral("true"));
    StartSteps::keepSettingsCopy(state);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM device_setting WHERE key = 'BackOfficeUrl'")), 1);
    EXPECT_TRUE(state.notices.isEmpty());

    ASSERT_TRUE(QFile::remove(SettingsBundle::settingsFile()));
    StartState next;
    ASSERT_TRUE(StartSteps::identifyDevice(next, &error)) << error.detail().toStdString();
    EXPECT_TRUE(next.settingsLost);
    EXPECT_EQ(next.pda, state.pda) << "the database's code";
    StartSteps::restoreLostSettings(next);
    EXPECT_EQ(settingOnDisk(BackOfficeSettings::UrlKey), AppDelegate::DemoBackOfficeUrl);
    ASSERT_EQ(next.notices.size(), 1);
    EXPECT_EQ(next.notices.first().titleKey, QStringLiteral("alertTitleSettingsLost"));

    // A packet cut short whose file is gone is let go.
    ASSERT_TRUE(OwedPacket::owe(DatabaseConnection::forCurrentThread(), OwedPacket::fileKey(folder() + QStringLiteral("/gone.json"))));
    StartSteps::resumeOwedFiles(next);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
}

// A demo week that cannot be made leaves a working fresh device, and the start says why on screen, in
// the language of the moment it is shown.
TEST_F(AppFolderTest, AFreshDeviceWhoseDemoWeekFailsSaysSoInTheDevicesLanguage)
{
    StartState state;
    Error error;
    ASSERT_TRUE(StartSteps::checkDataFolder(state, &error)) << error.detail().toStdString();
    ASSERT_TRUE(StartSteps::openDatabase(state, &error)) << error.detail().toStdString();
    ASSERT_TRUE(StartSteps::identifyDevice(state, &error)) << error.detail().toStdString();
    AppDelegate::setDemoDataHook([](Error* e) {
        setError(e, Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderNotWritable"))
                        .withArguments({QStringLiteral("/demo")}));
        return false;
    });
    const bool setUp = StartSteps::setUpFreshDevice(state, &error);
    AppDelegate::setDemoDataHook(nullptr);
    ASSERT_TRUE(setUp) << error.detail().toStdString();
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted());
    ASSERT_EQ(state.notices.size(), 1);
    EXPECT_EQ(state.notices.first().titleKey, QStringLiteral("alertTitleDemoDocumentsMissing"));
    const QString previous = Language::currentLanguage();
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        const QString message = state.notices.first().message();
        EXPECT_TRUE(Language::hasKey(QStringLiteral("alertTitleDemoDocumentsMissing"), language));
        EXPECT_TRUE(message.startsWith(Language::translate(QStringLiteral("alertMessageDemoDocumentsMissing")).section(
                        QStringLiteral("%1"), 0, 0)))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(Language::translate(QStringLiteral("alertMessageDataFolderNotWritable"))
                                         .arg(QStringLiteral("/demo"))))
            << "the reason, in the same language: " << message.toStdString();
    }
    Language::setCurrentLanguage(previous);
}

// The demo packet an upgrade owes, when whether it is owed cannot be read: the start says so and leaves it
// owed for the next one, rather than taking it for settled.
TEST_F(AppFolderTest, TheOwedPacketStepSaysSoWhenTheOwedPacketsCannotBeRead)
{
    Error error;
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    ASSERT_TRUE(OwedPacket::owe(db, OwedPacket::Demo));
    ASSERT_GE(db.execute(QStringLiteral("ALTER TABLE owed_packet RENAME TO owed_packet_away")), 0);
    const UpgradeHookCount hook;
    StartState state;
    StartSteps::applyOwedDemoPacket(state);
    ASSERT_EQ(state.notices.size(), 1);
    EXPECT_EQ(state.notices.first().titleKey, QStringLiteral("alertTitleDemoPacketOwed"));
    const QString previous = Language::currentLanguage();
    Language::setCurrentLanguage(QStringLiteral("en"));
    EXPECT_FALSE(state.notices.first().message().contains(QLatin1Char('%'))) << state.notices.first().message().toStdString();
    Language::setCurrentLanguage(previous);
    EXPECT_EQ(hook.calls, 0);
    ASSERT_GE(db.execute(QStringLiteral("ALTER TABLE owed_packet_away RENAME TO owed_packet")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM owed_packet")), 1) << "still owed";

    // Readable again: the next start applies it to the demo device.
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
}

// A demo device set up as a shop (its own back office in the settings) is recorded as a shop's the first
// time that back office is used, not only at the next start: its settings file lost before a clean quit,
// the next upgrade does not give it the demo packet.
TEST_F(AppFolderTest, ADemoDeviceSetUpAsAShopIsRecordedAsOneAtOnce)
{
    Error error;
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT demo FROM device_identity")), 1);
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("https://backoffice.shop.example/api"),
                                                           BackOfficeSettings::UrlKey));
    EXPECT_EQ(BackOfficeSettings::baseUrl().host(), QStringLiteral("backoffice.shop.example")); // a request's way
    EXPECT_EQ(value(QStringLiteral("SELECT demo FROM device_identity")), 0);

    // Killed: no copy of the settings at quitting; the settings file lost; a new build owes its demo packet.
    ASSERT_TRUE(QFile::remove(SettingsBundle::settingsFile()));
    ASSERT_TRUE(OwedPacket::owe(DatabaseConnection::forCurrentThread(), OwedPacket::Demo));
    const UpgradeHookCount hook;
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    EXPECT_EQ(hook.calls, 0) << "the demo packet went into a shop's device";
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT demo FROM device_identity")), 0);
    EXPECT_EQ(settingOnDisk(BackOfficeSettings::UrlKey), QStringLiteral("https://backoffice.shop.example/api"))
        << "the shop's back office given back, not the demo's";
}

// The copy of the settings holds the keys worth giving back, and no password: a secret and an address with
// a user's password in it by their names only; the moment's state and keys nobody listed not at all.
TEST_F(AppFolderTest, TheSettingsCopyHoldsNoPasswordAndOnlyTheKeysWorthGivingBack)
{
    Error error;
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    const struct {
        const char* key;
        QVariant value;
        const char* copied; // "value", "name" (its name only) or "no"
    } cases[] = {
        {"BackOfficeUrl", QStringLiteral("https://shop:pw-one@backoffice.example/api"), "name"},
        {"Email/url", QStringLiteral("smtps://relay:pw-two@mail.example:465"), "name"},
        // A password with a raw "/" that a parser takes for the path, a user part with a bare "@".
        {"BackOfficeReportUrl", QStringLiteral("smtps://mailer:pw-EM/7secret@host"), "name"},
        {"shareFolder", QStringLiteral("smb://shop@branch:pw-seven@nas.lan/share"), "name"},
        {"Email/email", QStringLiteral("receipts@shop.example"), "value"},
        {"NetworkPrinterURIs", QStringList{QStringLiteral("ipp://printer.lan/ipp"), QStringLiteral("ipp://admin:pw-three@printer2.lan/ipp")}, "name"},
        {"BackOfficeApiKey", QStringLiteral("pw-four"), "name"},
        {"PrintAssistantURL", QStringLiteral("http://10.0.0.9:8080/print"), "value"},
        {"Email/user", QStringLiteral("receipts"), "value"},
        {"CashRegisterCode", QStringLiteral("CR7"), "value"},
        {"LastSalesmanCode", QStringLiteral("S9"), "no"},
        {"ProxyOfSomeTool", QStringLiteral("http://someone:pw-five@proxy.lan:3128"), "no"},
        {"NotesOfTheInstaller", QStringLiteral("ask for pw-six"), "no"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(c.value, QString::fromLatin1(c.key)));
    StartState state;
    StartSteps::keepSettingsCopy(state);

    QMap<QString, QVariant> copy;
    for (const Row& r : DatabaseConnection::forCurrentThread().query(QStringLiteral("SELECT key, value FROM device_setting")))
        copy.insert(r.value(QStringLiteral("key")).toString(), r.value(QStringLiteral("value")));
    for (const auto& [key, stored] : copy.asKeyValueRange())
        EXPECT_FALSE(stored.toString().contains(QStringLiteral("pw-"))) << key.toStdString();
    EXPECT_FALSE(copy.contains(AppDelegate::DeviceCodeKey));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        const QString copied = QString::fromLatin1(c.copied);
        EXPECT_EQ(copy.contains(key), copied != QLatin1String("no"));
        if (copied == QLatin1String("name")) {
            EXPECT_TRUE(copy.value(key).isNull());
        }
        if (copied == QLatin1String("value")) {
            EXPECT_TRUE(copy.value(key).toString().contains(c.value.toString()));
        }
    }
}

// An address written without a scheme ("user:password@host") holds a password as much as one with a scheme,
// though an address parser reads "mailer:" as the scheme and the rest as a path.
TEST_F(AppFolderTest, ASchemelessAddressWithAPasswordIsCopiedByItsNameOnly)
{
    Error error;
    ASSERT_TRUE(restart(&error)) << error.detail().toStdString();
    const struct {
        const char* address;
        bool kept;
    } cases[] = {
        {"mailer:pw-one@relay:465", false},
        {"share:pw-two@nas/share", false},
        {"share:pw-th@ree@nas/share", false},
        {"  mailer:pw-four@relay  ", false},
        {"relay.example:465", true},
        {"receipts@relay.example", true},
        {"//nas/share", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromLatin1(c.address);
        ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(address, QStringLiteral("Email/url")));
        ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringList{QStringLiteral("ipp://printer.lan/ipp"), address},
                                                               QStringLiteral("NetworkPrinterURIs")));
        StartState state;
        StartSteps::keepSettingsCopy(state);
        for (const char* key : {"Email/url", "NetworkPrinterURIs"}) {
            const Rows rows = DatabaseConnection::forCurrentThread().query(
                QStringLiteral("SELECT value FROM device_setting WHERE key = ?"), {QString::fromLatin1(key)});
            ASSERT_EQ(rows.size(), 1) << key;
            const QVariant stored = rows.first().value(QStringLiteral("value"));
            EXPECT_EQ(stored.isNull(), !c.kept) << key;
            EXPECT_FALSE(stored.toString().contains(QStringLiteral("pw-"))) << key;
            if (c.kept) {
                EXPECT_TRUE(stored.toString().contains(address.trimmed())) << key;
            }
        }
    }
}
