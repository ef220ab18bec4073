/*
 * Checks that refreshing one customer sends the expected statement to the back office and writes
 * the answered row to the customer table and the customer cache, and that a failed refresh leaves
 * the stored data alone. The fixture starts a fake back office, stores its URL in the settings and
 * seeds two customers. A test then scripts the office's answer, makes the refresh call and reads
 * back the received statement and the stored row.
 */
#include "SyncTestEnvironment.h"
#include "peers/DemoBackOfficeAnswers.h"
#include "peers/FakeBackOffice.h"
#include "support/TempDatabase.h"

#include "records/Customer.h"
#include "sync/BackOfficeSettings.h"
#include "sync/SynchroTableDbupddate.h"

#include <gtest/gtest.h>

namespace {

class CustomerRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The office must be running before its URL is stored. If the start fails, ASSERT ends
        // SetUp and the test body is not run.
        ASSERT_TRUE(office.start());
        env.setSetting(BackOfficeSettings::UrlKey, office.url());
        // The second customer has the code O'N1 and a NULL mobile, so a mobile found on it later
        // can only come from a refresh.
        db.exec("INSERT INTO customer (code, fname, lname, mobile, city) VALUES "
                "('C0002', 'Maria', 'Konstantinou', '6944000001', 'Thessaloniki'), ('O''N1', 'Pat', 'O''Neil', NULL, NULL)");
        // The customer cache belongs to the class, not to the fixture, so entries from an earlier
        // test could outlive that test's database.
        Customer::uncacheClassModelDictionary();
    }
    QString mobileOf(const QString& code)
    {
        const auto c = Customer::loadWithKey({code});
        return c ? c->mobile() : QStringLiteral("<none>");
    }
    SyncTestEnvironment env;
    TempDatabase db;
    FakeBackOffice office;
};

} // namespace

TEST_F(CustomerRefreshTest, TheAnsweredRowIsWrittenAndCached)
{
    // Each answered string is a column name, "[:]" and the value. The unknown column must not fail
    // the refresh, and the quote in the email must reach the table unchanged.
    office.setRowsForStatementPrefix(QStringLiteral("EXEC spc_refresh_customer"),
                                     {{"code[:]C0002", "mobile[:]6944999999", "city[:]Θεσσαλονίκη",
                                       "unknown_column[:]x", "email[:]a'b@example.com"}});
    std::shared_ptr<Customer> refreshed;
    Error error;
    ASSERT_TRUE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName(
        "C0002", "pt_sales", &error, &refreshed))
        << error.detail().toStdString();
    EXPECT_EQ(office.receivedStatements().value(0),
              QStringLiteral("EXEC spc_refresh_customer @code = N'C0002' ,@table_name = N'pt_sales'"));
    EXPECT_EQ(mobileOf("C0002"), QStringLiteral("6944999999"));
    const auto stored = Customer::loadWithKey({QStringLiteral("C0002")});
    EXPECT_EQ(stored->email(), QStringLiteral("a'b@example.com"));
    EXPECT_EQ(stored->fname(), QStringLiteral("Maria")); // columns not answered stay
    // Two null pointers would compare equal, so refreshed is checked first. The comparison after
    // it asks for the same object, not for an equal copy.
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(Customer::cachedCustomerForCode("C0002"), refreshed);
}

// A code holding a quote reaches the back office doubled inside its literal.
TEST_F(CustomerRefreshTest, AQuoteInTheCodeIsDoubled)
{
    office.setRowsForStatementPrefix(QStringLiteral("EXEC spc_refresh_customer"),
                                     {{"code[:]O'N1", "mobile[:]6955000005"}});
    ASSERT_TRUE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("O'N1", "pt_sales"));
    EXPECT_EQ(office.receivedStatements().value(0),
              QStringLiteral("EXEC spc_refresh_customer @code = N'O''N1' ,@table_name = N'pt_sales'"));
    EXPECT_EQ(mobileOf("O'N1"), QStringLiteral("6955000005"));
}

// An error, no row, an answer about another customer or no back office at all: nothing changes.
TEST_F(CustomerRefreshTest, FailuresChangeNothing)
{
    // The call asks for C0002 but the answer is about C0009: the refresh must fail and must not
    // insert a C0009 row either.
    office.setRowsForStatementPrefix(QStringLiteral("EXEC spc_refresh_customer"),
                                     {{"code[:]C0009", "mobile[:]6900000000"}});
    EXPECT_FALSE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("C0002", "pt_sales"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM customer WHERE code = 'C0009'"), 0);

    office.setRowsForStatementPrefix(QStringLiteral("EXEC spc_refresh_customer"), {});
    EXPECT_FALSE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("C0002", "pt_sales"));

    office.setError(QStringLiteral("procedure failed"));
    Error error;
    EXPECT_FALSE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("C0002", "pt_sales", &error));
    EXPECT_TRUE(error);

    // From here on the calls no longer reach the fake office, so this case has to come last.
    env.setSetting(BackOfficeSettings::UrlKey, QStringLiteral("http://127.0.0.1:%1").arg(SyncTestEnvironment::closedPort()));
    EXPECT_FALSE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("C0002", "pt_sales"));
    // One read after all four failures covers them together: the seeded mobile is still there.
    EXPECT_EQ(mobileOf("C0002"), QStringLiteral("6944000001"));
}

// The demo back office answers the refresh of C0002 with a newer mobile, and nothing for others.
TEST_F(CustomerRefreshTest, TheDemoBackOfficeRefreshesC0002)
{
    DemoBackOfficeAnswers answers;
    QString problem;
    ASSERT_TRUE(answers.loadFile(":/demo/backoffice.json", &problem)) << problem.toStdString();
    // The lambda holds answers by reference, so answers must live until the last refresh call
    // below.
    office.setAnswerer([&answers](const QString& statement, QList<QStringList>* rows, QString*) {
        return answers.answer(statement, QDate::currentDate(), rows);
    });
    ASSERT_TRUE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("C0002", "pt_sales"));
    EXPECT_EQ(mobileOf("C0002"), QStringLiteral("6944000077"));
    EXPECT_FALSE(SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName("O'N1", "pt_sales"));
    EXPECT_EQ(mobileOf("O'N1"), QString());
}
