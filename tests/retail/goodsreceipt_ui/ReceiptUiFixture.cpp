/*
 * Prepares the store, documents and receipt policies that the goods receipt screen tests work on,
 * and points the settings at a fake back office that lives as long as the test. storedReceipt adds
 * single receipts on top of those rows.
 */
#include "ReceiptUiFixture.h"

#include "core/SettingsBundle.h"
#include "db/PersistentRecord.h"
#include "retail/shared/ReceiptPolicy.h"
#include "sync/BackOfficeSettings.h"

void ReceiptUiTest::SetUp()
{
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario, receipt_policy_scenario) "
             "VALUES ('S1', 'Store', '00001', '', 'SC')");
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten) VALUES "
             "('DAP', 'Delivery note', 1, 0, 0, 0, 1, 0), ('DPA', 'Goods receipt note', 1, 0, 0, 0, 1, 0), "
             "('DDP', 'Difference note', 1, 0, 0, 0, 1, 0)");
    db->exec("INSERT INTO receipt_policy_scenario (code, descr, policies) VALUES ('SC', 'Main', 'GR1,FREE')");
    db->exec("INSERT INTO receipt_policy (code, descr, type, documents, def_documents_period, doc_receipt, "
             "doc_difference, merge_qty) VALUES ('GR1', 'Delivery notes', 1, 'DAP', 7, 'DPA', 'DDP', 0), "
             "('FREE', 'Free receipt', 2, NULL, NULL, 'DPA', 'DDP', 2)");
    // Policies cached by an earlier test would hide the rows just inserted, so the cache is
    // dropped here and once more in TearDown.
    ReceiptPolicy::uncacheClassModelDictionary();
    office = std::make_unique<FakeBackOffice>();
    // The address is asked for only after the start succeeded; a failed start ends SetUp here.
    ASSERT_TRUE(office->start());
    SettingsBundle::writeToSettingsValueForKey(office->url(), BackOfficeSettings::ReportUrlKey);
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("2"), BackOfficeSettings::TimeoutKey);
}

void ReceiptUiTest::TearDown()
{
    // The base fixture goes down first, while the back office still exists.
    RetailScreenTest::TearDown();
    office.reset();
    ReceiptPolicy::uncacheClassModelDictionary();
}

std::shared_ptr<ReceiptTranMaster> ReceiptUiTest::storedReceipt(const QString& policy, bool closed, qint64 map,
                                                                const QString& insdate)
{
    // The one insdate fills both insdate and startdate, and the record is then loaded back by map
    // and device.
    db->exec("INSERT INTO receipt_tran_master (map, pda, store, iuser, insdate, startdate, is_closed, receipt_policy) "
             "VALUES (?, 'PDA1', 'S1', 'U1', ?, ?, ?, ?)",
             {map, insdate, insdate, closed ? 1 : 0, policy});
    return ReceiptTranMaster::loadWithKey({map, QStringLiteral("PDA1")});
}
