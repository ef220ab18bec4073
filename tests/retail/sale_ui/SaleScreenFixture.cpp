/*
 * Builds the small shop the sale screen tests run in and drives the screen as a cashier would.
 * SetUp fills the database first and then applies the attendance and the open register to
 * process-wide globals, because the register is read back from its row. A test usually calls
 * openFromMenu next and works through scan, tap and pickDocument, which let pending events run so
 * that results can be checked straight after. TearDown drops the screen, the register and the
 * caches, since these would otherwise outlive the test's database rows.
 */
#include "SaleScreenFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "core/GeneralAppSettingsPlist.h"
#include "records/Attendance.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/MenuItem.h"
#include "ui/transaction/TransactionMainTableViewController.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMenuListMethods.h"

#include <QTest>

void SaleScreenTest::SetUp()
{
    RetailScreenTest::SetUp();
    // Both caches outlive a single test, so they are emptied before the rows go in; entries from
    // an earlier test would not match this one's database.
    SalesMenuListMethods::forgetCaches();
    SearchCatalogues::shared().forgetAll();
    db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
    db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
    db->exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
             "('1001', 'Olive oil', '5200000000011', 1, 2.50), ('1002', 'Bread', '5200000000028', 1, 4.00), "
             "('K1', 'Κούπα πορσελάνης', '5200000000035', 1, 6.00)");
    // PAR has exp_val and imp_val at 0 and no payway_doctype, which sets it apart as the document
    // without a payment step. PEP is the return: is_return and imp_val are 1, and its payments use
    // the negative sign of PR.
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
             "handwritten, mydata_cancel_doc_success) VALUES "
             "('ALP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0), ('TPY', 'Invoice', 3, 0, 0, 1, 0, 'PS', 0, 0), "
             "('PEP', 'Return', 3, 1, 0, 0, 1, 'PR', 0, 0), ('PAR', 'Order', 3, 0, 0, 0, 0, NULL, 0, 0), "
             "('HW', 'Handwritten receipt', 3, 0, 0, 1, 0, 'PS', 1, 0)");
    db->exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice, doccode_return, doccode_order) "
             "VALUES ('S1', 'ALP', 'TPY', 'PEP', 'PAR')");
    db->exec("INSERT INTO payway (code, descr, type) VALUES ('CASH', 'Cash', 1)");
    db->exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('PS', 'Sale payment', 1), ('PR', 'Refund', -1)");
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
    // These are the last numbers used, so the next finished ALP gets 42 and the next PAR gets 8.
    // Tests check those numbers, so changing a value here means changing them too.
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES "
             "('S1', 'CR1', 'ALP', 41), ('S1', 'CR1', 'PAR', 7), ('S1', 'CR1', 'TPY', 3), ('S1', 'CR1', 'PEP', 1)");
    // The register opened and the shift begun an hour ago, on whatever day the test runs.
    const QDateTime opened = QDateTime::currentDateTime().addSecs(-3600);
    db->exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
             "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', ?, 0, ?, 1, 0)",
             {opened, opened});
    // Cashier U1 logged in with an open shift.
    db->exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Cashier', 2, 1)");
    db->exec("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) VALUES (1, 'PDA1', 1, 2, 'S1', 'U1', ?)",
             {opened});
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("U1"));
    attendance->setStore(QStringLiteral("S1"));
    GlobalsDelegateObject::applyLoginAttendance(attendance, true);
    // Loads the register row inserted above by its key (1000, PDA1), so that insert has to come
    // first.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
}

void SaleScreenTest::TearDown()
{
    // The screen goes first, while the register, the caches and the base fixture it was opened
    // with are still in place.
    screen.reset();
    GlobalsRetail::applyPosTranMaster(nullptr);
    SalesMenuListMethods::forgetCaches();
    SearchCatalogues::shared().forgetAll();
    RetailScreenTest::TearDown();
}

SalesContainerViewController* SaleScreenTest::openFromMenu()
{
    screen.reset(makeScreen ? makeScreen() : new SalesContainerViewController);
    screen->xlnDidConstruct();
    MenuItem item;
    item.menuLabel = QStringLiteral("menuLabelSales");
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value. A refusal is recorded as a failure and the opening carries on.
    EXPECT_TRUE(screen->shouldOpenMenuItemFromViewController(&item, nullptr));
    screen->resize(1024, 768);
    screen->show();
    screen->didOpenMenuItemFromViewController(&item, nullptr);
    settle();
    return screen.get();
}

void SaleScreenTest::scan(const QString& text)
{
    // Needs a screen from openFromMenu. Text goes through the search field and its handler, so a
    // barcode, an item code and bad input all take the same path.
    auto* search = screen->salesViewControler()->itemSearchViewController();
    search->searchField()->setText(text);
    search->searchBarSearchButtonClicked();
    settle();
}

void SaleScreenTest::settle()
{
    // The second pass gives work queued during the first a chance to run.
    GuiTestApplication::processEvents();
    GuiTestApplication::processEvents();
}

void SaleScreenTest::tap(QWidget* widget)
{
    // A failed ASSERT leaves tap alone and not the calling test, so the caller continues with the
    // failure recorded.
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
}

DataPickerCollectionViewCell* SaleScreenTest::menuTile(const std::function<bool(const ModelDataPickerObject&)>& matches)
{
    // The menu is fetched anew on every call, and a missing menu or no match gives null, which tap
    // reports as a failure.
    DataPickerCollectionViewController* menu = screen->leftBottomMenuViewController();
    for (int i = 0; menu && i < menu->numberOfItems(); ++i) {
        DataPickerCollectionViewCell* tile = menu->cellForItemAtIndex(i);
        if (tile && tile->dataPickerObject() && matches(*tile->dataPickerObject()))
            return tile;
    }
    return nullptr;
}

void SaleScreenTest::pickDocument(const QString& code)
{
    tap(screen->leftBottomMenuButton());
    tap(menuTile([](const ModelDataPickerObject& e) {
        // Asks for a Documents entry that has children, since the document tiles come from that
        // list.
        return e.codeid() == TransactionMenuListMethods::Documents && !e.modelDataPickerObjectsArray().isEmpty();
    }));
    tap(menuTile([&code](const ModelDataPickerObject& e) { return e.code() == code; }));
}

std::shared_ptr<void> SaleScreenTest::withTotalsPanel()
{
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::SummaryIdentifier,
                                                   [] { return new SalesSummaryViewController; });
    // A shared_ptr runs its deleter even when it holds null, so the screen is unregistered when
    // the last copy goes. The caller must keep the result in a named variable; a discarded one
    // unregisters at once.
    return std::shared_ptr<void>(nullptr, [](void*) {
        ViewControllerRegistry::unregisterViewController(SalesCheckoutScreens::StoryboardName,
                                                         SalesCheckoutScreens::SummaryIdentifier);
    });
}
