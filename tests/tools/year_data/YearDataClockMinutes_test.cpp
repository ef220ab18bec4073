/*
 * Generates a small two-day folder at each of three awkward starting moments and compares its
 * latest document, payment and register opening times with the clock read once generation ends.
 * Each case sets its zone and a running clock first, then generates and queries through the
 * thread's connection, and last resets the process-wide state for the next case.
 */
#include "support/GuiTestApplication.h"
#include "support/ZoneScope.h"

#include "YearData.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

// A folder made at the minutes that once broke the generator: its made-up keys met just after midnight,
// and on the morning of the spring change its made-up times fell in the hour that never happens. Each is
// made whole, every record with a time of its own, none after the clock.
TEST(YearDataClockMinutesTest, AFolderIsMadeWholeAtTheHardMinutes)
{
    GuiTestApplication::ensure();
    // Starts are given in UTC because a local time can be ambiguous: 03:30 in Athens happens twice
    // on the autumn morning, and 01:30 UTC is the second.
    const auto utc = [](int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
    };
    const struct {
        const char* name;
        const char* zone;
        QDateTime start;
    } cases[] = {
        {"20 s after midnight", "UTC", utc(12, 17, 0, 0, 20)},
        {"spring change 06:30 in Athens", "Europe/Athens", utc(3, 29, 3, 30)},
        {"autumn change 03:30 winter time in Athens", "Europe/Athens", utc(10, 25, 1, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneScope zone(c.zone);
        QTemporaryDir dir;
        // Converted only once the zone is in place: 03:30 UTC on 29 March becomes 06:30, already
        // summer time.
        const QDateTime start = c.start.toLocalTime();
        QElapsedTimer running;
        running.start();
        GlobalMethods::setClock([start, running] { return start.addMSecs(running.elapsed()); });
        YearDataOptions options = YearData::scaledOptions(2);
        options.folder = dir.filePath(QStringLiteral("shop"));
        options.documentsPerDay = 10;
        options.items = 0;
        options.customers = 0;
        options.now = GlobalMethods::now();
        options.today = options.now.date();
        Error error;
        const bool made = YearData::generate(options, &error);
        const QString madeBy = DateTimeMethods::getDateTimeStringFromDate(GlobalMethods::now());
        // Not an ASSERT, which would return from the test and skip the resets below.
        EXPECT_TRUE(made) << error.errorMessage().toStdString() << " " << error.detail().toStdString();
        if (made) {
            for (const char* sql : {"SELECT MAX(curdate) FROM dt", "SELECT MAX(insdate) FROM dt", "SELECT MAX(curdate) FROM ct",
                                    "SELECT MAX(start) FROM pos_tran_master"}) {
                const Rows rows = DatabaseConnection::forCurrentThread().query(QString::fromLatin1(sql));
                // MAX over an empty table still gives one row, holding NULL. It reads as empty
                // text, which would pass the comparison with the clock, hence the separate
                // emptiness check.
                const QString latest = rows.isEmpty() ? QString() : rows.first().first().toString();
                EXPECT_FALSE(latest.isEmpty()) << sql;
                EXPECT_LE(latest, madeBy) << sql;
            }
            // MAX passes over missing times, so they are counted here.
            const Rows empty = DatabaseConnection::forCurrentThread().query(
                QStringLiteral("SELECT COUNT(*) FROM dt WHERE IFNULL(curdate, '') = '' OR IFNULL(insdate, '') = ''"));
            EXPECT_EQ(empty.isEmpty() ? -1 : empty.first().first().toLongLong(), 0) << "a document without its time";
        }
        GlobalMethods::setClock({});
        DocumentClock::reset();
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
    }
}
