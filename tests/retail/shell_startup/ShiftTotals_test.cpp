#include "StartupFixture.h"

#include "concurrent/BackgroundWork.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "core/Language.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/startup/CashierDetailsTableViewCell.h"
#include "retail/shell/startup/SalesReportInfoObject.h"
#include "retail/shell/startup/UserStartupRTViewController.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kOpening = 500;

class ShiftTotalsTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Document types: a sale, a return, a cancelling (opposite) sale.
        db->exec("INSERT INTO document (code, type, exp_val, imp_val, is_return, is_opposite) VALUES "
                 "('SAL', 3, 1, 0, 0, 0), ('RET', 3, 0, 1, 1, 0), ('OPP', 3, 1, 0, 0, 1), ('ORD', 1, 1, 0, 0, 0)");
        db->exec("INSERT INTO itemtype (code, vsales, vsales2, vsales3) VALUES ('GOODS', 1, 0, 0), "
                 "('SAMPLE', 0, 1, 0), ('OTHER', 0, 0, 0)");
        db->exec("INSERT INTO item (code, itemtype, vat_category) VALUES ('SHIRT', 'GOODS', 1), "
                 "('TESTER', 'SAMPLE', 1), ('BAG', 'OTHER', 1)");
        db->exec("INSERT INTO payway (code, descr, type) VALUES ('CASH', 'Μετρητά', 1), ('VISA', 'Visa', 2), "
                 "('MC', 'Mastercard', 2), ('GIFT', 'Δωροκάρτα', 3)");
        addUser("U1", {});
        openRegister(kOpening, "U1");
    }

    void addDocument(qint64 map, const QString& doccode, int canceled = 0, qint64 mapTranPos = kOpening,
                     const QString& pda = "PDA1", const QString& store = "S1")
    {
        db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, canceled) "
                 "VALUES (?, ?, ?, ?, 'CR1', ?, ?)",
                 {map, pda, store, doccode, mapTranPos, canceled});
    }
    void addLine(qint64 map, int line, const QString& item, double net, double vat, const QString& pda = "PDA1")
    {
        db->exec("INSERT INTO pt (map, pda, line, item, qty, price, netvalue, vat_value) VALUES (?, ?, ?, ?, 1, ?, ?, ?)",
                 {map, pda, line, item, net + vat, net, vat});
    }
    void addPayment(qint64 map, const QString& payway, int sign, double value)
    {
        db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                 "payway_doctype, payway, sign, value, canceled, map_tran_pos) VALUES (?, 'PDA1', 1, 'S1', 'CR1', 'U1', "
                 "1, '2024-05-01 10:00:00.000', '2024-05-01 10:00:00.000', 'PD', ?, ?, ?, 0, ?)",
                 {map, payway, sign, value, kOpening});
    }
    // The worked sale: 10.00 + 2.40 VAT of goods and a sample line that does not count.
    void addSale(qint64 map)
    {
        addDocument(map, "SAL");
        addLine(map, 1, "SHIRT", 10.00, 2.40);
        addLine(map, 2, "TESTER", 3.00, 0.72);
    }

    struct Row {
        QString key;
        std::optional<double> value;
        QString descr;
        bool unread = false;
    };
    static QList<Row> rows()
    {
        QList<Row> out;
        for (const auto& r : SalesReportInfoObject::getSalesReportInfoObjectsArray())
            out.append({r.translationKey(), r.value(), r.descr(), r.unread()});
        return out;
    }
};

TEST_F(ShiftTotalsTest, SaleReturnAndPaymentsGiveTheFiveRows)
{
    addSale(1001);
    addDocument(1002, "RET");
    addLine(1002, 1, "SHIRT", 5.00, 1.20);
    addPayment(2001, "CASH", 1, 20.00);
    addPayment(2002, "CASH", -1, 5.00);
    addPayment(2003, "VISA", 1, 10.10);
    addPayment(2004, "MC", 1, 0.20);
    addPayment(2005, "GIFT", 1, 7.00);

    const QList<Row> got = rows();
    const QList<Row> expected = {
        {"labelTotalSales", 6.20, {}},     {"labelTotalReceipts", std::nullopt, "1"},
        {"labelTotalCash", 15.00, {}},     {"labelTotalCreditCards", 10.30, {}},
        {"labelGiftcards", 7.00, {}},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].key.toStdString());
        EXPECT_EQ(got[i].key, expected[i].key);
        ASSERT_EQ(got[i].value.has_value(), expected[i].value.has_value());
        if (expected[i].value) {
            EXPECT_EQ(*got[i].value, *expected[i].value) << "amounts are in cents, without binary noise";
        }
        EXPECT_EQ(got[i].descr, expected[i].descr);
    }

    const Rows sales = SalesReportInfoObject::getSalesValuesArray().value();
    ASSERT_EQ(sales.size(), 2);
    const auto groups = SalesReportInfoObject::getActivePosTranDictForCashRegister().value();
    EXPECT_EQ(groups.value(SalesReportInfoObject::CardPaywayType).size(), 2) << "one entry per card payment way";
}

TEST_F(ShiftTotalsTest, DocumentsThatAreNoSalesOfTheOpeningChangeNothing)
{
    addSale(1001);
    struct Case {
        const char* name;
        std::function<void()> add;
    } cases[] = {
        {"cancelled", [&] { addDocument(1100, "SAL", 1); addLine(1100, 1, "SHIRT", 50, 12); }},
        {"opposite", [&] { addDocument(1101, "OPP"); addLine(1101, 1, "SHIRT", 50, 12); }},
        {"sample lines only", [&] { addDocument(1102, "SAL"); addLine(1102, 1, "TESTER", 50, 12); }},
        {"item type in neither set", [&] { addDocument(1103, "SAL"); addLine(1103, 1, "BAG", 50, 12); }},
        {"not a sale document type", [&] { addDocument(1104, "ORD"); addLine(1104, 1, "SHIRT", 50, 12); }},
        {"another opening", [&] { addDocument(1105, "SAL", 0, kOpening - 1); addLine(1105, 1, "SHIRT", 50, 12); }},
        {"another device", [&] { addDocument(1106, "SAL", 0, kOpening, "PDA2"); addLine(1106, 1, "SHIRT", 50, 12, "PDA2"); }},
        {"another store", [&] { addDocument(1107, "SAL", 0, kOpening, "PDA1", "S2"); addLine(1107, 1, "SHIRT", 50, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.add();
        const QList<Row> got = rows();
        ASSERT_GE(got.size(), 2);
        EXPECT_EQ(got[0].value, 12.40);
        EXPECT_EQ(got[1].descr, "1");
    }
}

TEST_F(ShiftTotalsTest, PaymentsSavedByAnUnfinishedSaleDoNotCount)
{
    addSale(1001);
    addPayment(1001, "CASH", 1, 12.40);
    // A parked sale whose cash and card rows were saved at the payment screen.
    db->exec("INSERT INTO dt_temp (map, pda, store, doccode, cash_register, map_tran_pos) "
             "VALUES (1200, 'PDA1', 'S1', 'SAL', 'CR1', ?)",
             {kOpening});
    addPayment(1200, "CASH", 1, 24.80);
    db->exec("UPDATE ct SET line = 2, payway = 'VISA' WHERE map = 1200");
    addPayment(1200, "CASH", 1, 24.80);

    const QList<Row> got = rows();
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[2].value, 12.40);
    EXPECT_EQ(got[3].value, 0.0);
}

TEST_F(ShiftTotalsTest, WithoutPaymentsOrOpeningTheRowsShowZeros)
{
    // Nothing paid yet: cash shows the default zero entry and there is no gift-card row.
    auto groups = SalesReportInfoObject::getActivePosTranDictForCashRegister().value();
    ASSERT_EQ(groups.value(SalesReportInfoObject::CashPaywayType).size(), 1);
    const Row cash{groups[1].first().value("code").toString(), groups[1].first().value("sumValue").toDouble(),
                   groups[1].first().value("paywayDescr").toString()};
    EXPECT_EQ(cash.key, "01");
    EXPECT_EQ(cash.value, 0.0);
    EXPECT_EQ(cash.descr, "labelCashPayments");

    addSale(1001);
    addPayment(2001, "GIFT", 1, 12.40);
    GlobalsRetail::applyPosTranMaster(nullptr);
    const QList<Row> got = rows();
    ASSERT_EQ(got.size(), 4) << "no opening: no gift-card row";
    EXPECT_EQ(got[0].value, 0.0);
    EXPECT_EQ(got[1].descr, "0");
    EXPECT_EQ(got[2].value, 0.0);
    EXPECT_EQ(got[3].value, 0.0);
}

TEST_F(ShiftTotalsTest, StoreCodesAreBoundNotPastedIntoTheStatement)
{
    // A quote in a code would end the literal of a pasted statement.
    const QString store = "O'Brien's";
    db->exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, curdate, closed, status, "
             "has_sign) VALUES (600, 'PDA1', ?, 'CR1', 'U1', '2024-05-01 08:00:00.000', '2024-05-01 08:00:00.000', 0, 1, 0)",
             {store});
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(600, "PDA1").value());
    addDocument(1001, "SAL", 0, 600, "PDA1", store);
    addLine(1001, 1, "SHIRT", 10.00, 2.40);
    const Rows sales = SalesReportInfoObject::getSalesValuesArray().value();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.first().value("value").toDouble(), 12.40);
}

// The plan of a statement, its steps joined.
QString planOf(const QString& sql, const QVariantList& binds)
{
    QStringList steps;
    for (const ::Row& step : DatabaseConnection::forCurrentThread().query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, binds))
        steps << step.value(QStringLiteral("detail")).toString();
    return steps.join(QStringLiteral("; "));
}

// The sums read the opening's documents and payments through their indexes, and nothing else of the
// table, whether the planner has statistics or not, including the sampled statistics a large database
// gets (a few hundred rows looked at: every opening looks as large as the table). Other openings, devices,
// stores, registers and earlier days are in the tables; the sums stay those of the opening alone.
TEST_F(ShiftTotalsTest, SumsReadOnlyTheOpeningThroughItsIndexesWithAnyStatistics)
{
    addSale(1001);
    addDocument(1002, "RET");
    addLine(1002, 1, "SHIRT", 5.00, 1.20);
    addPayment(2001, "CASH", 1, 20.00);
    addPayment(2003, "VISA", 1, 10.10);
    // Earlier days and other openings, devices, stores and registers.
    for (int n = 0; n < 40; ++n) {
        const qint64 map = 3000 + n;
        const qint64 opening = kOpening - 1 - n % 4;
        const QString pda = n % 5 == 0 ? "PDA2" : "PDA1";
        const QString store = n % 7 == 0 ? "S2" : "S1";
        addDocument(map, "SAL", 0, n % 3 == 0 ? kOpening : opening, pda, store);
        addLine(map, 1, "SHIRT", 50, 12, pda);
        if (n % 3 == 0 && pda == "PDA1" && store == "S1")
            db->exec("UPDATE dt SET map_tran_pos = ? WHERE map = ?", {opening, map});
        db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                 "payway_doctype, payway, sign, value, canceled, map_tran_pos) VALUES (?, ?, 1, ?, ?, 'U1', 1, "
                 "'2024-04-01 10:00:00.000', '2024-04-01 10:00:00.000', 'PD', 'CASH', 1, 62, 0, ?)",
                 {map, pda, store, n % 2 ? "CR2" : "CR1", n % 2 ? kOpening : opening});
    }
    const QList<Row> expected = rows();
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(expected[0].value, 6.20);
    EXPECT_EQ(expected[1].descr, "1");
    EXPECT_EQ(expected[2].value, 20.00);
    EXPECT_EQ(expected[3].value, 10.10);

    const QVariantList salesBinds{"S1", "PDA1", kOpening};
    const QVariantList paymentBinds{"el", "S1", "CR1", kOpening};
    const struct {
        const char* name;
        QStringList statements;
    } statistics[] = {
        {"none", {}},
        {"analysed", {"ANALYZE"}},
        {"sampled", {"ANALYZE", "DELETE FROM sqlite_stat1",
                     "INSERT INTO sqlite_stat1 VALUES ('dt', 'dt_shift', '1000000 1000000 1000000 1000000'), "
                     "('dt', 'dt_map_tran_pos', '1000000 1000000'), ('dt', 'dt_seq', '1000000 50000 1'), "
                     "('dt', 'dt_history_device', '1000000 1000000 1000000 1'), "
                     "('dt', 'dt_history_register', '1000000 1000000 1000000 1'), "
                     "('ct', 'ct_register', '1000000 1000000 1000000 1000000'), "
                     "('ct', 'ct_device', '1000000 1000000 1'), ('ct', 'ct_history_device', '1000000 1000000 1000000 1'), "
                     "('pt', 'sqlite_autoindex_pt_1', '2000000 2 2 1'), ('item', 'sqlite_autoindex_item_1', '200000 1'), "
                     "('item', 'item_sale_type', '200000 1 1'), "
                     "('document', 'sqlite_autoindex_document_1', '60 1')",
                     "ANALYZE sqlite_schema"}},
    };
    for (const auto& s : statistics) {
        SCOPED_TRACE(s.name);
        for (const QString& statement : s.statements)
            db->exec(statement);
        const QString sales = planOf(SalesReportInfoObject::salesValuesStatement(), salesBinds);
        EXPECT_TRUE(sales.startsWith("SEARCH dt USING INDEX dt_shift (store=? AND pda=? AND map_tran_pos=?)")
                    || sales.contains("; SEARCH dt USING INDEX dt_shift (store=? AND pda=? AND map_tran_pos=?)"))
            << sales.toStdString();
        EXPECT_FALSE(sales.contains("SEARCH item")) << "an item looked up per line: " << sales.toStdString();
        // Only a table of a few rows (the item types) may be read through.
        EXPECT_FALSE(sales.contains(QRegularExpression("SCAN (dt|document|pt|item)\\b"))) << sales.toStdString();
        const QString payments = planOf(Ct::cashRegisterPaywaysStatement(), paymentBinds);
        EXPECT_TRUE(payments.contains("SEARCH ct USING INDEX ct_register (store=? AND cash_register=? AND map_tran_pos=?)"))
            << payments.toStdString();
        EXPECT_FALSE(payments.contains("SCAN ct")) << payments.toStdString();

        const QList<Row> got = rows();
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].value, expected[i].value) << i;
            EXPECT_EQ(got[i].descr, expected[i].descr) << i;
        }
    }
}

// Whether an item counts is remembered between refreshes; a received catalogue (which empties the records'
// caches) changes the answer, an item first missing from the catalogue counts once it is there, and a shift
// of more different items than one lookup statement takes counts each of them.
TEST_F(ShiftTotalsTest, CountedItemsFollowTheCatalogue)
{
    addSale(1001);
    ASSERT_EQ(rows()[0].value, 12.40);

    db->exec("UPDATE item SET itemtype = 'GOODS' WHERE code = 'TESTER'");
    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(rows()[0].value, 16.12) << "the sample item became goods";

    db->exec("UPDATE itemtype SET vsales = 0 WHERE code = 'GOODS'");
    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(rows()[0].value, 0.0) << "goods no longer count";
    EXPECT_EQ(rows()[1].descr, "0");
    db->exec("UPDATE itemtype SET vsales = 1 WHERE code = 'GOODS'");
    PersistentRecord::uncacheAllModels();

    addDocument(1002, "SAL");
    addLine(1002, 1, "NEWITEM", 1.00, 0.24);
    EXPECT_EQ(rows()[0].value, 16.12) << "an item not in the catalogue does not count";
    db->exec("INSERT INTO item (code, itemtype, vat_category) VALUES ('NEWITEM', 'GOODS', 1)");
    EXPECT_EQ(rows()[0].value, 17.36) << "the item arrived";
    EXPECT_EQ(rows()[1].descr, "2");

    // 900 more items, every third a sample, on one document.
    addDocument(1003, "SAL");
    for (int i = 0; i < 900; ++i) {
        const QString code = QStringLiteral("MANY%1").arg(i);
        db->exec("INSERT INTO item (code, itemtype, vat_category) VALUES (?, ?, 1)", {code, i % 3 ? "GOODS" : "SAMPLE"});
        addLine(1003, i + 1, code, 1.00, 0.00);
    }
    EXPECT_EQ(rows()[0].value, 617.36) << "600 of them count";
    EXPECT_EQ(rows()[1].descr, "3");
}

// What the worker started at login learns gives the sums a refresh would read itself, and a later sale of an
// item it did not see is read at the next refresh.
TEST_F(ShiftTotalsTest, ItemsLearnedAtLoginCountAsTheSumsRead)
{
    addSale(1001);
    QObject screen;
    SalesReportInfoObject::learnCountedItemsInBackground(&screen);
    ASSERT_TRUE(BackgroundWork::waitForAll(10000));
    EXPECT_EQ(rows()[0].value, 12.40) << "the sample line does not count";

    db->exec("INSERT INTO item (code, itemtype, vat_category) VALUES ('COAT', 'GOODS', 1)");
    addDocument(1002, "SAL");
    addLine(1002, 1, "COAT", 50.00, 12.00);
    addLine(1002, 2, "BAG", 1.00, 0.24);
    EXPECT_EQ(rows()[0].value, 74.40) << "the coat counts, the bag does not";
    EXPECT_EQ(rows()[1].descr, "2");
}

// The rows share the table's height but stay readable (the table scrolls when they do not fit).
int rowHeight(XLNTableView* table, int rows)
{
    // A row never gets lower than a readable line of its amount.
    return std::max(36, int(std::floor(float(table->height()) / float(rows))));
}

// The register closed, the shift still on: with no active opening the details show zeros, not the shift's
// earlier openings (the closing's report keeps those figures); the ended opening's payments are still there.
TEST_F(ShiftTotalsTest, AfterTheRegisterClosesTheDetailsShowZeros)
{
    auto cashier = addStartedAttendance(10, "U1");
    makeCurrent(cashier);
    addSale(1001);
    addPayment(2001, "CASH", 1, 12.40);
    addPayment(2002, "VISA", 1, 5.00);
    showScreen();
    ASSERT_EQ(screen->cashierDetailsArray().first().value(), 12.40);

    db->exec("UPDATE pos_tran_master SET closed = 1, finish = ? WHERE map = ?", {QDateTime::currentDateTime(), kOpening});
    GlobalsRetail::applyPosTranMaster(nullptr);
    postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif);
    const QList<Row> got = rows();
    ASSERT_EQ(got.size(), 4) << "no gift-card row";
    EXPECT_EQ(got[0].value, 0.0) << "the sales of a closed register";
    EXPECT_EQ(got[1].descr, "0");
    EXPECT_EQ(got[2].value, 0.0);
    EXPECT_EQ(got[3].value, 0.0);
    ASSERT_FALSE(screen->cashierDetailsArray().isEmpty());
    EXPECT_EQ(screen->cashierDetailsArray().first().value(), 0.0) << "the screen's details";
    EXPECT_EQ(Ct::fetchCashRegisterPaywaysAmountForMap(kOpening).value().size(), 2) << "the closed opening's payments";
}

TEST_F(ShiftTotalsTest, ScreenShowsTheRowsAndRebuildsThemOnRequest)
{
    auto cashier = addStartedAttendance(10, "U1");
    makeCurrent(cashier);
    addSale(1001);
    addPayment(2001, "CASH", 1, 12.40);
    showScreen();

    XLNTableView* table = screen->cashierDetailsTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    auto* sales = qobject_cast<CashierDetailsTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
    auto* receipts = qobject_cast<CashierDetailsTableViewCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(sales && receipts);
    EXPECT_EQ(sales->detailTitleLabel()->translationKey(), "labelTotalSales");
    EXPECT_TRUE(sales->detailDataLabel()->text().contains("12")) << sales->detailDataLabel()->text().toStdString();
    EXPECT_EQ(receipts->detailDataLabel()->text(), "1");
    for (XLNTableViewCell* cell : table->visibleCells())
        EXPECT_EQ(cell->height(), rowHeight(table, 4));

    // A gift-card payment recorded elsewhere shows after the refresh request, as a fifth row.
    addPayment(2002, "GIFT", 1, 5.00);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif);
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(screen->cashierDetailsArray().last().value(), 5.00);
    for (XLNTableViewCell* cell : table->visibleCells())
        EXPECT_EQ(cell->height(), rowHeight(table, 5));
}

// A read behind the totals that fails is said so on its rows, never shown as a total of 0 (a cashier counting
// the drawer against it would take a day's sales for none), while the rows the other read gave stay; the next
// refresh reads again. Each of the three reads, refused, in both languages, on the screen's own cells.
TEST_F(ShiftTotalsTest, AnUnreadTotalIsSaidSoNotShownAsZero)
{
    struct Restore {
        QString language = Language::currentLanguage();
        ~Restore()
        {
            RefusedReads::clear();
            Language::setCurrentLanguage(language);
        }
    } restore;
    auto cashier = addStartedAttendance(10, "U1");
    makeCurrent(cashier);
    addSale(1001);
    addPayment(2001, "CASH", 1, 12.40);
    addPayment(2002, "GIFT", 1, 5.00);
    showScreen();
    XLNTableView* table = screen->cashierDetailsTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);

    const QStringList salesKeys{"labelTotalSales", "labelTotalReceipts"};
    const QStringList paymentKeys{"labelTotalCash", "labelTotalCreditCards", "labelGiftcards"};
    const struct {
        const char* read;
        const char* fragment;
        QStringList unread;
    } reads[] = {
        {"the opening's sales lines", "from dt indexed by dt_shift", salesKeys},
        {"whether the items count", "json_each", salesKeys},
        {"the payment-way sums", "FROM ct INDEXED BY ct_register", paymentKeys},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.read);
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            SCOPED_TRACE(language.toStdString());
            Language::setCurrentLanguage(language);
            const QString words = Language::translate(QStringLiteral("labelTotalUnread"));
            ASSERT_NE(words, QStringLiteral("labelTotalUnread"));
            // Items learned earlier are not read again: forget them, so that a refused read of them is reached.
            PersistentRecord::uncacheAllModels();
            RefusedReads::refuse(QString::fromLatin1(r.fragment), -1);
            postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif);
            EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";

            ASSERT_EQ(table->numberOfRowsInSection(0), 5) << "the gift-card row stays while payments are unread";
            for (int i = 0; i < 5; ++i) {
                auto* cell = qobject_cast<CashierDetailsTableViewCell*>(table->cellForRowAtIndexPath({0, i}));
                ASSERT_TRUE(cell);
                const QString key = cell->detailTitleLabel()->translationKey();
                SCOPED_TRACE(key.toStdString());
                const SalesReportInfoObject& info = screen->cashierDetailsArray().at(i);
                if (r.unread.contains(key)) {
                    EXPECT_TRUE(info.unread());
                    EXPECT_FALSE(info.value().has_value()) << "no amount stands for an unread one";
                    EXPECT_EQ(cell->detailDataLabel()->text(), words);
                } else {
                    EXPECT_FALSE(info.unread());
                    EXPECT_NE(cell->detailDataLabel()->text(), words);
                    EXPECT_FALSE(cell->detailDataLabel()->text().isEmpty());
                }
            }

            // Readable again: the next refresh shows the figures, in the same (reused) cells.
            RefusedReads::clear();
            postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif);
            const QList<Row> got = rows();
            ASSERT_EQ(got.size(), 5);
            EXPECT_EQ(got[0].value, 12.40);
            EXPECT_EQ(got[1].descr, "1");
            EXPECT_EQ(got[2].value, 12.40);
            EXPECT_EQ(got[4].value, 5.00);
            auto* sales = qobject_cast<CashierDetailsTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
            auto* receipts = qobject_cast<CashierDetailsTableViewCell*>(table->cellForRowAtIndexPath({0, 1}));
            ASSERT_TRUE(sales && receipts);
            EXPECT_TRUE(sales->detailDataLabel()->text().contains("12")) << sales->detailDataLabel()->text().toStdString();
            EXPECT_EQ(receipts->detailDataLabel()->text(), "1");
        }
    }
}

} // namespace
