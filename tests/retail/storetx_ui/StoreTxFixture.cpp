/*
 * Seeds one small store for the store transaction screen tests and undoes the shared state
 * afterwards. SetUp lets the base fixture prepare the database, inserts the rows, drops cached
 * records, opens the register and only then points the settings at the started loopback back
 * office. Tests steer that state through applyRegisterOpen and answerBalance, and read results
 * back through itemForColumn and ctCount.
 */
#include "StoreTxFixture.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "ui/controls/EditTableViewItem.h"
#include "db/PersistentRecord.h"
#include "retail/shared/PosTranMaster.h"
#include "sync/BackOfficeSettings.h"
#include "sync/CheckConnection.h"
#include "ui/controls/EditCustomListViewController.h"

void StoreTxFixture::SetUp()
{
    RetailScreenTest::SetUp();
    Language::setCurrentLanguage(QStringLiteral("en"));
    db->exec("INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Main', '00001')");
    db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), ('C0001', '', 'Papadopoulos')");
    db->exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice, allowed_doccodes, "
             "allowed_doccodes_variable, allowed_doctypes_payment) VALUES ('S1', 'ALP', 'TPY', 'DAP', '', 'CIN,COUT,TRF')");
    db->exec("INSERT INTO document (code, descr, type, is_opposite, handwritten, active) VALUES "
             "('DAP', 'Delivery note', 1, 0, 0, 1), ('TPY', 'Invoice', 3, 0, 0, 1), ('ALP', 'Receipt', 3, 0, 0, 1)");
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'DAP', 4)");
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, fdateactive, tdateactive, is_main) VALUES "
             "('S1', 'CR1', 'Register 1', '2000-01-01 00:00:00.000', '2999-12-31 00:00:00.000', 1), "
             "('S1', 'CR2', 'Register 2', '2000-01-01 00:00:00.000', '2999-12-31 00:00:00.000', 0)");
    db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('01', 'Cash', 1, 1), ('10', 'Card', 2, 1)");
    db->exec("INSERT INTO payway_doctype (code, descr, sign, payway, payways_allowed, to_code, view_list_pos, active) "
             "VALUES ('CIN', 'Cash in', 1, '01', '01,10', NULL, NULL, 1), "
             "('COUT', 'Cash out', -1, '01', '01', NULL, 1, 1), "
             "('TRF', 'Transfer to register', -1, '01', '01', 'TIN', 0, 1), "
             "('TIN', 'Transfer in', 1, '01', '01', NULL, NULL, 1)");
    // The rows above went in by raw SQL, past the record classes, so records cached earlier must
    // go before anything reads the new setup.
    PersistentRecord::uncacheAllModels();
    applyRegisterOpen(true);

    // A failed start leaves SetUp here, before the settings receive a URL that nothing serves.
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::UrlKey);
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("2"), BackOfficeSettings::TimeoutKey);
    CheckConnection::sharedCheckConnection().resetCachedAnswer();
}

void StoreTxFixture::TearDown()
{
    // The opening, the connection answer and the timeout setting live outside this object, so
    // without these steps the next test would inherit them.
    GlobalsRetail::applyPosTranMaster(nullptr);
    CheckConnection::sharedCheckConnection().resetCachedAnswer();
    SettingsBundle::removeSettingsValueForKey(BackOfficeSettings::TimeoutKey);
    RetailScreenTest::TearDown();
}

void StoreTxFixture::applyRegisterOpen(bool open)
{
    if (!open) {
        GlobalsRetail::applyPosTranMaster(nullptr);
        return;
    }
    auto opening = std::make_shared<PosTranMaster>();
    opening->setMap(500);
    opening->setCash_register(QStringLiteral("CR1"));
    // An hour back, so the moments given by earlierToday, at most five minutes old, fall after the
    // opening.
    opening->setStart(QDateTime::currentDateTime().addSecs(-3600));
    GlobalsRetail::applyPosTranMaster(opening);
}

void StoreTxFixture::answerBalance(const QString& cashRegister, const QString& balance, const QString& initialValue)
{
    // The text stops after the register, so answers are kept apart by register. For CR1, 150 and
    // 100 the row is "1[:]CR1", "2[:]150", "3[:]100".
    office.setRowsForStatementPrefix(
        QStringLiteral("EXEC spc_tavro_balance_cash_register @cash_registers = N'%1'").arg(cashRegister),
        {{QStringLiteral("1[:]") + cashRegister, QStringLiteral("2[:]") + balance, QStringLiteral("3[:]") + initialValue}});
}

EditTableViewItem* StoreTxFixture::itemForColumn(EditCustomListViewController* form, const QString& column,
                                                 const PersistentRecord* model)
{
    for (const auto& item : form->cellItems()) {
        // Compares the record by address, so an equal copy does not match; without a model the
        // first row of the column wins.
        if (item->columnName() == column && (!model || item->getMainModel().get() == model))
            return item.get();
    }
    return nullptr;
}

int StoreTxFixture::ctCount() const
{
    return static_cast<int>(db->scalar(QStringLiteral("select count(1) from ct")));
}

QDateTime StoreTxFixture::earlierToday()
{
    // At 00:03 five minutes back is yesterday 23:58, so 00:00 of today is returned instead.
    const QDateTime at = QDateTime::currentDateTime().addSecs(-300);
    return at.date() == QDate::currentDate() ? at : QDate::currentDate().startOfDay();
}
