// A shop day with a restart of the application objects between every step (quick mode, in the suite), and
// the same day under kill -9 at random moments (long mode, tools/crash_soak.sh): after every step or kill the
// promises hold - the register's sums per way, every card approval once, numbers without repeats or gaps,
// every e-invoiced document authenticated or waiting to be resent, nothing posted twice, an intact file.
#include "ShopDayFixture.h"
#include "support/ChildReady.h"

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"
#include "support/TestChild.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "core/SettingsBundle.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/SetupPos.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

namespace {

const char* const kShopDayChildDatabase = "TAMEIO_SHOPDAY_CHILD_DB";
const char* const kCardRoadChildTerminal = "TAMEIO_CARD_ROAD_TERMINAL_PORT";

using Sums = QMap<QString, double>;

class ShopDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    }
    void TearDown() override
    {
        day.stop();
        if (m_previousDataDir.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }

    // A restart, then the promises with the sums computed by hand for the day so far.
    void restartAndCheck(const Sums& expected, const char* step)
    {
        SCOPED_TRACE(step);
        Error error;
        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(day.registerSums(), expected);
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(day.duplicateAnswers(), 0) << "a document posted after the provider took it";
        EXPECT_EQ(db.scalar("SELECT amount FROM pos_tran_detail WHERE map = ?", {*day.openingMap()}), 100);
    }

    qint64 parkedMap(const std::shared_ptr<SalesTransactionObject>& sale) { return *sale->dt()->map(); }

    // Runs the test `childTest` of this program on the day's database as a child (with `extraEnv`), waits
    // until it is ready, lets it work `ms` and kills it with SIGKILL.
    void runChildUntilKilled(const char* childTest, const QMap<QString, QString>& extraEnv, int ms)
    {
        QProcess child;
        QProcessEnvironment env = testChildEnvironment();
        env.insert(QString::fromLatin1(kShopDayChildDatabase), db.path());
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(childTest)});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitForChildReady(child, 60000)) << child.readAllStandardError().toStdString();
        EXPECT_FALSE(child.waitForFinished(ms)) << "the child ended by itself: " << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    TempDatabase db;
    ShopDay day;

private:
    QByteArray m_previousDataDir;
};

#define DAY_OK(call)                                                                                           \
    do {                                                                                                       \
        Error e_;                                                                                              \
        ASSERT_TRUE(call(&e_)) << #call << ": " << e_.errorMessage().toStdString() << " " << e_.detail().toStdString(); \
    } while (0)

} // namespace

TEST_F(ShopDayTest, QuickShopDayKeepsEveryPromiseAcrossRestarts)
{
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    SettingsBundle::writeToSettingsValueForKey(1, EInvoicingMethods::TimeoutKey);
    const QString A = day.itemA;
    const QString B = day.itemB;
    DAY_OK([&](Error* e) { return day.openRegister(100, e); });
    restartAndCheck({}, "opened with 100.00");

    // Cash: A + B = 20.00.
    std::shared_ptr<SalesTransactionObject> cashSale;
    DAY_OK([&](Error* e) { return (cashSale = day.newSale("ALP", {A, B}, e)) && day.pay(*cashSale, 20.00, e); });
    DAY_OK([&](Error* e) { return day.finish(cashSale, e); });
    EXPECT_EQ(db.scalar("SELECT printed FROM dt WHERE map = ?", {*cashSale->dt()->map()}), 1);
    const qint64 cashSaleMap = *cashSale->dt()->map();
    cashSale.reset();
    restartAndCheck({{"01", 20.00}}, "cash sale");

    // Card: A = 12.40; the provider does not answer in time: the document waits to be resent.
    std::shared_ptr<SalesTransactionObject> cardSale;
    DAY_OK([&](Error* e) { return bool(cardSale = day.newSale("ALP", {A}, e)) && bool(day.charge(cardSale, 12.40, e)); });
    DAY_OK([&](Error* e) { return day.pay(*cardSale, 0, e); });
    day.provider.queueModes({FakeEInvoicingProvider::Mode::Silent});
    DAY_OK([&](Error* e) { return day.finish(cardSale, e); });
    EXPECT_EQ(db.scalar("SELECT status FROM mydata_document_trace WHERE map = ?", {*cardSale->dt()->map()}), -1);
    cardSale.reset();
    restartAndCheck({{"01", 20.00}, {"02", 12.40}}, "card sale");
    day.resendPacket();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM mydata_document_trace WHERE status <> 1"), 0);
    restartAndCheck({{"01", 20.00}, {"02", 12.40}}, "resent");

    // Split: 2 x A + B = 32.40; the card pays 20.00, then the till restarts before the cash rest.
    std::shared_ptr<SalesTransactionObject> split;
    DAY_OK([&](Error* e) { return bool(split = day.newSale("ALP", {A, A, B}, e)) && bool(day.charge(split, 20.00, e)); });
    const qint64 splitMap = parkedMap(split);
    split.reset();
    restartAndCheck({{"01", 20.00}, {"02", 12.40}}, "split sale killed after its card approval");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND dt_map = ?", {splitMap}), 1);
    DAY_OK([&](Error* e) { return bool(split = day.resumeParked(splitMap, e)) && day.pay(*split, 12.40, e); });
    EXPECT_EQ(split->ctModelsArray().size(), 2) << "the approval once, the cash rest";
    DAY_OK([&](Error* e) { return day.finish(split, e); });
    split.reset();
    restartAndCheck({{"01", 32.40}, {"02", 32.40}}, "split sale finished");

    // A gift card of 50.00, paid in cash.
    std::shared_ptr<SalesTransactionObject> issue;
    DAY_OK([&](Error* e) {
        return bool(issue = day.newSale("GCI", {}, e)) && bool(issue->addGiftcardWithCodeAndValue(ShopDay::Card, 50, e));
    });
    EXPECT_DOUBLE_EQ(issue->totalPayValue(), 50.00);
    DAY_OK([&](Error* e) { return day.pay(*issue, 50.00, e); });
    DAY_OK([&](Error* e) { return issue->finalizeTransactionWithError(e); });
    issue.reset();
    restartAndCheck({{"01", 82.40}, {"02", 32.40}}, "gift card issued");
    EXPECT_EQ(GiftcardTran::balanceCentsForCode(ShopDay::Card), 5000);

    // A + B = 20.00: 15.00 from the card, 5.00 cash.
    std::shared_ptr<SalesTransactionObject> giftSale;
    DAY_OK([&](Error* e) {
        return bool(giftSale = day.newSale("ALP", {A, B}, e))
            && bool(giftSale->addGiftcardRedemptionWithCodeAndValue(ShopDay::Card, 15, e)) && day.pay(*giftSale, 5.00, e);
    });
    DAY_OK([&](Error* e) { return day.finish(giftSale, e); });
    giftSale.reset();
    restartAndCheck({{"01", 87.40}, {"02", 32.40}, {"20", 15.00}}, "paid with the gift card");
    EXPECT_EQ(GiftcardTran::balanceCentsForCode(ShopDay::Card), 3500);

    // Cash in 30.00, cash out 10.00, 20.00 transferred to CR2.
    DAY_OK([&](Error* e) { return day.movement("CIN", 30, QString(), e); });
    restartAndCheck({{"01", 117.40}, {"02", 32.40}, {"20", 15.00}}, "cash in");
    DAY_OK([&](Error* e) { return day.movement("COUT", 10, QString(), e); });
    restartAndCheck({{"01", 107.40}, {"02", 32.40}, {"20", 15.00}}, "cash out");
    DAY_OK([&](Error* e) { return day.movement("TRF", 20, QStringLiteral("CR2"), e); });
    restartAndCheck({{"01", 87.40}, {"02", 32.40}, {"20", 15.00}}, "transfer");

    // A parked sale of B survives the restart and is finished in cash.
    std::shared_ptr<SalesTransactionObject> parked;
    DAY_OK([&](Error* e) { return bool(parked = day.newSale("ALP", {B}, e)); });
    const qint64 parkedKey = parkedMap(parked);
    parked.reset();
    restartAndCheck({{"01", 87.40}, {"02", 32.40}, {"20", 15.00}}, "parked");
    DAY_OK([&](Error* e) { return bool(parked = day.resumeParked(parkedKey, e)) && day.pay(*parked, 7.60, e); });
    DAY_OK([&](Error* e) { return day.finish(parked, e); });
    parked.reset();
    restartAndCheck({{"01", 95.00}, {"02", 32.40}, {"20", 15.00}}, "parked sale finished");

    // The first cash sale is cancelled: its 20.00 leaves the register.
    auto cancelled = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(cancelled->loadTransaction(Dt::loadWithKey({cashSaleMap, ShopDay::Pda}), &error));
    DAY_OK([&](Error* e) { return day.cancel(cancelled, e); });
    cancelled.reset();
    restartAndCheck({{"01", 75.00}, {"02", 32.40}, {"20", 15.00}}, "cancelled");

    // The day's documents: each posted once to the provider, authenticated.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM mydata_document_trace WHERE status = 1"), 6);
    EXPECT_EQ(day.provider.postCount(), 7) << "six documents, one of them again after its lost answer";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM card_approval WHERE state = 1"), 2);
}

// ---- Long mode: the same kinds of steps in a child process killed at random moments.

namespace {

// One step of the child's day, chosen by `n`; any failure ends the child with its reason.
void shopDayChildStep(ShopDay& day, int n)
{
    Error error;
    const auto die = [&](const char* what) {
        std::fprintf(stderr, "%s failed: %s %s\n", what, qPrintable(error.errorMessage()), qPrintable(error.detail()));
        std::exit(3);
    };
    switch (n % 4) {
    case 0: { // split: card then cash
        auto sale = day.newSale("ALP", {day.itemA, day.itemB}, &error);
        if (!sale || !day.charge(sale, 8.00, &error) || !day.pay(*sale, 12.00, &error) || !day.finish(sale, &error))
            die("split sale");
        break;
    }
    case 1: { // cash
        auto sale = day.newSale("ALP", {day.itemA}, &error);
        if (!sale || !day.pay(*sale, 12.40, &error) || !day.finish(sale, &error))
            die("cash sale");
        break;
    }
    case 2:
        if (!day.movement(n % 8 == 2 ? "CIN" : "COUT", 1, QString(), &error))
            die("movement");
        break;
    case 3:
        day.resendPacket();
        break;
    }
}

} // namespace

TEST_F(ShopDayTest, ShopDayChildRunsUntilKilled)
{
    const QString path = qEnvironmentVariable(kShopDayChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the long shop day's child";
    Error error;
    if (!day.start(path, false, &error)) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(error.detail()));
        std::exit(2);
    }
    // What a kill left: parked sales are finished with their approvals and the cash rest.
    for (const Row& row : DatabaseConnection::forCurrentThread().query(
             QStringLiteral("SELECT map FROM dt_temp WHERE pda = ? AND doccode = 'ALP'"), {ShopDay::Pda})) {
        auto sale = day.resumeParked(row.value(QStringLiteral("map")).toLongLong(), &error);
        double held = 0;
        const auto waiting = CardApproval::fetchWaitingForSale(sale ? sale->dt()->map() : std::nullopt, ShopDay::Pda);
        if (waiting.failed())
            std::exit(4);
        for (const auto& approval : waiting.value())
            held += approval->amount().value_or(0);
        const double rest = sale ? sale->totalPayValue() - held : 0;
        if (!sale || sale->totalPayValue() <= 0 || rest < 0) {
            if (!SalesTransactionObject::deleteTempTransactionWithError(sale ? sale->dt() : nullptr, &error))
                std::exit(4);
            continue;
        }
        if (!day.pay(*sale, rest, &error) || !day.finish(sale, &error)) {
            std::fprintf(stderr, "resume failed: %s %s\n", qPrintable(error.errorMessage()), qPrintable(error.detail()));
            std::exit(5);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0; n < 1000000; ++n)
        shopDayChildStep(day, n);
}

TEST_F(ShopDayTest, LongShopDaySurvivesKillsAtRandomMoments)
{
    if (!qEnvironmentVariableIsSet("TAMEIO_SHOPDAY_KILLS"))
        GTEST_SKIP() << "the long mode: tools/crash_soak.sh";
    const int maxKills = qEnvironmentVariableIntValue("TAMEIO_SHOPDAY_KILLS");
    const qint64 maxMs = 1000LL * qMax(10, qEnvironmentVariableIntValue("TAMEIO_SHOPDAY_SECONDS"));
    QRandomGenerator random(qEnvironmentVariableIsSet("TAMEIO_CRASH_SEED")
                                ? quint32(qEnvironmentVariableIntValue("TAMEIO_CRASH_SEED"))
                                : 20261215u);
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error));
    day.stop();

    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0;
    qint64 finishedBefore = 0;
    for (; kills < maxKills && elapsed.elapsed() < maxMs; ++kills) {
        SCOPED_TRACE(kills);
        // Anywhere: at the terminal, in a finalisation, while the provider or the printer answers.
        ASSERT_NO_FATAL_FAILURE(runChildUntilKilled("ShopDayTest.ShopDayChildRunsUntilKilled", {}, 50 + int(random.bounded(1500))));

        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
        const qint64 finished = db.scalar("SELECT COUNT(*) FROM dt WHERE doccode = 'ALP'");
        EXPECT_GE(finished, finishedBefore);
        finishedBefore = finished;
        day.stop();
        if (HasFailure())
            break;
    }
    std::printf("shop day: %d kills survived, %lld sales finished\n", kills, static_cast<long long>(finishedBefore));
    EXPECT_GT(finishedBefore, 0);
}

// ---- The card road under kills: a child charges cards on a terminal that lives in this process (so what
// the terminal received outlives the child) and is killed at random, often while the terminal works.

namespace {

// The sessions the terminal received a sale request for.
QSet<qint64> cardRoadSessionsReceived(const EcrTerminalSimulator& terminal)
{
    QSet<qint64> sessions;
    for (const QByteArray& frame : terminal.receivedFrames()) {
        const QList<QByteArray> fields = frame.mid(2).split('/');
        if (fields.size() > 1 && fields.at(0).endsWith('A') && fields.at(1).startsWith('S'))
            sessions.insert(fields.at(1).mid(1).toLongLong());
    }
    return sessions;
}

} // namespace

TEST_F(ShopDayTest, CardRoadChildRunsUntilKilled)
{
    const QString path = qEnvironmentVariable(kShopDayChildDatabase);
    const int port = qEnvironmentVariableIntValue(kCardRoadChildTerminal);
    if (path.isEmpty() || port <= 0)
        GTEST_SKIP() << "runs only as the card road's child";
    Error error;
    const QVariantMap pos{{"type", "Counter"}, {"payway", "02"}, {"currency", "978"}, {"ip", "127.0.0.1"},
                          {"port", QString::number(port)}, {"timeoutInterval", "10"}, {"status", qlonglong(1)},
                          {"active", true}};
    if (!day.start(path, false, &error) || !SetupPos::updatePlistWithPosArray(QVariantList{pos}, &error)) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(error.detail()));
        std::exit(2);
    }
    // What a kill left (the cashier has answered for every request without an answer): parked sales are
    // finished with their approvals and the cash rest.
    for (const Row& row : DatabaseConnection::forCurrentThread().query(
             QStringLiteral("SELECT map FROM dt_temp WHERE pda = ? AND doccode = 'ALP'"), {ShopDay::Pda})) {
        auto sale = day.resumeParked(row.value(QStringLiteral("map")).toLongLong(), &error);
        if (!sale || !CardRequest::fetchUnansweredForSale(sale->dt()->map(), ShopDay::Pda).value().isEmpty()) {
            std::fprintf(stderr, "a request without an answer was left to the child\n");
            std::exit(6);
        }
        double held = 0;
        const auto waiting = CardApproval::fetchWaitingForSale(sale->dt()->map(), ShopDay::Pda);
        if (waiting.failed())
            std::exit(4);
        for (const auto& approval : waiting.value())
            held += approval->amount().value_or(0);
        const double rest = sale->totalPayValue() - held;
        if (sale->totalPayValue() <= 0 || rest < 0) {
            if (!SalesTransactionObject::deleteTempTransactionWithError(sale->dt(), &error))
                std::exit(4);
            continue;
        }
        if (!day.pay(*sale, rest, &error) || !day.finish(sale, &error)) {
            std::fprintf(stderr, "resume failed: %s %s\n", qPrintable(error.errorMessage()), qPrintable(error.detail()));
            std::exit(5);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0; n < 1000000; ++n) {
        auto sale = day.newSale("ALP", {day.itemA, day.itemB}, &error);
        if (!sale || !day.charge(sale, 8.00, &error) || !day.pay(*sale, 12.00, &error) || !day.finish(sale, &error)) {
            std::fprintf(stderr, "card sale failed: %s %s\n", qPrintable(error.errorMessage()), qPrintable(error.detail()));
            std::exit(3);
        }
    }
}

// After every kill: every request the terminal received was written down before it went out; one without
// an answer is a pending row on the payment screen of its parked sale; no approval stands for two requests
// or is a row twice. The cashier then answers with what the terminal shows (it approves all it received).
TEST_F(ShopDayTest, CardRoadKilledDuringTerminalExchangesLosesAndDoublesNothing)
{
    if (!qEnvironmentVariableIsSet("TAMEIO_CARD_ROAD_KILLS"))
        GTEST_SKIP() << "the long mode: tools/crash_soak.sh";
    const int maxKills = qEnvironmentVariableIntValue("TAMEIO_CARD_ROAD_KILLS");
    const qint64 maxMs = 1000LL * qMax(10, qEnvironmentVariableIntValue("TAMEIO_CARD_ROAD_SECONDS"));
    QRandomGenerator random(qEnvironmentVariableIsSet("TAMEIO_CRASH_SEED")
                                ? quint32(qEnvironmentVariableIntValue("TAMEIO_CRASH_SEED"))
                                : 20261215u);
    EcrTerminalSimulator roadTerminal;
    ASSERT_TRUE(roadTerminal.start());
    roadTerminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error)) << error.detail().toStdString();
    ASSERT_TRUE(day.openRegister(100, &error));
    day.stop();

    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0;
    int inFlight = 0;
    int confirmed = 0;
    for (; kills < maxKills && elapsed.elapsed() < maxMs; ++kills) {
        SCOPED_TRACE(kills);
        // The terminal takes 200-1000 ms: most kills fall while it works.
        roadTerminal.setLateAnswerMs(200 + int(random.bounded(800)));
        ASSERT_NO_FATAL_FAILURE(runChildUntilKilled("ShopDayTest.CardRoadChildRunsUntilKilled",
                                                    {{QString::fromLatin1(kCardRoadChildTerminal), QString::number(roadTerminal.port())}},
                                                    100 + int(random.bounded(2000))));

        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
        DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
        const QSet<qint64> received = cardRoadSessionsReceived(roadTerminal);
        QSet<qint64> written;
        for (const Row& row : conn.query(QStringLiteral("SELECT session_number FROM card_request")))
            written.insert(row.first().toLongLong());
        EXPECT_TRUE(written.contains(received)) << "a request reached the terminal without its trace";
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM card_approval a WHERE a.state IN (0, 1) AND (SELECT COUNT(*) "
                            "FROM card_request r WHERE r.approval_map = a.map AND r.approval_pda = a.pda) <> 1"),
                  0)
            << "an approval for no request or for two";
        for (const auto& request : CardRequest::fetchUnanswered().value()) {
            ++inFlight;
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM dt_temp WHERE map = ? AND pda = ?",
                                {*request->dt_map(), request->dt_pda()}),
                      1)
                << "a request without an answer whose sale is gone";
            EXPECT_EQ(CardRequest::fetchUnansweredForSale(request->dt_map(), request->dt_pda()).value().size(), 1)
                << "not reported on its payment screen";
            const bool approved = received.contains(request->session_number().value_or(-1));
            confirmed += approved ? 1 : 0;
            EXPECT_NE(CardCharges::shared().cashierAnswered(request, approved, &error), CardRequestStates::Outcome::Failed) << error.detail().toStdString();
        }
        day.stop();
        if (HasFailure())
            break;
    }
    const qint64 finished = db.scalar("SELECT COUNT(*) FROM dt WHERE doccode = 'ALP'");
    std::printf("card road: %d kills survived, %d requests in flight at a kill reported (%d approved on the terminal, "
                "%d not), %lld sales finished, %s\n",
                kills, inFlight, confirmed, inFlight - confirmed, static_cast<long long>(finished),
                HasFailure() ? "FAILURES above" : "nothing lost or doubled");
    EXPECT_GT(finished, 0);
}
