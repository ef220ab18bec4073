// The start at the edges of a device's life: a settings file lost, an upgrade interrupted, a folder that
// cannot be written, a damaged database, a folder left open to others.
#include "AppTestFolder.h"

#include "support/SqlDump.h"
#include "support/TestChild.h"

#include "app/AppDelegate.h"
#include "app/DataFolderLock.h"
#include "app/DeviceSettingsCopy.h"
#include "app/GlobalsDelegateObject.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/PropertyList.h"
#include "core/SettingsBundle.h"
#include "sync/BackOfficeSettings.h"
#include "sync/InitialPacket.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* const kUpgradeChildFolder = "TAMEIO_UPGRADE_CHILD_DIR";

qint64 startValue(const QString& sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

QString startText(const QString& sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().first().toString();
}

// The settings file as it is on the disk: no copy held in memory answers for it.
QString onDisk(const QString& key)
{
    return QSettings(SettingsBundle::settingsFile(), QSettings::IniFormat).value(key).toString();
}

// The screens' language for a while, put back afterwards.
class StartLanguage {
public:
    explicit StartLanguage(const QString& code)
        : m_previous(Language::currentLanguage())
    {
        Language::setCurrentLanguage(code);
    }
    ~StartLanguage() { Language::setCurrentLanguage(m_previous); }
    StartLanguage(const StartLanguage&) = delete;
    StartLanguage& operator=(const StartLanguage&) = delete;

private:
    QString m_previous;
};

// The start of the next process on the same folder: everything held in memory goes.
bool restartApplication(Error* error, QList<AppDelegate::StartNotice>* notices = nullptr)
{
    DatabaseConnection::setDatabaseFile(QString());
    PersistentRecord::uncacheAllModels();
    Globals::sharedSingletonInstance().setPda(QString());
    return AppDelegate::prepareDataWithError(error, nullptr, notices);
}

QFileDevice::Permissions modeOf(const QString& path)
{
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFile::permissions(path) & (owner | others);
}

} // namespace

// A shop's device (its own back office) loses its settings file and starts a new build: it stays the shop,
// its back office, register and print assistant come back from the database, and the key that could not is
// named in the user's language.
TEST_F(AppFolderTest, ALostSettingsFileNeverMakesAShopADemoAndWhatTheDatabaseKnowsComesBack)
{
    const QString shopUrl = QStringLiteral("https://backoffice.shop.example/api");
    QDir().mkpath(folder());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(shopUrl, BackOfficeSettings::UrlKey));
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("shop-key"), BackOfficeSettings::ApiKeyKey));
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("http://10.0.0.9:8080/print"),
                                                           QStringLiteral("PrintAssistantURL")));
    Error error;
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR7")); // the first login's choice
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    // The shop's own data since: a store renamed, the manager's password changed.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    ASSERT_GE(db.execute(QStringLiteral("UPDATE store SET descr = 'Our shop' WHERE code = 'S01'")), 0);
    ASSERT_GE(db.execute(QStringLiteral("UPDATE iuser SET password = 'shop-digest' WHERE code = 'manager'")), 0);
    // The new build finds something to upgrade, and the settings file is gone.
    ASSERT_GE(db.execute(QStringLiteral("DROP TRIGGER item_search_after_insert")), 0);
    ASSERT_TRUE(QFile::remove(SettingsBundle::settingsFile()));
    // The running application quits after the loss: its copy at quitting keeps what the file held.
    ASSERT_TRUE(DeviceSettingsCopy::keep(db));

    QList<AppDelegate::StartNotice> notices;
    ASSERT_TRUE(restartApplication(&error, &notices)) << error.detail().toStdString();
    EXPECT_EQ(QDir(DataFolder::path() + QStringLiteral("/backups")).entryList(QDir::Files).size(), 1) << "upgraded";
    EXPECT_EQ(startText(QStringLiteral("SELECT descr FROM store WHERE code = 'S01'")), QStringLiteral("Our shop"));
    EXPECT_EQ(startText(QStringLiteral("SELECT password FROM iuser WHERE code = 'manager'")), QStringLiteral("shop-digest"));
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
    EXPECT_EQ(onDisk(BackOfficeSettings::UrlKey), shopUrl);
    EXPECT_EQ(onDisk(QStringLiteral("PrintAssistantURL")), QStringLiteral("http://10.0.0.9:8080/print"));
    EXPECT_EQ(onDisk(GlobalsDelegateObject::CashRegisterCodeKey), QStringLiteral("CR7"));
    EXPECT_EQ(onDisk(BackOfficeSettings::ApiKeyKey), QString()) << "a secret is never kept elsewhere";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().titleKey, QStringLiteral("alertTitleSettingsLost"));
    QStringList texts;
    for (const char* language : {"el", "en"}) {
        StartLanguage scope(QString::fromLatin1(language));
        const QString text = notices.first().message();
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(QStringLiteral("BackOfficeApiKey")));
        EXPECT_TRUE(text.contains(QStringLiteral("CR7")));
        EXPECT_TRUE(text.contains(shopUrl));
        EXPECT_FALSE(text.contains(QStringLiteral("%")));
        texts << text;
    }
    EXPECT_NE(texts.first(), texts.last());

    // The next start has its settings file again: nothing more to say.
    ASSERT_TRUE(restartApplication(&error, &notices)) << error.detail().toStdString();
    EXPECT_TRUE(notices.isEmpty());
}

// A device of an earlier build, which kept no copy of its settings, loses the file: its register comes back
// from its newest document, it is not taken for a demo (nobody knows it was one), and the alert says that
// whatever else the file held is unknown.
TEST_F(AppFolderTest, ALostSettingsFileOfAnEarlierBuildGivesBackTheRegisterOfTheNewestDocument)
{
    QDir().mkpath(folder());
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-15-ac11ffa.sql"), DataFolder::databaseFile());
    QList<AppDelegate::StartNotice> notices;
    Error error;
    ASSERT_TRUE(restartApplication(&error, &notices)) << error.detail().toStdString();
    EXPECT_EQ(Globals::sharedSingletonInstance().pda(), QStringLiteral("PDA-1319F692"));
    EXPECT_EQ(onDisk(GlobalsDelegateObject::CashRegisterCodeKey), QStringLiteral("CR1"));
    EXPECT_EQ(onDisk(BackOfficeSettings::UrlKey), QString()) << "never the demo's address over a device nobody knows";
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
    EXPECT_TRUE(startValue(QStringLiteral("SELECT demo IS NULL FROM device_identity")));
    ASSERT_EQ(notices.size(), 1);
    StartLanguage scope(QStringLiteral("en"));
    EXPECT_TRUE(notices.first().message().contains(Language::translate(QStringLiteral("labelSettingsWhateverElse"))));
}

// The child: upgrades the folder's database and is killed right after the upgrade committed, before the
// demo packet it owes is applied (a start step runs between the two).
TEST(StartEdgesChild, UpgradesAndIsKilledBeforeTheDemoPacket)
{
    const QString folder = qEnvironmentVariable(kUpgradeChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the interrupted upgrade's child";
    CoreTestApplication::ensure();
    qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
    AppDelegate::addStartStep([](Error*) {
        std::fflush(nullptr);
        ::raise(SIGKILL);
        return true;
    });
    Error error;
    AppDelegate::prepareDataWithError(&error);
    std::printf("NOT KILLED %s\n", qPrintable(error.detail()));
}

// An earlier demo device whose first start of the new build is killed after the upgrade's commit: the next
// start still applies this version's demo packet (the manager's numbering right), and only once.
TEST_F(AppFolderTest, AnUpgradeKilledBeforeItsDemoPacketAppliesItAtTheNextStart)
{
    QDir().mkpath(folder());
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-14-c2c6f05.sql"), DataFolder::databaseFile());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("PDA-2E7E68E8"), AppDelegate::DeviceCodeKey));

    QProcess child;
    QProcessEnvironment env = testChildEnvironment();
    env.insert(QString::fromLatin1(kUpgradeChildFolder), folder());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StartEdgesChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    {
        auto db = DatabaseConnection::openSeparate(DataFolder::databaseFile());
        ASSERT_EQ(db->query(QStringLiteral("SELECT count(*) AS n FROM owed_packet")).value(0).value(QStringLiteral("n")).toInt(), 1)
            << "the upgrade committed and owes the packet";
        ASSERT_EQ(db->query(QStringLiteral("SELECT edit_document_sequence AS e FROM iuser WHERE code = 'manager'"))
                      .value(0)
                      .value(QStringLiteral("e"))
                      .toInt(),
                  0);
    }

    QList<AppDelegate::StartNotice> notices;
    Error error;
    ASSERT_TRUE(restartApplication(&error, &notices)) << error.detail().toStdString();
    EXPECT_EQ(startValue(QStringLiteral("SELECT edit_document_sequence FROM iuser WHERE code = 'manager'")), 1);
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
    EXPECT_EQ(startValue(QStringLiteral("SELECT demo FROM device_identity")), 1);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(QDir(DataFolder::path() + QStringLiteral("/backups")).entryList(QDir::Files).size(), 1);
}

// A packet that fails is said at the start and tried again at every start until it goes in.
TEST_F(AppFolderTest, AFailedDemoPacketAfterAnUpgradeIsSaidAndTriedAgain)
{
    QDir().mkpath(folder());
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-14-c2c6f05.sql"), DataFolder::databaseFile());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("PDA-2E7E68E8"), AppDelegate::DeviceCodeKey));
    int tries = 0;
    bool printerFails = true;
    struct HookReset {
        ~HookReset() { AppDelegate::setDemoUpgradeHook(nullptr); }
    } hookReset;
    AppDelegate::setDemoUpgradeHook([&](Error* e) {
        ++tries;
        if (printerFails)
            setError(e, Error::errorWithTranslationKey(QStringLiteral("alertMessagePropertyListNotSaved"))
                            .withArguments({QStringLiteral("setupPrinters.plist")}));
        return !printerFails;
    });
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        printerFails = start < 3;
        QList<AppDelegate::StartNotice> notices;
        Error error;
        ASSERT_TRUE(restartApplication(&error, &notices)) << error.detail().toStdString();
        EXPECT_EQ(tries, start);
        EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), printerFails ? 1 : 0);
        ASSERT_EQ(notices.size(), printerFails ? 1 : 0);
        if (printerFails) {
            EXPECT_EQ(notices.first().titleKey, QStringLiteral("alertTitleDemoPacketOwed"));
            StartLanguage scope(QStringLiteral("en"));
            EXPECT_TRUE(notices.first().message().contains(QStringLiteral("setupPrinters.plist")))
                << notices.first().message().toStdString();
        }
    }
    Error error;
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    EXPECT_EQ(tries, 3) << "not applied again once it went in";
}

// A folder that cannot be written is not "already running"; a damaged database is not "try again".
TEST_F(AppFolderTest, AFolderThatCannotBeWrittenAndADamagedDatabaseAreNamedForWhatTheyAre)
{
    const QString readOnly = m_dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly);
    bool mounted = false;
    if (::geteuid() == 0) {
        // Root writes through a folder's mode: a read-only file system stops it.
        mounted = ::mount("tmpfs", readOnly.toUtf8().constData(), "tmpfs", MS_RDONLY, "size=1m") == 0;
        if (!mounted)
            GTEST_SKIP() << "running as root without a read-only mount, a folder's mode cannot stop a write";
    } else {
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    Error error;
    EXPECT_FALSE(DataFolderLock::acquire(readOnly, &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDataFolderNotWritable"));
    EXPECT_TRUE(error.errorMessage().contains(QDir::toNativeSeparators(readOnly))) << error.errorMessage().toStdString();
    if (mounted)
        ::umount(readOnly.toUtf8().constData());
    else
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A healthy database, then two kinds of damage: a file that is no database, and broken pages.
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    // Closed, so that its log is in the file.
    DatabaseConnection::closeForCurrentThread();
    DatabaseConnection::setDatabaseFile(QString());
    QFile file(DataFolder::databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray healthy = file.readAll();
    file.close();
    ASSERT_GT(healthy.size(), 8192);
    QByteArray brokenPages = healthy;
    for (qsizetype i = 100; i < 4096; ++i)
        brokenPages[i] = char(0x5a);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no database", QByteArray("These are not the pages of a database.\n").repeated(300)},
        {"broken pages", brokenPages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataFolder::databaseFile() + QStringLiteral("-wal"));
        QFile::remove(DataFolder::databaseFile() + QStringLiteral("-shm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        error = Error();
        EXPECT_FALSE(restartApplication(&error));
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseDamaged")) << error.detail().toStdString();
        for (const char* language : {"el", "en"}) {
            StartLanguage scope(QString::fromLatin1(language));
            const QString text = error.errorMessage();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(DataFolder::databaseFile()))) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(DataFolder::path() + QStringLiteral("/backups"))))
                << text.toStdString();
        }
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes) << "the damaged file is left as it was";
        file.close();
    }
}

// A data folder an earlier build left open to others (755, its files 644) is closed at the start; the lock
// file, the Library folder and a property list written now are the owner's only from the start.
TEST_F(AppFolderTest, AnExistingDataFolderIsMadeTheOwnersOnlyAtTheStart)
{
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto openDir = open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QString library = folder() + QStringLiteral("/Library");
    QDir().mkpath(library);
    const QString printers = library + QStringLiteral("/setupPrinters.plist");
    const QString settings = folder() + QStringLiteral("/settings.ini");
    for (const QString& f : {printers, settings}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f == printers ? PropertyList::toXml(QVariantList{}) : QByteArray("[General]\n"));
        file.close();
        ASSERT_TRUE(QFile::setPermissions(f, open));
    }
    ASSERT_TRUE(QFile::setPermissions(library, openDir));
    ASSERT_TRUE(QFile::setPermissions(folder(), openDir));
    // Not the application's: a folder pointed at by mistake keeps what it held as it was.
    const QString script = folder() + QStringLiteral("/backup.sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    ASSERT_TRUE(QFile::setPermissions(script, openDir));

    Error error;
    ASSERT_TRUE(DataFolderLock::acquire(folder(), &error)) << error.detail().toStdString();
    EXPECT_EQ(modeOf(DataFolderLock::lockFileName(folder())), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    const auto file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto dir = file | QFileDevice::ExeOwner;
    EXPECT_EQ(modeOf(folder()), dir);
    EXPECT_EQ(modeOf(library), dir);
    EXPECT_EQ(modeOf(printers), file);
    EXPECT_EQ(modeOf(settings), file);
    EXPECT_EQ(modeOf(DataFolderLock::lockFileName(folder())), file);
    EXPECT_EQ(modeOf(script), openDir);

    // Made now: a new Library folder, a list written anew.
    ASSERT_TRUE(QDir(library).removeRecursively());
    ASSERT_TRUE(PropertyList::writeFile(QDir(DataFolder::libraryFolder()).filePath(QStringLiteral("setupPrinters.plist")),
                                        QVariantList{}, &error));
    EXPECT_EQ(modeOf(library), dir);
    EXPECT_EQ(modeOf(printers), file);
    DataFolderLock::release();
}

// A back office's packet of a whole catalogue is cut short after some of its pieces (a failure the database
// reports near its end, as a full disk would): the pieces written stay and the packet stays owed; the next
// start applies it again from its start, in the background, and it goes in whole. A packet file that is gone
// by then is let go with a line in the log (the back office's next packet brings its rows).
TEST_F(AppFolderTest, APacketCutShortIsCompletedByTheNextStart)
{
    Error error;
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    constexpr int Items = 20000;
    QJsonArray rows;
    for (int i = 0; i < Items; ++i)
        rows.append(QJsonObject{{"code", QStringLiteral("Q%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {"descr", QStringLiteral("Ποτήρι κρασιού %1").arg(i)},
                                {"vat_category", 1},
                                {"price", 2.5}});
    const QString file = QDir(folder()).filePath(QStringLiteral("catalogue.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"packet", "initial"}, {"tables", QJsonObject{{"item", rows}}}}).toJson());
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    ASSERT_GE(db.execute(QStringLiteral("CREATE TRIGGER cut_short BEFORE INSERT ON item WHEN NEW.code = 'Q019990' "
                                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")),
              0);
    const auto packet = InitialPacket::readFile(file, &error);
    ASSERT_TRUE(packet);
    ASSERT_FALSE(InitialPacket::apply(*packet, db, nullptr, &error, file));
    const qint64 written = startValue(QStringLiteral("SELECT count(*) FROM item WHERE code LIKE 'Q%'"));
    EXPECT_GT(written, 0);
    EXPECT_LT(written, Items);
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), 1);
    ASSERT_GE(db.execute(QStringLiteral("DROP TRIGGER cut_short")), 0);

    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return startValue(QStringLiteral("SELECT count(*) FROM owed_packet")) == 0; }, 60000));
    SynchroDB::sharedSynchroDB().stopSynchronizer();
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM item WHERE code LIKE 'Q%'")), Items);

    // Cut short again, and the file gone before the next start.
    ASSERT_GE(db.execute(QStringLiteral("DELETE FROM item WHERE code LIKE 'Q%'")), 0);
    ASSERT_GE(db.execute(QStringLiteral("CREATE TRIGGER cut_short BEFORE INSERT ON item WHEN NEW.code = 'Q019990' "
                                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")),
              0);
    ASSERT_FALSE(InitialPacket::apply(*packet, db, nullptr, &error, file));
    ASSERT_GE(db.execute(QStringLiteral("DROP TRIGGER cut_short")), 0);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(restartApplication(&error)) << error.detail().toStdString();
    EXPECT_EQ(startValue(QStringLiteral("SELECT count(*) FROM owed_packet")), 0);
    EXPECT_FALSE(SynchroDB::sharedSynchroDB().isRunning());
}
