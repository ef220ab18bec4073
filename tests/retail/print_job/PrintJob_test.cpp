/*
 * Follows a document's print job from the tap to its end, against a loopback IPP printer and a
 * loopback print assistant. The job looks among the saved printers for those that list its form:
 * one is used straight away, several are put to the presenter as a choice, and none is an error.
 * Those last two outcomes are reported before printFromVC returns, while a real print ends later
 * through the event loop and has to be waited for. After each end the tests compare three things
 * that must agree: what the listener heard, the job's status and the printed mark in the database.
 */
#include "../sale/SaleFixture.h"
#include "peers/LoopbackIppPrinter.h"
#include "peers/LoopbackPrintAssistant.h"
#include "support/GuiTestApplication.h"
#include "support/PdfTools.h"

#include "core/SettingsBundle.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"

#include <QTest>

namespace {

// Plays both parts a screen has: the presenter that shows the printer choice and alerts, and the
// delegate that hears how the print ended. Tests therefore hand the same object to addDelegate and
// to printFromVC.
class RecordingPresenter : public PrintJobPresenter, public PrintTranFormObjectDelegate {
public:
    void presentPrintersSelection(PrintTranFormObject*, const QVariantList& printers) override { choices << printers; }
    void showPrintAlert(const QString& title, const QString& message) override { alerts << title + ": " + message; }
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override
    {
        // The status is taken down during the call because the job moves on afterwards. With two
        // printers it reads ChoosePrinter here and Failed once printFromVC has returned.
        ends << End{success, error, job->printingStatus()};
    }
    struct End {
        bool success;
        Error error;
        qint64 status;
    };
    QList<QVariantList> choices;
    QStringList alerts;
    QList<End> ends;
};

// The form list defaults to the receipt form, so an entry made without one is found by the receipt
// jobs of these tests.
QVariantMap printerEntry(const QString& url, const QString& name, const QStringList& forms = {"RCP79"})
{
    return {{"URLString", url}, {"printerName", name}, {"displayName", "(AIR) " + name}, {"origin", 0},
            {"active", true}, {"printForms", QVariantList(forms.cbegin(), forms.cend())}};
}

class PrintJobTest : public SaleTest {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        SaleTest::SetUp();
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES "
                "('RCP79', 'Receipt', 'PrintReceipt', 1), ('INVA4', 'Invoice', 'PrintInvoice', NULL)");
        // The print_way of 2 is what a receipt job gives back as autoPrint().
        db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_way = 2 WHERE doccode = 'RCP'");
        db.exec("UPDATE document_print_setup SET print_form = 'INVA4', print_way = 1 WHERE doccode = 'INV'");
        PrintMethods::setIppTimeouts(10000, 10000);
    }

    std::shared_ptr<SalesTransactionObject> finishedSale(const QString& doccode = "RCP")
    {
        auto sale = newSale(doccode);
        add(*sale, "A", 2);
        add(*sale, "B", 1);
        finalize(*sale);
        return sale;
    }

    // Asks the database and not the record in memory, so it shows what was really saved. A
    // document that was never marked holds NULL, which is read as 0.
    qint64 printedFlag(const SalesTransactionObject& sale)
    {
        return count("SELECT COALESCE(printed, 0) FROM dt WHERE map = ? AND pda = ?", {QVariant(sale.dt()->map().value_or(-1)), sale.dt()->pda()});
    }
};

} // namespace

TEST_F(PrintJobTest, OnePrinterPrintsTheReceiptAndMarksTheDocument)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printerEntry(printer.url(), "Counter")}));
    auto sale = finishedSale();
    PrintTranFormObject job(sale, 0);
    EXPECT_EQ(job.autoPrint(), 2);
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    // With a single printer for the form the job has made its selection before anything is
    // printed.
    EXPECT_EQ(job.selectedPrinterURL().toString(), printer.url());
    RecordingPresenter screen;
    job.addDelegate(&screen);

    job.printFromVC(&screen);
    // The status changes before printFromVC returns, and this is what lets the job ignore the
    // second call below.
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printing);
    job.printFromVC(&screen); // a second tap while printing sends nothing more
    QTRY_COMPARE(screen.ends.size(), 1);
    EXPECT_TRUE(screen.ends.first().success);
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printed);
    EXPECT_TRUE(job.isPrinted());
    EXPECT_EQ(printedFlag(*sale), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE printed_date IS NOT NULL"), 1);
    Error error;
    // Making the PDF again has to give the same bytes as the file the printer received, so the
    // output may not depend on when it is made.
    const auto pdfs = job.getPrintablePDFDataArrayWithError(&error);
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_EQ(printer.spooledFiles().size(), 1);
    // Compared inside EXPECT_TRUE, so a mismatch does not write two whole PDFs to the log.
    EXPECT_TRUE(printer.spooledFiles().first() == pdfs.first());
    // Lets events still waiting run once more; a second end caused by the second tap would be
    // counted below.
    QTest::qWait(0);
    EXPECT_EQ(screen.ends.size(), 1);
}

TEST_F(PrintJobTest, TwoPrintersAskForAChoiceAndTheChoicePrints)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    // Both entries list the receipt form, so the job cannot decide between them by itself.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {printerEntry(printer.url(), "Counter"), printerEntry("ipp://localhost:9/ipp/print", "Back")}));
    auto sale = finishedSale();
    PrintTranFormObject job(sale, 0);
    RecordingPresenter screen;
    job.addDelegate(&screen);
    job.printFromVC(&screen);
    // No waiting here: the need for a choice is known at once and reported within the call. Error
    // 104 asks for a printer, nothing has been sent and the document stays unmarked.
    ASSERT_EQ(screen.ends.size(), 1);
    EXPECT_EQ(screen.ends.first().error.code(), 104);
    EXPECT_EQ(screen.ends.first().status, PrintTranFormObject::ChoosePrinter);
    ASSERT_EQ(screen.choices.size(), 1);
    EXPECT_EQ(screen.choices.first().size(), 2);
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Failed);
    EXPECT_EQ(printedFlag(*sale), 0);

    // The choice alone starts the print again, without another printFromVC. It takes the first
    // entry, which is the one with a running printer behind it, so the order of the saved list
    // matters.
    job.didSelectPrinter(screen.choices.first().first().toMap());
    QTRY_COMPARE(screen.ends.size(), 2);
    EXPECT_TRUE(screen.ends.last().success);
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printed);
    EXPECT_EQ(printedFlag(*sale), 1);
}

// Two screens listening to one job (the voucher choice and its preview) both show its end: the printer
// choice comes up once and no "select a printer" error follows it.
TEST_F(PrintJobTest, TheChoiceOfPrinterIsOfferedOnceToSeveralListeners)
{
    // Nothing has to answer at this address, since the test stops at the choice and never sends a
    // page.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {printerEntry("ipp://localhost:9/ipp/print", "Counter"), printerEntry("ipp://localhost:9/ipp/print", "Back")}));
    auto sale = finishedSale();
    PrintTranFormObject job(sale, 0);
    RecordingPresenter first;
    RecordingPresenter second;
    job.addDelegate(&first);
    job.addDelegate(&second);
    // Both screens hear the end, but the second alone is passed as presenter.
    job.printFromVC(&second);
    ASSERT_EQ(first.ends.size(), 1);
    ASSERT_EQ(first.ends.first().error.code(), 104);
    // Each screen passes the error on as it would on its own. For 104 this must neither raise an
    // alert nor open the choice again, so the two screens together have seen exactly one.
    job.showPrintingError(first.ends.first().error, &first);
    job.showPrintingError(second.ends.first().error, &second);
    EXPECT_EQ(first.choices.size() + second.choices.size(), 1);
    EXPECT_TRUE(first.alerts.isEmpty());
    EXPECT_TRUE(second.alerts.isEmpty());
}

TEST_F(PrintJobTest, NoPrinterOrADeadOneFailsAndMarksNothing)
{
    // One sale serves both halves, which works because a failed print leaves it unmarked.
    auto sale = finishedSale();
    {
        PrintTranFormObject job(sale, 0);
        RecordingPresenter screen;
        job.addDelegate(&screen);
        job.printFromVC(&screen);
        ASSERT_EQ(screen.ends.size(), 1);
        // 105 is the error when no saved printer takes the form. Unlike 104 it offers no choice,
        // and showPrintingError turns it into an alert.
        EXPECT_EQ(screen.ends.first().error.code(), 105);
        EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Failed);
        EXPECT_TRUE(screen.choices.isEmpty());
        job.showPrintingError(screen.ends.first().error, &screen);
        ASSERT_EQ(screen.alerts.size(), 1);
        EXPECT_TRUE(screen.alerts.first().startsWith("alertTitlePrintError"));
    }
    QString deadUrl;
    {
        // The printer lives inside this block only, so the address kept from it was a real one but
        // has nobody listening by the time the job connects.
        LoopbackIppPrinter printer;
        ASSERT_TRUE(printer.start());
        deadUrl = printer.url();
    }
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printerEntry(deadUrl, "Gone")}));
    PrintTranFormObject job(sale, 0);
    RecordingPresenter screen;
    job.addDelegate(&screen);
    job.printFromVC(&screen);
    // Here the failure comes from the connection, so it arrives through the event loop, unlike the
    // missing printer above.
    QTRY_COMPARE(screen.ends.size(), 1);
    EXPECT_FALSE(screen.ends.first().success);
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Failed);
    EXPECT_FALSE(job.isPrinted());
    EXPECT_EQ(printedFlag(*sale), 0);
}

TEST_F(PrintJobTest, PageSizesFollowThePaperOfTheForm)
{
    auto receipt = finishedSale("RCP");
    struct Case {
        // Holds the code of the print form that is put into the document's setup, not a statement.
        QString sql;
        QString doccode;
        QSizeF size;
    };
    db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper, width_of_paper_roll) VALUES "
            "('R58', 'Roll 58', 'PrintReceipt', 1, 58), ('A5', 'A5', 'PrintReceipt', 2, NULL), "
            "('A4', 'A4', 'PrintReceipt', 3, NULL), ('P5', 'Odd', 'PrintReceipt', 5, NULL)");
    // Names INV as the document code for invoices, which decides the paper when a form gives none.
    db.exec("UPDATE document_setup SET doccode_invoice = 'INV'");
    // Sizes are in units of 1/96 inch: 79 mm / 25.4 * 96 = 298.6, rounded to 299, and 58 mm gives
    // 219. A height of 0 marks a roll, whose length follows the content. A5 lies on its side at
    // 210 x 148 mm. RCP79 has no width set and still gets 79 mm, the unknown paper type 5 gives an
    // empty size, and INVA4, which has no paper type, is A4 for an invoice and a roll for a
    // receipt.
    const Case cases[] = {{"RCP79", "RCP", {299, 0}}, {"R58", "RCP", {219, 0}}, {"A5", "RCP", {794, 559}},
                          {"A4", "RCP", {794, 1123}}, {"P5", "RCP", {0, 0}}, {"INVA4", "INV", {794, 1123}},
                          {"INVA4", "RCP", {299, 0}}};
    for (const Case& c : cases) {
        // Form and setup are both cached by class, so both are dropped for the new form code to
        // reach the job.
        PrintForm::uncacheClassModelDictionary();
        DocumentPrintSetup::uncacheClassModelDictionary();
        db.exec("UPDATE document_print_setup SET print_form = ? WHERE doccode = ?", {c.sql, c.doccode});
        // The sale is not finalized: the page size needs the document code and its form, not a
        // stored document.
        auto sale = newSale(c.doccode);
        add(*sale, "A", 1);
        PrintTranFormObject job(sale, 0);
        EXPECT_EQ(job.getPageSize(), c.size) << c.sql.toStdString() << " " << c.doccode.toStdString();
        db.exec("UPDATE document_print_setup SET print_form = 'INVA4' WHERE doccode = 'INV'");
    }
}

TEST_F(PrintJobTest, APrintedMarkThatCannotBeSavedKeepsTheSuccessAndWarnsTheListeners)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printerEntry(printer.url(), "Counter")}));
    auto sale = finishedSale();
    // Refuses every write of the printed column, so the attempt mark that goes before sending
    // fails as well. The print must still go out, as the one spooled file below shows.
    db.exec("CREATE TRIGGER no_print_mark BEFORE UPDATE OF printed ON dt BEGIN SELECT RAISE(ABORT, 'locked'); END");
    PrintTranFormObject job(sale, 0);
    RecordingPresenter screen;
    job.addDelegate(&screen);
    job.printFromVC(&screen);
    QTRY_COMPARE(screen.ends.size(), 1);
    EXPECT_TRUE(screen.ends.first().success);
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printed);
    // Success and warning come together in one end. The paper exists, so the job counts as printed
    // even though the database still says 0.
    EXPECT_TRUE(screen.ends.first().error.isWarning());
    EXPECT_EQ(printer.spooledFiles().size(), 1);
    EXPECT_EQ(printedFlag(*sale), 0);
}

// A Bluetooth receipt printer prints through the print assistant named in the settings: the receipt's
// PDF (the same bytes the job made, margins and all) is POSTed whole as application/pdf, and the document
// is marked printed only when the assistant took it.
TEST_F(PrintJobTest, ABluetoothPrinterPrintsTheReceiptThroughThePrintAssistant)
{
    LoopbackPrintAssistant assistant;
    ASSERT_TRUE(assistant.start());
    // Must come before the entry is built, because a Bluetooth printer's entry takes the
    // assistant's address from the settings as its own.
    SettingsBundle::writeToSettingsValueForKey(assistant.url(), PrintMethods::PrintAssistantUrlKey);
    QVariantMap entry = SetupPrinters::getPrinterDictionaryFromPrinterObject(ExternalAccessory{"EPSON", "Counter"});
    ASSERT_EQ(entry.value("URLString").toString(), assistant.url());
    // Added by hand, as printerEntry does for network printers, so that the job finds this one for
    // the receipt form.
    entry.insert("active", true);
    entry.insert("printForms", QVariantList{"RCP79"});
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({entry}));

    auto sale = finishedSale();
    PrintTranFormObject job(sale, 0);
    EXPECT_EQ(job.selectedPrinter().value("displayName").toString(), "(BT) Counter");
    RecordingPresenter screen;
    job.addDelegate(&screen);
    job.printFromVC(&screen);
    QTRY_COMPARE(screen.ends.size(), 1);
    EXPECT_TRUE(screen.ends.first().success) << screen.ends.first().error.errorMessage().toStdString();
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printed);
    EXPECT_EQ(printedFlag(*sale), 1);

    Error error;
    const QList<QByteArray> pdfs = job.getPrintablePDFDataArrayWithError(&error);
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_EQ(assistant.requests().size(), 1);
    const LoopbackHttpRequest request = assistant.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/print");
    EXPECT_EQ(request.headers.value("content-type"), "application/pdf");
    EXPECT_TRUE(request.body == pdfs.first()) << "the job's own PDF, byte for byte";
    // Reads the words out of the body the assistant received, which shows that a whole, readable
    // PDF arrived.
    const QString text = PdfTools::layoutText(request.body);
    for (const char* line : {"Olive oil", "Bread", "42"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
}

// An assistant that refuses or stays silent, or a Bluetooth entry made under another assistant address:
// the print fails with the reason in words and the document stays unprinted.
TEST_F(PrintJobTest, APrintAssistantThatDoesNotPrintLeavesTheReceiptUnprinted)
{
    // Shortened so that the silent assistant runs into its time limit well within the five seconds
    // QTRY_COMPARE waits by default.
    PrintMethods::setJsonTimeout(1500);
    struct Case {
        const char* what;
        LoopbackPrintAssistant::Mode mode;
        bool otherAddress;
        qint64 requests;
    };
    // The last field is how many requests reach the assistant. Refused and silent ones have
    // received the receipt, so they count 1. In the third case the assistant would answer, but the
    // entry no longer fits the address in the settings, so the job stops with error 106 before it
    // sends anything.
    const Case cases[] = {{"refused", LoopbackPrintAssistant::Refuse, false, 1},
                          {"silent", LoopbackPrintAssistant::Silent, false, 1},
                          {"another assistant's entry", LoopbackPrintAssistant::Answer, true, 0}};
    for (const Case& c : cases) {
        LoopbackPrintAssistant assistant;
        ASSERT_TRUE(assistant.start());
        assistant.setMode(c.mode);
        SettingsBundle::writeToSettingsValueForKey(assistant.url(), PrintMethods::PrintAssistantUrlKey);
        QVariantMap entry = SetupPrinters::getPrinterDictionaryFromPrinterObject(ExternalAccessory{"EPSON", "Counter"});
        // Changed after the entry was made, so the entry keeps the old address while the settings
        // hold a new one.
        if (c.otherAddress)
            SettingsBundle::writeToSettingsValueForKey("http://127.0.0.1:9/assistant", PrintMethods::PrintAssistantUrlKey);
        entry.insert("active", true);
        entry.insert("printForms", QVariantList{"RCP79"});
        ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({entry}));

        auto sale = finishedSale();
        PrintTranFormObject job(sale, 0);
        RecordingPresenter screen;
        job.addDelegate(&screen);
        job.printFromVC(&screen);
        QTRY_COMPARE(screen.ends.size(), 1);
        const Error error = screen.ends.first().error;
        EXPECT_FALSE(screen.ends.first().success) << c.what;
        EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Failed) << c.what;
        EXPECT_EQ(printedFlag(*sale), 0) << c.what;
        EXPECT_EQ(error.domain(), PrintMethods::PrintErrorDomain) << c.what;
        EXPECT_FALSE(error.errorMessage().isEmpty()) << c.what;
        EXPECT_EQ(assistant.requests().size(), c.requests) << c.what;
        // The reason the assistant gives for refusing has to reach the user inside the error's own
        // message.
        if (c.mode == LoopbackPrintAssistant::Refuse) {
            EXPECT_TRUE(error.errorMessage().contains("out of paper")) << error.errorMessage().toStdString();
        }
        if (c.otherAddress) {
            EXPECT_EQ(error.code(), 106);
        }
    }
    // The limit belongs to the class and not to one job, so it is set to a longer value again for
    // the tests that run afterwards.
    PrintMethods::setJsonTimeout(15000);
}
