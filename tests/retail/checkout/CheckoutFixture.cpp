/*
 * Builds the till that the checkout tests share, then makes sales on it. Set-up fills the tables
 * first and ends by making the stored opening the current one; tear-down withdraws the opening
 * before the base class cleans up. The helpers report a failure to the running test but do not
 * stop it.
 */
#include "CheckoutFixture.h"

#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

void CheckoutTest::SetUp()
{
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
    db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
    db->exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
             "('A', 'Olive oil', '1001', 1, 10.00), ('B', 'Bread', '1002', 1, 2.50)");
    // The payment type named here links a document to its ways: RCP leads to PS, CRCP to PR.
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
             "handwritten, mydata_cancel_doc_success) VALUES "
             "('RCP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0), ('CRCP', 'Refund', 3, 0, 1, 0, 1, 'PR', 0, 0)");
    db->exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice) VALUES ('S1', 'RCP', 'RCP')");
    db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('01', 'Cash', 1, 1), ('02', 'Card A', 2, 1), "
             "('03', 'Card B', 2, 1), ('04', 'Card C', 2, 1), ('05', 'Card D', 2, 1), ('30', 'Bank transfer', 4, 1), "
             "('40', 'Gift card', 3, 1)");
    // PN names no default way and PX names ZZ, which is not among the ways above, so neither can
    // make a payment row unless a way is given. PR allows cash only.
    db->exec("INSERT INTO payway_doctype (code, descr, sign, payway, payways_allowed, active) VALUES "
             "('PS', 'Sale payment', 1, '01', '01,02,03,30,40', 1), ('PR', 'Refund', -1, '01', '01', 1), "
             "('PN', 'No default', 1, '', '02', 1), ('PX', 'Missing default', 1, 'ZZ', '02', 1)");
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main, view_cash_screen) "
             "VALUES ('S1', 'CR1', 'Register', 'A', 1, 1)");
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES "
             "('S1', 'CR1', 'RCP', 41), ('S1', 'CR1', 'CRCP', 7)");
    db->exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
             "VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)",
             {OpeningMap});
    // Reads back the row inserted just above, so the map and device must match it.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(OpeningMap, QStringLiteral("PDA1")).value());
}

void CheckoutTest::TearDown()
{
    // The current opening is set through a static call and would outlive this fixture object.
    GlobalsRetail::applyPosTranMaster(nullptr);
    RetailScreenTest::TearDown();
}

std::shared_ptr<SalesTransactionObject> CheckoutTest::newSale(const QString& doccode)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    Error error;
    // Fatal assertions cannot be used in a function that returns a value, so the sale is returned
    // even when its creation failed.
    EXPECT_TRUE(sale->createTransactionWithDocCode(doccode, &error))
        << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    return sale;
}

void CheckoutTest::add(SalesTransactionObject& sale, const QString& item, double qty)
{
    Error error;
    EXPECT_TRUE(sale.addItemWithCode(item, qty, &error)) << error.messageTranslationKey().toStdString();
}
