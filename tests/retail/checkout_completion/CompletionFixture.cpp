/*
 * Sets up the surroundings of the completion screen (database rows, main window, recorded item
 * selections), opens the screen in two ways and takes it all down again. A test sets receipt modes
 * and printers first, then passes a finishedSale() to show() or presentOverWindow(), since loading
 * the screen already starts the receipt step. The presenter and the main window are static
 * settings that point into the fixture, so TearDown() has to clear them before the fixture goes.
 */
#include "CompletionFixture.h"

#include "print/PrintMethods.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/SetupPrinters.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QSettings>
#include "core/SettingsBundle.h"

void CompletionTest::SetUp()
{
    // Qt needs its application object before the first QWidget is made.
    GuiTestApplication::ensure();
    SaleTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    TopContainerViewController::setMainWindow(window.get());
    db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES ('RCP79', 'Receipt', 'PrintReceipt', 1)");
    db.exec("INSERT INTO customer (code, fname, lname, email) VALUES ('C2', 'Maria', 'K', 'maria@example.gr'), "
            "('C3', 'Nikos', 'P', '')");
    // Comes after the insert of RCP79, the form it names. INV thus prints by itself unless a test
    // sets another mode.
    setReceiptMode(QStringLiteral("INV"), 2);
    PrintMethods::setIppTimeouts(10000, 10000);
    // The lambda holds this fixture's address and records the job instead of opening a selection.
    SalesCompletionViewController::setPrintFormItemsSelectionPresenter(
        [this](PrintTranFormObject* job, SalesCompletionViewController*) { selectionsOpened << job; });
}

void CompletionTest::TearDown()
{
    // Open alerts and sheets belong to no single test object; left up, they would be counted by
    // the next test.
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    // The screen can be a child of the window, so it is deleted while the window still exists.
    delete screen;
    screen = nullptr;
    shownSale.reset();
    SalesCompletionViewController::setPrintFormItemsSelectionPresenter({});
    TopContainerViewController::setMainWindow(nullptr);
    window.reset();
    // Lets queued events run before the base fixture is taken down.
    GuiTestApplication::processEvents();
    SaleTest::TearDown();
}

// Only updates, so the doccode needs its row in document_print_setup beforehand; without one
// nothing changes and no error is raised. A missing mode is stored as NULL, which is not the same
// as 0.
void CompletionTest::setReceiptMode(const QString& doccode, std::optional<int> mode, bool withForm)
{
    db.exec("UPDATE document_print_setup SET print_form = ?, print_way = ? WHERE doccode = ?",
            {withForm ? QVariant(QStringLiteral("RCP79")) : QVariant(), mode ? QVariant(*mode) : QVariant(), doccode});
    // A setup read earlier would otherwise be served from the cache with the old mode.
    DocumentPrintSetup::uncacheClassModelDictionary();
}

void CompletionTest::usePrinter(LoopbackIppPrinter& printer)
{
    ASSERT_TRUE(printer.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", printer.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                     {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}}}));
}

// An empty customer keeps the one newSale() gives. Each sale has two lines, "A" twice and "B"
// once.
std::shared_ptr<SalesTransactionObject> CompletionTest::finishedSale(const QString& doccode, const QString& customer)
{
    auto sale = newSale(doccode);
    if (!customer.isEmpty()) {
        Error error;
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(sale->createTransactionWithDocCodeForCustomerCode(doccode, customer, &error))
            << error.errorMessage().toStdString();
    }
    add(*sale, "A", 2);
    add(*sale, "B", 1);
    finalize(*sale);
    return sale;
}

SalesCompletionViewController* CompletionTest::show(const std::shared_ptr<SalesTransactionObject>& sale,
                                                    std::optional<double> change)
{
    screen = newViewController<SalesCompletionViewController>(SalesCheckoutScreens::StoryboardName,
                                                              SalesCheckoutScreens::CompletionIdentifier);
    EXPECT_NE(screen, nullptr);
    shownSale = sale;
    screen->setTransactionDelegate(&saleScreen);
    screen->loadWithTransactionObjectAndChanges(sale, change);
    // setParent() hides a widget, so show() has to come after it.
    screen->setParent(window.get());
    screen->resize(window->size());
    screen->show();
    GuiTestApplication::processEvents();
    return screen;
}

SalesCompletionViewController* CompletionTest::presentOverWindow(const std::shared_ptr<SalesTransactionObject>& sale)
{
    screen = newViewController<SalesCompletionViewController>(SalesCheckoutScreens::StoryboardName,
                                                              SalesCheckoutScreens::CompletionIdentifier);
    EXPECT_NE(screen, nullptr);
    shownSale = sale;
    screen->setTransactionDelegate(&saleScreen);
    screen->loadWithTransactionObjectAndChanges(sale, 4.5);
    TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::FullScreen, window.get());
    GuiTestApplication::processEvents();
    return screen;
}

// Returns an empty string when no alert is up, so a test can poll it until the title appears.
QString CompletionTest::topAlertTitle()
{
    const auto alerts = AlertControllerMethods::visibleAlerts();
    return alerts.isEmpty() ? QString() : alerts.last().titleKey;
}

bool CompletionTest::answerTopAlert(int action)
{
    return AlertControllerMethods::answerTopAlert(action);
}
