/*
 * Drives the print preview screen from opening to paper, file or mail. Each test makes a sale,
 * wraps it in a PrintTranFormObject and presents a PrintFormViewController for it, then presses
 * Print or Share. Loopback printers count the spooled files, an SMTP catcher receives the mail,
 * and RefusedReads makes chosen database reads fail. The screens hang on one static main window,
 * and alerts and containers are found through static lists, so whatever a case opens has to be
 * dismissed before the next one looks.
 */
#include "PrintFormsFixture.h"
#include "peers/LoopbackIppPrinter.h"
#include "peers/SmtpCatcher.h"
#include "support/MailRelay.h"
#include "support/Taps.h"
#include "ui/controls/ShareSheetViewController.h"
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/PrintFormTablePreview.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one entry of the printer setup. The codes in printForms decide which forms the printer is
// offered for, and displayName is the text seen in the list of printers: the name "Back" gives
// "(AIR) Back", which the test with two printers expects in its second row.
QVariantMap previewPrinterEntry(const QString& url, const QStringList& forms, const QString& name = "Counter")
{
    return {{"URLString", url}, {"printerName", name}, {"displayName", "(AIR) " + name}, {"origin", 0},
            {"active", true}, {"printForms", QVariantList(forms.cbegin(), forms.cend())}};
}

// The list of printers up over the screens, if any.
ModelDataPickerTableViewController* shownPrinterChoice()
{
    // The preview sits in a container as well, so the content of each container is tested by type.
    // Null means that no list is up, which the tests wait for after closing one.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        if (auto* picker = dynamic_cast<ModelDataPickerTableViewController*>(c->containerXLNViewController()))
            return picker;
    return nullptr;
}

} // namespace

class PrintFormPreviewTest : public PrintFormsTest {
protected:
    void SetUp() override
    {
        PrintFormsTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        TopContainerViewController::setMainWindow(window.get());
        // Starting point for the tests: receipts use the 79 mm form, may not be reprinted and have
        // no e-invoicing service. Tests that need something else update the same row after this.
        db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_way = 1, allows_reprint = 0, mydata_service = '' "
                "WHERE doccode = 'RCP'");
        PrintMethods::setIppTimeouts(10000, 10000);
    }
    // Alerts and containers go first, while the window they were shown over still exists. The
    // static pointer is cleared before the window is freed, so nothing can reach a deleted widget
    // through it, and pending events run before the base fixture takes its own part down.
    void TearDown() override
    {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        TopContainerViewController::setMainWindow(nullptr);
        window.reset();
        GuiTestApplication::processEvents();
        PrintFormsTest::TearDown();
    }
    // Opens the preview as a large sheet over the test window. The controller gets the address of
    // the caller's job and not a copy, so a test can follow the print through
    // job.printingStatus(). The job is loaded before the sheet is presented, and events are run at
    // the end so that the layout is finished when a test measures it.
    PrintFormViewController* present(PrintTranFormObject& job)
    {
        auto* vc = new PrintFormViewController;
        vc->loadWithPrintFormObject(&job);
        TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Large, window.get());
        vc->loadMainView();
        GuiTestApplication::processEvents();
        return vc;
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(PrintFormPreviewTest, ShowsTheTableOrThePdfAndSharesOneFile)
{
    const auto sale = workedSale();
    PrintTranFormObject job(sale, 0);
    auto* vc = present(job);
    EXPECT_EQ(vc->printItemTranslationKey(), QStringLiteral("buttonPrint"));
    EXPECT_TRUE(vc->hasShareItem());
    ASSERT_TRUE(vc->tablePreview());
    ASSERT_TRUE(vc->tablePreview()->content());
    EXPECT_GT(vc->tablePreview()->content()->rowCount(), 10);
    const QSize tableSize = vc->tablePreview()->size();
    // At 96 pixels per inch, 79 mm is 79 / 25.4 x 96 = 298.6 pixels, hence 299 with a tolerance of
    // 1.
    EXPECT_NEAR(tableSize.width(), 299, 1) << "a 79 mm roll";

    // The PDF has to be complete as soon as the switch returns, since no events are run in
    // between. The table is measured again afterwards because hiding and showing it could have
    // resized it.
    vc->setPdfPreviewSelected(true);
    ASSERT_TRUE(vc->pdfDocument());
    EXPECT_EQ(vc->pdfDocument()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(vc->pdfDocument()->pageCount(), 1);
    vc->setPdfPreviewSelected(false);
    EXPECT_EQ(vc->tablePreview()->size(), tableSize) << "switching back keeps the table's size";

    vc->didShareButtonTapped();
    const QString shared = vc->tempFileURL();
    ASSERT_FALSE(shared.isEmpty());
    // The folder is compared as an absolute path, so the file must lie directly in the temporary
    // folder and not in one below it. A colon is ruled out because Windows does not allow it in
    // file names.
    EXPECT_EQ(QFileInfo(shared).absolutePath(), QFileInfo(FilePreviewPdfWriter::temporaryFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(shared).fileName().startsWith(QStringLiteral("Receipt_79.")));
    EXPECT_FALSE(QFileInfo(shared).fileName().contains(u':'));
    vc->didShareButtonTapped();
    EXPECT_EQ(vc->tempFileURL(), shared) << "a second share shares the same file";
}

// The shared receipt by mail: "Your files", "The files you requested" and the receipt's PDF reach the catcher.
TEST_F(PrintFormPreviewTest, TheSharedReceiptGoesByMail)
{
    // The catcher must be listening before its address can be given to the relay, and both must be
    // in place before the sheet sends anything.
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
    MailRelay::useRelay(catcher.url());
    const auto sale = workedSale();
    PrintTranFormObject job(sale, 0);
    auto* vc = present(job);
    // Stands in for the share sheet that asks for the items. Until Share has been tapped there is
    // no file, so the answer must be an empty list and not a link to a file that does not exist.
    QObject sheetBefore;
    EXPECT_TRUE(vc->activityViewControllerItemsForActivityType(&sheetBefore, ActivityItemsSource::MailActivityType).isEmpty())
        << "nothing before the file is made";
    vc->didShareButtonTapped();
    Taps::settle();
    auto* sheet = qobject_cast<ShareSheetViewController*>(Taps::topSheet()->containerXLNViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Taps::tap(sheet->mailButton()));
    QTest::keyClicks(sheet->mailAddressField(), QStringLiteral("maria@example.gr"));
    ASSERT_TRUE(Taps::tap(sheet->mailSendButton()));
    // Sending runs through the event loop, so the test waits for the message to arrive instead of
    // looking straight after the tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catcher.messages().size() == 1; }, QtWaitsForGtest::kDefaultWaitMs)) << catcher.output().toStdString();
    const QByteArray mail = catcher.messages().first();
    EXPECT_TRUE(mail.contains("Subject: Your files"));
    EXPECT_EQ(MailRelay::text(mail), "The files you requested");
    // The attachment is compared byte for byte with the file that was shared, so a PDF made afresh
    // for the mail would be noticed if it differed at all.
    QFile shared(vc->tempFileURL());
    ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
    EXPECT_EQ(MailRelay::pdfAttachment(mail), shared.readAll());
    // Another kind of activity gets the file alone: one URL in the list, without the mail's
    // sentence, and no subject property left on the asking object.
    QObject other;
    EXPECT_EQ(vc->activityViewControllerItemsForActivityType(&other, QStringLiteral("folder")),
              (QVariantList{QUrl::fromLocalFile(vc->tempFileURL())}));
    EXPECT_FALSE(other.property("subject").isValid());
}

TEST_F(PrintFormPreviewTest, APrintNameLikeAPathStaysInTheTemporaryFolder)
{
    // The shared file takes its name from the form's description. Put into a path unchanged,
    // '../../x' would climb two folders up, so the test compares the folder of the file and not
    // its name.
    db.exec("UPDATE print_form SET descr = '../../x' WHERE code = 'RCP79'");
    const auto sale = workedSale();
    PrintTranFormObject job(sale, 0);
    auto* vc = present(job);
    vc->didShareButtonTapped();
    ASSERT_FALSE(vc->tempFileURL().isEmpty());
    EXPECT_EQ(QFileInfo(vc->tempFileURL()).absolutePath(),
              QFileInfo(FilePreviewPdfWriter::temporaryFolder()).absoluteFilePath());
}

TEST_F(PrintFormPreviewTest, PrintIsDisabledWhileThePrintIsOutAndAfterAFirstPrint)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    // Just one printer takes this form, so Print goes straight to it and no list has to be
    // answered.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({previewPrinterEntry(printer.url(), {"RCP79"})}));
    struct Case {
        const char* what;
        int allowsReprint;
        bool printedBefore;
        QString key;
        bool enabledAfter;
    };
    // What counts is the state of the document and the reprint setting together. A first print
    // without reprints leaves Print disabled for good, a document already printed still prints but
    // under the plain label, and allowed reprints change the label and bring the button back.
    const Case cases[] = {{"first print", 0, false, QStringLiteral("buttonPrint"), false},
                          {"printed, no reprints", 0, true, QStringLiteral("buttonPrint"), false},
                          {"printed, reprints allowed", 1, true, QStringLiteral("buttonReprint"), true}};
    int spooled = 0;
    for (const Case& c : cases) {
        db.exec("UPDATE document_print_setup SET allows_reprint = ? WHERE doccode = 'RCP'", {c.allowsReprint});
        // Records read earlier are kept in memory and would still carry the old reprint setting;
        // dropping them makes the next sale read the row just updated.
        PersistentRecord::uncacheAllModels();
        const auto sale = workedSale();
        if (c.printedBefore)
            db.exec("UPDATE dt SET printed = 1 WHERE map = ?", {QVariant(sale->dt()->map().value_or(-1))});
        // The SQL above changes the stored row but not the record that the sale already holds, so
        // both are set to the same value.
        sale->dt()->setPrinted(c.printedBefore ? 1 : 0);
        PrintTranFormObject job(sale, 0);
        auto* vc = present(job);
        EXPECT_EQ(vc->printItemTranslationKey(), c.key) << c.what;
        // Set up before the tap so that no signal can be missed. The first argument of didPrint
        // tells whether the print succeeded.
        QSignalSpy printed(vc, &PrintFormViewController::didPrint);
        vc->didDoneButtonTapped(nullptr);
        // Checked before any events run, so the button must be switched off within the tap itself.
        // Otherwise the second tap below could start another print.
        EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled()) << c.what << ": disabled from the tap";
        vc->didDoneButtonTapped(nullptr); // a second tap while printing sends nothing
        ASSERT_TRUE(printed.wait(20000)) << c.what;
        EXPECT_TRUE(printed.first().first().toBool()) << c.what;
        EXPECT_EQ(vc->xlnNavigationItem()->isRightBarButtonEnabled(), c.enabledAfter) << c.what;
        // The printer is shared by the cases, so the total grows by one each time: 1, 2, 3. A
        // second tap that got through would raise it by two.
        ++spooled;
        EXPECT_EQ(printer.spooledFiles().size(), spooled) << c.what;
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// A print or reprint whose payments, e-invoicing trace or store setup (which chooses a paper the form leaves open)
// cannot be read is refused in the user's words: no paper, the document as it was, and Print offered again, which
// prints once the records read.
TEST_F(PrintFormPreviewTest, APrintWhoseRecordsCannotBeReadIsRefusedAndMayBeAskedAgain)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({previewPrinterEntry(printer.url(), {"RCP79"})}));
    // The refused text is the part of an SQL statement by which a read is picked out to fail, and
    // words is the key of the message the user must see. Both languages take part, and each kind
    // of record is tried for a first print and for a reprint.
    struct Case {
        const char* what;
        const char* language;
        const char* refused;
        bool eInvoiced;
        bool reprint;
        QString words;
        // The form has no paper of its own: the store's setup chooses it.
        bool paperOfTheStore = false;
    };
    const Case cases[] = {
        {"payments, first print", "el", "from ct inner join payway", false, false, "messagePrintPaymentsUnread"},
        {"payments, reprint", "en", "from ct inner join payway", false, true, "messagePrintPaymentsUnread"},
        {"trace, first print", "en", "FROM mydata_document_trace", true, false, "messagePrintEInvoicingUnread"},
        {"trace, reprint", "el", "FROM mydata_document_trace", true, true, "messagePrintEInvoicingUnread"},
        {"store's setup, first print", "el", "FROM document_setup", false, false, "messagePrintSetupUnread", true},
        {"store's setup, reprint", "en", "FROM document_setup", false, true, "messagePrintSetupUnread", true}};
    // The language is global, so it is kept here and put back after the last case.
    const QString language = Language::currentLanguage();
    int spooled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Language::setCurrentLanguage(QString::fromLatin1(c.language));
        // Both columns are written for each case, which also removes the service that an
        // e-invoiced case before it has set.
        db.exec("UPDATE document_print_setup SET allows_reprint = ?, mydata_service = '' WHERE doccode = 'RCP'",
                {c.reprint ? 1 : 0});
        // An empty QVariant is bound as NULL and leaves the paper open, so the store's setup has
        // to be read. With a value of 1 the form settles the paper itself, and the first four
        // cases do not depend on that setup.
        db.exec("UPDATE print_form SET type_of_paper = ? WHERE code = 'RCP79'",
                {c.paperOfTheStore ? QVariant() : QVariant(1)});
        PersistentRecord::uncacheAllModels();
        const auto sale = workedSale();
        const QVariant map = sale->dt()->map().value_or(-1);
        if (c.reprint)
            db.exec("UPDATE dt SET printed = 1 WHERE map = ?", {map});
        if (c.eInvoiced) {
            // Sent already: once the trace reads, the receipt prints with its mark and asks nobody.
            db.exec("UPDATE document_print_setup SET mydata_service = 'SRV' WHERE doccode = 'RCP'");
            // Adding the document's own number keeps the marks apart: map 12 gives 400001234567012
            // and map 13 gives 400001234567013.
            db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled) "
                    "VALUES (?, 'PDA1', 'SRV', 1, ?, 0)",
                    {map, QString::number(400001234567000 + map.toLongLong())}); // a mark is one document's
            PersistentRecord::uncacheAllModels();
        }
        // As the history opens it: the document read back, nothing held from its sale.
        auto stored = std::make_shared<SalesTransactionObject>();
        Error error;
        ASSERT_TRUE(stored->loadTransaction(Dt::loadWithMapAndPda(map.toLongLong(), QStringLiteral("PDA1")), &error));
        // Gathers the printed flag and whether a print date is set, read from the table. A refused
        // first print must leave 0 and no date, and one comparison of the two lists covers both.
        const auto document = [&] {
            return QList<qint64>{count("SELECT COALESCE(printed, 0) FROM dt WHERE map = ?", {map}),
                                 count("SELECT printed_date IS NOT NULL FROM dt WHERE map = ?", {map})};
        };
        const auto before = document();
        // Unreadable from the opening of the screen on: its preview only shows what it could read.
        RefusedReads::refuse(QString::fromLatin1(c.refused), -1);
        PrintTranFormObject job(stored, 0);
        auto* vc = present(job);
        EXPECT_EQ(vc->printItemTranslationKey(),
                  c.reprint ? QStringLiteral("buttonReprint") : QStringLiteral("buttonPrint"));
        QSignalSpy printed(vc, &PrintFormViewController::didPrint);

        ASSERT_TRUE(Taps::tap(vc->rightBarButton()));
        // The refusal may come before the tap returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printed.size() == 1; }, ::QtWaitsForGtest::kDefaultWaitMs));
        EXPECT_FALSE(printed.last().first().toBool());
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        RefusedReads::clear();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitlePrintError"));
        // The shown message and the expected one come from the same translation, so they could
        // agree even if the key had no text. This makes sure that the language really has one.
        EXPECT_TRUE(Language::hasKey(c.words, QString::fromLatin1(c.language)));
        EXPECT_EQ(alerts.first().message, Language::translate(c.words));
        EXPECT_EQ(printer.spooledFiles().size(), spooled) << "no paper";
        EXPECT_EQ(document(), before) << "the document as it was";
        // The alert is answered before the button is tried again, so the second attempt starts
        // from the state a user would be in.
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        EXPECT_TRUE(vc->xlnNavigationItem()->isRightBarButtonEnabled()) << "Print is offered again";

        // The same controller and job are used again, without opening the screen anew, so the
        // failed attempt must not have left either of them half way through a print.
        ASSERT_TRUE(Taps::tap(vc->rightBarButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return printed.size() == 2; }, ::QtWaitsForGtest::kDefaultWaitMs));
        EXPECT_TRUE(printed.last().first().toBool());
        // The refusal adds nothing and the retry adds one file, so the total equals the number of
        // cases done so far.
        EXPECT_EQ(printer.spooledFiles().size(), ++spooled);
        EXPECT_EQ(count("SELECT printed FROM dt WHERE map = ?", {map}), 1);
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
    Language::setCurrentLanguage(language);
}

// Share of a receipt whose payments or e-invoicing trace cannot be read is refused in Print's words: no file,
// no sheet; once the records read, the same button shares.
TEST_F(PrintFormPreviewTest, AShareWhoseRecordsCannotBeReadIsRefusedInPrintsWords)
{
    struct Case {
        const char* what;
        const char* refused;
        bool eInvoiced;
        QString words;
    };
    const Case cases[] = {{"payments", "from ct inner join payway", false, "messagePrintPaymentsUnread"},
                          {"trace", "FROM mydata_document_trace", true, "messagePrintEInvoicingUnread"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("UPDATE document_print_setup SET mydata_service = '' WHERE doccode = 'RCP'");
        PersistentRecord::uncacheAllModels();
        const auto sale = workedSale();
        if (c.eInvoiced) {
            // Sent already: once the trace reads, the receipt is shared with its mark.
            const QVariant map = sale->dt()->map().value_or(-1);
            db.exec("UPDATE document_print_setup SET mydata_service = 'SRV' WHERE doccode = 'RCP'");
            db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled) "
                    "VALUES (?, 'PDA1', 'SRV', 1, ?, 0)",
                    {map, QString::number(400001234567000 + map.toLongLong())});
            PersistentRecord::uncacheAllModels();
        }
        // As the history opens it: the document read back, nothing held from its sale.
        auto stored = std::make_shared<SalesTransactionObject>();
        Error error;
        ASSERT_TRUE(stored->loadTransaction(Dt::loadWithMapAndPda(sale->dt()->map().value_or(-1), QStringLiteral("PDA1")),
                                            &error));
        // Set after the document has been loaded, so loading succeeds and the failure falls on the
        // reads made for the preview and the share.
        RefusedReads::refuse(QString::fromLatin1(c.refused), -1);
        PrintTranFormObject job(stored, 0);
        auto* vc = present(job);
        auto* share = vc->findChild<QPushButton*>(QStringLiteral("shareButton"));
        ASSERT_NE(share, nullptr);
        // Looks for the share sheet by type, because the preview's own container is up at the same
        // time and a count of containers would say little.
        const auto sheetShown = [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                if (qobject_cast<ShareSheetViewController*>(container->containerXLNViewController()))
                    return true;
            return false;
        };

        QTest::mouseClick(share, Qt::LeftButton);
        Taps::settle();
        // Proves that the chosen read was really attempted and failed. Without it, a changed SQL
        // text would let the case go by without testing a refusal.
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        RefusedReads::clear();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitlePrintError"));
        EXPECT_EQ(alerts.first().message, Language::translate(c.words));
        EXPECT_TRUE(vc->tempFileURL().isEmpty()) << "no file";
        EXPECT_FALSE(sheetShown()) << "no share sheet";
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));

        // The second click uses the same screen, so the refusal must not be remembered: now a file
        // is made, the sheet opens and no alert comes up.
        QTest::mouseClick(share, Qt::LeftButton);
        Taps::settle();
        EXPECT_FALSE(vc->tempFileURL().isEmpty());
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        EXPECT_TRUE(sheetShown());
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// Two printers fit the receipt: Print offers them next to the print item, the printer tapped gets the job;
// closing the list prints nothing and Print offers it again.
TEST_F(PrintFormPreviewTest, SeveralPrintersOfferTheChoiceAndTheChosenOnePrints)
{
    LoopbackIppPrinter counter;
    LoopbackIppPrinter back;
    ASSERT_TRUE(counter.start());
    ASSERT_TRUE(back.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {previewPrinterEntry(counter.url(), {"RCP79"}, "Counter"), previewPrinterEntry(back.url(), {"RCP79"}, "Back")}));
    // Row numbers start at 0, so -1 cannot be taken for a row.
    constexpr int kClose = -1;
    struct Case {
        const char* what;
        QList<int> answers; // the row tapped in each list offered, or kClose
        qsizetype onCounter;
        qsizetype onBack;
    };
    const Case cases[] = {{"the first printer", {0}, 1, 0},
                          {"the second printer", {1}, 0, 1},
                          {"closed, then the second", {kClose, 1}, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both printers live through all the cases, so each case counts from what was spooled
        // before it.
        const qsizetype counterBefore = counter.spooledFiles().size();
        const qsizetype backBefore = back.spooledFiles().size();
        const auto sale = workedSale();
        PrintTranFormObject job(sale, 0);
        auto* vc = present(job);
        QSignalSpy printed(vc, &PrintFormViewController::didPrint);
        // Each answer stands for one tap on Print and one list. With {kClose, 1} the first list is
        // closed, nothing is printed and the loop asks again; row 1 of the second list then sends
        // the job to Back, giving 0 files on Counter and 1 on Back.
        for (const int answer : c.answers) {
            vc->didDoneButtonTapped(nullptr);
            QTRY_VERIFY(shownPrinterChoice() != nullptr);
            ModelDataPickerTableViewController* choice = shownPrinterChoice();
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << "the list, not an error";
            ASSERT_EQ(choice->modelResultsMutableArray().size(), 2);
            EXPECT_EQ(choice->modelResultsMutableArray().at(1)->descr(), QStringLiteral("(AIR) Back"));
            // Nothing is out while the list is up: Print is back.
            QTRY_VERIFY_WITH_TIMEOUT(vc->xlnNavigationItem()->isRightBarButtonEnabled(), 60000);
            if (answer == kClose) {
                choice->didCloseButtonTapped(nullptr);
                QTRY_VERIFY_WITH_TIMEOUT(shownPrinterChoice() == nullptr, 60000);
                // Closing the list must also release the job. If it still counted as printing, the
                // next tap on Print could be ignored.
                EXPECT_NE(job.printingStatus(), qint64(PrintTranFormObject::Printing));
                EXPECT_TRUE(vc->xlnNavigationItem()->isRightBarButtonEnabled());
                continue;
            }
            // Drops earlier signals, so the one examined below belongs to the printer just chosen.
            printed.clear();
            choice->didSelectRow(answer);
            EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled()) << "off while the chosen printer prints";
            ASSERT_TRUE(printed.wait(20000));
            EXPECT_TRUE(printed.last().first().toBool());
        }
        EXPECT_EQ(job.printingStatus(), qint64(PrintTranFormObject::Printed));
        EXPECT_EQ(counter.spooledFiles().size() - counterBefore, c.onCounter);
        EXPECT_EQ(back.spooledFiles().size() - backBefore, c.onBack);
        // SetUp forbids reprints for receipts, so a successful print leaves the button off,
        // whichever printer was picked.
        EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled()) << "a first print is done once";
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

TEST_F(PrintFormPreviewTest, FormsWithoutPagesOrOfCardsShowLess)
{
    const auto sale = workedSale();
    // A print-server form makes no pages: nothing to preview, nothing to share.
    db.exec("UPDATE print_form SET xib_name = NULL, datawindow_name = 'dw_receipt' WHERE code = 'RCP79'");
    // The sale was made before the form changed, so a cached form could still have its pages.
    // Dropping it makes the job read the updated row.
    PersistentRecord::uncacheAllModels();
    PrintTranFormObject serverJob(sale, 0);
    auto* server = present(serverJob);
    EXPECT_FALSE(server->isPreviewEnabled());
    ASSERT_TRUE(server->noPreviewLabel());
    EXPECT_FALSE(server->hasShareItem());
    EXPECT_FALSE(server->tablePreview());
}

TEST_F(PrintFormPreviewTest, FitsInEveryLanguageAndSize)
{
    const auto sale = workedSale();
    // One job serves each screen that the check builds; the controller and its container are made
    // new for every language and size.
    PrintTranFormObject job(sale, 0);
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("printPreview"),
        [&]() -> QWidget* {
            auto* vc = new PrintFormViewController;
            vc->loadWithPrintFormObject(&job);
            auto* container =
                TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Large, window.get());
            vc->loadMainView();
            GuiTestApplication::processEvents();
            return container;
        },
        [] {
            // Each build has to be taken down completely, or the next one would be laid over a
            // sheet still on the window.
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}
