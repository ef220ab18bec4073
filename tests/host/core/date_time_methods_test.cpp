#include "LanguageScope.h"
#include "support/ZoneScope.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/MadeUpMoments.h"

#include <gtest/gtest.h>

namespace {
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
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
                if (c.now.time() >= QTime(0, 2)) {
                    EXPECT_LE(got, c.now.addSecs(-59)) << got.toString(Qt::ISODateWithMs).toStdString();
                }
                // Hours apart stay apart at any minute: two made-up documents do not fall on one moment.
                if (previous.isValid()) {
                    EXPECT_GT(got, previous) << "the order of the day holds";
                }
            }
            previous = got;
        }
    }
    // Midday: the morning opening lands in the night, the evening's last document just before noon.
    const QDateTime noon = at(2024, 12, 4, 12, 0);
    EXPECT_LT(madeUpMomentOfDay(day, QTime(7, 0), noon), at(2024, 12, 4, 4, 1));
    EXPECT_GT(madeUpMomentOfDay(day, QTime(20, 59), noon), at(2024, 12, 4, 11, 50));
}

// On the mornings of the clock changes too: every made-up time is a moment of the wall clock, before the
// clock, in the day's order, and its stored text reads back as such.
TEST(DateTimeMethods, madeUpMomentsOfTheClockChangesAreValidLocalTimesBeforeTheClock)
{
    ZoneScope athens("Europe/Athens");
    QList<QTime> times;
    for (int minutes = 0; minutes < 21 * 60; minutes += 7)
        times << QTime(0, 0).addSecs(minutes * 60 + 30);
    const struct {
        const char* name;
        QDateTime now;
    } cases[] = {
        {"spring 03:59:59 before the change", utc(2026, 3, 29, 0, 59, 59)},
        {"spring 04:10", utc(2026, 3, 29, 1, 10)},
        {"spring 06:30", utc(2026, 3, 29, 3, 30)},
        {"spring 08:30", utc(2026, 3, 29, 5, 30)},
        {"autumn 03:30 summer time", utc(2026, 10, 25, 0, 30)},
        {"autumn 03:30 winter time", utc(2026, 10, 25, 1, 30)},
        {"autumn 03:00:20 winter time", utc(2026, 10, 25, 1, 0, 20)},
        {"autumn 06:30", utc(2026, 10, 25, 4, 30)},
        {"spring 00:00:20", utc(2026, 3, 28, 22, 0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime now = c.now.toLocalTime();
        const QDate day = now.date();
        QDateTime previous;
        QString previousText;
        for (const QTime& time : times) {
            const QDateTime got = madeUpMomentOfDay(day, time, now);
            ASSERT_TRUE(got.isValid()) << time.toString().toStdString();
            EXPECT_EQ(got.date(), day);
            EXPECT_LT(got, now);
            const QString text = DateTimeMethods::getDateTimeStringFromDate(got);
            const QDateTime read = DateTimeMethods::dateFromDbText(text);
            EXPECT_EQ(read, got) << text.toStdString();
            EXPECT_LT(read, now) << text.toStdString();
            if (previous.isValid()) {
                EXPECT_GE(got, previous) << text.toStdString();
                EXPECT_GE(text, previousText) << "stored texts sort as their moments";
            }
            previous = got;
            previousText = text;
        }
    }
    // A day's time the spring change skipped, on another day than the clock's, is still a moment of that day.
    const QDateTime skipped = madeUpMomentOfDay(QDate(2026, 3, 29), QTime(3, 30), utc(2026, 3, 30, 10, 0).toLocalTime());
    EXPECT_TRUE(skipped.isValid());
    EXPECT_EQ(skipped.date(), QDate(2026, 3, 29));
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
        if (read.isValid()) {
            EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << c.text;
        }
    }
    // The written form reads back to the same text and wall clock as Qt's own parser of that format reads
    // it; to the same moment, but in the second pass of a repeated hour, which reads as its first.
    const QDateTime now = QDateTime::currentDateTime();
    const QString written = DateTimeMethods::getDateTimeStringFromDate(now);
    const QDateTime read = DateTimeMethods::dateFromDbText(written);
    const QDateTime parsed = QDateTime::fromString(written, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_EQ(DateTimeMethods::getDateTimeStringFromDate(read), written);
    EXPECT_EQ(read.date(), parsed.date());
    EXPECT_EQ(read.time(), parsed.time());
    EXPECT_LE(read, now);
    EXPECT_TRUE(read == now || read.offsetFromUtc() > now.offsetFromUtc()) << written.toStdString();
}

// Stored times carry no offset, and the hour an autumn change repeats is written twice: read back, each such
// time is its first pass, in whichever pass the reading process is, so that lists, sums and the clock check
// compare them alike and none reads as ahead of the clock that wrote it. The hour the spring change skips
// is never written by the clock; a made-up time there reads as the hour after.
TEST(DateTimeMethods, storedTimesOfTheClockChangesReadAsOneMomentInEitherPass)
{
    ZoneScope athens("Europe/Athens");
    const struct {
        const char* text;
        QDateTime moment;
    } cases[] = {
        {"2026-10-25 02:59:59.999", utc(2026, 10, 24, 23, 59, 59).addMSecs(999)},
        {"2026-10-25 03:00:00.000", utc(2026, 10, 25, 0, 0)},
        {"2026-10-25 03:30:00.000", utc(2026, 10, 25, 0, 30)},
        {"2026-10-25 03:59:59", utc(2026, 10, 25, 0, 59, 59)},
        {"2026-10-25T03:30:00", utc(2026, 10, 25, 0, 30)},
        {"2026-10-25 04:00:00.000", utc(2026, 10, 25, 2, 0)},
        {"2026-03-29 02:59:00.000", utc(2026, 3, 29, 0, 59)},
        {"2026-03-29 03:30:00.000", utc(2026, 3, 29, 1, 30)},
        {"2026-03-29 04:30:00.000", utc(2026, 3, 29, 1, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime read = DateTimeMethods::dateFromDbText(QString::fromUtf8(c.text));
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(read.toUTC(), c.moment);
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
        const QDateTime formatted = GlobalFormatters::dbDateTimeFormatter().dateFromString(QString::fromUtf8(c.text));
        if (formatted.isValid()) {
            EXPECT_EQ(formatted.toUTC(), c.moment) << "the database's formatter reads it as the same moment";
        }
    }
    // Both passes of 03:30 write one text, which reads as the first; neither reads as ahead of its clock.
    for (const QDateTime& clock : {utc(2026, 10, 25, 0, 30).toLocalTime(), utc(2026, 10, 25, 1, 30).toLocalTime()}) {
        const QString written = DateTimeMethods::getDateTimeStringFromDate(clock);
        EXPECT_EQ(written, QStringLiteral("2026-10-25 03:30:00.000"));
        const QDateTime read = DateTimeMethods::dateFromDbText(written);
        EXPECT_EQ(read.toUTC(), utc(2026, 10, 25, 0, 30));
        EXPECT_LE(read, clock);
        EXPECT_EQ(DateTimeMethods::getDateTimeStringFromDate(read), written);
    }
    // A wall clock names one moment, and the same one twice over.
    EXPECT_EQ(DateTimeMethods::localMoment(QDate(2026, 10, 25), QTime(3, 30)),
              DateTimeMethods::localMoment(QDate(2026, 10, 25), QTime(3, 30)));
    EXPECT_FALSE(DateTimeMethods::localMoment(QDate(2026, 2, 30), QTime(3, 30)).isValid());
    EXPECT_FALSE(DateTimeMethods::localMoment(QDate(2026, 3, 29), QTime()).isValid());
    {
        // Without a clock change nothing moves.
        ZoneScope utcZone("UTC");
        EXPECT_EQ(DateTimeMethods::dateFromDbText(QStringLiteral("2026-10-25 03:30:00.000")).toUTC(),
                  utc(2026, 10, 25, 3, 30));
    }
}
