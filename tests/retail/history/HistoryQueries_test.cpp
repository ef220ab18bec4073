/*
 * Checks which rows the history lists return, in what order and with what derived values, and how
 * predicates then filter those rows in memory. Before each test the fixture fills a temporary
 * database with one day of sales, parked sales, payments and cash movements; the tests call the
 * static fetch functions of RetailTransactionsObject and compare the maps of the rows with
 * hand-worked lists. Several tests first change the setup by plain SQL, and they must then drop
 * the record cache so that the next fetch reads the change. Expected numbers follow from the
 * fixture, so a row added to SetUp can change the expectations of several tests.
 */
#include "support/TempDatabase.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "records/DocumentSetup.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "retail/history/HistoryPredicate.h"
#include "retail/history/RetailTransactionsObject.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// A day of one store: finished and parked sales of this device (PDA1) and of another (PDA2), cash movements,
// an opposite document and a document of an unknown customer. "Now" is today at noon.
class HistoryQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some expectations are English literals, such as "Tourist (German)", so the language is
        // fixed before anything is fetched.
        Language::setCurrentLanguage(QStringLiteral("en"));
        today = QDate::currentDate();
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) "
                "VALUES ('S1', 'Main', '00001', 'DEMO')");
        // The allowed codes are bound as one comma-separated text. The code X'Y carries a quote on
        // purpose: a list pasted into the SQL text would break on it.
        db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice, doccode_order, "
                "allowed_doccodes, allowed_doctypes_payment) VALUES ('S1', 'ALP', 'PEP', 'TPY', 'PAR', ?, 'CIN,COUT')",
                {QStringLiteral("ALP,X'Y")});
        db.exec("INSERT INTO document (code, descr, is_opposite) VALUES ('ALP', 'Receipt', 0), ('TPY', 'Invoice', 0), "
                "('PAR', 'Order', 0), ('PEP', 'Return', 0), ('AALP', 'Cancel receipt', 1), ('X''Y', 'Odd', 0)");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer'), "
                "('C0001', 'Γιάννης', 'Αλεξίου')");
        // The nationality is stored with trailing spaces, while the expected text is "Tourist
        // (German)", so the padding has to be trimmed on the way.
        db.exec("INSERT INTO country (code, descr, nationality) VALUES ('DE', 'Germany', 'German  ')");
        db.exec("INSERT INTO iuser (code, descr) VALUES ('U1', 'Maria')");
        // The store uses scenario DEMO, so only the rule from PAR to TPY applies to it. The rule
        // from ALP sits under OTHER and must leave receipts untransformable.
        db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
                "VALUES ('DEMO', 0, 'PAR', 'TPY'), ('OTHER', 0, 'ALP', 'TPY')");
        db.exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('CIN', 'Cash in', 1), ('COUT', 'Cash out', -1)");
        // map, pda, doccode, customer, hour, status, extra
        finished(1, "PDA1", "ALP", "C0001", 9, 1);
        finished(2, "PDA1", "TPY", "00001", 10, 1);   // tourist
        finished(3, "PDA1", "PAR", "00001", 11, 1);   // order, transformed into 2
        finished(4, "PDA1", "AALP", "00001", 11, 1);  // opposite: never listed
        finished(5, "PDA1", "ALP", "NOBODY", 11, 1);  // unknown customer: never listed
        finished(6, "PDA2", "ALP", "00001", 11, 1);   // another device
        finished(7, "PDA1", "X'Y", "00001", 8, 1);
        db.exec("UPDATE dt SET is_tourist = 1, country = 'DE' WHERE map = 2");
        db.exec("UPDATE dt SET exist_anonymous = 1 WHERE map = 3");
        // Documents 4 to 7 get no totals row. Document 7 is still expected in the store list, so a
        // missing total must not drop a document.
        db.exec("INSERT INTO dt_values_analysis (map, pda, totalvalue) VALUES (1, 'PDA1', 14.66), (2, 'PDA1', 12.4), "
                "(3, 'PDA1', 5)");
        db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status) VALUES (1, 'PDA1', -1), (2, 'PDA1', 1)");
        // Order 3 is the source and invoice 2 the target, which is why 3 reports transformedTo and
        // 2 reports transformedFrom.
        db.exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) "
                "VALUES (3, 'PDA1', 2, 'PDA1', 0)");
        payment(1, 2, "3", 4.66);
        payment(1, 1, "1", 10);
        payment(2, 1, "10", 12.4);
        // Parked: 20 is the sale open on the screen.
        parked(20, "PDA1", 12);
        parked(21, "PDA1", 7);
        parked(22, "PDA2", 7);
        db.exec("INSERT INTO pt_temp (map, pda, line, item, qty, price, netvalue, vat_value, dt_disc_value) VALUES "
                "(21, 'PDA1', 1, 'I1', 1, 10, 8.07, 1.936, -1.0), (21, 'PDA1', 2, 'I2', 1, 5, 4.03, 0.97, 0)");
        movement(30, "CIN", 50, 9);
        movement(31, "COUT", 20, 13);
    }

    // Gives the stored text for a full hour of the fixture's day, moved by dayOffset days. Rows
    // and query windows both start from today, so they agree on the day.
    QString at(int hour, int dayOffset = 0) const
    {
        return DateTimeMethods::getDateTimeStringFromDate(QDateTime(today.addDays(dayOffset), QTime(hour, 0)));
    }
    // Writes a finished document to dt, with the same moment as curdate and insdate. seq_nr is 100
    // + map, so document 1 shows 101 and document 3 shows 103. Totals and payments are separate
    // rows that the caller adds where a test needs them.
    void finished(int map, const char* pda, const char* code, const char* customer, int hour, int status)
    {
        db.exec("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                "canceled, printed, cash_register, map_tran_pos) VALUES (?, ?, 'S1', 'U1', ?, ?, ?, ?, ?, ?, 0, 1, "
                "'CR1', 500)",
                {map, QString::fromLatin1(pda), QString::fromLatin1(code), QString::fromLatin1(customer), at(hour),
                 at(hour), 100 + map, status});
    }
    // Writes an ALP sale to dt_temp. It stores seq_nr 9, yet the sales list is expected to show 0
    // for a parked sale, so the stored number must not come through.
    void parked(int map, const char* pda, int hour)
    {
        db.exec("INSERT INTO dt_temp (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                "canceled, printed, cash_register, map_tran_pos) VALUES (?, ?, 'S1', 'U1', 'ALP', '00001', ?, ?, 9, 0, "
                "0, 0, 'CR1', 500)",
                {map, QString::fromLatin1(pda), at(hour), at(hour)});
    }
    // Adds a payment line of a document. from_document 1 sets it apart from the free cash
    // movements, which movement writes to the same table with 0. The device is fixed to PDA1 and
    // the hour to 9, whatever the hour of the document.
    void payment(int map, int line, const char* payway, double value, const char* doctype = "SALE", int sign = 1)
    {
        db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, 'PDA1', ?, 'S1', 'CR1', 'U1', 1, ?, ?, "
                "?, ?, ?, ?, 500)",
                {map, line, at(9), at(9), QString::fromLatin1(doctype), QString::fromLatin1(payway), sign, value});
    }
    // Adds a cash movement that belongs to no document. It stores sign 1 for CIN and COUT alike,
    // so the payment document type is what tells the two apart.
    void movement(int map, const char* type, double value, int hour)
    {
        db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, "
                "?, '1', 1, ?, 500)",
                {map, at(hour), at(hour), QString::fromLatin1(type), value});
    }
    // Reduces rows to their maps and keeps the order, so one comparison checks both membership and
    // sorting.
    static QList<qint64> maps(const QList<RetailTransactionsObject>& rows)
    {
        QList<qint64> out;
        for (const auto& row : rows)
            out << row.map;
        return out;
    }
    // Returns the first row with this map, or null if none is listed, hence the ASSERT_TRUE before
    // each use. The pointer refers into the given list and is valid only as long as that list
    // lives unchanged.
    static const RetailTransactionsObject* find(const QList<RetailTransactionsObject>& rows, qint64 map)
    {
        for (const auto& row : rows) {
            if (row.map == map)
                return &row;
        }
        return nullptr;
    }
    // Builds a Dt that has only its key, map 20 on PDA1. The key is enough to leave parked sale 20
    // out of a list; nothing is loaded from the database.
    std::shared_ptr<Dt> openSale() const
    {
        auto dt = std::make_shared<Dt>();
        dt->setMap(20);
        dt->setPda(QStringLiteral("PDA1"));
        return dt;
    }
    QDateTime dayStart() const { return today.startOfDay(); }
    QDateTime dayEnd() const { return today.endOfDay(); }

    TempDatabase db;
    // Read once in SetUp, so a test running across midnight still uses a single day for its rows
    // and windows.
    QDate today;
};

} // namespace

// Documents come by hour, 11, 10, 9 and 7, with finished and parked sales merged into one order.
// The rest of the test checks the values that are derived from other tables for each of the four
// rows.
TEST_F(HistoryQueriesTest, SalesHistoryListsTheDevicesSaleDocumentsNewestFirstWithoutTheOpenSale)
{
    Error error;
    const auto rows = RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), openSale(), 0, &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    // 4 opposite, 5 unknown customer, 6 and 22 another device, 7 not a sale code, 20 the open sale.
    EXPECT_EQ(maps(rows), QList<qint64>({3, 2, 1, 21}));

    const auto* invoice = find(rows, 1);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->payway, QStringLiteral("1,3")); // in line order
    EXPECT_EQ(invoice->final_value, 14.66);
    EXPECT_EQ(invoice->mydata_status, -1);
    EXPECT_EQ(invoice->seq_nr, 101);
    EXPECT_EQ(invoice->customer_descr(), QStringLiteral("Γιάννης Αλεξίου"));
    EXPECT_EQ(invoice->iuser_descr, QStringLiteral("Maria"));
    // The row holds a marker in place of the stored description "Receipt"; transactionDescr()
    // swaps the marker for the translated label.
    EXPECT_EQ(invoice->transaction_descr, RetailTransactionsObject::DocTranslationMarker);
    EXPECT_EQ(invoice->transactionDescr(), tr_(QStringLiteral("labelDocCodeSales")));
    EXPECT_EQ(invoice->tbname, QStringLiteral("dt"));
    EXPECT_EQ(invoice->can_be_transformed, 0); // the rule from ALP is of another scenario

    const auto* tourist = find(rows, 2);
    ASSERT_TRUE(tourist);
    EXPECT_EQ(tourist->customer_type, QStringLiteral("Tourist (German)"));
    EXPECT_EQ(tourist->transformedFrom, 1);
    EXPECT_EQ(tourist->transformedTo, 0);
    const auto* order = find(rows, 3);
    ASSERT_TRUE(order);
    // Document 3 has exist_anonymous set and reads "Anonymous". Parked sale 21, with neither that
    // flag nor the tourist one, reads "NewAnonymous".
    EXPECT_EQ(order->customer_type, QStringLiteral("Anonymous"));
    EXPECT_EQ(order->can_be_transformed, 1);
    EXPECT_EQ(order->transformedTo, 1);
    EXPECT_EQ(order->transformation_status_descr(), tr_(QStringLiteral("labelTransformed")));

    const auto* parkedSale = find(rows, 21);
    ASSERT_TRUE(parkedSale);
    EXPECT_EQ(parkedSale->seq_nr, 0);
    EXPECT_EQ(parkedSale->customer_type, QStringLiteral("NewAnonymous"));
    // The lines' values already include the document discount: 8.07 + 1.936 + 4.03 + 0.97, to the cent.
    EXPECT_DOUBLE_EQ(*parkedSale->final_value, 15.01);
    EXPECT_EQ(parkedSale->payway, QString());
    EXPECT_FALSE(parkedSale->mydata_status || parkedSale->can_be_transformed || parkedSale->transformedTo);
    EXPECT_EQ(parkedSale->tbname, QStringLiteral("dt_temp"));
}

TEST_F(HistoryQueriesTest, DateWindowRegisterOpeningAndParkedSales)
{
    Error error;
    // The error starts out filled, so the check below proves that a fetch clears it. A missing
    // from date gives an empty list and is not an error.
    error = Error::errorWithText(QStringLiteral("stale"));
    EXPECT_TRUE(RetailTransactionsObject::fetchRetailSalesHistory(QDateTime(), dayEnd(), nullptr, 0, &error).isEmpty());
    EXPECT_FALSE(error);
    // A to date before the from date narrows the window to the from instant (09:00: document 1 only).
    const QDateTime nine(today, QTime(9, 0));
    // The to date is 09:00 of the day before, so the window shrinks to the single instant 09:00.
    // Document 1 is stored at exactly that time, which shows that the bounds are inclusive.
    EXPECT_EQ(maps(RetailTransactionsObject::fetchRetailSalesHistory(nine, nine.addDays(-1), nullptr, 0, &error)),
              QList<qint64>({1}));
    EXPECT_TRUE(RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), nullptr, 499, &error).isEmpty());
    // The fourth argument selects by map_tran_pos, which is 500 on the fixture's rows: 499 finds
    // nothing, and 0, as passed above, does not filter. The five rows are 3, 2, 1 and both parked
    // sales, as no open sale is named.
    EXPECT_EQ(RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), nullptr, 500, &error).size(), 5);

    // With the open sale given, 20 is left out; without it 20 at noon comes before 21 at seven.
    // Parked sale 22 belongs to PDA2 and appears in neither list.
    const auto parked = RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(&error, openSale());
    EXPECT_EQ(maps(parked), QList<qint64>({21}));
    EXPECT_EQ(maps(RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(&error)), QList<qint64>({20, 21}));
}

// A day's lists hold what was stored within the day in either form: a 'T' late on the day, the first second
// without milliseconds; the day before and after stay out, whichever form they took.
TEST_F(HistoryQueriesTest, TheDayWindowTakesStoredMomentsOfEitherForm)
{
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString after = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Each text is given to one document and one movement, so the sales and the register list are
    // tested on the same moments.
    struct Stored {
        int document;
        int movement;
        QString text;
    };
    // Compared as text, a 'T' sorts after a space, and a time without milliseconds sorts before
    // the same time with ".000". A plain comparison against a bound of the other form could
    // therefore lose 23:30 or the first second of the day.
    const Stored rows[] = {{40, 50, day + QStringLiteral("T23:30:00")},
                           {41, 51, day + QStringLiteral(" 00:00:00")},
                           {42, 52, before + QStringLiteral("T23:59:59.999")},
                           {43, 53, after + QStringLiteral(" 00:00:00")},
                           {44, 54, after + QStringLiteral("T00:00:00")}};
    for (const Stored& row : rows) {
        finished(row.document, "PDA1", "ALP", "00001", 12, 1);
        movement(row.movement, "CIN", 5, 12);
        // Only curdate is overwritten; insdate stays at noon today on these rows. A list that
        // windowed on insdate would wrongly show 42 to 44 as well.
        db.exec("UPDATE dt SET curdate = ? WHERE map = ?", {row.text, row.document});
        db.exec("UPDATE ct SET curdate = ? WHERE map = ?", {row.text, row.movement});
    }
    Error error;
    const QList<qint64> sales = maps(RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), nullptr, 0, &error));
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    const QList<qint64> register_ = maps(RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(dayStart(), dayEnd(), 500, &error));
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    for (const Stored& row : rows) {
        // The first two rows, documents 40 and 41 with movements 50 and 51, fall within the day;
        // the other three lie just outside it.
        const bool within = row.document <= 41;
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(sales.contains(row.document), within);
        EXPECT_EQ(register_.contains(row.movement), within);
    }
    // 23:30 is later than any other moment of the day here, the latest in the fixture being the
    // cash out at 13:00.
    EXPECT_EQ(sales.first(), 40) << "the latest first";
}

// This list follows allowed_doccodes and the allowed payment types, not the sale codes. Invoice 2
// and order 3 are therefore missing, although the sales list has them, while document 7 and the
// cash movements appear.
TEST_F(HistoryQueriesTest, StoreHistoryBindsSynchronisedCodeListsAndReadsCashMovements)
{
    Error error;
    const auto rows = RetailTransactionsObject::fetchStoreTransactionsHistory(dayStart(), dayEnd(), &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    // "ALP,X'Y": the quote is a code like any other, so X'Y's document 7 is listed and nothing breaks.
    const QList<qint64> listed = maps(rows);
    // Compared as sets, because only the newest row is checked for its place further down. Parked
    // sale 20 is included, as this fetch takes no open sale to leave out.
    EXPECT_EQ(QSet<qint64>(listed.begin(), listed.end()), QSet<qint64>({1, 7, 20, 21, 30, 31}));
    const auto* cashOut = find(rows, 31);
    ASSERT_TRUE(cashOut);
    EXPECT_EQ(cashOut->tbname, QStringLiteral("ct"));
    EXPECT_EQ(cashOut->transaction_descr, QStringLiteral("Cash out"));
    EXPECT_EQ(cashOut->final_value, 20.0);
    EXPECT_EQ(cashOut->customer_type, QString());
    EXPECT_EQ(cashOut->getRetailTranTypeColorName(), QStringLiteral("salesReturnGiftCardBackgroundColor"));
    // Cash out 31 was booked at 13:00, an hour after parked sale 20.
    EXPECT_EQ(rows.first().map, 31);
}

// A parked register document is worth its variable lines, as it is once finished (item and variable lines
// both count where a document has both).
TEST_F(HistoryQueriesTest, AParkedDocumentCountsItsVariableLines)
{
    // linevalue already contains the VAT, as in 10.00 + 2.40 = 12.40. Adding vat_value once more
    // would turn the 15.90 of document 20 into 18.30.
    db.exec("INSERT INTO variable_tran_temp (map, pda, line, variable, linevalue, vat_value, netvalue) VALUES "
            "(20, 'PDA1', 1, 'EXP01', 12.40, 2.40, 10.00), (20, 'PDA1', 2, 'EXP03', 3.50, 0, 3.50), "
            "(21, 'PDA1', 1, 'EXP01', 1.00, 0.19, 0.81)");
    Error error;
    const auto rows = RetailTransactionsObject::fetchStoreTransactionsHistory(dayStart(), dayEnd(), &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    // Document 20 has no item lines, so it is worth 12.40 + 3.50 = 15.90. Document 21 adds 1.00 to
    // its item lines of 15.006, and 16.006 rounds to 16.01.
    const struct {
        qint64 map;
        double value;
    } cases[] = {{20, 15.90}, {21, 16.01}};
    for (const auto& c : cases) {
        const auto* row = find(rows, c.map);
        ASSERT_TRUE(row) << c.map;
        ASSERT_TRUE(row->final_value) << c.map;
        EXPECT_DOUBLE_EQ(*row->final_value, c.value) << c.map;
    }
}

// Money out of the till reads negative in every list: a till expense, finished or parked, as a cash out
// does (its payment document type takes money out); a sale keeps its plain total.
TEST_F(HistoryQueriesTest, ATillExpenseIsMoneyOutInTheStoreAndRegisterLists)
{
    // The sign reaches a document through its payway_doctype: EXO points to TEX with -1, and ALP
    // to SC with 1.
    db.exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('TEX', 'Till expenses', -1), ('SC', 'Sale', 1)");
    db.exec("INSERT INTO document (code, descr, is_opposite, payway_doctype) VALUES ('EXO', 'Expenses', 0, 'TEX')");
    db.exec("UPDATE document SET payway_doctype = 'SC' WHERE code = 'ALP'");
    db.exec("UPDATE document_setup SET allowed_doccodes = 'ALP,EXO', allowed_doccodes_variable = 'EXO'");
    // The updates above went past the record classes, so a cached setup could still lack EXO.
    // Dropping the cache makes the fetches read the changed rows.
    PersistentRecord::uncacheAllModels();
    finished(40, "PDA1", "EXO", "00001", 12, 1);
    db.exec("INSERT INTO dt_values_analysis (map, pda, totalvalue) VALUES (40, 'PDA1', 12.4)");
    // The value is stored positive with sign -1, and the total of document 40 is positive too. The
    // expected -12.40 therefore has to come from applying a sign.
    payment(40, 1, "1", 12.4, "TEX", -1);
    db.exec("INSERT INTO dt_temp (map, pda, store, iuser, doccode, customer, curdate, insdate, status, canceled, "
            "cash_register, map_tran_pos) VALUES (41, 'PDA1', 'S1', 'U1', 'EXO', '00001', ?, ?, 0, 0, 'CR1', 500)",
            {at(12), at(12)});
    // The parked expense has this one variable line and no totals row, so its -3.50 is the line
    // sum with the sign applied.
    db.exec("INSERT INTO variable_tran_temp (map, pda, line, variable, linevalue, vat_value, netvalue) VALUES "
            "(41, 'PDA1', 1, 'EXP01', 3.50, 0, 3.50)");
    Error error;
    const auto store = RetailTransactionsObject::fetchStoreTransactionsHistory(dayStart(), dayEnd(), &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    const auto cashRegister =
        RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(dayStart(), dayEnd(), 500, &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    // The sale is checked in both lists beside the expenses, so that a sign applied to everything
    // would show up at once.
    const struct {
        const char* list;
        const QList<RetailTransactionsObject>* rows;
        qint64 map;
        double value;
        bool namesACustomer;
    } cases[] = {{"store, finished expense", &store, 40, -12.40, false},
                 {"store, parked expense", &store, 41, -3.50, false},
                 {"store, sale", &store, 1, 14.66, true},
                 {"register, finished expense", &cashRegister, 40, -12.40, false},
                 {"register, sale", &cashRegister, 1, 14.66, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto* row = find(*c.rows, c.map);
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->final_value);
        EXPECT_DOUBLE_EQ(*row->final_value, c.value);
        // A till expense is no sale to the retail customer it is stored with.
        EXPECT_EQ(row->customer_descr().isEmpty(), !c.namesACustomer) << row->customer_descr().toStdString();
    }
}

// Documents appear here only with payment lines, so order 3 and document 7 are missing, and so are
// the parked sales. Invoice 2 is listed although TPY is not among the allowed codes. Document 1
// and cash in 30 share 09:00, and the document is expected first.
TEST_F(HistoryQueriesTest, RegisterHistoryListsDocumentsWithPaymentsAndMovementsEvenWithoutPaymentTypes)
{
    Error error;
    auto rows = RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(dayStart(), dayEnd(), 500, &error);
    ASSERT_FALSE(error);
    EXPECT_EQ(maps(rows), QList<qint64>({31, 2, 1, 30}));
    // Without allowed payment types the movements 31 and 30 drop out. The paid documents stay, and
    // the NULL must not count as an error.
    db.exec("UPDATE document_setup SET allowed_doctypes_payment = NULL");
    PersistentRecord::uncacheAllModels();
    rows = RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(dayStart(), dayEnd(), 500, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(maps(rows), QList<qint64>({2, 1}));
}

// Dropping a table that the sales list reads makes the query itself fail, and the caller must be
// able to tell that from a day without sales.
TEST_F(HistoryQueriesTest, AFailedQueryIsAnErrorAndNoRows)
{
    db.exec("DROP TABLE dt_values_analysis");
    Error error;
    EXPECT_TRUE(RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), nullptr, 0, &error).isEmpty());
    EXPECT_TRUE(error);
}

// The store's setup names what each list holds: unread, every list is a failure, not a store with nothing to
// list; readable again, the same call lists it.
TEST_F(HistoryQueriesTest, AnUnreadStoreSetupIsEachListsFailureNotAnEmptyList)
{
    // The refusals are set through static calls and would outlast the test, so this guard clears
    // them when the test ends, even if it ends early.
    struct AllowReads {
        ~AllowReads() { RefusedReads::clear(); }
    } allowAfter;
    // The four fetches differ in their arguments, so each is wrapped to take only the error and
    // the same steps can run on each of them.
    const struct {
        const char* list;
        std::function<QList<RetailTransactionsObject>(Error*)> fetch;
    } lists[] = {
        {"sales", [&](Error* e) { return RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), nullptr, 0, e); }},
        {"register", [&](Error* e) {
             return RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(dayStart(), dayEnd(), 500, e);
         }},
        {"store", [&](Error* e) { return RetailTransactionsObject::fetchStoreTransactionsHistory(dayStart(), dayEnd(), e); }},
        {"parked", [&](Error* e) { return RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(e); }},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        // A setup still cached from the previous round would be used without reading the table,
        // and the refusal would never take effect.
        PersistentRecord::uncacheAllModels();
        RefusedReads::refuse(QStringLiteral("FROM document_setup"), -1);
        Error error;
        EXPECT_TRUE(l.fetch(&error).isEmpty());
        EXPECT_TRUE(error) << "an unread setup taken for one that lists nothing";
        // Makes sure that the failure came from a refused read and not from something else.
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        RefusedReads::clear();
        // The cache is not dropped again before this call, so a failed read must not be remembered
        // as an empty setup. The error still holds the earlier failure and has to be cleared by
        // the fetch.
        EXPECT_FALSE(l.fetch(&error).isEmpty());
        EXPECT_FALSE(error) << error.detail().toStdString();
    }
}

// A map is unique only together with its device. Map 2 exists on PDA1 alone, so asking for it on
// PDA2 gives a null string and not the tourist of the other device; map 6 is then found under
// PDA2.
TEST_F(HistoryQueriesTest, CustomerTypeOfOneDocumentComparesTheDevice)
{
    auto dt = std::make_shared<Dt>();
    dt->setMap(2);
    dt->setPda(QStringLiteral("PDA1"));
    EXPECT_EQ(RetailTransactionsObject::getCustomerTypeForDt(dt), QStringLiteral("Tourist (German)"));
    dt->setPda(QStringLiteral("PDA2"));
    EXPECT_TRUE(RetailTransactionsObject::getCustomerTypeForDt(dt).isNull());
    dt->setMap(6);
    EXPECT_EQ(RetailTransactionsObject::getCustomerTypeForDt(dt), QStringLiteral("NewAnonymous"));
}

TEST_F(HistoryQueriesTest, PredicatesFoldCaseAndAccentsMatchPaymentCodesWholeAndReadNumbersShortest)
{
    Error error;
    const auto rows = RetailTransactionsObject::fetchRetailSalesHistory(dayStart(), dayEnd(), openSale(), 0, &error);
    // Collects the maps of the rows that pass, in list order, so an expectation such as {3, 2, 1,
    // 21} also fixes the sequence.
    auto matching = [&](const HistoryPredicate& p) {
        QList<qint64> out;
        for (const auto& row : rows) {
            if (p.evaluate(row))
                out << row.map;
        }
        return out;
    };
    struct Case { const char* name; HistoryPredicate predicate; QList<qint64> expected; };
    // The customer of document 1 is stored as "Αλεξίου" and is found by "αλεξιου". A percent sign
    // is an ordinary character here, not a wildcard. Payment code 1 matches the whole entry in
    // "1,3" but not the start of "10". Numbers compare in their shortest form, so 5 is "5" and
    // 12.4 is "12.4". An empty anyOf sets no condition and passes all four rows.
    const Case cases[] = {
        {"greek without accents", HistoryPredicate::contains("customer_descr", QStringLiteral("αλεξιου")), {1}},
        {"sql text", HistoryPredicate::contains("customer_descr", QStringLiteral("'; drop table dt; --")), {}},
        {"percent", HistoryPredicate::contains("customer_descr", QStringLiteral("%")), {}},
        {"payway 1 not 10", HistoryPredicate::paywayCode(QStringLiteral("1")), {1}},
        {"payway 1 or 3",
         HistoryPredicate::anyOf({HistoryPredicate::paywayCode("1"), HistoryPredicate::paywayCode("3")}), {1}},
        {"payway 10", HistoryPredicate::paywayCode(QStringLiteral("10")), {2}},
        {"value 14.66", HistoryPredicate::contains("final_value", QStringLiteral("14.66")), {1}},
        {"value 12.4", HistoryPredicate::equals("final_value", QStringLiteral("12.4")), {2}},
        {"value 5", HistoryPredicate::equals("final_value", QStringLiteral("5")), {3}},
        {"number", HistoryPredicate::contains("seq_nr", QStringLiteral("103")), {3}},
        {"and", HistoryPredicate::allOf({HistoryPredicate::contains("doc_status_descr", tr_("labelActionComplete")),
                                         HistoryPredicate::equals("mydata_status_descr", tr_("labelAuthenticationError"))}),
         {1}},
        {"null lets all through", HistoryPredicate::anyOf({}), {3, 2, 1, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matching(c.predicate), c.expected);
    }
    // The seven finished documents are still there: the search text with "drop table" was compared
    // with the loaded rows and not run as SQL.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM dt"), 7);
}
