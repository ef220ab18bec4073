#include "support/GuiTestApplication.h"

#include "YearData.h"
#include "YearDataShop.h"

#include "app/GlobalsDelegateObject.h"
#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

qint64 busyScalar(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

// The latest moment of each dated column the night's folder fills, as "table.column" and its text.
QList<QPair<QString, QString>> latestMoments()
{
    const struct {
        const char* table;
        const char* column;
    } moments[] = {
        {"dt", "curdate"}, {"dt", "insdate"}, {"dt_temp", "curdate"}, {"ct", "curdate"},
        {"pos_tran_master", "start"}, {"attendance", "start"}, {"receipt_tran_master", "startdate"},
        {"giftcard_tran", "curdate"},
    };
    QList<QPair<QString, QString>> out;
    for (const auto& m : moments) {
        const Rows latest = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT MAX(%1) AS latest FROM %2").arg(QLatin1String(m.column), QLatin1String(m.table)));
        out.append({QStringLiteral("%1.%2").arg(QLatin1String(m.table), QLatin1String(m.column)),
                    latest.isEmpty() ? QString() : latest.first().value(QStringLiteral("latest")).toString()});
    }
    return out;
}

// A small folder of the busy shop, long enough for every weekday to come before the demo's own week
// (whose documents the sale object made): what is read here of those older days is what the generator
// copied. A shop's sales are paid by card and in cash, have lines of distinct items, follow the week, all
// belong to the device's store and register, and the next sale the till makes takes the next number.
class YearDataBusyShopTest : public ::testing::Test {
protected:
    static constexpr int Days = 16;
    static constexpr int PerDay = 40;
    static void SetUpTestSuite()
    {
        GuiTestApplication::ensure();
        s_dir = new QTemporaryDir;
        YearDataOptions options = YearData::scaledOptions(Days);
        options.folder = s_dir->filePath(QStringLiteral("shop"));
        options.documentsPerDay = PerDay;
        options.items = 3000;
        options.customers = 0;
        // Made at two at night, on a clock that runs on from there: nothing of today may lie ahead of it.
        // The till of the suite's cases keeps that clock, whatever the hour the suite runs at: a real clock
        // read after midnight and before two would stand behind the night's documents.
        s_today = QDate::currentDate();
        const QDateTime night(s_today, QTime(2, 0));
        QElapsedTimer running;
        running.start();
        GlobalMethods::setClock([night, running] { return night.addMSecs(running.elapsed()); });
        options.now = night;
        options.today = s_today;
        Error error;
        s_made = YearData::generate(options, &error);
        s_madeBy = GlobalMethods::now();
        s_error = error.errorMessage() + QLatin1Char(' ') + error.detail();
        // As the folder was made: a case that sells on it (the next sale) may run first.
        if (s_made)
            s_latest = latestMoments();
        // Before the demo's week: only copies.
        s_copiesBefore = s_today.addDays(-6).startOfDay();
    }
    static void TearDownTestSuite()
    {
        GlobalMethods::setClock({});
        // The next suite's device is another: what this one's clock check learnt goes with it.
        DocumentClock::reset();
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        delete s_dir;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << s_error.toStdString(); }
    static QString deviceStore()
    {
        return DatabaseConnection::forCurrentThread()
            .query(QStringLiteral("SELECT store FROM attendance ORDER BY map DESC LIMIT 1"))
            .value(0)
            .value(QStringLiteral("store"))
            .toString();
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_made = false;
    static inline QString s_error;
    static inline QDateTime s_copiesBefore;
    static inline QDateTime s_madeBy;
    // Per "table.column", the latest moment the folder held when it was made.
    static inline QList<QPair<QString, QString>> s_latest;
    // The day the folder was made on (the night clock's): a run across midnight reads that day still.
    static inline QDate s_today;
};

TEST_F(YearDataBusyShopTest, AboutAThirdOfTheSalesArePaidByCardSomeSplitWithCash)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const Rows sales = db.query(QStringLiteral(
        "SELECT d.map, d.totalvalue, SUM(c.value) AS paid, SUM(CASE p.type WHEN 2 THEN 1 ELSE 0 END) AS cards, "
        "SUM(CASE p.type WHEN 1 THEN 1 ELSE 0 END) AS cash FROM dt d JOIN ct c ON c.map = d.map AND c.pda = d.pda "
        "JOIN payway p ON p.code = c.payway WHERE d.curdate < ? AND c.sign = 1 "
        "AND d.doccode IN ('ALP', 'TPY') GROUP BY d.map, d.pda"),
        {s_copiesBefore});
    ASSERT_GT(sales.size(), 200);
    int byCard = 0;
    int split = 0;
    for (const Row& sale : sales) {
        const bool card = sale.value("cards").toInt() > 0;
        byCard += card;
        split += card && sale.value("cash").toInt() > 0;
        if (card) {
            EXPECT_NEAR(sale.value("paid").toDouble(), sale.value("totalvalue").toDouble(), 0.005)
                << "a card or split payment still pays the sale: " << sale.value("map").toLongLong();
        }
    }
    const double share = double(byCard) / double(sales.size());
    EXPECT_GT(share, 0.25);
    EXPECT_LT(share, 0.45);
    EXPECT_GT(split, 0);
    EXPECT_LT(split, byCard / 2);
}

TEST_F(YearDataBusyShopTest, SalesHaveOneToThirtyLinesOfDistinctItemsAFewOfThemLong)
{
    const Rows docs = DatabaseConnection::forCurrentThread().query(QStringLiteral(
        "SELECT pt.map, COUNT(*) AS n, COUNT(DISTINCT pt.item) AS items FROM pt JOIN dt ON dt.map = pt.map "
        "AND dt.pda = pt.pda WHERE dt.curdate < ? GROUP BY pt.map, pt.pda"),
        {s_copiesBefore});
    ASSERT_GT(docs.size(), 200);
    int longOnes = 0;
    int maxLines = 0;
    for (const Row& d : docs) {
        const int n = d.value("n").toInt();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 30);
        EXPECT_EQ(d.value("items").toInt(), n) << "no two lines of one document on one item: " << d.value("map").toLongLong();
        longOnes += n >= 10;
        maxLines = std::max(maxLines, n);
    }
    EXPECT_EQ(maxLines, 30);
    EXPECT_GT(longOnes, 0);
    EXPECT_LT(longOnes, docs.size() / 5) << "a few long ones among the short";
    // Across documents the items vary: no item takes more than a small share of the lines.
    EXPECT_LT(busyScalar("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM pt JOIN dt ON dt.map = pt.map AND dt.pda = pt.pda "
                         "WHERE dt.curdate < ? GROUP BY pt.item)",
                         {s_copiesBefore}),
              busyScalar("SELECT COUNT(*) FROM pt JOIN dt ON dt.map = pt.map AND dt.pda = pt.pda WHERE dt.curdate < ?",
                         {s_copiesBefore}) / 20);
}

TEST_F(YearDataBusyShopTest, DaysFollowTheWeekAndEveryDocumentIsOfTheDevicesStoreAndRegister)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString store = deviceStore();
    ASSERT_FALSE(store.isEmpty());
    QHash<int, qint64> byWeekday;
    QSet<qint64> counts;
    for (int back = Days - 1; back > 6; --back) {
        const QDate day = s_today.addDays(-back);
        const qint64 n = busyScalar("SELECT COUNT(*) FROM dt WHERE curdate >= ? AND curdate < ?",
                                    {day.startOfDay(), day.addDays(1).startOfDay()});
        byWeekday.insert(day.dayOfWeek(), n);
        counts.insert(n);
    }
    ASSERT_EQ(byWeekday.size(), 7);
    EXPECT_GT(counts.size(), 3) << "not the same count every day";
    EXPECT_GT(byWeekday.value(Qt::Saturday), byWeekday.value(Qt::Sunday) * 3 / 2);
    EXPECT_GT(byWeekday.value(Qt::Friday), byWeekday.value(Qt::Monday));

    // Documents, their payments and their register openings: all of the device's store and register.
    EXPECT_GT(busyScalar("SELECT COUNT(*) FROM dt WHERE curdate < ?", {s_copiesBefore}), 300);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM dt WHERE curdate < ? AND (store IS NOT ? OR cash_register IS NOT 'CR1')",
                         {s_copiesBefore, store}),
              0);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM ct WHERE curdate < ? AND (store IS NOT ? OR cash_register IS NOT 'CR1')",
                         {s_copiesBefore, store}),
              0);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM dt d WHERE d.curdate < ? AND NOT EXISTS (SELECT 1 FROM pos_tran_master m "
                         "WHERE m.map = d.map_tran_pos AND m.store = d.store AND m.cash_register = 'CR1')",
                         {s_copiesBefore}),
              0);
    // Today's documents too, but for the demo's own in its other stores.
    const qint64 today = busyScalar("SELECT COUNT(*) FROM dt WHERE curdate >= ?", {s_today.startOfDay()});
    const qint64 todayHere = busyScalar("SELECT COUNT(*) FROM dt WHERE curdate >= ? AND store = ? AND cash_register = 'CR1'",
                                        {s_today.startOfDay(), store});
    EXPECT_GE(today, PerDay);
    EXPECT_GE(todayHere, PerDay - 20);
    (void)db;
}

// A folder made at night holds no document, payment, opening or goods receipt of today later than the
// clock read when it was done (the till would take its clock for one that is behind). The goods receipt's
// completion is stamped by the system clock, not the device's, and is left out.
TEST_F(YearDataBusyShopTest, TodayEndsBeforeTheClockOfTheNightItWasMade)
{
    const QDateTime today = s_today.startOfDay();
    ASSERT_GE(busyScalar("SELECT COUNT(*) FROM dt WHERE curdate >= ?", {today}), PerDay);
    ASSERT_FALSE(s_latest.isEmpty());
    for (const auto& [moment, text] : std::as_const(s_latest)) {
        SCOPED_TRACE(moment.toStdString());
        EXPECT_FALSE(text.isEmpty()) << "nothing made";
        EXPECT_LE(text, DateTimeMethods::getDateTimeStringFromDate(s_madeBy))
            << text.toStdString() << " made by " << s_madeBy.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST_F(YearDataBusyShopTest, TheNextSaleOfTheTillTakesTheNextNumber)
{
    const QString store = deviceStore();
    Globals::sharedSingletonInstance().setStoreCode(store);
    Globals::sharedSingletonInstance().setIuserCode(QStringLiteral("cashier"));
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    const qint64 highest =
        busyScalar("SELECT MAX(seq_nr) FROM dt WHERE store = ? AND cash_register = 'CR1' AND doccode = 'ALP'", {store});
    ASSERT_GT(highest, Days * 10) << "the copies were numbered on";
    // Every number given once in its numbering, and named by the document's printed code.
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM (SELECT 1 FROM dt WHERE seq_nr > 0 GROUP BY store, cash_register, "
                         "doccode, seq_nr HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM dt WHERE seq_nr > 0 AND tradecode NOT LIKE '% ' || seq_nr"), 0);

    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    ASSERT_TRUE(sale->createTransactionWithDocCode(QStringLiteral("ALP"), &error)) << error.detail().toStdString();
    const QString item = DatabaseConnection::forCurrentThread()
                             .query(QStringLiteral("SELECT code FROM item WHERE price > 0 AND active = 1 LIMIT 1"))
                             .value(0)
                             .value(QStringLiteral("code"))
                             .toString();
    ASSERT_TRUE(sale->addItemWithCode(item, 1, &error)) << error.detail().toStdString();
    const auto values = sale->valueAnalysis();
    auto row = Ct::initWithDefaultValues();
    row->setLine(1);
    row->setPayway(QStringLiteral("01"));
    row->setPayway_doctype(QStringLiteral("SC"));
    row->setSign(1);
    row->setValue(values ? values->totalvalue().value_or(0.0) : 0.0);
    row->setCustomer(sale->dt()->customer());
    ASSERT_TRUE(sale->applyCtModelsWithError({row}, &error)) << error.detail().toStdString();
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    const auto map = sale->dt()->map();
    sale.reset();
    PersistentRecord::uncacheAllModels();

    EXPECT_EQ(busyScalar("SELECT seq_nr FROM dt WHERE map = ?", {*map}), highest + 1);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM dt WHERE store = ? AND cash_register = 'CR1' AND doccode = 'ALP' "
                         "AND seq_nr = ?",
                         {store, highest + 1}),
              1);
}

} // namespace

// A shop's word index has taken in its catalogue long ago: the first start on the folder finds nothing queued,
// and every active item, the generator's own among them, is in the index.
TEST_F(YearDataBusyShopTest, TheWordIndexHoldsEveryActiveItemAndNoneIsQueued)
{
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM item_search_pending"), 0);
    EXPECT_GT(busyScalar("SELECT COUNT(*) FROM item WHERE code LIKE 'Y%' AND active <> 0"), 2000);
    EXPECT_EQ(busyScalar("SELECT COUNT(*) FROM item i WHERE i.active <> 0 AND NOT EXISTS "
                         "(SELECT 1 FROM item_search_word w WHERE w.code = i.code)"),
              0);
}

// A shop's database has the query planner's statistics (made at its first start, kept up to date at each
// end): the first start on a generated folder has none to make, and its figures are a shop's.
TEST_F(YearDataBusyShopTest, ThePlannerHasTheStatisticsOfAShopsDatabase)
{
    EXPECT_TRUE(Schema::hasStatistics(DatabaseConnection::forCurrentThread()));
    for (const char* table : {"dt", "item", "item_search_word"})
        EXPECT_GT(busyScalar("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = ?", {QString::fromLatin1(table)}), 0) << table;
}
