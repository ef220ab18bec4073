// A clock set back after a receipt: the restarts with the clock a day and two weeks behind number nothing
// until a manager confirms the clock or it is right again; a clock a moment behind (the time service's
// correction) numbers as ever.
#include "ShopDayFixture.h"

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "retail/shell/DocumentClock.h"

#include <gtest/gtest.h>

namespace {

class ClockBehindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalMethods::setClock([this] { return m_clock; });
    }
    void TearDown() override
    {
        day.stop();
        GlobalMethods::setClock(nullptr);
        DocumentClock::reset();
        if (m_previousDataDir.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }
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

    TempDatabase db;
    ShopDay day;
    QDateTime m_clock = QDateTime(QDate(2026, 12, 15), QTime(18, 0));

private:
    QByteArray m_previousDataDir;
};

} // namespace

TEST_F(ClockBehindTest, AClockSetBackHoldsNumberingUntilAManagerConfirmsOrTheClockIsRight)
{
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    auto sale = cashSale(&error);
    ASSERT_TRUE(sale && day.finish(sale, &error)) << error.detail().toStdString();
    const QDateTime receipt = m_clock;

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
        m_clock = c.clock;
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
