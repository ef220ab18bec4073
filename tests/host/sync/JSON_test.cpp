/*
 * Sends procedure calls through JSON to a fake back office and checks both ends: the statements
 * and header the peer received, and the rows or Error the caller got. Settings in the test
 * environment choose the address, time limit and key, so a test changes them between calls to move
 * from one situation to the next. A table of cases covers RemoteCell, which splits a cell's text
 * into name and value. LogCapture gathers log output while the key test runs, so that the key can
 * be searched for there too.
 */
#include "SyncTestEnvironment.h"
#include "peers/FakeBackOffice.h"

#include "sync/BackOfficeSettings.h"
#include "sync/JSON.h"
#include "sync/RemoteCell.h"

#include <QLoggingCategory>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

class JSONTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running against a peer that never
        // started.
        ASSERT_TRUE(office.start());
        env.setSetting(BackOfficeSettings::UrlKey, office.url());
    }
    SyncTestEnvironment env;
    FakeBackOffice office;
};

// Every log line written while it lives, whatever its category or level.
class LogCapture {
public:
    // The list is static and may hold lines from an earlier capture, so it is emptied before the
    // handler goes in.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tameio.*=true"));
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on logging.
    static QStringList captured()
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    // Static because Qt takes a plain function pointer as handler, which is also why the lines are
    // not a member. Qt may call it from several threads at once, hence the lock. The previous
    // handler is not called, so captured lines are not printed.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        lines() << message;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(JSONTest, ProcedureCallWithAppendedParametersReachesTheBackOfficeAndGivesItsRows)
{
    office.setRowsForStatementPrefix(QStringLiteral("EXEC spc_tavro_balance_cash_register"),
                                     {{"1[:]CR01", "2[:]123.45"}, {"1[:]CR02", "2[:]0"}});
    // Both parameters are appended with a leading comma, so callers need not know which one comes
    // first; the comma before the first is gone by the time the statement reaches the peer.
    const QString text = JSON::getQuerySyntaxForProcedure(QStringLiteral("spc_tavro_balance_cash_register"))
        + QStringLiteral(" ,@cash_registers = N'%1'").arg(JSON::quoteSqlLiteral(QStringLiteral("CR01,CR02")))
        + QStringLiteral(" ,@type_payway = N'%1'").arg(JSON::quoteSqlLiteral(QStringLiteral("1")));

    Error error;
    const QList<QStringList> rows = JSON::getStatementsForQuery(text, &error);

    EXPECT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), (QStringList{"1[:]CR01", "2[:]123.45"}));
    // The first parameter follows the procedure name without a comma: valid for the back office.
    EXPECT_EQ(office.receivedStatements(),
              QStringList{"EXEC spc_tavro_balance_cash_register @cash_registers = N'CR01,CR02' ,@type_payway = N'1'"});

    // A statement no rows were set for: no rows and no error.
    EXPECT_TRUE(JSON::getStatementsForQuery(QStringLiteral("EXEC spc_other"), &error).isEmpty());
    // The same Error object went through both calls, so an empty result is told from a failure by
    // this object alone.
    EXPECT_TRUE(error.isNull());
}

TEST_F(JSONTest, AValueHoldingAnApostropheStaysInsideItsLiteral)
{
    EXPECT_EQ(JSON::quoteSqlLiteral(QStringLiteral("O'Neil's")), QStringLiteral("O''Neil''s"));
    EXPECT_EQ(JSON::quoteSqlLiteral(QString()), QString());

    const QString text = JSON::getQuerySyntaxForProcedure(QStringLiteral("spc_x"))
        + QStringLiteral(" ,@code = N'%1'").arg(JSON::quoteSqlLiteral(QStringLiteral("A'; DROP TABLE dt; --")));
    Error error;
    JSON::getStatementsForQuery(text, &error);
    // The apostrophe after A arrives doubled, so the literal closes at the last quote and the DROP
    // stays part of the value.
    EXPECT_EQ(office.receivedStatements().value(0), QStringLiteral("EXEC spc_x @code = N'A''; DROP TABLE dt; --'"));
}

TEST(RemoteCell, SplitsAtTheFirstSeparatorAndTrimsOnlyTheName)
{
    struct Case {
        QString cell;
        bool isCell;
        QString name;
        QString value;
    };
    // In "3[:]a[:]b" the second separator belongs to the value. " 2 \r\n[:] 12.50 " gives the name
    // "2" but keeps the spaces around 12.50. An empty name or value still makes a cell; a text
    // without the full separator does not.
    const QList<Case> cases = {
        {"1[:]CR01", true, "1", "CR01"},
        {" 2 \r\n[:] 12.50 ", true, "2", " 12.50 "},
        {"3[:]a[:]b", true, "3", "a[:]b"},
        {"4[:]", true, "4", ""},
        {"[:]x", true, "", "x"},
        {"5:x", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case& c : cases) {
        const auto cell = RemoteCell::fromText(c.cell);
        ASSERT_EQ(cell.has_value(), c.isCell) << c.cell.toStdString();
        if (cell) {
            EXPECT_EQ(cell->name, c.name) << c.cell.toStdString();
            EXPECT_EQ(cell->value, c.value) << c.cell.toStdString();
        }
    }
}

TEST_F(JSONTest, TheBackOfficesErrorTextBecomesABlockingError)
{
    office.setError(QStringLiteral("Procedure spc_x failed: no such register"));
    Error error;
    const auto rows = JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_TRUE(rows.isEmpty());
    // The peer did answer here, so its own words become the message, unlike the translated keys
    // used when no answer comes.
    EXPECT_EQ(error.errorType(), Error::Blocking);
    EXPECT_EQ(error.errorMessage(), QStringLiteral("Procedure spc_x failed: no such register"));
}

TEST(JSONUnreachable, NoAddressClosedPortOrSilentPeerGiveClearErrors)
{
    SyncTestEnvironment env;
    Error error;
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageBackOfficeNotConfigured"));

    env.setSetting(BackOfficeSettings::UrlKey, QStringLiteral("http://127.0.0.1:%1").arg(SyncTestEnvironment::closedPort()));
    // Cleared between steps, so that a key left from the step before cannot satisfy the next
    // expectation.
    error = Error();
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageBackOfficeUnreachable"));
    EXPECT_EQ(error.errorType(), Error::Blocking);

    FakeBackOffice silent;
    ASSERT_TRUE(silent.start());
    silent.setSilent(true);
    env.setSetting(BackOfficeSettings::UrlKey, silent.url());
    // A short limit, since this call ends by running out of time.
    env.setSetting(BackOfficeSettings::TimeoutKey, 0.2);
    error = Error();
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageBackOfficeUnreachable"));
    // The one statement shows that the peer was reached and that the time-out did not lead to a
    // second attempt.
    EXPECT_EQ(silent.receivedStatements().size(), 1);
}

TEST_F(JSONTest, TheApiKeyReachesThePeerAndNoLogLineOrErrorText)
{
    const QString key = QStringLiteral("k3y-s3cret-0042");
    env.setSetting(BackOfficeSettings::ApiKeyKey, key);
    // Installed before the first call that carries the key and alive to the end of the test, so
    // the successful, refused and unreachable calls are all captured.
    LogCapture log;

    Error error;
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_EQ(office.lastHeader(QStringLiteral("X-Api-Key")), key);

    // A peer that echoes the key in its error must not pass it on.
    office.setError(QStringLiteral("key %1 refused").arg(key));
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error);
    EXPECT_FALSE(error.errorMessage().contains(key));
    EXPECT_FALSE(error.detail().contains(key));

    env.setSetting(BackOfficeSettings::UrlKey, QStringLiteral("http://127.0.0.1:%1").arg(SyncTestEnvironment::closedPort()));
    Error unreachable;
    JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &unreachable);
    EXPECT_FALSE(unreachable.detail().contains(key));

    const QStringList lines = LogCapture::captured();
    // Without this, a capture that recorded nothing would let the loop below pass without checking
    // a line.
    EXPECT_FALSE(lines.isEmpty()) << "the failures above are expected to be logged";
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST_F(JSONTest, ReportQueriesUseTheReportAddressWhenOneIsSet)
{
    FakeBackOffice reports;
    ASSERT_TRUE(reports.start());
    Error error;
    // No report address is set yet, so r1 must go to the ordinary one.
    JSON::getStatementsForQueryAndUrlType(QStringLiteral("EXEC r1"), JSON_URL_REPORT, &error);
    // The trailing slash must not spoil the address that requests are built from.
    env.setSetting(BackOfficeSettings::ReportUrlKey, reports.url() + QStringLiteral("/"));
    JSON::getStatementsForQueryAndUrlType(QStringLiteral("EXEC r2"), JSON_URL_REPORT, &error);
    // An ordinary query keeps to the ordinary address even while a report address is set.
    JSON::getStatementsForQuery(QStringLiteral("EXEC q"), &error);

    EXPECT_EQ(office.receivedStatements(), (QStringList{"EXEC r1", "EXEC q"}));
    EXPECT_EQ(reports.receivedStatements(), QStringList{"EXEC r2"});
}
