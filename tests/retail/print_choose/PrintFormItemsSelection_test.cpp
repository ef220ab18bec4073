/*
 * Drives the screen on which the vouchers or change cards of a finished sale are picked for
 * printing. A sale is written to the test database, its voucher rows are adjusted by plain SQL,
 * and the sale is read back with a fresh record cache before a print job is built from it, with 2
 * for vouchers and 1 for change cards. The screen gets a pointer to that job, so taps on rows and
 * buttons are checked against the job's own selection as well as against what the screen shows.
 * Printing goes to loopback IPP printers, where the number of spooled files tells what reached
 * which printer. Changes to the voucher scenario come before the sale is built, as building it is
 * what drops the cache.
 */
#include "../sale/SaleFixture.h"
#include "peers/LoopbackIppPrinter.h"
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/TestPictures.h"

#include "images/Pictures.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/ItemsAddVoucherViewController.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

namespace {

// Gives one entry per item, so a voucher without a code appears as an empty string and is not
// skipped. The codes are sorted so that the result does not depend on the order in which the job
// holds its items.
QStringList voucherCodes(const RecordList& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item->columnValue("code2").toString();
    out.sort();
    return out;
}

// The lists of printers up over the screens.
QList<ModelDataPickerTableViewController*> shownPrinterChoices()
{
    QList<ModelDataPickerTableViewController*> out;
    // A container holding another kind of screen, such as the choice screen itself, gives null at
    // the cast and is left out of the list.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        if (auto* picker = dynamic_cast<ModelDataPickerTableViewController*>(c->containerXLNViewController()))
            out << picker;
    return out;
}

} // namespace

// Receipts RCP with change cards on CARD (item A has a change-card category with a scenario); the store's
// voucher scenario VS prints on VCH. A finished sale of 2 x A and B issues one voucher with a code of its
// own; `extra` more issued vouchers EXTRA-0, EXTRA-1, ... are added to it.
class PrintFormItemsSelectionTest : public SaleTest {
protected:
    void SetUp() override
    {
        // This comes first because Qt cannot build a widget without an application object, and the
        // window below is one.
        GuiTestApplication::ensure();
        SaleTest::SetUp();
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper, print_sample) VALUES "
                "('RCP79', 'Receipt', 'PrintReceipt', 1, NULL), ('CARD', 'Change card', 'PrintReturnCard', 1, NULL), "
                "('VCH', 'Voucher', 'PrintVoucher', 1, NULL)");
        db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_form_card = 'CARD', print_way = 2 "
                "WHERE doccode = 'RCP'");
        // These rows form the chain that gives item A its cards: RCP allows scenario CC1, category
        // C1 uses CC1, and A is in C1. B is put in no category here, so a sale of 2 x A and 1 x B
        // yields two cards, one per unit of A.
        db.exec("INSERT INTO change_card_scenario (code, descr, type_of_barcode) VALUES ('CC1', 'Cards', 1)");
        db.exec("INSERT INTO change_card_scenario_per_doc (doccode, changecard_scenario, allows_issue) VALUES "
                "('RCP', 'CC1', 1)");
        db.exec("INSERT INTO change_card_scenario_per_categ (changecard_categ, changecard_scenario) VALUES ('C1', 'CC1')");
        db.exec("UPDATE item SET changecard_categ = 'C1' WHERE code = 'A'");
        // Tests that need other rules update this one row, for instance allows_reprint = 0 to
        // forbid a second print or auto_create_code = 0 to have codes typed at the counter.
        db.exec("INSERT INTO voucher_scenario (code, descr, print_form_voucher, auto_create_code, auto_print, "
                "allows_reprint, issue_min_value, issue_value, valid_days) VALUES "
                "('VS', 'Vouchers', 'VCH', 1, 1, 1, 5, 3, 30)");
        db.exec("UPDATE store SET voucher_scenario = 'VS' WHERE code = 'S1'");
        // The rows above went in by plain SQL, past the record cache, so cached records are
        // dropped to have the new values read.
        PersistentRecord::uncacheAllModels();
        PrintMethods::setIppTimeouts(10000, 10000);
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        TopContainerViewController::setMainWindow(window.get());
    }
    void TearDown() override
    {
        // gtest runs this after a failed assertion too, so whatever a test left open is closed
        // here: alerts first, without an answer, then the containers.
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        // The main window pointer is cleared while the window still exists; the other way round it
        // would point to a destroyed widget for a moment.
        TopContainerViewController::setMainWindow(nullptr);
        window.reset();
        // Events still queued by the closing are handled now, before the base fixture is taken
        // down.
        GuiTestApplication::processEvents();
        SaleTest::TearDown();
    }

    // The finished sale as the history reads it back, after `sql` changed its vouchers.
    std::shared_ptr<SalesTransactionObject> finishedSale(int extra, const char* sql = nullptr)
    {
        auto sale = newSale();
        add(*sale, "A", 2);
        add(*sale, "B", 1);
        finalize(*sale);
        const qint64 map = *sale->dt()->map();
        for (int i = 0; i < extra; ++i)
            db.exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, pcnt_value, sign, printed, "
                    "canceled) VALUES (?, 'PDA1', ?, ?, ?, 3, 15, 1, 0, 0)",
                    {map, i + 2, QStringLiteral("EXTRA-%1").arg(i), i % 2 == 0 ? 1 : 2});
        // Run after the inserts so that it reaches the extra vouchers as well. A statement without
        // a WHERE changes the vouchers of earlier sales in the same test too, which is why counts
        // on the table filter by map.
        if (sql)
            db.exec(sql);
        // The sale object above knows nothing of the rows added by SQL, so the cache is dropped
        // and the transaction is loaded into a new object.
        PersistentRecord::uncacheAllModels();
        auto shown = std::make_shared<SalesTransactionObject>();
        // EXPECT is used because gtest's ASSERT macros compile only in functions returning void. A
        // failed load is therefore recorded with its detail, and the object is returned all the
        // same.
        Error error;
        EXPECT_TRUE(shown->loadTransaction(Dt::loadWithMapAndPda(map, QStringLiteral("PDA1")), &error))
            << error.detail().toStdString();
        return shown;
    }

    // Opens the choice screen over the test window and returns it after pending events have run,
    // ready for clicks. The job stays the caller's and is passed by pointer, so a test reads the
    // selection from its own job after each tap. fromCompletion separates opening right after the
    // sale from opening out of the history.
    PrintFormItemsSelectionViewController* present(PrintTranFormObject& job, bool fromCompletion)
    {
        auto* vc = newViewController<PrintFormItemsSelectionViewController>();
        vc->setFromSalesCompletion(fromCompletion);
        vc->loadWithPrintFormObject(&job);
        TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::NarrowTall, window.get());
        GuiTestApplication::processEvents();
        return vc;
    }

    // Returns the first row with this code, or -1 when there is none, which callers check before
    // using the row. Qt treats a null and an empty string as equal, so passing QString() finds the
    // first voucher without a code.
    static int rowOf(PrintFormItemsSelectionViewController* vc, const QString& code)
    {
        for (int row = 0; row < vc->printItemDetailsTableView()->numberOfRowsInSection(0); ++row) {
            if (vc->cellAt(row)->printItem()->columnValue("code2").toString() == code)
                return row;
        }
        return -1;
    }

    // Clicks the middle of the row as a user would, so the screen's own mouse handling is tested.
    // If the row has no cell, ASSERT_TRUE leaves this helper only; the calling test records the
    // failure and goes on.
    static void tapRow(PrintFormItemsSelectionViewController* vc, int row)
    {
        auto* cell = vc->cellAt(row);
        ASSERT_TRUE(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 2));
    }

    // Owned by the fixture and lent out as a raw pointer to the containers, so it has to outlive
    // them; TearDown closes them before resetting it.
    std::unique_ptr<QWidget> window;
};

TEST_F(PrintFormItemsSelectionTest, FromTheCompletionAPrintedVoucherCannotBeChosen)
{
    // The sale's own voucher plus EXTRA-0 and EXTRA-1 make three. EXTRA-0 is marked printed, which
    // leaves two that can be chosen.
    auto sale = finishedSale(2, "UPDATE voucher_tran SET printed = 1 WHERE code2 = 'EXTRA-0'");
    PrintTranFormObject job(sale, 2);
    ASSERT_EQ(job.itemsArray().size(), 3);
    auto* vc = present(job, true);

    EXPECT_EQ(vc->xlnNavigationItem()->titleKey(), QStringLiteral("labelTitlePrintVouchers"));
    EXPECT_EQ(vc->printButtonKey(), QStringLiteral("buttonPrint")) << "two vouchers are still unprinted";
    EXPECT_EQ(vc->printItemDetailsTableView()->numberOfRowsInSection(0), 3) << "every voucher is listed";
    const int printedRow = rowOf(vc, "EXTRA-0");
    ASSERT_GE(printedRow, 0);
    EXPECT_FALSE(vc->cellAt(printedRow)->isCheckable());
    EXPECT_FALSE(voucherCodes(job.selectedItemsMutableArray()).contains("EXTRA-0"));
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    EXPECT_TRUE(vc->selectAllButton()->isChecked()) << "the selection is everything printable";

    // A tap on the printed voucher changes nothing.
    tapRow(vc, printedRow);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    EXPECT_FALSE(vc->cellAt(printedRow)->isSelected());

    // Taking the two others away one by one: the last one leaves nothing to print or preview.
    const int other = rowOf(vc, "EXTRA-1");
    // The selection goes from 2 to 1 here, so Select all loses its tick while Print stays
    // available. It takes an empty selection to disable Print and preview.
    tapRow(vc, other);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 1);
    EXPECT_FALSE(vc->selectAllButton()->isChecked());
    EXPECT_TRUE(vc->xlnNavigationItem()->isRightBarButtonEnabled());
    // The remaining row is found by ruling out the other two, because the sale's own voucher has a
    // generated code that the test does not know.
    for (int row = 0; row < 3; ++row) {
        if (row != printedRow && row != other)
            tapRow(vc, row);
    }
    EXPECT_TRUE(job.selectedItemsMutableArray().isEmpty());
    EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_FALSE(vc->previewButton()->isEnabled());

    // Select all brings back the printable two only, and ticks itself.
    QTest::mouseClick(vc->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    EXPECT_FALSE(voucherCodes(job.selectedItemsMutableArray()).contains("EXTRA-0"));
    EXPECT_TRUE(vc->selectAllButton()->isChecked());
    EXPECT_TRUE(vc->previewButton()->isEnabled());
    EXPECT_TRUE(vc->cellAt(other)->isSelected()) << "the rows follow the job after the reload";
    // With the tick on, the same button works the other way and empties the selection.
    QTest::mouseClick(vc->selectAllButton(), Qt::LeftButton);
    EXPECT_TRUE(job.selectedItemsMutableArray().isEmpty());
}

TEST_F(PrintFormItemsSelectionTest, FromTheHistoryPrintedVouchersAreReprintedOnlyWhenAllowed)
{
    struct Case {
        int allowsReprint;
        QString title;
        // An empty key stands for a screen that offers no printing, and the top view is then
        // expected to be hidden.
        QString button;
        // One extra voucher besides the sale's own makes two, all marked printed: both are chosen
        // on opening when a reprint is allowed, none when it is not.
        qsizetype chosen;
    };
    const Case cases[] = {
        {1, QStringLiteral("labelTitleReprintVouchers"), QStringLiteral("buttonReprint"), 2},
        {0, QStringLiteral("labelTitlePrintVouchers"), QString(), 0},
    };
    for (const Case& c : cases) {
        // Changed before finishedSale, which drops the record cache; a scenario cached in the
        // previous pass would otherwise still hold the old permission.
        db.exec("UPDATE voucher_scenario SET allows_reprint = ?", {c.allowsReprint});
        auto sale = finishedSale(1, "UPDATE voucher_tran SET printed = 1");
        PrintTranFormObject job(sale, 2);
        auto* vc = present(job, false);
        EXPECT_EQ(vc->xlnNavigationItem()->titleKey(), c.title) << c.allowsReprint;
        EXPECT_EQ(vc->printButtonKey(), c.button) << c.allowsReprint;
        EXPECT_EQ(vc->topView()->isVisible(), !c.button.isEmpty()) << c.allowsReprint;
        EXPECT_EQ(job.selectedItemsMutableArray().size(), c.chosen) << c.allowsReprint;
        EXPECT_EQ(vc->itemsArrayToPrint().size(), c.chosen) << c.allowsReprint;
        if (c.button.isEmpty()) {
            // Nothing may be printed: a Print call does nothing.
            vc->didDoneButtonTapped(nullptr);
            EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Idle);
        }
        // Closed while the job is still in scope, since the screen holds a pointer to it, and so
        // that the next pass starts with no screen up.
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

TEST_F(PrintFormItemsSelectionTest, PrintSendsTheChoiceOnceAndOnlyAReprintComesBack)
{
    LoopbackIppPrinter device;
    ASSERT_TRUE(device.start());
    // A single active printer takes the voucher form, so printing goes ahead without a printer
    // being picked.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", device.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                     {"origin", 0}, {"active", true}, {"printForms", QVariantList{"VCH", "CARD"}}}}));
    struct Case {
        const char* sql;
        QString button;
        // Whether Print is available again once the job is done: a voucher printed for the first
        // time cannot be sent again from here, while a reprint may be repeated.
        bool enabledAfter;
    };
    const Case cases[] = {
        {"UPDATE voucher_tran SET printed = 0", QStringLiteral("buttonPrint"), false},
        {"UPDATE voucher_tran SET printed = 1", QStringLiteral("buttonReprint"), true},
    };
    for (const Case& c : cases) {
        auto sale = finishedSale(1, c.sql);
        PrintTranFormObject job(sale, 2);
        auto* vc = present(job, false);
        ASSERT_EQ(vc->printButtonKey(), c.button);
        // Only one of the two goes to paper.
        tapRow(vc, 0);
        // Both vouchers start out chosen and the tap took row 0 away, so one is left.
        ASSERT_EQ(job.selectedItemsMutableArray().size(), 1);
        const qsizetype spooled = device.spooledFiles().size();
        // The spy is set up before Print so that the signal cannot be missed.
        QSignalSpy printed(vc, &PrintFormItemsSelectionViewController::didPrint);
        vc->didDoneButtonTapped(nullptr);
        EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled()) << "no second print while one is out";
        // A second call while the first is still out must be ignored; the check for exactly one
        // more spooled file below would catch a double print.
        vc->didDoneButtonTapped(nullptr);
        ASSERT_TRUE(printed.wait(20000)) << c.sql;
        EXPECT_TRUE(printed.first().first().toBool());
        EXPECT_EQ(device.spooledFiles().size(), spooled + 1) << c.sql;
        EXPECT_EQ(vc->xlnNavigationItem()->isRightBarButtonEnabled(), c.enabledAfter) << c.sql;
        // In the first case both vouchers start unprinted and one is printed, giving 1. In the
        // second both were marked printed beforehand, so reprinting one leaves the count at 2.
        EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE map = ? AND printed = 1", {*sale->dt()->map()}),
                  c.enabledAfter ? 2 : 1);
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// Two printers fit the vouchers' form: Print, here or in the preview over this screen (both listen to the
// one job), offers the list once and no error with it; the printer tapped gets the vouchers.
TEST_F(PrintFormItemsSelectionTest, SeveralPrintersAreOfferedOnceAndTheChosenOnePrints)
{
    LoopbackIppPrinter counter;
    LoopbackIppPrinter back;
    ASSERT_TRUE(counter.start());
    ASSERT_TRUE(back.start());
    QVariantList printers;
    // Both printers differ in name and address but accept the same form, which is what makes the
    // job ask. Their order matters: Counter becomes row 0 of the list and Back row 1.
    for (const auto& [url, name] : {std::pair{counter.url(), QStringLiteral("Counter")}, std::pair{back.url(), QStringLiteral("Back")}})
        printers << QVariantMap{{"URLString", url}, {"printerName", name}, {"displayName", "(AIR) " + name},
                                {"origin", 0}, {"active", true}, {"printForms", QVariantList{"VCH"}}};
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(printers));
    for (const bool fromPreview : {false, true}) {
        SCOPED_TRACE(fromPreview ? "from the preview" : "from the choice");
        auto sale = finishedSale(1, "UPDATE voucher_tran SET printed = 0");
        PrintTranFormObject job(sale, 2);
        auto* vc = present(job, false);
        const qsizetype onCounter = counter.spooledFiles().size();
        const qsizetype onBack = back.spooledFiles().size();
        // A voucher a file.
        const qsizetype vouchers = job.selectedItemsMutableArray().size();
        ASSERT_EQ(vouchers, 2);
        // Held as the base class so that the same Print call below serves the choice screen and
        // the preview.
        XLNViewController* printing = vc;
        if (fromPreview) {
            QTest::mouseClick(vc->previewButton(), Qt::LeftButton);
            GuiTestApplication::processEvents();
            printing = qobject_cast<PrintFormViewController*>(vc->presentedViewController());
            ASSERT_TRUE(printing);
        }
        printing->didDoneButtonTapped(nullptr);
        QTRY_COMPARE(shownPrinterChoices().size(), 1);
        // Another turn of the event loop gives a second list, raised by the other screen listening
        // to the job, time to show up before the count is checked again.
        GuiTestApplication::processEvents();
        EXPECT_EQ(shownPrinterChoices().size(), 1);
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        // Row 1 is Back. With two vouchers and one file for each, Back must gain two files and
        // Counter none.
        shownPrinterChoices().first()->didSelectRow(1);
        QTRY_COMPARE(job.printingStatus(), qint64(PrintTranFormObject::Printed));
        EXPECT_EQ(back.spooledFiles().size() - onBack, vouchers);
        EXPECT_EQ(counter.spooledFiles().size(), onCounter);
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

TEST_F(PrintFormItemsSelectionTest, AVoucherWithoutCodeGetsOneAtTheCounterAndJoinsSelectAll)
{
    // Codes typed at the counter: the job waits for the user's choice (print mode 3).
    db.exec("UPDATE voucher_scenario SET auto_create_code = 0, auto_print = 1");
    // Clearing the code of EXTRA-1 guarantees at least one voucher without a code, while EXTRA-0
    // keeps its own.
    auto sale = finishedSale(2, "UPDATE voucher_tran SET code2 = NULL WHERE code2 = 'EXTRA-1'");
    PrintTranFormObject job(sale, 2);
    ASSERT_EQ(job.autoPrint(), 3);
    auto* vc = present(job, false);
    const int uncoded = rowOf(vc, QString());
    ASSERT_GE(uncoded, 0);
    auto* cell = vc->cellAt(uncoded);
    EXPECT_FALSE(cell->isCheckable());
    EXPECT_TRUE(cell->addVoucherButton()->isVisibleTo(cell));
    EXPECT_FALSE(cell->selectButton()->isVisibleTo(cell));
    tapRow(vc, uncoded);
    EXPECT_FALSE(job.isSelectedItem(cell->printItem())) << "a voucher without a code is never chosen";

    // The button toggles and the test does not assume its opening state: if the first click
    // cleared the selection, the second one selects everything that can be chosen.
    QTest::mouseClick(vc->selectAllButton(), Qt::LeftButton);
    if (!vc->selectAllButton()->isChecked())
        QTest::mouseClick(vc->selectAllButton(), Qt::LeftButton);
    // Taken from the screen instead of being written as a number, since the later check needs only
    // the growth by one when the typed code is saved.
    const qsizetype coded = vc->itemsArrayToPrint().size();
    EXPECT_EQ(job.selectedItemsMutableArray().size(), coded);
    EXPECT_TRUE(vc->selectAllButton()->isChecked());

    // The code form opens from the row; saving there brings the voucher into the choice.
    QTest::mouseClick(vc->cellAt(uncoded)->addVoucherButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    auto* form = qobject_cast<ItemsAddVoucherViewController*>(vc->presentedViewController());
    ASSERT_TRUE(form);
    form->codeTextField()->setText(QStringLiteral("TYPED-9"));
    form->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_EQ(job.selectedItemsMutableArray().size(), coded + 1);
    EXPECT_TRUE(voucherCodes(job.selectedItemsMutableArray()).contains("TYPED-9"));
    // The row is looked up again by its new code, as the earlier row number and cell may no longer
    // fit after the table has changed.
    const int typed = rowOf(vc, "TYPED-9");
    ASSERT_GE(typed, 0);
    EXPECT_TRUE(vc->cellAt(typed)->isCheckable());
    EXPECT_TRUE(vc->cellAt(typed)->isSelected());
}

TEST_F(PrintFormItemsSelectionTest, ChangeCardsShowTheirLinesAndARowTapChoosesIt)
{
    // No extra vouchers are needed, because the cards come from the sale's lines: 2 x A becomes
    // two rows with quantity 1 each, and B adds none.
    auto sale = finishedSale(0);
    PrintTranFormObject job(sale, 1);
    auto* vc = present(job, false);
    EXPECT_EQ(vc->xlnNavigationItem()->titleKey(), QStringLiteral("labelChangeCards"));
    EXPECT_EQ(vc->printButtonKey(), QStringLiteral("buttonPrint"));
    ASSERT_EQ(vc->printItemDetailsTableView()->numberOfRowsInSection(0), 2) << "one card per unit of A";
    for (int row = 0; row < 2; ++row) {
        auto* cell = vc->cellAt(row);
        EXPECT_TRUE(cell->isCheckable());
        EXPECT_TRUE(cell->isSelected());
        EXPECT_EQ(cell->codeLabel()->text(), QStringLiteral("A"));
        EXPECT_FALSE(cell->descrLabel()->text().isEmpty());
        EXPECT_EQ(cell->quantityLabel()->text(), QStringLiteral("1"));
        EXPECT_FALSE(cell->addVoucherButton()->isVisibleTo(cell));
    }
    // A tap on the row toggles it, so the selection goes from 2 to 1 and back to 2 with the next
    // tap, and the Select all tick follows.
    tapRow(vc, 1);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 1);
    EXPECT_FALSE(vc->cellAt(1)->isSelected());
    EXPECT_FALSE(vc->selectAllButton()->isChecked());
    tapRow(vc, 1);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    EXPECT_TRUE(vc->selectAllButton()->isChecked());

    // The preview shows the job's choice.
    QTest::mouseClick(vc->previewButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(qobject_cast<PrintFormViewController*>(vc->presentedViewController()));
}

TEST_F(PrintFormItemsSelectionTest, VoucherRowsShowValueOrPercentage)
{
    // Both extra vouchers hold a value of 3 and a percentage of 15, so the calculation type alone
    // decides which of the two a row shows.
    auto sale = finishedSale(2);
    PrintTranFormObject job(sale, 2);
    auto* vc = present(job, false);
    auto* value = vc->cellAt(rowOf(vc, "EXTRA-0"));
    auto* percent = vc->cellAt(rowOf(vc, "EXTRA-1"));
    ASSERT_TRUE(value && percent);
    EXPECT_EQ(value->descrLabel()->text(), QStringLiteral("EXTRA-0"));
    EXPECT_EQ(value->quantityLabel()->text(), QStringLiteral("3,00"));
    EXPECT_EQ(value->voucherTypeLabel()->translationKey(), QStringLiteral("labelVoucherDiscountValue"));
    // Just the start of the text is compared, which leaves the decimals and the percent sign open.
    EXPECT_TRUE(percent->quantityLabel()->text().startsWith(QStringLiteral("15"))) << percent->quantityLabel()->text().toStdString();
    EXPECT_EQ(percent->voucherTypeLabel()->translationKey(), QStringLiteral("labelVoucherDiscountPercent"));
}

TEST_F(PrintFormItemsSelectionTest, FitsInEveryLanguageAndSize)
{
    db.exec("UPDATE voucher_scenario SET auto_create_code = 0, auto_print = 1");
    // EXTRA-2 loses its code so that rows with a code and a row offering to add one are both on
    // screen when the texts are measured.
    auto sale = finishedSale(3, "UPDATE voucher_tran SET code2 = NULL WHERE code2 = 'EXTRA-2'");
    PrintTranFormObject job(sale, 2);
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("printFormItemsSelection"),
        [&]() -> QWidget* {
            // Each call builds a new screen on the same job, and the callback after this one
            // closes the containers again.
            auto* vc = newViewController<PrintFormItemsSelectionViewController>();
            vc->loadWithPrintFormObject(&job);
            auto* container =
                TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::NarrowTall, window.get());
            GuiTestApplication::processEvents();
            return container;
        },
        [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The change-card choice shows each line's item picture (the fallback for an item without one): a card is
// chosen by the item the customer holds.
TEST_F(PrintFormItemsSelectionTest, ChangeCardRowsShowTheItemsPicture)
{
    // Set before finishedSale, whose cache reset makes the item be read again with its picture.
    TestPictures::giveItemPicture(QStringLiteral("A"), QColor(0, 150, 0));
    auto sale = finishedSale(0);
    PrintTranFormObject job(sale, 1);
    auto* vc = present(job, false);
    ASSERT_EQ(vc->printItemDetailsTableView()->numberOfRowsInSection(0), 2);
    for (int row = 0; row < 2; ++row) {
        auto* cell = vc->cellAt(row);
        ASSERT_TRUE(cell->itemImageView()->isVisibleTo(cell));
        // An empty name means that the item's own picture is shown and not a named icon; the
        // colour at its centre confirms which picture it is.
        EXPECT_TRUE(cell->itemImageView()->imageName().isEmpty());
        EXPECT_EQ(TestPictures::centreColour(cell->itemImageView()), QColor(0, 150, 0));
    }
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();

    db.exec("UPDATE item SET image = NULL WHERE code = 'A'");
    // Both caches have to go: a cached item record would still have its picture, and a cached
    // picture could still be drawn although the column is now NULL.
    PersistentRecord::uncacheAllModels();
    Pictures::forgetPictures();
    auto plain = finishedSale(0);
    PrintTranFormObject plainJob(plain, 1);
    vc = present(plainJob, false);
    EXPECT_EQ(vc->cellAt(0)->itemImageView()->imageName(), QStringLiteral("offerIcon"));
    // Cached pictures are dropped once more so that none carries over into a later test.
    Pictures::forgetPictures();
}
