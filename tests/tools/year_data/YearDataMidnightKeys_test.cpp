#include "support/GuiTestApplication.h"
#include "support/ZoneScope.h"

#include "YearData.h"

#include "core/GlobalMethods.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

qint64 count(const char* sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(QString::fromLatin1(sql));
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

} // namespace

// Just after midnight today's made-up times are drawn into the part of the day already past, so the keys of
// today crowd into a few hundred milliseconds. The generator's moment is fixed when it starts; the demo's
// documents and cash movements are made a little later by the device's clock, whose window is a little wider.
// A copy must still take no key the application gave: a movement's key is held by its payment row alone.
TEST(YearDataMidnightKeysTest, CopiesTakeNoKeyTheApplicationGaveJustAfterMidnight)
{
    GuiTestApplication::ensure();
    ZoneScope zone("UTC");
    const QDateTime start(QDate(2027, 1, 1), QTime(0, 0, 0, 300), Qt::UTC);
    // How far the device's clock has run on when the demo is made.
    for (const int later : {0, 39, 52, 156, 169, 377}) {
        SCOPED_TRACE(later);
        QTemporaryDir dir;
        YearDataOptions options = YearData::scaledOptions(2);
        options.folder = dir.filePath(QStringLiteral("shop"));
        options.documentsPerDay = 20;
        options.items = 0;
        options.customers = 0;
        options.now = start.toLocalTime();
        options.today = options.now.date();
        const QDateTime device = options.now.addMSecs(later);
        GlobalMethods::setClock([device] { return device; });
        Error error;
        const bool made = YearData::generate(options, &error);
        EXPECT_TRUE(made) << error.errorMessage().toStdString() << " " << error.detail().left(400).toStdString();
        if (made) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct c JOIN dt d ON d.map = c.map AND d.pda = c.pda "
                            "WHERE c.payway_doctype IN ('CIN', 'COUT', 'TRF')"),
                      0)
                << "a document keyed as a cash movement";
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct c WHERE c.payway_doctype IN ('CIN', 'COUT', 'TRF')"), 3)
                << "the demo's movements of today";
            EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp t JOIN dt d ON d.map = t.map AND d.pda = t.pda"), 0)
                << "a document keyed as the parked sale";
        }
        GlobalMethods::setClock({});
        DocumentClock::reset();
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
    }
}
