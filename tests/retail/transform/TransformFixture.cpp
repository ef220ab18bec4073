/*
 * Seeds the database for tests that turn delivery notes into invoices, and makes the notes they
 * start from. SetUp writes the master data as plain SQL on top of the base fixture. deliveryNotes
 * then sells against those rows through SalesTransactionObject, so it needs SetUp to have run, and
 * count reads the results back.
 */
#include "TransformFixture.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/sale/SalesTransactionObject.h"

#include <gtest/gtest.h>

void TransformTest::SetUp()
{
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) "
             "VALUES ('S1', 'Main', '00001', 'DEMO')");
    db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), "
             "('C0001', 'Maria', 'Konstantinou'), ('C0004', 'Nikos', 'Georgiou')");
    db->exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES ('X', 'Olive oil', '1001', 1, 6.20)");
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
             "handwritten) VALUES ('DAP', 'Delivery note', 1, 0, 0, 0, 0, NULL, 0), "
             "('TPY', 'Invoice', 3, 0, 0, 1, 0, NULL, 0)");
    db->exec("INSERT INTO document_setup (store, doccode_invoice, allowed_doccodes) VALUES ('S1', 'TPY', 'DAP')");
    // The rule reaches store S1 through the scenario: DEMO here must match
    // document_relative_scenario in the store row.
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, descr) "
             "VALUES ('DEMO', 0, 'DAP', 'TPY', 'Delivery note to invoice')");
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'DAP', 0), "
             "('S1', 'CR1', 'TPY', 40)");
    // The rows above bypassed the record classes, so models cached earlier could hide them.
    PersistentRecord::uncacheAllModels();
}

QList<std::shared_ptr<Dt>> TransformTest::deliveryNotes(const QStringList& customers)
{
    QList<std::shared_ptr<Dt>> out;
    for (const QString& customer : customers) {
        auto note = std::make_shared<SalesTransactionObject>();
        note->setShouldCreateTempTransaction(false);
        Error error;
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // after a failure the loop goes on.
        EXPECT_TRUE(note->createTransactionWithDocCodeForCustomerCode("DAP", customer, &error))
            << error.messageTranslationKey().toStdString();
        EXPECT_TRUE(note->addItemWithCode("X", 2, &error)) << error.messageTranslationKey().toStdString();
        EXPECT_TRUE(note->finalizeTransactionWithError(&error))
            << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
        // Each note is loaded again by its key, map and pda. A sale without a dt is skipped, so
        // the list can be shorter than customers.
        if (note->dt())
            out.append(Dt::loadWithMapAndPda(*note->dt()->map(), note->dt()->pda()));
    }
    return out;
}

qint64 TransformTest::count(const QString& sql, const QVariantList& binds)
{
    return db->scalar(sql, binds);
}
