// A clock set back after a receipt: the restarts with the clock a day and two weeks behind number nothing
// until a manager confirms the clock or it is right again; a clock a moment behind (the time service's
// correction) numbers as ever. With the clock behind no payment moves money: the terminal hears nothing.
#include "ShopDayClockTest.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

class ClockBehindTest : public ShopDayClockTest {
protected:
    ClockBehindTest() { clock = QDateTime(QDate(2026, 12, 15), QTime(18, 0)); }
    // A sale of item A in cash, finished (numbered, dated, sent and printed) or refused.
    std::shared_ptr<SalesTransactionObject> cashSale(Error* error)
    {
        auto sale = day.newSale(QStringLiteral("ALP"), {day.itemA}, error);
        return sale && day.pay(*sale, 12.40, error) ? sale : nullptr;
    }
    QStringList issued()
    {
        QStringList out;
        for (const Row& r : DatabaseConnection::forCurrentThread().query(
                 QStringLiteral("SELECT seq_nr, curdate FROM dt WHERE doccode = 'ALP' ORDER BY seq_nr")))
            out << r.value(QStringLiteral("seq_nr")).toString() + QLatin1Char(' ')
                    + r.value(QStringLiteral("curdate")).toString().left(10);
        return out;
    }

    static qint64 scalar(const char* sql)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(QString::fromLatin1(sql));
        return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
    }
};

} // namespace

TEST_F(ClockBehindTest, AClockSetBackHoldsNumberingUntilAManagerConfirmsOrTheClockIsRight)
{
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    auto sale = cashSale(&error);
    ASSERT_TRUE(sale && day.finish(sale, &error)) << error.detail().toStdString();
    const QDateTime receipt = clock;

    const struct {
        const char* name;
        QDateTime clock;
        bool held;
        const char* day;
    } cases[] = {
        {"a day back", receipt.addDays(-1), true, "2026-12-14"},
        {"two weeks back", receipt.addDays(-14), true, "2026-12-01"},
        {"a minute back", receipt.addSecs(-60), false, "2026-12-15"},
        {"right again", receipt.addDays(1), false, "2026-12-16"},
    };
    QStringList expected = issued();
    ASSERT_EQ(expected.size(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock = c.clock;
        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(DocumentClock::isNumberingHeld(), c.held);
        sale = cashSale(&error);
        ASSERT_TRUE(sale) << error.detail().toStdString();
        error = Error();
        if (c.held) {
            EXPECT_FALSE(day.finish(sale, &error));
            EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageClockBehind"));
            EXPECT_TRUE(error.errorMessage().contains(receipt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
                << error.errorMessage().toStdString();
            EXPECT_TRUE(error.errorMessage().contains(c.clock.toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
                << error.errorMessage().toStdString();
            EXPECT_EQ(issued(), expected) << "nothing numbered, nothing dated";
            // Refused again as long as nobody confirms; a user without the numbering right cannot.
            EXPECT_FALSE(DocumentClock::mayConfirm(QStringLiteral("cashier")));
            EXPECT_TRUE(DocumentClock::mayConfirm(QStringLiteral("manager")));
            DocumentClock::confirmByManager(QStringLiteral("manager"));
        }
        ASSERT_TRUE(day.finish(sale, &error)) << error.errorMessage().toStdString() << error.detail().toStdString();
        expected << QString::number(expected.size() + 1) + QLatin1Char(' ') + QString::fromLatin1(c.day);
        EXPECT_EQ(issued(), expected);
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
    }
}

// The clock 35 minutes behind the newest receipt, at a night kiosk: whichever way the customer pays, nothing
// leaves the till. A card payment is refused before a byte reaches the terminal, in the guard's own words; a
// cash payment's finish is refused as ever; each sale stays parked with its line. A manager's confirmation
// (kept across the restart) lets each be paid as it was meant, and only then does the terminal hear of them.
TEST_F(ClockBehindTest, WithTheClockBehindNoPaymentReachesTheTerminalUntilAManagerConfirms)
{
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    auto first = cashSale(&error);
    ASSERT_TRUE(first && day.finish(first, &error)) << error.detail().toStdString();
    const QDateTime receipt = clock;
    clock = receipt.addSecs(-35 * 60);
    ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
    ASSERT_TRUE(DocumentClock::isNumberingHeld());
    const QStringList before = issued();

    const struct {
        const char* name;
        double cash;
        double card;
    } cases[] = {
        {"cash", 12.40, 0},
        {"card on the terminal", 0, 12.40},
        {"cash and card", 5.00, 7.40},
    };
    QList<qint64> parked;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sale = day.newSale(QStringLiteral("ALP"), {day.itemA}, &error);
        ASSERT_TRUE(sale) << error.detail().toStdString();
        parked << *sale->dt()->map();
        error = Error();
        if (c.card > 0) {
            EXPECT_FALSE(day.charge(sale, c.card, &error).has_value()) << "the terminal charged the card";
        } else {
            ASSERT_TRUE(day.pay(*sale, c.cash, &error)) << error.detail().toStdString();
            EXPECT_FALSE(day.finish(sale, &error));
        }
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageClockBehind"));
        EXPECT_TRUE(error.errorMessage().contains(receipt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
            << error.errorMessage().toStdString();
        EXPECT_EQ(day.terminal.connectionCount(), 0) << "the terminal was reached";
        EXPECT_TRUE(day.terminal.receivedFrames().isEmpty());
        EXPECT_EQ(issued(), before) << "nothing numbered";
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM card_request"), 0) << "no charge written down: none was asked";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM card_approval"), 0);
    EXPECT_EQ(day.registerSums(), (QMap<QString, double>{{QStringLiteral("01"), 12.40}}));

    // The manager confirms; the confirmation outlives a restart. Each parked sale is paid as meant.
    DocumentClock::confirmByManager(QStringLiteral("manager"));
    ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
    ASSERT_FALSE(DocumentClock::isNumberingHeld()) << "the confirmation did not survive the restart";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto sale = day.resumeParked(parked.at(i), &error);
        ASSERT_TRUE(sale) << error.detail().toStdString();
        EXPECT_EQ(sale->totalTransactionItems(), 1) << "the parked sale lost its line";
        if (cases[i].card > 0) {
            ASSERT_TRUE(day.charge(sale, cases[i].card, &error)) << error.errorMessage().toStdString();
        }
        ASSERT_TRUE(day.pay(*sale, cases[i].cash, &error)) << error.detail().toStdString();
        ASSERT_TRUE(day.finish(sale, &error)) << error.errorMessage().toStdString();
    }
    EXPECT_EQ(day.terminal.connectionCount(), 2) << "one request per card payment, after the confirmation";
    EXPECT_EQ(issued().size(), before.size() + 3);
    EXPECT_EQ(day.registerSums(),
              (QMap<QString, double>{{QStringLiteral("01"), 29.80}, {QStringLiteral("02"), 19.80}}));
    EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
}
