// The night the autumn change repeats 03:00-03:59 at an Athens till: a receipt of the first pass and a
// start in the second read the same stored text differently from the clock, yet nothing is held; a clock
// really set back in that hour still is.
#include "ShopDayClockTest.h"

#include "db/DatabaseConnection.h"
#include "retail/shared/DocumentClock.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/shared/PosTranMaster.h"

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

// The register opened at 03:50 summer time closes twenty minutes later, at 03:10 winter time, through the
// record layer: the database's rule compares moments, not the texts. A closing an earlier build stored dated
// before its opening is signed as it is; a closing really dated before its opening is still refused by the
// database itself.
TEST_F(ClockChangeHourTest, ARegisterOfTheFirstPassClosesInTheSecondAndAnOldInvertedClosingIsSigned)
{
    clock = utc(25, 0, 50);
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    const auto opening = day.openingMap();
    ASSERT_TRUE(opening);

    clock = utc(25, 1, 10);
    ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
    auto master = PosTranMaster::initWithMapAndPda(*opening, ShopDay::Pda).value();
    ASSERT_TRUE(master);
    master->preparePosTranMasterToClose();
    ASSERT_TRUE(master->save(&error)) << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 1 "
                                       "AND start LIKE '2026-10-25 03:50%' AND finish LIKE '2026-10-25 03:10%'")),
              1);

    // An earlier build's closing 20 minutes before its opening, then its signature.
    db.exec(QStringLiteral("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, closed, "
                           "curdate, status, has_sign) SELECT 1, pda, store, cash_register, iuser, "
                           "'2026-10-20 18:30:00', '2026-10-20 18:10:00.000', 1, curdate, 1, 0 "
                           "FROM pos_tran_master WHERE map = ?"),
            {*opening});
    auto old = PosTranMaster::initWithMapAndPda(1, ShopDay::Pda).value();
    ASSERT_TRUE(old);
    old->setHas_sign(1);
    EXPECT_TRUE(old->save(&error)) << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT has_sign FROM pos_tran_master WHERE map = 1")), 1);

    // Past the record layer, the database's own rule on an opening's closing.
    const struct {
        const char* name;
        const char* start;
        const char* finish;
        bool refused;
    } closings[] = {
        {"a minute before its opening", "2026-10-20 18:30:00", "2026-10-20 18:29:00.000", true},
        {"the second pass's 03:10 after a first pass's 03:50", "2026-10-25 03:50:00.000", "2026-10-25 03:10:00.000", false},
        {"02:59 summer time, before the 03:50 of the first pass", "2026-10-25 03:50:00.000", "2026-10-25 02:59:00.000", true},
        {"03:50 of the second pass, before 04:10 winter time", "2026-10-25 04:10:00.000", "2026-10-25 03:50:00.000", true},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("UPDATE pos_tran_master SET start = ?, finish = NULL WHERE map = 1"),
                {QString::fromLatin1(c.start)});
        error = Error();
        const int changed = DatabaseConnection::forCurrentThread().execute(
            QStringLiteral("UPDATE pos_tran_master SET finish = ? WHERE map = 1"), {QString::fromLatin1(c.finish)}, &error);
        EXPECT_EQ(changed < 0, c.refused) << error.detail().toStdString();
    }
}

// Receipts at 03:30 and 03:50 summer time, then at 03:07 and 03:20 winter time: the history lists them newest
// first as they were issued, the second pass's above the first's, whatever their wall-clock texts say.
TEST_F(ClockChangeHourTest, TheHistoryListsTheSecondPassAboveTheFirst)
{
    clock = utc(25, 0, 30);
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    for (const QDateTime& at : {utc(25, 0, 30), utc(25, 0, 50), utc(25, 1, 7), utc(25, 1, 20)}) {
        clock = at;
        ASSERT_TRUE(cashSaleFinished(&error)) << error.detail().toStdString();
    }
    const QList<RetailTransactionsObject> rows = RetailTransactionsObject::fetchRetailSalesHistory(
        QDateTime(QDate(2026, 10, 25), QTime(0, 0)), QDateTime(QDate(2026, 10, 25), QTime(23, 59, 59)), nullptr, 0,
        &error);
    ASSERT_TRUE(error.isNull()) << error.detail().toStdString();
    QStringList listed;
    for (const RetailTransactionsObject& row : rows)
        listed << QString::number(row.seq_nr.value_or(0)) + QLatin1Char(' ') + row.curdate.toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("4 03:20"), QStringLiteral("3 03:07"), QStringLiteral("2 03:50"),
                                   QStringLiteral("1 03:30")}));
}
