// A demo device made by a build from before the printers: after the upgrade it prints vouchers and receipts
// on the demo printer as a fresh demo device does.
#include "support/GuiTestApplication.h"
#include "support/SqlDump.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/demo/DemoPrinter.h"
#include "retail/print/SetupPrinters.h"
#include "retail/shell/ui/RetailModule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Puts an older database dump in the data folder, runs the start's data preparation over it and
// then asks for the printers of one form.
TEST(AppUpgrade, AnEarlierDemoDeviceGetsTheDemoPrinterForTheFormsOfThisVersion)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
    GuiTestApplication::ensure();
    registerRetailModule();
    // Loaded before the preparation runs, so that the start meets an existing database to upgrade
    // instead of making a new one.
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-14-c2c6f05.sql"), DataFolder::databaseFile());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("PDA-2E7E68E8"), AppDelegate::DeviceCodeKey));

    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    const QVariantList voucherPrinters = SetupPrinters::getPrintersForPrintFormCode(QStringLiteral("VCH"));
    // Exactly one: an empty list would leave first() without an element, and a second entry would
    // mean that the form got more than the demo printer.
    ASSERT_EQ(voucherPrinters.size(), 1);
    EXPECT_EQ(voucherPrinters.first().toMap().value(SetupPrintersKeys::kURLString).toString(),
              QString::fromLatin1(DemoPrinter::kUrl));

    // Cached records and the database file belong to the process, so they are reset before the
    // next test uses another folder.
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    qputenv("TAMEIO_DATA_DIR", previous);
}
