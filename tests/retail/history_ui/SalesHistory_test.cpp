/*
 * Drives the sales history list through its screen: which rows it lists, how period, filters and
 * search narrow them, what it says when a read fails, and how rows and headers look. The fixture
 * seeds one till's documents, payments, parked sales and a cash movement. A test creates the
 * controller, tells it where it was opened from (a sale, a list of parked sales or a register
 * opening) and then calls show(), since the preset period and filters follow from those settings.
 * shownMaps() gives the rows left after filtering, and fetchCount() tells whether the rows were
 * fetched again.
 */
#include "support/ShownName.h"
#include "support/FitCheck.h"
#include "support/RetailScreenTest.h"

#include "core/DateTimeMethods.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "core/Language.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"
#include "core/GlobalFormatters.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/FilterViewController.h"
#include "ui/controls/SearchTextFieldView.h"
#include "ui/controls/SelectPeriodObject.h"
#include "ui/controls/TableViewSectionHeaderView.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

#include <ctime>

namespace {

// A till's day: receipts and invoices of today (paid with 1, 3, 10), one failed e-invoice, an order turned
// into an invoice, three parked sales (one from yesterday), the sale open on the screen and cash movements.
class SalesHistoryTest : public RetailScreenTest {
protected:
    void SetUp() override
    {
        RetailScreenTest::SetUp();
        Language::setCurrentLanguage(QStringLiteral("en"));
        // Taken once per test, so the seeded timestamps and the expected periods count from the
        // same day.
        today = QDate::currentDate();
        // The default customer 00001 is the one on the anonymous sales below, and the scenario
        // name ties the store to its rule in document_relative.
        db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) "
                 "VALUES ('S1', 'Main', '00001', 'DEMO')");
        // Gives each code its role: ALP sale, PEP return, TPY invoice, PAR order. CIN and COUT are
        // the cash movements allowed for this store.
        db->exec("INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice, doccode_order, "
                 "allowed_doctypes_payment) VALUES ('S1', 'ALP', 'PEP', 'TPY', 'PAR', 'CIN,COUT')");
        db->exec("INSERT INTO document (code, descr, is_opposite) VALUES ('ALP', 'Receipt', 0), ('TPY', 'Invoice', 0), "
                 "('PAR', 'Order', 0), ('PEP', 'Return', 0)");
        db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), "
                 "('C0003', 'Γιάννης', 'Αλεξίου')");
        // Lets an order (PAR) be turned into an invoice (TPY). This rule and the e-invoicing
        // service set further down are what the first test refers to when it expects all six
        // filter sections.
        db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
                 "VALUES ('DEMO', 0, 'PAR', 'TPY')");
        db->exec("INSERT INTO payway (code, descr, type) VALUES ('1', 'Cash', 1), ('3', 'Card', 2), ('10', 'Voucher', 3)");
        db->exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('CIN', 'Cash in', 1)");
        db->exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) "
                 "VALUES ('S1', 'CR1', 'ALP', 'MD01'), ('S1', 'CR1', 'TPY', 'MD01')");
        // The hours do not follow the maps, so an order by time can be told from an order by key.
        // Payment way 10 is there because it begins with 1: a search for "1" as part of a text
        // would wrongly find document 3.
        finished(1, "ALP", "C0003", 9, {"1"});
        finished(2, "ALP", "00001", 10, {"3"});
        finished(3, "ALP", "00001", 11, {"10"});
        // The order has no payments, so a preset of payment ways leaves it out.
        finished(4, "PAR", "00001", 8, {});
        finished(5, "TPY", "00001", 12, {"1", "3"});
        db->exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) "
                 "VALUES (4, 'PDA1', 5, 'PDA1', 0)");
        // Document 2 failed and document 1 succeeded; the other documents have no trace, which
        // must not count as a failure.
        db->exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status) VALUES (2, 'PDA1', -1), (1, 'PDA1', 1)");
        parked(20, 13, 0); // the sale open on the screen
        parked(21, 12, 0);
        parked(22, 7, 0);
        parked(23, 18, -1); // yesterday
        // from_document 0 marks a movement that stands on its own and is listed under its own map,
        // 30. The payments written by finished() carry 1 and share the map of their document.
        db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                 "payway_doctype, payway, sign, value, map_tran_pos) VALUES (30, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, "
                 "'CIN', '1', 1, 50, 500)",
                 {at(14), at(14)});
        // The rows above were written with plain SQL, which the model caches do not notice;
        // anything cached earlier would hide them.
        PersistentRecord::uncacheAllModels();
    }
    // Gives a full hour of today, or of another day through the offset: at(18, -1) is 18:00
    // yesterday.
    QString at(int hour, int dayOffset = 0) const
    {
        return DateTimeMethods::getDateTimeStringFromDate(QDateTime(today.addDays(dayOffset), QTime(hour, 0)));
    }
    // Writes a finished document as the list expects to find it: header, total and one payment
    // line for each payment way. Number and total follow from the map, so document 5 has number
    // 105 and total 50.5; the search test relies on this.
    void finished(int map, const char* code, const char* customer, int hour, const QStringList& payways)
    {
        db->exec("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                 "canceled, printed, cash_register, map_tran_pos) VALUES (?, 'PDA1', 'S1', 'U1', ?, ?, ?, ?, ?, 1, 0, 1, "
                 "'CR1', 500)",
                 {map, QString::fromLatin1(code), QString::fromLatin1(customer), at(hour), at(hour), 100 + map});
        db->exec("INSERT INTO dt_values_analysis (map, pda, totalvalue) VALUES (?, 'PDA1', ?)", {map, 10.0 * map + 0.5});
        int line = 1;
        for (const QString& payway : payways)
            db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                     "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, 'PDA1', ?, 'S1', 'CR1', 'U1', 1, ?, ?, "
                     "'SC', ?, 1, 1, 500)",
                     {map, line++, at(hour), at(hour), payway});
    }
    // Parked sales live in dt_temp, with status 0 and number 0, and are written without total or
    // payments.
    void parked(int map, int hour, int dayOffset)
    {
        db->exec("INSERT INTO dt_temp (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                 "canceled, printed, cash_register, map_tran_pos) VALUES (?, 'PDA1', 'S1', 'U1', 'ALP', '00001', ?, ?, 0, 0, "
                 "0, 0, 'CR1', 500)",
                 {map, at(hour, dayOffset), at(hour, dayOffset)});
    }
    // Carries just the key of parked sale 20, which is enough for the list and for the fetch of
    // parked sales to leave that sale out.
    std::shared_ptr<Dt> openSale() const
    {
        auto dt = std::make_shared<Dt>();
        dt->setMap(20);
        dt->setPda(QStringLiteral("PDA1"));
        return dt;
    }
    // Map 500 is the map_tran_pos of the seeded documents and movements, so they belong to this
    // opening. Its start decides how far back the preset period reaches.
    std::shared_ptr<PosTranMaster> opening(const QDateTime& start) const
    {
        auto master = std::make_shared<PosTranMaster>();
        master->setMap(500);
        master->setStart(start);
        return master;
    }
    // Shows the list in a navigation stack over the window.
    SalesHistoryViewController* show(SalesHistoryViewController* history)
    {
        // The window is the parent of the stack. A second call in the same test replaces the
        // pointer, while the earlier stack remains a child of the window.
        navigation = new XLNNavigationController(history, window.get());
        navigation->resize(window->size());
        navigation->show();
        // Lets the pending show and layout events run before a test looks at the screen.
        GuiTestApplication::processEvents();
        return history;
    }
    // Flattens the days into a set of maps, so order and day are lost; tests that care about them
    // look at dateKeysArray() or at the rows of a day.
    static QSet<qint64> shownMaps(SalesHistoryViewController* history)
    {
        QSet<qint64> out;
        const auto& days = history->transactionsHistoryMutableDictionary();
        for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
            for (const auto& row : it.value())
                out << row.map;
        }
        return out;
    }

    QDate today;
    // The stack shown last. Tests that show the list several times delete it themselves and set
    // this back to null, so nothing points at a deleted stack.
    XLNNavigationController* navigation = nullptr;
};

} // namespace

// Opened from a sale, the list holds today's documents and parked sales. 20 is missing as the sale
// on the screen, 23 because it is from yesterday, and 30 because cash movements are not listed on
// this path.
TEST_F(SalesHistoryTest, FromTheSaleScreenTodaysSalesWithoutTheOpenSaleAndNoFilter)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    // "0" presets no payment way: the payment section keeps labelAll, as the loop below confirms.
    history->setSelectedPaywayArray({QStringLiteral("0")});
    const auto sale = openSale();
    history->setCurrentDt(sale);
    show(history);
    EXPECT_FALSE(history->loadFromCashRegister());
    EXPECT_EQ(shownMaps(history), QSet<qint64>({1, 2, 3, 4, 5, 21, 22}));
    EXPECT_TRUE(history->filterButtonPredicate().isNull());
    EXPECT_EQ(history->getSelectedPeriodFilterObject()->period(), SelectPeriodObject::Today);
    const FilterSelection selection = history->statusAndTypeFilterButton()->getSelectedFilterObjectDictionaryForAllSections();
    // Section 1 is the document status, 2 the payment ways and 5 the e-invoicing status, as the
    // later tests use them.
    EXPECT_EQ(selection.keys(), QList<int>({0, 1, 2, 3, 4, 5})); // e-invoicing and transformation are set up here
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        // Asserted rather than expected, because first() on an empty list is not allowed.
        ASSERT_EQ(it.value().size(), 1);
        EXPECT_EQ(it.value().first()->translationKey(), QStringLiteral("labelAll")) << it.key();
    }
    // One section (today), headed "Today"; rows in fetch order, newest first.
    ASSERT_EQ(history->transactionsHistoryTableView()->numberOfSections(), 1);
    EXPECT_EQ(history->dateKeysArray(), QList<QDate>({today}));
    const auto rows = history->transactionsHistoryMutableDictionary().value(today);
    // Invoice 5 and parked sale 21 are both at 12:00, so the first row is checked by its time and
    // not by its map. 22 at 7:00 is the oldest of the day.
    EXPECT_EQ(rows.first().curdate.time(), QTime(12, 0));
    EXPECT_EQ(rows.last().map, 22);
}

// Sale 23 was parked yesterday at 18:00, so the preset period has to widen to whole days, from the
// start of yesterday to the end of today; otherwise the list would leave out a sale it was opened
// to show.
TEST_F(SalesHistoryTest, ThreeParkedSalesReachBackToYesterdayAndShowOnlyParkedSales)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setSelectedPaywayArray({QStringLiteral("0")});
    const auto sale = openSale();
    history->setCurrentDt(sale);
    Error error;
    // Four sales are parked, 20 to 23. The open one is passed in and left out, which leaves three.
    const auto parked = RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(&error, sale);
    ASSERT_EQ(parked.size(), 3);
    history->setParkedObjectsArray(parked);
    show(history);
    const auto period = history->getSelectedPeriodFilterObject();
    ASSERT_TRUE(period);
    EXPECT_TRUE(period->isCustom());
    EXPECT_EQ(period->fromDate(), today.addDays(-1).startOfDay());
    EXPECT_EQ(period->toDate(), today.endOfDay());
    const auto status = history->statusAndTypeFilterButton()->getSelectedFilterObjectAtSection(1);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->descr(), tr_(QStringLiteral("labelSalesBottomMenuPark")));
    EXPECT_EQ(shownMaps(history), QSet<qint64>({21, 22, 23}));
    EXPECT_EQ(history->dateKeysArray(), QList<QDate>({today, today.addDays(-1)}));
    // Days are ordered newest first, so section 1 is yesterday.
    auto* header = qobject_cast<TableViewSectionHeaderView*>(
        history->tableViewViewForHeaderInSection(history->transactionsHistoryTableView(), 1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->translationKey(), QStringLiteral("labelYesterday"));
    // The header was asked for directly and not by the table, so the test has to delete it.
    delete header;

    // A parked list of one changes neither the period nor the status.
    auto* single = newFromXib<SalesHistoryViewController>();
    single->setSelectedPaywayArray({QStringLiteral("0")});
    single->setParkedObjectsArray({parked.first()});
    show(single);
    EXPECT_EQ(single->getSelectedPeriodFilterObject()->period(), SelectPeriodObject::Today);
    EXPECT_EQ(single->statusAndTypeFilterButton()->getSelectedFilterObjectAtSection(1)->translationKey(),
              QStringLiteral("labelAll"));
    EXPECT_TRUE(single->filterButtonPredicate().isNull());
}

// Opened from the register, the list holds the documents and cash movements of opening 500 that
// were paid with one of the preset ways. One matching payment is enough: document 5 was paid with
// 1 and 3 and appears once.
TEST_F(SalesHistoryTest, FromTheRegisterPaymentWaysArePresetTogetherAndAWholeCodeMatches)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    const auto master = opening(QDateTime(today, QTime(7, 0)));
    // Setting the opening is what makes loadFromCashRegister() true; the first test sets none and
    // gets false. The start at 7:00 today keeps the preset period at Today.
    history->setPosTranMaster(master);
    history->setSelectedPaywayArray({QStringLiteral("1"), QStringLiteral("3")});
    show(history);
    EXPECT_TRUE(history->loadFromCashRegister());
    EXPECT_EQ(history->getSelectedPeriodFilterObject()->period(), SelectPeriodObject::Today);
    const auto chosen = history->statusAndTypeFilterButton()->getSelectedFilterArrayAtSection(2);
    QStringList codes;
    for (const auto& entry : chosen)
        codes << entry->code();
    EXPECT_EQ(codes, QStringList({QStringLiteral("1"), QStringLiteral("3")}));
    // 3 paid "10" alone is not listed; the cash movement paid "1" is; parked sales never are here.
    EXPECT_EQ(shownMaps(history), QSet<qint64>({1, 2, 5, 30}));
}

// The register's cash row (its cash payment ways and an empty last entry) lists that opening's cash payments
// and movements; money taken out reads negative, with its currency.
TEST_F(SalesHistoryTest, TheCashRowOfTheRegisterListsPaymentsAndMovementsWithMoneyOutNegative)
{
    db->exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('COUT', 'Cash out', -1)");
    // The value is stored as a positive 20 and the direction lies in the sign -1. The list has to
    // bring the two together, so the row reads -20.
    db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
             "payway_doctype, payway, sign, value, map_tran_pos) VALUES (31, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, "
             "'COUT', '1', -1, 20, 500)",
             {at(15), at(15)});
    // COUT was added after SetUp cleared the caches, so they are cleared again for the list to see
    // it.
    PersistentRecord::uncacheAllModels();
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setPosTranMaster(opening(QDateTime(today, QTime(7, 0))));
    history->setSelectedPaywayArray({QStringLiteral("1"), QString()});
    show(history);
    // Document 2 was paid with 3, document 3 with 10, and the order not at all, so they drop out.
    // The empty entry of the preset must neither bring them in nor empty the list.
    EXPECT_EQ(shownMaps(history), QSet<qint64>({1, 5, 30, 31}));

    // Amounts are read from the cells and not from the rows, because sign and currency are put
    // together in the shown text.
    QMap<qint64, QString> amounts;
    XLNTableView* table = history->transactionsHistoryTableView();
    for (int section = 0; section < table->numberOfSections(); ++section) {
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // The cast gives null for a cell of another kind, and such a cell is passed over
            // below.
            auto* cell = qobject_cast<TransactionsHistoryTableViewCell*>(table->cellForRowAtIndexPath({section, row}));
            if (cell && cell->modelObject().canConvert<RetailTransactionsObject>())
                amounts.insert(cell->modelObject().value<RetailTransactionsObject>().map, cell->valueLabel()->text());
        }
    }
    const auto& money = GlobalFormatters::currencyFormatter();
    EXPECT_EQ(amounts.value(30), money.stringFromNumber(50.0)) << "money in";
    EXPECT_EQ(amounts.value(31), money.stringFromNumber(-20.0)) << "money out";
    EXPECT_TRUE(amounts.value(31).contains(QStringLiteral("€")));
    // The minus may be the plain hyphen or the sign U+2212; both are accepted.
    EXPECT_TRUE(amounts.value(31).contains(QLatin1Char('-')) || amounts.value(31).contains(QChar(0x2212)));
}

// The opening began yesterday at 20:00, and the period starts at the beginning of that day, not at
// the hour of the opening.
TEST_F(SalesHistoryTest, TheEInvoicingButtonListsOnlyFailedDocumentsAndAnOpeningOfYesterdayWidensThePeriod)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    const auto master = opening(QDateTime(today.addDays(-1), QTime(20, 0)));
    history->setPosTranMaster(master);
    // Set before show(), this presets the e-invoicing section to failed documents. 2 is listed
    // with its -1; 1 succeeded and the rest have no trace.
    history->setLoadForMyDataStatus(true);
    show(history);
    // Section 5 depends on e-invoicing being set up, and its selection is dereferenced below, so
    // the test stops here if it is not.
    ASSERT_TRUE(history->isMyDataEnabled());
    EXPECT_TRUE(history->getSelectedPeriodFilterObject()->isCustom());
    EXPECT_EQ(history->getSelectedPeriodFilterObject()->fromDate(), today.addDays(-1).startOfDay());
    EXPECT_EQ(history->statusAndTypeFilterButton()->getSelectedFilterObjectAtSection(5)->translationKey(),
              QStringLiteral("labelAuthenticationError"));
    EXPECT_EQ(shownMaps(history), QSet<qint64>({2}));
}

TEST_F(SalesHistoryTest, SearchFindsWithoutAccentsAndTakesQuotesAndPercentAsText)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setSelectedPaywayArray({QStringLiteral("0")});
    show(history);
    struct Case { const char* text; QSet<qint64> expected; };
    // "%" finds nothing because it is compared as a character and does not stand for any text. 105
    // is 100 + 5, the number of document 5, and 30.5 is 10 * 3 + 0.5, the total of document 3.
    const Case cases[] = {
        {"αλεξιου", {1}},
        {"'; drop table dt; --", {}},
        {"%", {}},
        {"105", {5}},          // the number
        {"30.5", {3}},         // the total, as its shortest decimal text
        {"", {1, 2, 3, 4, 5, 20, 21, 22}}, // no sale is open here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases run on one list, so each text replaces the one before, and the empty one at
        // the end has to bring back the whole day.
        history->searchTextFieldView()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(shownMaps(history), c.expected);
    }
    // The five finished documents are still there after the search text that contained an SQL
    // statement.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM dt"), 5);

    // Search and filter together: a row must match both; a day left without rows keeps a hidden section.
    history->searchTextFieldView()->setText(tr_(QStringLiteral("labelNewAnonymous")));
    FilterButton* filter = history->statusAndTypeFilterButton();
    // These are the entries the section offers, not the chosen ones; the voucher is picked from
    // them by its code.
    const auto payways = filter->sections().filterArrayAtSection(2);
    std::shared_ptr<ModelDataPickerObject> voucher;
    for (const auto& entry : payways) {
        if (entry->code() == QStringLiteral("10"))
            voucher = entry;
    }
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->descr(), QStringLiteral("Voucher"));
    // The choice is made on a copy of the sections and handed back through the button, the way the
    // filter screen returns its result.
    FilterSections edited = filter->sections();
    edited.applySelectedFilterArray({voucher}, 2);
    filter->applyFromFilterViewController(filter->filterViewController(), edited);
    EXPECT_EQ(shownMaps(history), QSet<qint64>({3}));
    // This name belongs to document 1, which was paid with 1. The voucher filter is still on, so
    // no row meets both conditions.
    history->searchTextFieldView()->setText(QStringLiteral("Γιάννης"));
    EXPECT_TRUE(shownMaps(history).isEmpty());
    EXPECT_EQ(history->transactionsHistoryTableView()->numberOfSections(), 1);
    EXPECT_EQ(history->tableViewViewForHeaderInSection(history->transactionsHistoryTableView(), 0), nullptr);
}

// Follows fetchCount() through a series of steps. The rows are read before each comparison, so a
// fetch put off until the next read is counted too.
TEST_F(SalesHistoryTest, PeriodsRefreshAndTapsFollowTheListRules)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setSelectedPaywayArray({QStringLiteral("0")});
    show(history);
    // Makes sure the first fetch has happened before its count is taken as the base for the steps
    // below.
    history->transactionsHistoryMutableDictionary();
    const int fetched = history->fetchCount();

    // A period without dates, or a report of two periods, fetches nothing again.
    history->applyFilterPeriodObject(SelectPeriodObject::periodForCode(SelectPeriodObject::Custom), true);
    // Two entries in the period section do not name one period, so the report is ignored.
    history->checkAndApplyNewFilterDictionary({{TransactionsHistoryViewController::PeriodSection,
                                                {SelectPeriodObject::periodForCode(SelectPeriodObject::Today),
                                                 SelectPeriodObject::periodForCode(SelectPeriodObject::Yesterday)}}});
    history->transactionsHistoryMutableDictionary();
    EXPECT_EQ(history->fetchCount(), fetched);

    // Choosing "yesterday" on the period button fetches yesterday's rows.
    FilterButton* period = history->periodFilterButton();
    FilterSections edited = period->sections();
    // Entry 1 of the period button is yesterday, and parked sale 23 is the one row of that day.
    edited.applySelectedFilterArray({period->periodsArray().at(1)}, TransactionsHistoryViewController::PeriodSection);
    period->applyFromFilterViewController(period->filterViewController(), edited);
    EXPECT_EQ(shownMaps(history), QSet<qint64>({23}));
    EXPECT_EQ(history->fetchCount(), fetched + 1);

    // After the details screen asked for it, the next appearance refreshes once.
    history->setShouldRefreshView(true);
    // Called by hand in place of a real return from the details screen. The refresh clears the
    // flag, so the second appearance below finds nothing to do.
    history->viewWillAppear();
    history->transactionsHistoryMutableDictionary();
    EXPECT_EQ(history->fetchCount(), fetched + 2);
    EXPECT_FALSE(history->shouldRefreshView());
    history->viewWillAppear();
    history->transactionsHistoryMutableDictionary();
    EXPECT_EQ(history->fetchCount(), fetched + 2);

    // A tap opens what the details hook makes; without a screen nothing changes.
    history->didSelectRowAtIndexPath({0, 0});
    EXPECT_EQ(navigation->count(), 1);
    int asked = 0;
    // The factory is static and thus shared by the history controllers, not a setting of this one.
    TransactionsHistoryViewController::setDetailsFactory([&](TransactionsHistoryViewController*,
                                                             const RetailTransactionsObject& row) -> XLNViewController* {
        ++asked;
        EXPECT_EQ(row.map, 23);
        return new XLNViewController;
    });
    history->didSelectRowAtIndexPath({0, 0});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(navigation->count(), 2);
    // The factory holds a reference to the local counter and would outlive it, so it is emptied
    // before the test ends.
    TransactionsHistoryViewController::setDetailsFactory({});
}

namespace {

// Whether the list, empty, shows the text of `key` where its rows would be.
bool showsEmptyText(TransactionsHistoryViewController* history, const QString& key)
{
    XLNTableView* table = history->transactionsHistoryTableView();
    const auto labels = table->findChildren<XLNLabel*>();
    // isVisibleTo() asks whether the label would show if the table did, so the answer does not
    // depend on the window being on the screen.
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&](XLNLabel* l) { return l->translationKey() == key && l->isVisibleTo(table); });
}

} // namespace

// The day's documents, or the store's setup that names which documents are listed, could not be read: the list
// shows nothing and says why, in the alert and where its rows would be (not "no results"), and reads again at the
// next refresh.
TEST_F(SalesHistoryTest, AnUnreadDayListsNothingAndSaysSoUntilARefreshReadsIt)
{
    const QString unreadKey = QStringLiteral("alertMessageHistoryUnread");
    // A failed ASSERT leaves the test at once. The destructor still runs then, so the refused
    // reads do not carry over into later tests.
    struct AllowReads { ~AllowReads() { RefusedReads::clear(); } } allowAfter;
    const struct {
        const char* read;
        // A piece of the text of one query; reads that contain it are refused, and the others go
        // through.
        const char* fragment;
    } reads[] = {{"the day's documents", "AS doc_payway_doctype"}, {"the store's setup", "FROM document_setup"}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.read);
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            SCOPED_TRACE(language.toStdString());
            Language::setCurrentLanguage(language);
            const QString words = Language::translate(unreadKey);
            // A text equal to its key would mean that this language has no words for the message,
            // and the comparisons below would prove nothing.
            ASSERT_NE(words, unreadKey);
            // Set before the list is created and in force until clear(), so the repeated reads
            // further down fail as well.
            RefusedReads::refuse(QString::fromLatin1(r.fragment), -1);
            auto* history = newFromXib<SalesHistoryViewController>();
            history->setSelectedPaywayArray({QStringLiteral("0")});
            show(history);
            // If the query were reworded and no longer held the fragment, nothing would be
            // refused; this check names that cause directly.
            EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
            auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.last().message, words);
            EXPECT_EQ(history->transactionsHistoryTableView()->numberOfSections(), 0);
            EXPECT_TRUE(shownMaps(history).isEmpty());
            // The alert is answered before the next step, so that the one alert found there is
            // known to be a new one.
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            EXPECT_TRUE(showsEmptyText(history, QStringLiteral("labelListUnread")));
            EXPECT_FALSE(showsEmptyText(history, QStringLiteral("labelNoResults")));

            // Still unreadable: a refresh reads again rather than keep the failed answer, and says so again.
            const int fetched = history->fetchCount();
            // The failed answer must not be taken for an empty day and kept, so the count has to
            // rise by one.
            history->refreshViewAndHistoryTableView();
            EXPECT_EQ(history->fetchCount(), fetched + 1);
            alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.last().message, words);
            EXPECT_TRUE(shownMaps(history).isEmpty());
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            EXPECT_TRUE(showsEmptyText(history, QStringLiteral("labelListUnread")));

            // A scanned number is not reported missing from a list that could not be read: it reads again, and says so.
            EXPECT_TRUE(XLNScanRouter::deliver(QStringLiteral("105"), history));
            EXPECT_EQ(history->fetchCount(), fetched + 2);
            alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.last().message, words);
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));

            // Readable again, the next refresh lists the day's documents and says nothing.
            RefusedReads::clear();
            history->refreshViewAndHistoryTableView();
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
            // Sale 20 is included because no sale was set as the open one, and 23 stays out as
            // yesterday's.
            EXPECT_EQ(shownMaps(history), QSet<qint64>({1, 2, 3, 4, 5, 20, 21, 22}));
            EXPECT_EQ(history->transactionsHistoryTableView()->numberOfSections(), 1);
            EXPECT_EQ(history->dateKeysArray(), QList<QDate>({today}));
            EXPECT_FALSE(showsEmptyText(history, QStringLiteral("labelListUnread")));
            // The next round builds its own stack in the same window, so this one is removed
            // first.
            delete navigation;
            navigation = nullptr;
        }
    }

    // The list that could not be read, its words where the rows would be, reads whole in both languages and sizes.
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("sales-history-unread"),
        [&]() -> QWidget* {
            // Refused inside the building function, because the function that takes the screen
            // down clears the refusal.
            RefusedReads::refuse(QStringLiteral("AS doc_payway_doctype"), -1);
            auto* history = newFromXib<SalesHistoryViewController>();
            history->setSelectedPaywayArray({QStringLiteral("0")});
            show(history);
            // The alert is answered so that the list itself and its words are left to be measured.
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            navigation->resize(window->size());
            GuiTestApplication::processEvents();
            EXPECT_TRUE(showsEmptyText(history, QStringLiteral("labelListUnread")));
            return navigation;
        },
        [&] {
            RefusedReads::clear();
            delete navigation;
            navigation = nullptr;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SalesHistoryTest, DayHeadersReadTodayYesterdayOrTheDateAcrossAClockChange)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Athens");
    // The C library takes up a changed TZ when tzset() is called; setting the variable alone may
    // not be enough.
    tzset();
    struct Case { QDate day; QDateTime now; QString expected; };
    // In Athens the 25th lasted 25 hours. From its start to this moment is 25.5 hours, and it
    // still has to read as yesterday, so days must be told apart by date and not by hours passed.
    const QDateTime afterChange(QDate(2026, 10, 26), QTime(0, 30)); // the clocks went back on the 25th
    // Today and yesterday come back as translation keys and other days as written dates. A day
    // that lies ahead, the 27th, is written out like a past one.
    const Case cases[] = {
        {QDate(2026, 10, 26), afterChange, QStringLiteral("labelToday")},
        {QDate(2026, 10, 25), afterChange, QStringLiteral("labelYesterday")},
        {QDate(2026, 10, 24), afterChange, QStringLiteral("24/10/2026")},
        {QDate(2026, 10, 27), afterChange, QStringLiteral("27/10/2026")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransactionsHistoryViewController::sectionTitleForDay(c.day, c.now), c.expected);
    // qgetenv() gives a null array when the variable was not set. Setting it to an empty text
    // would not be the same as removing it.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(SalesHistoryTest, RowsShowTheirStatusMarksAndColours)
{
    // The flag and the row have to be set before updateUI(), which turns them into the shown
    // state. The returned pointer owns the cell, so giving the variable a new cell deletes the
    // previous one.
    auto cellFor = [](const RetailTransactionsObject& row, bool mydata) {
        auto* cell = newFromXib<TransactionsHistoryTableViewCell>();
        cell->setIsMyDataEnabled(mydata);
        cell->setModelObject(QVariant::fromValue(row));
        cell->updateUI();
        return std::unique_ptr<TransactionsHistoryTableViewCell>(cell);
    };
    RetailTransactionsObject cancelled;
    cancelled.canceled = 1;
    cancelled.status = 1;
    cancelled.can_be_transformed = 1;
    cancelled.seq_nr = 7;
    auto cell = cellFor(cancelled, true);
    // The row may be transformed according to its field, but it is cancelled, and so it carries no
    // transformation mark.
    EXPECT_EQ(cell->transformationStatusImageView()->currentState(), 0);
    EXPECT_EQ(cell->statusTextColorName(), QStringLiteral("transactionsHistoryCellCancelTextColor"));
    EXPECT_EQ(cell->numberLabel()->text(), QStringLiteral("7"));

    RetailTransactionsObject parkedRow;
    parkedRow.status = 0;
    parkedRow.seq_nr = 0;
    parkedRow.map_tran_pos = 500; // no opening is active
    cell = cellFor(parkedRow, true);
    EXPECT_EQ(cell->statusTextColorName(), QStringLiteral("transactionsHistoryCellParkTextColor"));
    EXPECT_EQ(cell->mainFontName(), QStringLiteral("fontBodyBold"));
    // Number 0 means that the sale has not been given one yet, so the label stays empty instead of
    // showing 0.
    EXPECT_TRUE(cell->numberLabel()->text().isEmpty());
    EXPECT_FALSE(cell->statusLabel()->isHidden());
    // This row names opening 500 while none is active, and takes the second background; the
    // finished row below names no opening and takes the default one.
    EXPECT_EQ(cell->backgroundColorName(), QStringLiteral("transactionsHistorySecondBackgroundColor"));

    RetailTransactionsObject done;
    done.status = 1;
    done.canceled = 0;
    done.final_value = 1234.5;
    done.transformedFrom = 1;
    done.mydata_status = -2;
    cell = cellFor(done, false);
    // The total with its currency, as the amount is read out.
    EXPECT_EQ(cell->valueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(1234.5));
    EXPECT_TRUE(cell->valueLabel()->text().contains(QStringLiteral("€")));
    // A finished sale shows its state as a picture in place of the text that the parked row shows.
    EXPECT_TRUE(cell->statusLabel()->isHidden());
    EXPECT_FALSE(cell->statusImageView()->isHidden());
    EXPECT_EQ(cell->transformationStatusImageView()->currentState(), 4);
    // The same failed document shows no e-invoicing mark while e-invoicing is off; with it on, the
    // cell built next does.
    EXPECT_TRUE(cell->myDataErrorLabel()->isHidden());
    EXPECT_EQ(cell->backgroundColorName(), QStringLiteral("defaultListCellBackgroundColor"));
    cell = cellFor(done, true);
    EXPECT_FALSE(cell->myDataErrorLabel()->isHidden());
    EXPECT_EQ(cell->myDataErrorLabel()->translationKey(), QStringLiteral("myDataErrorLabel"));
    // Held by the platform without its mark: it needs the cashier too, and says what is missing.
    done.mydata_status = 2;
    cell = cellFor(done, true);
    EXPECT_FALSE(cell->myDataErrorLabel()->isHidden());
    EXPECT_EQ(cell->myDataErrorLabel()->translationKey(), QStringLiteral("myDataHeldLabel"));
    // Sent, no answer saying yes or no (a time-out, -1; an unreadable answer, 0): the stored reason says so,
    // and the cashier is told the outcome is unknown, not that it was never sent.
    for (const qint64 status : {-1, 0}) {
        done.mydata_status = status;
        done.mydata_message = EInvoicingMethods::outcomeUnknownText(tr_(QStringLiteral("alertMessageEInvoicingAnswerNotRead")));
        cell = cellFor(done, true);
        EXPECT_FALSE(cell->myDataErrorLabel()->isHidden());
        EXPECT_EQ(cell->myDataErrorLabel()->translationKey(), QStringLiteral("myDataUnknownLabel"));
        EXPECT_EQ(done.mydata_status_descr(), tr_(QStringLiteral("labelAuthenticationUnknown")));
        // The code stays as it was and just the reason changes, which turns the mark from unknown
        // back to an error.
        done.mydata_message = QStringLiteral("Validation failed");
        cell = cellFor(done, true);
        EXPECT_EQ(cell->myDataErrorLabel()->translationKey(), QStringLiteral("myDataErrorLabel"));
    }
    // With status 1 and no reason left the document needs nothing more from the cashier, so the
    // mark goes.
    done.mydata_message.clear();
    done.mydata_status = 1;
    cell = cellFor(done, true);
    EXPECT_TRUE(cell->myDataErrorLabel()->isHidden());

    auto* titles = newFromXib<TransactionsHistoryTableViewCell>();
    // The same cell class also serves as the row of column titles, where the marks that belong to
    // a sale have to be hidden.
    titles->loadAsHeader();
    EXPECT_TRUE(titles->buttonImageView()->isHidden());
    EXPECT_TRUE(titles->myDataErrorLabel()->isHidden());
    EXPECT_TRUE(titles->transformationStatusImageView()->isHidden());
    delete titles;
}

TEST_F(SalesHistoryTest, TheListFitsInEveryLanguageAndSize)
{
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("sales-history"),
        [&]() -> QWidget* {
            auto* history = newFromXib<SalesHistoryViewController>();
            history->setSelectedPaywayArray({QStringLiteral("0")});
            // The three parked sales open the list with its status preset and two days, so both
            // section headers are measured as well.
            history->setParkedObjectsArray(
                RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(nullptr, openSale()));
            show(history);
            navigation->resize(window->size());
            GuiTestApplication::processEvents();
            return navigation;
        },
        [&] {
            delete navigation;
            navigation = nullptr;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // The register's list: finished rows with the completed mark, transformation marks, a failed e-invoice and
    // one whose outcome is unknown, and a long document number with a large total, both at a readable size.
    db->exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status, message) VALUES (3, 'PDA1', -1, ?)",
             {EInvoicingMethods::outcomeUnknownText(tr_(QStringLiteral("alertMessageEInvoicingNoAnswerWithin")).arg(10))});
    db->exec("UPDATE dt SET seq_nr = 123456789 WHERE map = 3");
    db->exec("UPDATE dt_values_analysis SET totalvalue = 123456.78 WHERE map = 3");
    // Number, total and trace were changed with plain SQL, so the caches are cleared before the
    // list is built.
    PersistentRecord::uncacheAllModels();
    const auto master = opening(QDateTime(today, QTime(7, 0)));
    const QStringList registerProblems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("sales-history-register"),
        [&]() -> QWidget* {
            auto* history = newFromXib<SalesHistoryViewController>();
            history->setPosTranMaster(master);
            // Way 10 is among the presets because document 3, which carries the long number and
            // the large total, was paid with it alone.
            history->setSelectedPaywayArray({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("10")});
            show(history);
            return navigation;
        },
        [&] {
            delete navigation;
            navigation = nullptr;
        });
    EXPECT_TRUE(registerProblems.isEmpty()) << registerProblems.join(QLatin1Char('\n')).toStdString();
}

// A long customer name keeps to the row's two lines, every line within its room, read from its start and
// giving way only at its end, so no line is cut in half and no name is cut inside.
TEST_F(SalesHistoryTest, ALongCustomerNameKeepsToTwoLinesReadFromItsStart)
{
    RetailTransactionsObject row;
    row.status = 1;
    row.canceled = 0;
    row.final_value = 12.0;
    const QString name = QStringLiteral("Εταιρεία Εμπορίας Ελαιολάδου και Τροφίμων Ανώνυμη Εμπορική Βιομηχανική - Χανιά Κρήτης");
    // Assigned directly, so the text is not derived from a customer type and the row needs no
    // customer.
    row.setCustomer_descr(name);
    for (int width : {1024, 1920}) {
        SCOPED_TRACE(width);
        auto* cell = newFromXib<TransactionsHistoryTableViewCell>();
        cell->setModelObject(QVariant::fromValue(row));
        cell->updateUI();
        cell->resize(width, 64);
        cell->show();
        // The name is broken into lines to suit the width, so the new size has to take effect
        // before the text is read.
        GuiTestApplication::processEvents();
        QLabel* customer = nullptr;
        // The label is recognised by its tool tip, which holds the full name even when the shown
        // text has been shortened.
        for (XLNLabel* l : cell->findChildren<XLNLabel*>())
            if (l->toolTip() == name)
                customer = l;
        ASSERT_TRUE(customer);
        // The line breaks are part of the label's text, so its lines can be counted and measured
        // from the text itself.
        const QStringList parts = customer->text().split('\n');
        EXPECT_LE(parts.size(), 2);
        // A label lower than its lines together would cut the last one through the middle.
        EXPECT_GE(customer->height(), parts.size() * customer->fontMetrics().lineSpacing());
        for (const QString& line : parts)
            EXPECT_LE(customer->fontMetrics().horizontalAdvance(line), customer->contentsRect().width());
        expectReadsFromItsStart(customer->text(), name);
        delete cell;
    }
}
