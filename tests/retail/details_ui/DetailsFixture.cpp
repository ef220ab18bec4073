/*
 * Prepares a till with a main window, an open cash register period and the database rows that
 * cancelling and printing a receipt need, then offers helpers to make sales and show them in the
 * details screen. A test usually makes a sale, turns it into a list row with rowFor and passes
 * that to showDetails. Window, opening and alerts are shared through static state, so TearDown has
 * to undo them before the base fixture goes.
 */
#include "DetailsFixture.h"

#include "records/Dt.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

void DetailsTest::SetUp()
{
    // Qt allows a QWidget only once the application object exists, so this precedes the window
    // below.
    GuiTestApplication::ensure();
    EInvoicingTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    TopContainerViewController::setMainWindow(window.get());
    auto opening = std::make_shared<PosTranMaster>();
    opening->setMap(500);
    opening->setPda(QStringLiteral("PDA01"));
    opening->setStore(QStringLiteral("001"));
    opening->setCash_register(QStringLiteral("02"));
    // Opened an hour ago, so that sales dated now fall after the start.
    opening->setStart(QDateTime::currentDateTime().addSecs(-3600));
    GlobalsRetail::applyPosTranMaster(opening);
    db.exec("UPDATE store SET document_relative_scenario = 'DEMO'");
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten, mydata_code, mydata_descr, mydata_type_code, mydata_cust_info, mydata_cancel_doc_success) "
            "VALUES ('PEP', 'Receipt cancellation', 3, 1, 1, 1, 0, 'SR', 0, '11.4', 'Credit receipt', 'PEP', 0, 0), "
            "('HND', 'Handwritten receipt', 3, 0, 0, 1, 0, 'SC', 1, NULL, NULL, NULL, 0, 0)");
    db.exec("INSERT INTO payway_doctype (code, descr, sign, payway, payways_allowed) VALUES "
            "('SR', 'Sale payment back', -1, '01', '01,10')");
    // The scenario must be the one set on the store above for this link from ALP to PEP to apply.
    db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
            "VALUES ('DEMO', 2, 'ALP', 'PEP')");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('001', '02', 'PEP', 0), "
            "('001', '02', 'HND', 0)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) VALUES "
            "('001', '02', 'PEP', 'SRV')");
    db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES ('RCP79', 'Receipt', 'PrintReceipt', 1)");
    // Comes last because its UPDATE reaches only rows that already exist, including the PEP row
    // just inserted.
    setPrintWay(2);
}

// Changes every row of the print setup, as the UPDATE has no condition. The cached rows are
// dropped afterwards, or lookups could still return the old values.
void DetailsTest::setPrintWay(int way, int allowsReprint)
{
    db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_way = ?, allows_reprint = ?",
            {way, allowsReprint});
    DocumentPrintSetup::uncacheClassModelDictionary();
}

void DetailsTest::TearDown()
{
    // Closes alerts from the last one back and fetches the list anew each time. The bound of 20
    // keeps an alert that opens another from looping for ever.
    for (int i = 0; i < 20 && !AlertControllerMethods::visibleAlertObjects().isEmpty(); ++i)
        AlertControllerMethods::visibleAlertObjects().last()->dismissWithoutAnswer();
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    // Unset before the window is destroyed, so the controller is not left with a dangling pointer.
    TopContainerViewController::setMainWindow(nullptr);
    window.reset();
    GuiTestApplication::processEvents();
    GlobalsRetail::applyPosTranMaster(nullptr);
    EInvoicingTest::TearDown();
}

// Derives the quantity of X from the value at 6.20 apiece, so that goods and cash payment agree:
// 12.40 gives a quantity of 2.
std::shared_ptr<SalesTransactionObject> DetailsTest::cashSale(qint64 map, double value, const QString& doccode,
                                                              const QString& customer)
{
    return finishedSale(doccode, {{QStringLiteral("X"), value / 6.20}}, {{QStringLiteral("01"), value}}, customer, map,
                        QDateTime::currentDateTime());
}

// Builds the row from the sale's header, which must not be null. A missing map becomes 0, and the
// document code also serves as the description.
RetailTransactionsObject DetailsTest::rowFor(const SalesTransactionObject& sale) const
{
    RetailTransactionsObject row;
    const auto dt = sale.dt();
    row.map = dt->map().value_or(0);
    row.pda = dt->pda();
    row.customer = dt->customer();
    row.status = dt->isFinalized() ? 1 : 0;
    row.seq_nr = dt->seq_nr();
    row.insdate = dt->insdate();
    row.curdate = dt->curdate();
    row.transaction_code = dt->doccode();
    row.transaction_descr = dt->doccode();
    return row;
}

// Creates a screen when none is passed. The row is set before presenting, and pending events are
// run so that the screen has been shown on return.
TransactionHistoryDetailsViewController* DetailsTest::showDetails(const RetailTransactionsObject& row,
                                                                  TransactionHistoryDetailsViewController* screen)
{
    if (!screen)
        screen = newViewController<TransactionHistoryDetailsViewController>();
    screen->setTransactionObject(row);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(screen, TopContainerViewController::AlmostFull,
                                                                  window.get());
    GuiTestApplication::processEvents();
    return screen;
}

// An entry without a code id yields -1, which keeps positions in the result equal to those in the
// picker.
QList<int> DetailsTest::codeids(const ModelDataPickerObjectList& entries)
{
    QList<int> out;
    for (const auto& entry : entries)
        out << (entry->hasCodeid() ? entry->codeid() : -1);
    return out;
}

// The last visible alert counts as the top one; with none open the result is an empty string.
QString DetailsTest::topAlertTitle()
{
    const auto alerts = AlertControllerMethods::visibleAlerts();
    return alerts.isEmpty() ? QString() : alerts.last().titleKey;
}
