/*
 * Checks the rows of pos_per_store from two sides: local reads through a cache and through
 * filtered lists, and balances asked of a back office by stored procedure. The local tests insert
 * registers and compare the returned codes in order, with dates counted from today so that the
 * calendar day doesn't matter. The balance tests start a fake back office, script its rows before
 * the call, then look at the parsed map, the error and the statements it received. Both groups
 * rest on the ShellTest session with store S1 and register CR1.
 */
#include "ShellFixture.h"
#include "peers/FakeBackOffice.h"

#include "core/SettingsBundle.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/PosPerStore.h"
#include "sync/BackOfficeSettings.h"
#include "sync/CheckConnection.h"

#include <QDate>

namespace {

class PosPerStoreTest : public ShellTest {
protected:
    // Gives midnight, so an end date of day(0) is already past as a moment; a register ending
    // today stays active because the end counts by day.
    static QDateTime day(int offset) { return QDate::currentDate().addDays(offset).startOfDay(); }

    static QStringList codes(const QList<std::shared_ptr<PosPerStore>>& list)
    {
        QStringList out;
        for (const auto& p : list)
            out << p->code();
        return out;
    }

    std::shared_ptr<PaywayDoctype> doctype(std::optional<qint64> viewListPos)
    {
        auto d = PaywayDoctype::create();
        d->setCode("PD");
        d->setView_list_pos(viewListPos);
        return d;
    }
};

TEST_F(PosPerStoreTest, CacheHoldsLoadedRegistersOnly)
{
    addPosPerStore("S1", "CR1", 1, day(-10), day(10));
    // The row exists, so these empty results come from the blank half of the key.
    EXPECT_FALSE(PosPerStore::cachedPosPerStoreForCashRegister("", "CR1"));
    EXPECT_FALSE(PosPerStore::cachedPosPerStoreForCashRegister("S1", ""));

    auto first = PosPerStore::cachedPosPerStoreForCashRegister("S1", "CR1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code(), "CR1");
    // Compares addresses: callers share one cached instance, and so see each other's changes to
    // it.
    EXPECT_EQ(first.get(), PosPerStore::cachedPosPerStoreForCashRegister("S1", "CR1").get());
    EXPECT_EQ(first.get(), PosPerStore::globalPosPerStore().get()) << "the device's own register";
    EXPECT_TRUE(PersistentRecord::allCachedModelsForClassMutableDictionary(PosPerStore::staticRecordClass())
                    .contains("S1-CR1"));

    // This miss has to come before the insert; a cached miss would hide the new row from the next
    // lookup.
    EXPECT_FALSE(PosPerStore::cachedPosPerStoreForCashRegister("S1", "CR2"));
    addPosPerStore("S1", "CR2", 0, day(-10), day(10));
    EXPECT_TRUE(PosPerStore::cachedPosPerStoreForCashRegister("S1", "CR2")) << "a missing row is not cached";
    EXPECT_FALSE(PosPerStore::initWithStoreAndCashRegister("S1", "CR3"));
}

TEST_F(PosPerStoreTest, MainRegistersActiveToday)
{
    addPosPerStore("S1", "CR1", 1, day(-10), day(0));       // last day today
    addPosPerStore("S1", "CR2", 1, day(-10), day(-1));      // ended yesterday
    addPosPerStore("S1", "CR3", 0, day(-10), day(10));      // not a main register
    addPosPerStore("S1", "CR4", 1, day(1), day(10));        // starts tomorrow
    addPosPerStore("S1", "CR5", 1, day(0), day(10));        // starts today
    addPosPerStore("S2", "CR9", 1, day(-10), day(10));

    // Without an argument the session's store S1 is used, so CR9 stays out. Both date limits are
    // inclusive: CR1 ends today and CR5 starts today.
    EXPECT_EQ(codes(PosPerStore::fetchPosPerStore()), QStringList({"CR1", "CR5"}));
    EXPECT_EQ(codes(PosPerStore::fetchPosPerStore("S2")), QStringList({"CR9"}));
    EXPECT_TRUE(PosPerStore::fetchPosPerStore("").isEmpty());
    EXPECT_TRUE(PosPerStore::fetchPosPerStore("S1' OR '1'='1").isEmpty());
}

TEST_F(PosPerStoreTest, RegisterListsForStoreCashTransactions)
{
    addPosPerStore("S1", "CR1", 1, day(-10), day(10));      // the device's own, main
    addPosPerStore("S1", "CR2", 1, day(-10), day(10));
    addPosPerStore("S1", "CR3", 0, day(-10), day(10));
    addPosPerStore("S1", "CR4", 0, day(-10), day(-1));      // ended yesterday
    addPosPerStore("S2", "CR5", 0, day(-10), day(10));

    // A null or 0 position lists both kinds, 1 main registers, 2 the others. The transfer list
    // leaves out the device's own CR1 and ignores dates, so the ended CR4 stays. The transaction
    // list drops CR4 and the other main register CR2, but keeps CR1. CR5 belongs to S2 and appears
    // in neither.
    struct Case {
        std::optional<qint64> viewListPos;
        QStringList transfer;
        QStringList transaction;
    } cases[] = {
        {std::nullopt, {"CR2", "CR3", "CR4"}, {"CR1", "CR3"}},
        {0, {"CR2", "CR3", "CR4"}, {"CR1", "CR3"}},
        {1, {"CR2"}, {"CR1"}},
        {2, {"CR3", "CR4"}, {"CR3"}},
    };
    for (const Case& c : cases) {
        const auto d = doctype(c.viewListPos);
        EXPECT_EQ(codes(PosPerStore::fetchStorePosPerStoreForTransferTransactionDoctype(d)), c.transfer)
            << "view_list_pos " << c.viewListPos.value_or(-1);
        EXPECT_EQ(codes(PosPerStore::fetchStorePosPerStoreForTransactionDoctype(d)), c.transaction)
            << "view_list_pos " << c.viewListPos.value_or(-1);
    }

    // With 1, the device's own register appears only while it is a main register.
    db.exec("UPDATE pos_per_store SET is_main = 0 WHERE cash_register = 'CR1'");
    // CR2 is still an active main register of S1, yet it doesn't step in for CR1.
    EXPECT_TRUE(PosPerStore::fetchStorePosPerStoreForTransactionDoctype(doctype(1)).isEmpty());
}

class BalanceProcedureTest : public PosPerStoreTest {
protected:
    // The base runs first because it points the settings at this test's own data folder, where the
    // office address is then written. The connection check is shared by the whole process, so an
    // answer kept from an earlier test has to be dropped.
    void SetUp() override
    {
        PosPerStoreTest::SetUp();
        ASSERT_TRUE(office.start());
        SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::UrlKey);
        CheckConnection::sharedCheckConnection().resetCachedAnswer();
    }
    void TearDown() override
    {
        CheckConnection::sharedCheckConnection().resetCachedAnswer();
        PosPerStoreTest::TearDown();
    }
    // Matches by the start of the statement, so one script serves any parameters. Each inner list
    // is a row, each string a cell.
    void answer(const QList<QStringList>& rows)
    {
        office.setRowsForStatementPrefix("EXEC spc_tavro_balance_cash_register", rows);
    }
    FakeBackOffice office;
};

TEST_F(BalanceProcedureTest, CallTextQuotesEveryValue)
{
    answer({{"1[:]CR1", "2[:]10"}});
    Error error;
    PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({"CR1", "O'Brien"}, "1'2", &error);
    EXPECT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    ASSERT_EQ(office.receivedStatements().size(), 1);
    // The codes are joined by commas into one literal, and a quote inside a value is doubled:
    // O'Brien becomes O''Brien.
    EXPECT_EQ(office.receivedStatements().first(),
              "EXEC spc_tavro_balance_cash_register @cash_registers = N'CR1,O''Brien' ,@type_payway = N'1''2'");
}

TEST_F(BalanceProcedureTest, AnswerCellsByName)
{
    // A cell reads name[:]value, where 1 is the register code, 2 the balance and 3 the initial
    // value; cells without the separator or with other names are skipped. The last CR1 row
    // replaces the first whole, so 123.456 and 100 are gone and -5.555 becomes -5.56.
    answer({
        {"  1 \n[:]CR1", "2[:]123.456", "3[:]100", "4[:]ignored"},   // padded name; value rounded
        {"1[:]CR2", "2[:]12.5", "no separator", "3[:]", "3[:]50", "2[:]13.5"},  // a later cell wins
        {"2[:]77", "3[:]1"},                                          // no register code: no entry
        {"1[:]CR3", "2[:]not a number"},                              // no balance, still an entry
        {"1[:]CR4", "2[:]1", "1[:]CR5"},                              // the last code names the row
        {"1[:]CR1", "2[:]-5.555", "3[:]0"},                           // the same code again replaces
        {},
    });
    Error error;
    const auto data =
        PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({"CR1", "CR2", "CR3"}, "1", &error);
    ASSERT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    // CR5 was not asked for, yet it is here: entries follow the rows, not the request. CR4 is
    // missing because CR5 overwrote it within its row.
    EXPECT_EQ(data.keys(), QStringList({"CR1", "CR2", "CR3", "CR5"}));
    EXPECT_EQ(data["CR1"].balance, -5.56);
    EXPECT_EQ(data["CR1"].initialValue, 0.0);
    EXPECT_EQ(data["CR2"].balance, 13.5);
    EXPECT_EQ(data["CR2"].initialValue, 50.0);
    EXPECT_FALSE(data["CR3"].balance.has_value());
    EXPECT_FALSE(data["CR3"].initialValue.has_value());
    EXPECT_EQ(data["CR5"].balance, 1.0);
}

TEST_F(BalanceProcedureTest, NothingIsAskedWithoutRegistersTypeOrBackOffice)
{
    // Rows are ready, so an empty result can't come from an office with nothing to say. Each call
    // then lacks one precondition, which counts as nothing to ask and not as an error.
    answer({{"1[:]CR1", "2[:]10"}});
    Error error;
    EXPECT_TRUE(PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({}, "1", &error).isEmpty());
    EXPECT_TRUE(PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({"CR1"}, "", &error).isEmpty());
    SettingsBundle::writeToSettingsValueForKey(QVariant(), BackOfficeSettings::UrlKey);
    EXPECT_TRUE(PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({"CR1"}, "1", &error).isEmpty());
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(office.receivedStatements().isEmpty());
}

TEST_F(BalanceProcedureTest, BackOfficeErrorReachesTheCallerWithAnEmptyAnswer)
{
    // With rows scripted too, the empty map shows that the error wins over them.
    answer({{"1[:]CR1", "2[:]10"}});
    office.setError("procedure failed");
    Error error;
    EXPECT_TRUE(PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({"CR1"}, "1", &error).isEmpty());
    EXPECT_EQ(error.errorMessage(), "procedure failed");
}

} // namespace
