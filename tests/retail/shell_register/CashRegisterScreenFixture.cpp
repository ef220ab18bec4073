/*
 * Prepares the database, shows the register screen and works it the way a cashier would, then
 * reads back what was saved. SetUp inserts the master data and installs triggers that log writes.
 * Tests add their rows before showScreen, which empties that log so that it holds only later
 * writes. The screen pointer kept there lets TearDown delete the screen.
 */
#include "CashRegisterScreenFixture.h"

#include "db/DatabaseConnection.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/NumPadViewController.h"

using RegisterRows::orNull;

void CashRegisterScreenTest::SetUp()
{
    // Comes first because every statement below needs the database connection of the base fixture.
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Maria', 2, 1)");
    db->exec("INSERT INTO payway (code, descr, type) VALUES ('01', 'Cash', 1), ('05', 'Cash in foreign notes', 1), "
             "('10', 'Card', 2)");
    db->exec("INSERT INTO payway_doctype (code, descr, sign, payway, to_code) VALUES "
             "('OPEN', 'Opening', 1, '01', NULL), ('CLOSE', 'Transfer out', -1, '01', 'TRIN'), "
             "('TRIN', 'Transfer in', 1, '01', NULL)");
    db->exec("CREATE TABLE write_order (seq INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)");
    // A trigger's insert belongs to the same transaction as the write it logs, so a save that is
    // rolled back leaves no entries either.
    db->exec("CREATE TRIGGER order_master_insert AFTER INSERT ON pos_tran_master BEGIN "
             "INSERT INTO write_order (what) VALUES ('master insert'); END");
    db->exec("CREATE TRIGGER order_master_update AFTER UPDATE ON pos_tran_master BEGIN "
             "INSERT INTO write_order (what) VALUES ('master update'); END");
    db->exec("CREATE TRIGGER order_detail AFTER INSERT ON pos_tran_detail BEGIN "
             "INSERT INTO write_order (what) VALUES ('detail ' || NEW.line || ' type ' || NEW.type); END");
    db->exec("CREATE TRIGGER order_ct AFTER INSERT ON ct BEGIN "
             "INSERT INTO write_order (what) VALUES ('ct ' || NEW.payway_doctype || ' ' || NEW.line); END");
}

void CashRegisterScreenTest::TearDown()
{
    // The screen goes before the base teardown. QPointer turns null if the screen is already
    // destroyed, and deleting null does nothing.
    delete screen.data();
    RetailScreenTest::TearDown();
}

void CashRegisterScreenTest::addRegisterSettings(const RegisterSettings& s)
{
    // The wide date range keeps the register active whenever the tests run. Only five columns
    // vary, bound in the order of their question marks.
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, tdateactive, "
             "open_cr_payway_doctype, open_cr_payway, close_cr_payway_doctype, close_cr_payway, "
             "close_cr_to_cash_register, close_cr_req_sign, initial_value, initial_value_logic) "
             "VALUES ('S1', 'CR1', 'Register 1', 1, '2020-01-01 00:00:00.000', '2099-12-31 00:00:00.000', "
             "?, ?, ?, ?, 'CR2', 0, ?, 1)",
             {orNull(s.openDoctype), orNull(s.openPayway), orNull(s.closeDoctype), orNull(s.closePayway),
              orNull(s.initialValue)});
}

void CashRegisterScreenTest::addActiveOpening(qint64 map, const QDateTime& start)
{
    addOpening(map, start);
    // Loads the opening back from the database, so the row has to be inserted first.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(map, QStringLiteral("PDA1")).value());
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
}

void CashRegisterScreenTest::addParkedSale(qint64 map)
{
    // Inserted once, so a test can park several sales without adding the document type twice.
    if (count("SELECT COUNT(*) FROM document WHERE code = 'RCP'") == 0)
        db->exec("INSERT INTO document (code, descr, payway_doctype) VALUES ('RCP', 'Receipt', 'SALE')");
    db->exec("INSERT INTO dt_temp (map, pda, store, doccode, cash_register) VALUES (?, 'PDA1', 'S1', 'RCP', 'CR1')",
             {map});
}

CashRegisterViewController* CashRegisterScreenTest::showScreen(int viewType)
{
    // What the test arranged is not what the screen writes.
    db->exec("DELETE FROM write_order");
    auto* vc = newFromXib<CashRegisterViewController>();
    // View type and delegate are set before show(), so the first appearance already works with
    // them.
    vc->setCashRegisterViewType(viewType);
    vc->setCashRegisterDelegate(&recorder);
    vc->setParent(window.get());
    vc->setGeometry(window->rect());
    vc->show();
    GuiTestApplication::processEvents();
    screen = vc;
    return vc;
}

void CashRegisterScreenTest::reappear(CashRegisterViewController* vc)
{
    vc->hide();
    vc->show();
    GuiTestApplication::processEvents();
}

void CashRegisterScreenTest::stateAmount(CashRegisterViewController* vc, double amount)
{
    // The field refuses direct editing and opens the number pad instead, hence the expected false.
    EXPECT_FALSE(vc->textFieldShouldBeginEditing(vc->cashRegisterValueTextField()));
    auto* pad = presented<NumPadViewController>();
    ASSERT_NE(pad, nullptr) << "the amount field opens the number pad";
    // Clears whatever the pad starts with, so the digits below are not added to an earlier amount.
    pad->didClearTapped();
    // Two decimals are always tapped: 70.07 becomes 7, 0, separator, 0, 7. QString::number writes
    // a point in every locale, so the check for it holds.
    for (const QChar c : QString::number(amount, 'f', 2)) {
        if (c == QLatin1Char('.'))
            pad->didDecimalSeparatorTapped();
        else if (c == QLatin1Char('-'))
            ADD_FAILURE() << "the pad takes no negative amounts";
        else
            pad->didDigitTapped(c.digitValue());
    }
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
}

double CashRegisterScreenTest::number(const QString& sql, const QVariantList& binds)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    // The 0 returned here cannot pass unnoticed, as the failure is already recorded. A NULL value
    // also reads as 0, but without a failure.
    if (rows.isEmpty() || rows.first().isEmpty()) {
        ADD_FAILURE() << "no row: " << sql.toStdString();
        return 0;
    }
    return rows.first().first().toDouble();
}

CashRegisterScreenTest::Strings CashRegisterScreenTest::writeOrder()
{
    Strings out;
    for (const Row& row : DatabaseConnection::forCurrentThread().query("SELECT what FROM write_order ORDER BY seq"))
        out.push_back(row.value("what").toString().toStdString());
    return out;
}

CashRegisterScreenTest::Strings CashRegisterScreenTest::alertTitles() const
{
    Strings out;
    // Collects the translation keys, so expectations do not depend on the language in use.
    for (const auto& alert : AlertControllerMethods::visibleAlerts())
        out.push_back(alert.titleKey.toStdString());
    return out;
}
