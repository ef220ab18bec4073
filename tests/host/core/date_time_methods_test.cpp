#include "LanguageScope.h"

#include "core/DateTimeMethods.h"
#include "core/MadeUpMoments.h"

#include <gtest/gtest.h>

namespace {
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}
} // namespace

TEST(DateTimeMethods, dayStartAndEnd)
{
    const QDateTime d = at(2024, 2, 29, 13, 45, 10, 500);
    EXPECT_EQ(DateTimeMethods::getDateStart(d), at(2024, 2, 29));
    EXPECT_EQ(DateTimeMethods::getDateEnd(d), at(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(DateTimeMethods::getDateStart(d).timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(DateTimeMethods::getDateStart(QDateTime()).isValid());
    EXPECT_FALSE(DateTimeMethods::getDateEnd(QDateTime()).isValid());
}

TEST(DateTimeMethods, dayDifferencesCountCalendarDays)
{
    const struct {
        QDateTime from, to;
        int days;
    } cases[] = {
        {at(2024, 3, 1, 23, 59), at(2024, 3, 2, 0, 1), 1},
        {at(2024, 3, 1, 0, 0), at(2024, 3, 1, 23, 59), 0},
        {at(2024, 3, 2, 8), at(2024, 3, 1, 20), -1},
        {at(2023, 12, 31, 12), at(2024, 3, 1, 12), 61},
        {QDateTime(), at(2024, 3, 1), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeMethods::getDayDiffFromToDate(c.from, c.to), c.days)
            << c.from.toString().toStdString() << " -> " << c.to.toString().toStdString();
}

TEST(DateTimeMethods, daysBetweenDatesAreTheirDayStarts)
{
    const QList<QDateTime> days = DateTimeMethods::getDatesArrayFromDateToDate(at(2024, 2, 28, 18), at(2024, 3, 1, 9));
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days.at(0), at(2024, 2, 28));
    EXPECT_EQ(days.at(1), at(2024, 2, 29));
    EXPECT_EQ(days.at(2), at(2024, 3, 1));
    EXPECT_EQ(DateTimeMethods::getDatesArrayFromDateToDate(at(2024, 3, 1, 9), at(2024, 3, 1, 10)).size(), 1);
    EXPECT_TRUE(DateTimeMethods::getDatesArrayFromDateToDate(at(2024, 3, 2), at(2024, 3, 1)).isEmpty());
}

TEST(DateTimeMethods, gmtDatesKeepTheWallClock)
{
    const QDateTime local = at(2024, 6, 15, 0, 30);
    const QDateTime gmt = DateTimeMethods::convertDateToGMTDate(local);
    EXPECT_EQ(gmt.timeSpec(), Qt::UTC);
    EXPECT_EQ(gmt.date(), local.date());
    EXPECT_EQ(gmt.time(), local.time());
    EXPECT_EQ(DateTimeMethods::convertDateFromGMTDate(gmt), local);

    // A period from the local day start to the local day end, as the history queries need it.
    EXPECT_EQ(DateTimeMethods::getDateTimeStringFromDate(DateTimeMethods::getDateStartForGMTDate(gmt)),
              QStringLiteral("2024-06-15 00:00:00.000"));
    EXPECT_EQ(DateTimeMethods::getDateTimeStringFromDate(DateTimeMethods::getDateEndForGMTDate(gmt)),
              QStringLiteral("2024-06-15 23:59:59.999"));
    EXPECT_EQ(DateTimeMethods::convertDateFromGMTDate(DateTimeMethods::getDateStartForGMTDate(gmt)), at(2024, 6, 15));
}

TEST(DateTimeMethods, displayTexts)
{
    const QDateTime d = at(2024, 12, 4, 9, 5, 3, 120);
    EXPECT_EQ(DateTimeMethods::getDisplayDateStringFromDate(d), QStringLiteral("04/12/2024"));
    EXPECT_EQ(DateTimeMethods::getDisplayDateTimeStringFromDate(d), QStringLiteral("04/12/2024 09:05"));
    EXPECT_EQ(DateTimeMethods::getDateTimeStringFromDate(d), QStringLiteral("2024-12-04 09:05:03.120"));
    EXPECT_EQ(DateTimeMethods::getDisplayDateTimeStringFromDate(QDateTime()), QString());
    {
        LanguageScope scope(QStringLiteral("en"));
        EXPECT_EQ(DateTimeMethods::getDisplayDateMonthStringFromDate(d), QStringLiteral("04 Dec 2024"));
    }
    {
        LanguageScope scope(QStringLiteral("el"));
        const QString greek = DateTimeMethods::getDisplayDateMonthStringFromDate(d);
        EXPECT_TRUE(greek.startsWith(QStringLiteral("04 Δεκ"))) << greek.toStdString();
        EXPECT_TRUE(greek.endsWith(QStringLiteral(" 2024")));
    }
}

// Made-up documents of today (the demo's, a generated shop's) never lie ahead of the clock: a device
// started at night would otherwise take its own clock for one that is behind.
TEST(DateTimeMethods, madeUpMomentsOfTodayStayBeforeNowInTheirOrder)
{
    const QDate day(2024, 12, 4);
    const QList<QTime> times{QTime(7, 0), QTime(8, 0, 0, 1), QTime(10, 5, 30), QTime(18, 5, 30), QTime(20, 33, 11)};
    struct Case {
        const char* name;
        QDateTime now;
        bool asGiven;
    } cases[] = {
        {"two at night", at(2024, 12, 4, 2, 0), false},
        {"20 s after midnight", at(2024, 12, 4, 0, 0, 20), false},
        {"59 s after midnight", at(2024, 12, 4, 0, 0, 59), false},
        {"a minute after midnight", at(2024, 12, 4, 0, 1), false},
        {"midday", at(2024, 12, 4, 12, 0), false},
        {"after the shop day", at(2024, 12, 4, 21, 30), true},
        {"the next day", at(2024, 12, 5, 2, 0), true},
        {"the day before", at(2024, 12, 3, 23, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime previous;
        for (const QTime& time : times) {
            const QDateTime got = madeUpMomentOfDay(day, time, c.now);
            EXPECT_EQ(got.date(), day);
            if (c.asGiven) {
                EXPECT_EQ(got.time(), time);
            } else {
                EXPECT_LT(got, c.now) << got.toString(Qt::ISODateWithMs).toStdString();
                // A minute short of the clock once the day has had two; before that, half of what it had.
                if (c.now.time() >= QTime(0, 2))
                    EXPECT_LE(got, c.now.addSecs(-59)) << got.toString(Qt::ISODateWithMs).toStdString();
                // Hours apart stay apart at any minute: two made-up documents do not fall on one moment.
                if (previous.isValid())
                    EXPECT_GT(got, previous) << "the order of the day holds";
            }
            previous = got;
        }
    }
    // Midday: the morning opening lands in the night, the evening's last document just before noon.
    const QDateTime noon = at(2024, 12, 4, 12, 0);
    EXPECT_LT(madeUpMomentOfDay(day, QTime(7, 0), noon), at(2024, 12, 4, 4, 1));
    EXPECT_GT(madeUpMomentOfDay(day, QTime(20, 59), noon), at(2024, 12, 4, 11, 50));
}

// Stored texts are read by position; each form must read as the format parser reads it, and a text the
// positions do not fit (a wrong digit, a day that does not exist) as before.
TEST(DateTimeMethods, storedTextsReadAsTheirFormats)
{
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2026-06-15 10:23:45.123", at(2026, 6, 15, 10, 23, 45, 123)},
        {"2026-06-15 10:23:45", at(2026, 6, 15, 10, 23, 45)},
        {"2026-06-15 10:23", at(2026, 6, 15, 10, 23)},
        {"2026-06-15T10:23:45.120", at(2026, 6, 15, 10, 23, 45, 120)},
        {"2026-06-15T10:23:45", at(2026, 6, 15, 10, 23, 45)},
        {"  2026-12-31 23:59:59.999 ", at(2026, 12, 31, 23, 59, 59, 999)},
        {"2024-02-29 00:00:00.000", at(2024, 2, 29)},
        {"2026-06-15", at(2026, 6, 15)},
        {"2026-06-15 late", at(2026, 6, 15)},
        {"2026-02-30 10:00:00.000", QDateTime()},
        {"2026-06-15 24:00:00.000", at(2026, 6, 15)},
        {"2026-06-15 10:2x:45.123", at(2026, 6, 15)},
        {"20260615 102345", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime read = DateTimeMethods::dateFromDbText(QString::fromUtf8(c.text));
        EXPECT_EQ(read, c.expected) << c.text;
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        if (read.isValid())
            EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << c.text;
    }
    // The written form reads back to the same moment, and as Qt's own parser of that format reads it.
    const QDateTime now = QDateTime::currentDateTime();
    const QString written = DateTimeMethods::getDateTimeStringFromDate(now);
    EXPECT_EQ(DateTimeMethods::dateFromDbText(written), now);
    EXPECT_EQ(DateTimeMethods::dateFromDbText(written), QDateTime::fromString(written, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}
