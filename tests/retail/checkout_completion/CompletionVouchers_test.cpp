#include "CompletionFixture.h"
#include "support/BackgroundIdle.h"

#include "db/PersistentRecord.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QTest>

namespace {

using JobStatus = PrintTranFormObject::Status;

// How the receipt's printer ends the automatic print.
enum class ReceiptPrinter {
    Prints,      // a working printer: 1
    Fails,       // the printer aborts the job: -1
    NotPrinted,  // the print ends without paper and without an error: 0
    TwoPrinters, // two printers for the form, one must be chosen: -3
};

// What the cashier does once the screen is up.
enum class Cashier { Nothing, AnswersOk, AnswersNo, AnswersYes, TapsPrint };

// What becomes of the vouchers.
enum class Vouchers { Untouched, Printed, SelectionOpened };

QVariantMap printerEntry(const QString& url, const QString& name, const QStringList& forms)
{
    return {{"URLString", url},     {"printerName", name}, {"displayName", "(AIR) " + name},
            {"origin", 0},          {"active", true},      {"printForms", QVariantList(forms.cbegin(), forms.cend())}};
}

} // namespace

// The completion screen with the real jobs of a finished invoice that issues a voucher (store scenario "VS" on
// form "VCH") and change cards (item A, two units, on form "CARD"). The receipt form has its own printer; the
// vouchers and cards print on a second, working one.
class CompletionVoucherTest : public CompletionTest {
protected:
    void SetUp() override
    {
        CompletionTest::SetUp();
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES "
                "('CARD', 'Change card', 'PrintReturnCard', 1), ('VCH', 'Voucher', 'PrintVoucher', 1)");
        db.exec("UPDATE document_print_setup SET print_form_card = 'CARD' WHERE doccode = 'INV'");
        db.exec("INSERT INTO change_card_scenario (code, descr, type_of_barcode) VALUES ('CC1', 'Cards', 1)");
        db.exec("INSERT INTO change_card_scenario_per_doc (doccode, changecard_scenario, allows_issue) VALUES "
                "('INV', 'CC1', 1)");
        db.exec("INSERT INTO change_card_scenario_per_categ (changecard_categ, changecard_scenario) VALUES ('C1', 'CC1')");
        db.exec("UPDATE item SET changecard_categ = 'C1' WHERE code = 'A'");
        db.exec("INSERT INTO voucher_scenario (code, descr, print_form_voucher, auto_create_code, auto_print, "
                "allows_reprint, issue_min_value, issue_value, valid_days) VALUES "
                "('VS', 'Vouchers', 'VCH', 1, 1, 0, 5, 3, 30)");
        db.exec("UPDATE store SET voucher_scenario = 'VS' WHERE code = 'S1'");
        PersistentRecord::uncacheAllModels();
        ASSERT_TRUE(sidePrinter.start());
    }

    // Mode 2: coded and printed at once; mode 3: the codes are typed at the counter, in the item selection.
    void setVoucherMode(int mode)
    {
        db.exec("UPDATE voucher_scenario SET auto_create_code = ? WHERE code = 'VS'", {mode == 2 ? 1 : 0});
        PersistentRecord::uncacheAllModels();
    }

    // The receipt form's printers as the case asks, the cards and vouchers on the side printer.
    void setPrinters(ReceiptPrinter kind, LoopbackIppPrinter& receiptPrinter)
    {
        ASSERT_TRUE(receiptPrinter.start());
        QVariantList entries{printerEntry(receiptPrinter.url(), "Counter", {"RCP79"}),
                             printerEntry(sidePrinter.url(), "Side", {"VCH", "CARD"})};
        if (kind == ReceiptPrinter::TwoPrinters)
            entries << printerEntry("ipp://localhost:9/ipp/print", "Back", {"RCP79"});
        ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(entries));
    }

    void closeScreen()
    {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        delete screen;
        screen = nullptr;
        selectionsOpened.clear();
        GuiTestApplication::processEvents();
    }

    LoopbackIppPrinter sidePrinter;
};

// Which job is asked to do what, in which order: the receipt first as its mode says, the vouchers after it
// (printed at once when coded, offered for their codes when typed at the counter), never after a print from
// the button, and only after the cashier has read the error of an automatic receipt that failed. Change
// cards have their row and are never printed by themselves.
TEST_F(CompletionVoucherTest, VouchersFollowTheReceiptAsItsEndSays)
{
    struct Case {
        const char* name;
        std::optional<int> receiptMode; // none: no receipt form at all
        ReceiptPrinter printer;
        int voucherMode;
        bool voucherCoded; // a code on the voucher before the screen opens (mode 3 only)
        Cashier cashier;
        // Before the cashier acts (a voucher print under way keeps it off until it ends):
        bool doneBefore;
        // After:
        qint64 receiptStatus;
        const char* printKey;
        Vouchers vouchers;
        int receiptSent; // jobs the receipt's printer took (an aborted one included)
    };
    const qint64 idle = JobStatus::Idle;
    const Case cases[] = {
        {"auto, printed, vouchers at once", 2, ReceiptPrinter::Prints, 2, false, Cashier::Nothing, true,
         JobStatus::Printed, "labelPrinted", Vouchers::Printed, 1},
        {"auto, printed, vouchers to code", 2, ReceiptPrinter::Prints, 3, false, Cashier::Nothing, true,
         JobStatus::Printed, "labelPrinted", Vouchers::SelectionOpened, 1},
        {"auto, failed, vouchers after OK", 2, ReceiptPrinter::Fails, 2, false, Cashier::AnswersOk, true,
         JobStatus::Failed, "buttonPrint", Vouchers::Printed, 1},
        {"auto, failed, selection after OK", 2, ReceiptPrinter::Fails, 3, false, Cashier::AnswersOk, true,
         JobStatus::Failed, "buttonPrint", Vouchers::SelectionOpened, 1},
        {"auto, failed, error left open", 2, ReceiptPrinter::Fails, 2, false, Cashier::Nothing, true,
         JobStatus::Failed, "buttonPrint", Vouchers::Untouched, 1},
        {"auto, not printed, vouchers at once", 2, ReceiptPrinter::NotPrinted, 2, false, Cashier::Nothing, true,
         JobStatus::NotPrinted, "buttonPrint", Vouchers::Printed, 0},
        {"auto, printer to choose, vouchers at once", 2, ReceiptPrinter::TwoPrinters, 2, false, Cashier::Nothing,
         true, JobStatus::Failed, "buttonPrint", Vouchers::Printed, 0},
        {"auto, printer to choose, selection at once", 2, ReceiptPrinter::TwoPrinters, 3, false, Cashier::Nothing,
         true, JobStatus::Failed, "buttonPrint", Vouchers::SelectionOpened, 0},
        {"asked, no", 1, ReceiptPrinter::Prints, 2, false, Cashier::AnswersNo, false, idle, "buttonPrint",
         Vouchers::Printed, 0},
        {"asked, no, vouchers to code", 1, ReceiptPrinter::Prints, 3, false, Cashier::AnswersNo, false, idle,
         "buttonPrint", Vouchers::SelectionOpened, 0},
        {"asked, yes", 1, ReceiptPrinter::Prints, 2, false, Cashier::AnswersYes, false, JobStatus::Printed,
         "labelPrinted", Vouchers::Printed, 1},
        {"not printed by itself", 0, ReceiptPrinter::Prints, 2, false, Cashier::Nothing, true, idle, "buttonPrint",
         Vouchers::Printed, 0},
        {"waits for the button, vouchers stay", 7, ReceiptPrinter::Prints, 2, false, Cashier::TapsPrint, false,
         JobStatus::Printed, "labelPrinted", Vouchers::Untouched, 1},
        {"waits for the button, selection stays shut", 7, ReceiptPrinter::Prints, 3, false, Cashier::TapsPrint,
         false, JobStatus::Printed, "labelPrinted", Vouchers::Untouched, 1},
        {"no receipt, coded vouchers at once", std::nullopt, ReceiptPrinter::Prints, 2, false, Cashier::Nothing,
         false, idle, "buttonPrint", Vouchers::Printed, 0},
        {"no receipt, mode 3 vouchers with codes at once", std::nullopt, ReceiptPrinter::Prints, 3, true,
         Cashier::Nothing, false, idle, "buttonPrint", Vouchers::Printed, 0},
        {"no receipt, vouchers without codes go to their codes", std::nullopt, ReceiptPrinter::Prints, 3, false,
         Cashier::Nothing, true, idle, "buttonPrint", Vouchers::SelectionOpened, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVoucherMode(c.voucherMode);
        setReceiptMode("INV", c.receiptMode.value_or(2), c.receiptMode.has_value());
        LoopbackIppPrinter receiptPrinter(c.printer == ReceiptPrinter::Fails        ? LoopbackIppPrinter::Fail
                                          : c.printer == ReceiptPrinter::NotPrinted ? LoopbackIppPrinter::Held
                                                                                    : LoopbackIppPrinter::Ok);
        setPrinters(c.printer, receiptPrinter);
        const int sideBefore = int(sidePrinter.spooledFiles().size());
        auto sale = finishedSale();
        ASSERT_EQ(sale->issuedVoucherTranArray().size(), 1);
        if (c.voucherCoded)
            sale->issuedVoucherTranArray().first()->setCode2(QStringLiteral("TYPED-1"));
        show(sale);
        PrintTranFormObject* receipt = screen->printTranForm()->receiptPrintFormObject();
        PrintTranFormObject* vouchers = screen->printTranForm()->voucherPrintFormObject();
        PrintTranFormObject* cards = screen->printTranForm()->changeCardPrintFormObject();
        ASSERT_EQ(vouchers->autoPrint(), std::optional<qint64>(c.voucherMode));

        // Both rows, change cards first, with their counts.
        const auto rows = screen->optionsArray();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0)->codeid(), int(SalesCompletionViewController::ChangeCardsOption));
        EXPECT_EQ(rows.at(0)->getBubbleNumber(), 2);
        EXPECT_EQ(rows.at(1)->codeid(), int(SalesCompletionViewController::VouchersOption));
        EXPECT_EQ(rows.at(1)->getBubbleNumber(), 1);

        // The receipt's own end, before the cashier does anything.
        if (c.printer == ReceiptPrinter::Fails && c.receiptMode == 2) {
            QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitlePrintError"));
            EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().userInfo.value<QObject*>(), receipt);
        } else if (c.printer == ReceiptPrinter::NotPrinted && c.receiptMode == 2) {
            // No printer here ends a job without paper and without a word (a print dialog dismissed
            // elsewhere): the job is told so while its print is still out.
            ASSERT_EQ(receipt->printingStatus(), qint64(JobStatus::Printing));
            receipt->printCompleted(false, Error());
        } else if (c.receiptMode == 1) {
            ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleShouldPrintInvoice"));
        } else if (c.receiptMode == 2 && c.printer == ReceiptPrinter::Prints) {
            QTRY_COMPARE(receipt->printingStatus(), qint64(JobStatus::Printed));
        }
        EXPECT_EQ(screen->doneButton()->isEnabled(), c.doneBefore);
        if (c.cashier != Cashier::Nothing) {
            // Nothing has happened to the vouchers while the screen waits for the cashier.
            EXPECT_EQ(vouchers->printingStatus(), idle);
            EXPECT_TRUE(selectionsOpened.isEmpty());
        }

        switch (c.cashier) {
        case Cashier::Nothing:
            break;
        case Cashier::AnswersOk:
            ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionOK));
            break;
        case Cashier::AnswersNo:
            ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionNo));
            break;
        case Cashier::AnswersYes:
            ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionYes));
            QTRY_COMPARE(receipt->printingStatus(), qint64(JobStatus::Printed));
            break;
        case Cashier::TapsPrint:
            QTest::mouseClick(screen->printReceiptButton(), Qt::LeftButton);
            QTRY_COMPARE(receipt->printingStatus(), qint64(JobStatus::Printed));
            break;
        }

        if (c.receiptMode) {
            EXPECT_EQ(receipt->printingStatus(), c.receiptStatus);
        }
        if (c.printer != ReceiptPrinter::NotPrinted) {
            EXPECT_EQ(screen->printReceiptButton()->translationKey(), QString::fromLatin1(c.printKey));
            EXPECT_EQ(screen->printReceiptButton()->isEnabled(), c.receiptStatus != JobStatus::Printed);
        } else {
            // The print still out ends later on paper; what counts is what the screen did at "not printed".
            EXPECT_NE(vouchers->printingStatus(), idle);
        }
        switch (c.vouchers) {
        case Vouchers::Printed:
            QTRY_COMPARE(vouchers->printingStatus(), qint64(JobStatus::Printed));
            EXPECT_EQ(sidePrinter.spooledFiles().size(), sideBefore + 1);
            EXPECT_TRUE(selectionsOpened.isEmpty());
            break;
        case Vouchers::SelectionOpened:
            EXPECT_EQ(selectionsOpened, QList<PrintTranFormObject*>{vouchers});
            EXPECT_EQ(vouchers->printingStatus(), idle);
            break;
        case Vouchers::Untouched:
            EXPECT_TRUE(awaitBackgroundIdle());
            EXPECT_EQ(vouchers->printingStatus(), idle);
            EXPECT_TRUE(selectionsOpened.isEmpty());
            break;
        }
        QTRY_VERIFY(screen->doneButton()->isEnabled());
        EXPECT_EQ(cards->printingStatus(), idle);
        if (c.printer != ReceiptPrinter::NotPrinted) {
            EXPECT_EQ(receiptPrinter.spooledFiles().size(), c.receiptSent);
        }
        EXPECT_EQ(sidePrinter.spooledFiles().size(), sideBefore + (c.vouchers == Vouchers::Printed ? 1 : 0));
        closeScreen();
    }
}

// The rows open their own job's selection whatever has printed: the cards' row after the vouchers printed.
TEST_F(CompletionVoucherTest, RowsOpenTheirJobAfterTheVouchersPrinted)
{
    setVoucherMode(2);
    setReceiptMode("INV", 0);
    LoopbackIppPrinter receiptPrinter;
    setPrinters(ReceiptPrinter::Prints, receiptPrinter);
    show(finishedSale());
    PrintTranFormObject* vouchers = screen->printTranForm()->voucherPrintFormObject();
    QTRY_COMPARE(vouchers->printingStatus(), qint64(JobStatus::Printed));
    EXPECT_TRUE(vouchers->isPrinted());
    auto* table = screen->printOptionsTableView();
    ASSERT_EQ(screen->tableViewNumberOfRowsInSection(table, 0), 2);
    for (const int row : {1, 0}) {
        SCOPED_TRACE(row);
        selectionsOpened.clear();
        auto* cell = dynamic_cast<SalesCompletionTableViewCell*>(screen->tableViewCellForRowAtIndexPath(table, {0, row}));
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        EXPECT_EQ(selectionsOpened,
                  QList<PrintTranFormObject*>{row == 0 ? screen->printTranForm()->changeCardPrintFormObject()
                                                       : vouchers});
        delete cell;
    }
}

// The rows come from the jobs as they are: change cards only with a card form, vouchers when they can print
// or when they wait for their codes (even on a form that makes nothing), none at all without either.
TEST_F(CompletionVoucherTest, RowsFollowWhatTheJobsCanDo)
{
    struct Case {
        const char* name;
        bool cardForm;
        bool voucherScenario;
        int voucherMode;
        bool voucherFormMakesSomething;
        QList<int> rows;
    };
    const Case cases[] = {
        {"cards and vouchers", true, true, 2, true, {1, 2}},
        {"no card form", false, true, 2, true, {2}},
        {"vouchers to code on a form that makes nothing", true, true, 3, false, {1, 2}},
        {"coded vouchers on a form that makes nothing", true, true, 2, false, {1}},
        {"neither", false, false, 2, true, {}},
    };
    LoopbackIppPrinter receiptPrinter;
    setPrinters(ReceiptPrinter::Prints, receiptPrinter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReceiptMode("INV", 0);
        db.exec("UPDATE document_print_setup SET print_form_card = ? WHERE doccode = 'INV'",
                {c.cardForm ? QVariant("CARD") : QVariant()});
        db.exec("UPDATE store SET voucher_scenario = ? WHERE code = 'S1'",
                {c.voucherScenario ? QVariant("VS") : QVariant()});
        db.exec("UPDATE print_form SET xib_name = ? WHERE code = 'VCH'",
                {c.voucherFormMakesSomething ? QVariant("PrintVoucher") : QVariant()});
        setVoucherMode(c.voucherMode);
        show(finishedSale());
        QList<int> rows;
        for (const auto& row : screen->optionsArray())
            rows << row->codeid();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->printOptionsTableView(), 0), c.rows.size());
        EXPECT_EQ(screen->printOptionsTableView()->isVisible(), !c.rows.isEmpty());
        // A finished sale says so, with options or without ("Completed" alone is a list's heading).
        EXPECT_EQ(screen->saleCompletedLabel()->translationKey(), QStringLiteral("labelSaleCompleted"));
        closeScreen();
    }
}

// A voucher print that failed by itself is tried again from the item selection opened over the screen: the
// selection shows the error once; the completion screen, which hears the same job, shows nothing more.
TEST_F(CompletionVoucherTest, AScreenOpenedOverItShowsTheJobsErrorAlone)
{
    setVoucherMode(2);
    setReceiptMode("INV", 0);
    LoopbackIppPrinter failing(LoopbackIppPrinter::Fail);
    ASSERT_TRUE(failing.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printerEntry(failing.url(), "Side", {"VCH", "CARD"})}));
    SalesCompletionViewController::setPrintFormItemsSelectionPresenter(
        [](PrintTranFormObject* job, SalesCompletionViewController* from) {
            auto* selection = newViewController<PrintFormItemsSelectionViewController>();
            selection->setFromSalesCompletion(true);
            selection->loadWithPrintFormObject(job);
            TopContainerViewController::presentVCWithSizeFromVC(selection, TopContainerViewController::NarrowTall,
                                                                 from);
        });
    show(finishedSale());
    PrintTranFormObject* vouchers = screen->printTranForm()->voucherPrintFormObject();
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitlePrintError"));
    EXPECT_EQ(vouchers->printingStatus(), qint64(JobStatus::Failed));
    ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionOK));

    screen->salesCompletionTableViewCellDidButtonTappedForType(nullptr, nullptr,
                                                               SalesCompletionViewController::VouchersOption);
    GuiTestApplication::processEvents();
    auto* selection = dynamic_cast<PrintFormItemsSelectionViewController*>(screen->presentedViewController());
    ASSERT_NE(selection, nullptr);
    ASSERT_FALSE(vouchers->selectedItemsMutableArray().isEmpty());
    selection->didDoneButtonTapped(nullptr);
    QTRY_COMPARE(vouchers->printingStatus(), qint64(JobStatus::Failed));
    QTRY_VERIFY(!AlertControllerMethods::visibleAlerts().isEmpty());
    GuiTestApplication::processEvents();
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(failing.spooledFiles().size(), 2);
}

// Prints that fail at once right after the cashier answered (a printer chosen that cannot be used at all, Yes
// to the question with no printer for the form): their errors show over the screen, the Print button is back.
TEST_F(CompletionVoucherTest, PrintsFailingAtOnceAfterAnAnswerAreReported)
{
    setVoucherMode(2);
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {printerEntry("ipp:///ipp/print", "Broken", {"RCP79"}),
         printerEntry(sidePrinter.url(), "Side", {"RCP79", "VCH"})}));
    show(finishedSale());
    PrintTranFormObject* receipt = screen->printTranForm()->receiptPrintFormObject();
    auto* choice = dynamic_cast<ModelDataPickerTableViewController*>(screen->presentedViewController());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->modelResultsMutableArray().size(), 2);
    ASSERT_EQ(choice->modelResultsMutableArray().at(0)->object().toMap().value("printerName"), QVariant("Broken"));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    choice->didSelectRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(topAlertTitle(), QStringLiteral("alertTitlePrintError"), 60000);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().userInfo.value<QObject*>(), receipt);
    EXPECT_EQ(receipt->printingStatus(), qint64(JobStatus::Failed));
    EXPECT_TRUE(screen->printReceiptButton()->isEnabled());
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("buttonPrint"));
    closeScreen();

    setReceiptMode("INV", 1);
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printerEntry(sidePrinter.url(), "Side", {"VCH"})}));
    show(finishedSale());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleShouldPrintInvoice"));
    ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionYes));
    QTRY_COMPARE_WITH_TIMEOUT(topAlertTitle(), QStringLiteral("alertTitlePrintError"), 60000);
    EXPECT_EQ(screen->printTranForm()->receiptPrintFormObject()->printingStatus(), qint64(JobStatus::Failed));
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    // OK on the error of the receipt printed after Yes lets the vouchers follow.
    ASSERT_TRUE(answerTopAlert(AlertControllerMethods::ActionOK));
    QTRY_COMPARE(screen->printTranForm()->voucherPrintFormObject()->printingStatus(), qint64(JobStatus::Printed));
}
