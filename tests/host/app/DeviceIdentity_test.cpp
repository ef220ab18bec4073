// The device stays itself across starts: its code, its keys and its numbering, also when the settings
// file cannot be written.
#include "AppTestFolder.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "sync/RemoteSetupIpad.h"

#include <QDir>
#include <QFile>

namespace {

qint64 scalar(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

} // namespace

TEST_F(AppFolderTest, UnwritableSettingsStopTheStartAndTheDeviceStaysItself)
{
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    const QString pda = Globals::sharedSingletonInstance().pda();
    ASSERT_FALSE(pda.isEmpty());
    ASSERT_TRUE(RemoteSetupIpad::isInitializationCompleted(pda));
    // The device has issued numbers since its first packet.
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM document_sequence")), 0);
    DatabaseConnection::forCurrentThread().execute(QStringLiteral("UPDATE document_sequence SET seq_nr = 500"));

    // A folder where the file was: no process, not even one run by root, can write the file.
    const QString settings = SettingsBundle::settingsFile();
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkdir(settings));
    EXPECT_FALSE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("x"), QStringLiteral("Probe"), &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageSettingsNotWritable"));
    error = Error();
    EXPECT_FALSE(AppDelegate::prepareDataWithError(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageSettingsNotWritable"));
    EXPECT_TRUE(error.errorMessage().contains(settings)) << error.errorMessage().toStdString();
    EXPECT_EQ(AppDelegate::deviceCode(), pda) << "the database keeps the code";

    // The settings file lost for good: the next start is the same device, its packet not applied again.
    ASSERT_TRUE(QDir().rmdir(settings));
    Globals::sharedSingletonInstance().setPda(QString());
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(Globals::sharedSingletonInstance().pda(), pda);
    EXPECT_EQ(SettingsBundle::readFromSettingsValueForKey(AppDelegate::DeviceCodeKey).toString(), pda);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM remote_setup_ipad")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(seq_nr) FROM document_sequence")), 500);
}

TEST_F(AppFolderTest, KeysStartAboveTheLargestStoredOneWhenTheClockWentBack)
{
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    // A key made by an earlier run whose clock was ahead.
    const qint64 earlier = GlobalMethods::getKeydateFromDate(QDateTime(QDate(2031, 5, 1), QTime(9, 30)));
    DatabaseConnection::forCurrentThread().execute(
        QStringLiteral("INSERT INTO dt_temp (map, pda, doccode) VALUES (?, ?, 'X')"),
        {earlier, Globals::sharedSingletonInstance().pda()});

    GlobalMethods::setKeydateClock([] { return QDateTime(QDate(2020, 1, 1), QTime(8, 0)); });
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)); // the restart
    const qint64 first = GlobalMethods::keydate();
    const qint64 second = GlobalMethods::keydate();
    GlobalMethods::setKeydateClock(nullptr);
    EXPECT_GT(first, earlier);
    EXPECT_GT(second, first);
}

TEST_F(AppFolderTest, DataFolderSettingsAndDatabaseAreTheOwnersOnly)
{
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(DataFolder::path()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(DataFolder::path()) & QFileDevice::ExeOwner);
    for (const QString& file : {SettingsBundle::settingsFile(), DataFolder::databaseFile(),
                                DataFolder::databaseFile() + QStringLiteral("-wal")}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFile::permissions(file) & (ownerOnly | others), ownerOnly);
    }
    // A settings file left readable by others is closed at the next write.
    QFile::setPermissions(SettingsBundle::settingsFile(), ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("k"), QStringLiteral("BackOfficeApiKey")));
    EXPECT_EQ(QFile::permissions(SettingsBundle::settingsFile()) & (ownerOnly | others), ownerOnly);
}
