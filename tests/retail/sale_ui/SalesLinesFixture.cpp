/*
 * Adds the items, batches, stock, policies and salesman of the line tests to the sale screen's
 * data, and gives those tests short ways to lines, rows and the editor. openLines() comes first:
 * it fills the pointer that rowAt() and openEditor() use unchecked. addLine() goes through the
 * document and settles, so that the list can show the row before rowAt() asks for it.
 */
#include "SalesLinesFixture.h"

#include "records/DiscPolicy.h"
#include "records/Justification.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "transaction/TransactionsObject.h"

void SalesLinesTest::SetUp()
{
    SaleScreenTest::SetUp();
    db->exec("INSERT INTO disc_policy (code, descr, price_type, no_disc) VALUES "
             "('OFFER', 'Offer', 1, 0), ('NODISC', 'No discount', 0, 1)");
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price, item_mode, colorcode, colordescr, sizecode, "
             "sizedescr, disc_policy) VALUES "
             "('HON', 'Thyme honey', '5200000000101', 1, 12.40, 0, NULL, NULL, NULL, NULL, NULL), "
             "('BOOK', 'Cookbook', '5200000000102', 1, 20.00, 0, NULL, NULL, NULL, NULL, 'NODISC'), "
             "('TS', 'T-shirt', '5200000000103', 1, 15.00, 1, 'BL', 'Blue', 'M', '', NULL), "
             "('OFF', 'Coffee', '5200000000104', 1, 5.00, 0, NULL, NULL, NULL, NULL, 'OFFER')");
    db->exec("INSERT INTO item_batch (item, batch_number, expired_date) VALUES "
             "('HON', 'H1', '2027-03-01 00:00:00.000'), ('HON', 'H0', '2025-01-01 00:00:00.000')");
    db->exec("INSERT INTO item_balance_inventory (store, item, batch_number, stock, type) VALUES "
             "('S1', 'HON', 'H1', 7, 1), ('S1', 'HON', 'H0', 2, 1), ('S2', 'HON', 'H1', 5, 1)");
    db->exec("INSERT INTO justification (code, descr) VALUES ('DMG', 'Damaged packaging')");
    db->exec("INSERT INTO iuser (code, descr, type, salesman) VALUES ('S7', 'Eleni Salesperson', 3, 1)");
    // Dropped after the inserts, so that a dictionary filled earlier cannot hide the new rows.
    DiscPolicy::uncacheClassModelDictionary();
    Justification::uncacheClassModelDictionary();
}

void SalesLinesTest::TearDown()
{
    // The hooks are static and outlive a test, while its lambdas may hold references to its local
    // variables.
    SalesLineDiscLimit::selectedPolicyDataId() = nullptr;
    SalesLineDiscLimit::activePolicyDataIds() = nullptr;
    SalesLineDiscLimit::presentForEditor() = nullptr;
    lines = nullptr;
    SaleScreenTest::TearDown();
}

SalesViewController* SalesLinesTest::openLines()
{
    openFromMenu();
    lines = qobject_cast<SalesViewController*>(screen->salesViewControler());
    return lines;
}

std::shared_ptr<TransactionsObject> SalesLinesTest::tran()
{
    return screen->tranObject();
}

std::shared_ptr<Pt> SalesLinesTest::addLine(const QString& code, double qty)
{
    Error error;
    auto pt = tran()->addItemWithCode(code, qty, &error);
    // EXPECT rather than ASSERT, since the function returns a value: a refused item is reported
    // with its error and the caller gets null.
    EXPECT_TRUE(pt) << error.errorMessage().toStdString();
    settle();
    return pt;
}

SalesTableViewCell* SalesLinesTest::rowAt(int row)
{
    return qobject_cast<SalesTableViewCell*>(lines->cellForRow(row));
}

SalesItemDetailsViewController* SalesLinesTest::openEditor(int row)
{
    // The row must exist: its model is read without a null check.
    auto* editor = lines->openLineEditorForPt(rowAt(row)->ptModel());
    settle();
    return editor;
}
