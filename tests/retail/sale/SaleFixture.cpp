/*
 * Gives each sale test a small retail database with one store and one register, the global state
 * that goes with it, and short steps that drive a sale. SetUp points the process at the test's
 * data folder, installs the globals, inserts the rows and opens the register last; TearDown clears
 * that state again. A test makes a sale, adds items, and then finalizes it or parks it and resumes
 * it by its map number. The steps report a failure to gtest themselves.
 */
#include "SaleFixture.h"

#include "support/CoreTestApplication.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Dt.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosTranMaster.h"

#include <QCoreApplication>

// The table behind this record is created in SetUp, so its name and key column must match the
// CREATE TABLE there.
TAMEIO_DEFINE_RECORD(TestHandwrittenSeq, {.table = "test_handwritten_seq", .primaryKey = {"code"}})

void SaleTest::SetUp()
{
    CoreTestApplication::ensure();
    // The environment belongs to the whole process, so the old value is kept for TearDown to put
    // back.
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    GlobalsDelegateObject::applyLastSalesmanCode(QString());
    globals = std::make_unique<GlobalsRetail>();
    // Only a raw pointer is handed over; the fixture's unique_ptr keeps ownership.
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());

    db.exec("CREATE TABLE test_handwritten_seq (code TEXT PRIMARY KEY, check_exists INTEGER)");
    db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
    db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
            "('A', 'Olive oil', '1001', 1, 10.00), ('B', 'Bread', '1002', 1, 2.50)");
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten, mydata_cancel_doc_success) VALUES "
            "('RCP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0), ('CRCP', 'Receipt cancellation', 3, 0, 1, 0, 1, 'PR', 0, 0), "
            "('INV', 'Invoice', 3, 0, 0, 1, 0, 'PS', 0, 1), ('NOSEQ', 'Unnumbered', 3, 0, 0, 1, 0, 'PS', 0, 0), "
            "('HW', 'Handwritten receipt', 3, 0, 0, 1, 0, 'PS', 1, 0)");
    db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice) VALUES ('S1', 'RCP', 'INV')");
    db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, transfer_qty) "
            "VALUES ('', 2, 'RCP', 'CRCP', NULL), ('', 2, 'HW', 'CRCP', NULL)");
    db.exec("INSERT INTO payway (code, descr, type) VALUES ('CASH', 'Cash', 1)");
    db.exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('PS', 'Sale payment', 1), ('PR', 'Refund', -1)");
    db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
    // NOSEQ and HW get no row here, so documents without a sequence can be tried beside the
    // numbered ones.
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES "
            "('S1', 'CR1', 'RCP', 41), ('S1', 'CR1', 'CRCP', 7), ('S1', 'CR1', 'INV', 3)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) VALUES "
            "('S1', 'CR1', 'RCP', 'SRV'), ('S1', 'CR1', 'INV', '')");
    // The map is bound from the same constant that openRegister loads by, and this row must exist
    // before that call.
    db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
            "VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)",
            {OpeningMap});
    openRegister();
}

void SaleTest::TearDown()
{
    GlobalsRetail::applyPosTranMaster(nullptr);
    globals.reset();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    // qgetenv gives an empty array for an unset variable too, so an empty old value is restored by
    // unsetting.
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}

void SaleTest::openRegister()
{
    // The assertion ends only this function, but as a fatal failure during SetUp it also keeps
    // gtest from running the test body.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(OpeningMap, QStringLiteral("PDA1")).value());
    ASSERT_TRUE(GlobalsRetail::activePosTranMaster());
}

void SaleTest::closeRegister()
{
    GlobalsRetail::applyPosTranMaster(nullptr);
}

// The temporary flag is set before the transaction is created. A failed creation is recorded but
// the object is still returned, so the test goes on with it.
std::shared_ptr<SalesTransactionObject> SaleTest::newSale(const QString& doccode, bool temporary)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(temporary);
    Error error;
    EXPECT_TRUE(sale->createTransactionWithDocCode(doccode, &error))
        << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    return sale;
}

void SaleTest::add(SalesTransactionObject& sale, const QString& item, double qty)
{
    Error error;
    EXPECT_TRUE(sale.addItemWithCode(item, qty, &error))
        << item.toStdString() << ": " << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
}

// The codes and the sign of 1 repeat the payway_doctype row PS from SetUp; a refund, PR with -1,
// needs its own row.
std::shared_ptr<Ct> SaleTest::cashRow(qint64 line, double value)
{
    auto row = Ct::initWithDefaultValues();
    row->setLine(line);
    row->setPayway(QStringLiteral("CASH"));
    row->setPayway_doctype(QStringLiteral("PS"));
    row->setSign(1);
    row->setValue(value);
    row->setCustomer(QStringLiteral("00001"));
    return row;
}

// Needs a sale whose creation succeeded, since its dt is dereferenced unchecked. The 10.00 in cash
// equals item A's price in SetUp, so change both together.
qint64 SaleTest::park(std::shared_ptr<SalesTransactionObject> sale)
{
    add(*sale, QStringLiteral("A"));
    Error error;
    EXPECT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error)) << error.detail().toStdString();
    return *sale->dt()->map();
}

// Loads into a new object, not the one that was parked. On failure it returns null, which callers
// must check.
std::shared_ptr<SalesTransactionObject> SaleTest::resume(qint64 map)
{
    auto resumed = std::make_shared<SalesTransactionObject>();
    Error error;
    if (!resumed->editTransaction(DtTemp::loadWithMapAndPda(map, QStringLiteral("PDA1")), &error)) {
        ADD_FAILURE() << "cannot resume " << map << ": " << error.detail().toStdString();
        return nullptr;
    }
    return resumed;
}

void SaleTest::finalize(SalesTransactionObject& sale)
{
    Error error;
    ASSERT_TRUE(sale.finalizeTransactionWithError(&error))
        << error.messageTranslationKey().toStdString() << " " << error.errorMessage().toStdString() << " "
        << error.detail().toStdString();
}
