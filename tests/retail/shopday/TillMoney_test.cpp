// Money that leaves the till or is owed to it, on the shop day's demo data with restarts between the steps:
// a till expense paid out lowers the register's cash; a gift card is issued only when paid in full, whoever
// finishes the document.
#include "ShopDayFixture.h"

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/Payway.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "retail/checkout/SalesPaymentRows.h"

#include <gtest/gtest.h>

namespace {

class TillMoneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        Error error;
        ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
        ASSERT_TRUE(day.openRegister(100, &error)) << error.detail().toStdString();
    }
    void TearDown() override
    {
        day.stop();
        if (m_previousDataDir.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }
    void restart()
    {
        Error error;
        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
    }

    TempDatabase db;
    ShopDay day;

private:
    QByteArray m_previousDataDir;
};

#define TILL_OK(call)                                                                                          \
    do {                                                                                                       \
        Error e_;                                                                                              \
        ASSERT_TRUE(call(&e_)) << #call << ": " << e_.errorMessage().toStdString() << " " << e_.detail().toStdString(); \
    } while (0)

} // namespace

// "Till expenses" 12.40 paid out of a till that took 20.00: the register's cash (on the cashier's screen and
// at closing, both from the register's payment rows) is 7.60, after a restart too.
TEST_F(TillMoneyTest, ATillExpensePaidOutLowersTheRegistersCash)
{
    std::shared_ptr<SalesTransactionObject> sale;
    TILL_OK([&](Error* e) { return (sale = day.newSale("ALP", {day.itemA, day.itemB}, e)) && day.pay(*sale, 20.00, e); });
    TILL_OK([&](Error* e) { return day.finish(sale, e); });
    sale.reset();
    restart();
    EXPECT_EQ(day.registerSums(), (QMap<QString, double>{{"01", 20.00}}));

    std::shared_ptr<SalesTransactionObject> expense;
    TILL_OK([&](Error* e) {
        return (expense = day.newSale("EXO", {}, e)) && expense->addVariableModels({Variable::cachedVariable("EXP01")}, e)
            && expense->refreshTransactionModelWithValueForColumn(expense->variableTranModelsArray().first(), 12.40,
                                                                   QStringLiteral("linevalue"), e);
    });
    EXPECT_DOUBLE_EQ(expense->totalPayValue(), 12.40);
    // The document is paid (its payment button opens the payment screen): the cash goes out of the till.
    EXPECT_FALSE(expense->dt()->documentModel()->payway_doctype().isEmpty());
    TILL_OK([&](Error* e) { return day.pay(*expense, 12.40, e); });
    TILL_OK([&](Error* e) { return day.finish(expense, e); });
    const qint64 map = *expense->dt()->map();
    expense.reset();
    restart();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '01' AND sign = -1 AND value = 12.4", {map}), 1);
    EXPECT_EQ(day.registerSums(), (QMap<QString, double>{{"01", 7.60}}));
}

// A gift card of 50.00 with 30.00 paid: the document object refuses to finish it (nothing stored, no card
// issued, nothing in the till); with the other 20.00 it finishes, and after a restart the card holds 50.00.
TEST_F(TillMoneyTest, AGiftCardIssueIsFinishedOnlyWhenPaidInFull)
{
    std::shared_ptr<SalesTransactionObject> issue;
    TILL_OK([&](Error* e) {
        return (issue = day.newSale("GCI", {}, e)) && issue->addGiftcardWithCodeAndValue(ShopDay::Card, 50, e);
    });
    const auto header = issue->dt();
    SalesPaymentRows rows;
    rows.setHeader(header);
    rows.setPaywayDoctype(header->documentModel()->payway_doctype());
    rows.setTotalPayValue(issue->totalPayValue());
    rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode(QStringLiteral("01")), 30.00);
    rows.checkBottomViewStatus();
    EXPECT_FALSE(rows.isDoneEnabled()) << "the payment screen refuses it";
    Error error;
    ASSERT_TRUE(issue->applyCtModelsAndUpdateWithError(rows.rows(), false, &error));

    EXPECT_FALSE(issue->finalizeTransactionWithError(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDocumentNotFullyPaid"));
    const QString message = error.errorMessage();
    for (const char* amount : {"30", "50", "20"})
        EXPECT_TRUE(message.contains(QLatin1String(amount))) << message.toStdString();
    EXPECT_FALSE(header->isFinalized());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM dt WHERE map = ?", {*header->map()}), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ct WHERE map = ?", {*header->map()}), 0);
    EXPECT_FALSE(GiftcardTran::isIssuedCode(ShopDay::Card));
    EXPECT_EQ(day.registerSums(), (QMap<QString, double>{}));

    TILL_OK([&](Error* e) { return day.pay(*issue, 20.00, e); });
    TILL_OK([&](Error* e) { return day.finish(issue, e); });
    issue.reset();
    restart();
    EXPECT_EQ(GiftcardTran::balanceCentsForCode(ShopDay::Card), 5000);
    EXPECT_EQ(day.registerSums(), (QMap<QString, double>{{"01", 50.00}}));
}
