// The night the autumn change repeats 03:00-03:59 at an Athens till: a receipt of the first pass and a
// start in the second read the same stored text differently from the clock, yet nothing is held; a clock
// really set back in that hour still is.
#include "ShopDayClockTest.h"

#include "db/DatabaseConnection.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

namespace {

class ClockChangeHourTest : public ShopDayClockTest {
protected:
    ClockChangeHourTest()
        : ShopDayClockTest("Europe/Athens")
    {
    }
    bool cashSaleFinished(Error* error)
    {
        auto sale = day.newSale(QStringLiteral("ALP"), {day.itemA}, error);
        return sale && day.pay(*sale, 12.40, error) && day.finish(sale, error);
    }
    static QStringList receipts()
    {
        QStringList out;
        for (const Row& r : DatabaseConnection::forCurrentThread().query(
                 QStringLiteral("SELECT seq_nr, curdate FROM dt WHERE doccode = 'ALP' ORDER BY seq_nr")))
            out << r.value(QStringLiteral("seq_nr")).toString() + QLatin1Char(' ')
                    + r.value(QStringLiteral("curdate")).toString().left(16);
        return out;
    }
    // Athens' clock at a moment given in UTC (summer time is UTC+3, winter time UTC+2).
    static QDateTime utc(int day, int hour, int minute)
    {
        return QDateTime(QDate(2026, 10, day), QTime(hour, minute), Qt::UTC).toLocalTime();
    }
};

} // namespace

TEST_F(ClockChangeHourTest, TheRepeatedHourHoldsNothingButAClockSetBackInItIsHeld)
{
    // 03:50 summer time, then the clocks go back at 04:00.
    clock = utc(25, 0, 50);
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    ASSERT_TRUE(cashSaleFinished(&error)) << error.detail().toStdString();

    const struct {
        const char* name;
        QDateTime clock;
        bool held;
        const char* stored;
    } cases[] = {
        // Its text, 03:50, reads as later than the clock's 03:10 of winter time; the moment is earlier.
        {"20 minutes later, 03:10 winter time", utc(25, 1, 10), false, "2026-10-25 03:10"},
        {"03:20 winter time, after a receipt of 03:10 winter time", utc(25, 1, 20), false, "2026-10-25 03:20"},
        {"set back to 02:30 summer time", utc(24, 23, 30), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock = c.clock;
        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(DocumentClock::isNumberingHeld(), c.held);
        const QStringList before = receipts();
        error = Error();
        const bool finished = cashSaleFinished(&error);
        EXPECT_EQ(finished, !c.held) << error.errorMessage().toStdString();
        if (c.stored) {
            ASSERT_EQ(receipts().size(), before.size() + 1);
            EXPECT_EQ(receipts().last(), QString::number(before.size() + 1) + QLatin1Char(' ') + QLatin1String(c.stored));
        } else {
            EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageClockBehind"));
            EXPECT_EQ(receipts(), before) << "nothing numbered, nothing dated";
        }
    }
}
