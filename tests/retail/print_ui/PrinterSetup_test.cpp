/*
 * Drives the printer setup screen as a cashier would and checks what reaches its list, the printer
 * file and the back office. Printers come in by the web form, the network search, a typed address,
 * connected accessories or a received list; the screen keeps them in its own array, and the file
 * changes when the done button saves. Small loopback servers play the printer, the print assistant
 * and the back office, so slow work is awaited through the event loop. Alerts, settings, language
 * and the printer file outlive a screen, so tests answer each alert and put the language back.
 */
#include "../shell_ui/ShellUiFixture.h"
#include "peers/FakeBackOffice.h"
#include "peers/LoopbackIppPrinter.h"
#include "peers/LoopbackPrintAssistant.h"
#include "support/FitCheck.h"
#include "support/Taps.h"
#include "ui/TopContainerViewController.h"

#include "core/Language.h"
#include "core/PropertyList.h"
#include "core/SettingsBundle.h"
#include "support/PdfTools.h"
#include "print/ExternalAccessoryManager.h"
#include "print/IppPrintJob.h"
#include "print/PrintMethods.h"
#include "print/PrinterTestPage.h"
#include "retail/print/PrintForm.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/PrinterSetupViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QTest>

namespace {

class PrinterSetupTest : public ShellUiTest {
protected:
    // The printer list is a file outside the test database, so it would survive from one test to
    // the next unless removed. The rows give the store's register three forms through its two
    // documents: RCP79 with CARD as its card form, and INVA4. The forms picker counts on these
    // three.
    void SetUp() override
    {
        ShellUiTest::SetUp();
        QFile::remove(SetupPrinters::setupPrintersPath());
        db->exec("INSERT INTO document (code, descr) VALUES ('ALP', 'Receipt'), ('TPY', 'Invoice')");
        db->exec("INSERT INTO print_form (code, descr, xib_name) VALUES ('RCP79', 'Receipt 79 mm', 'PrintReceipt'), "
                 "('INVA4', 'Invoice A4', 'PrintInvoice'), ('CARD', 'Change card', 'PrintCard')");
        db->exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, print_form_card) VALUES "
                 "('S1', 'CR1', 'ALP', 'RCP79', 'CARD'), ('S1', 'CR1', 'TPY', 'INVA4', NULL)");
    }
    // Removes the file while the base fixture is still set up, as SetUp made it after the base.
    void TearDown() override
    {
        QFile::remove(SetupPrinters::setupPrintersPath());
        ShellUiTest::TearDown();
    }
    // Each call builds a new screen, which reads the printer file afresh, so deleting one and
    // calling this again is how a test reopens it. viewWillAppear is not called here; tests that
    // need accessory reports call it themselves.
    PrinterSetupViewController* showScreen()
    {
        auto* screen = newViewController<PrinterSetupViewController>();
        screen->setParent(window.get());
        screen->setGeometry(window->rect());
        screen->show();
        GuiTestApplication::processEvents();
        return screen;
    }
    // An entry as the list holds it, with origin 1 for a web printer. It carries no forms and no
    // active mark; tests that need them insert them.
    static QVariantMap web(const QString& url, const QString& name, const QString& display)
    {
        return {{"URLString", url}, {"printerName", name}, {"displayName", display}, {"origin", 1}};
    }
    // The fields are, in order, address, printer name and display name. The address is read-only
    // when the store has its own print server, and is then left as the form filled it.
    static void fillWebForm(PrinterSetupWebPrinterViewController* form, const QString& url, const QString& name,
                            const QString& display)
    {
        if (!form->field(0)->isReadOnly())
            form->field(0)->setText(url);
        form->field(1)->setText(name);
        form->field(2)->setText(display);
    }
    // Joins each alert's title and message as they were given to it. Where a caller passed
    // finished text instead of a key, the expected value holds the translated message.
    static QStringList alerts()
    {
        QStringList out;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            out << a.titleKey + "/" + a.messageKey;
        return out;
    }
    // A failed check here returns from tap alone: the test is marked failed but goes on with its
    // next line.
    static void tap(QWidget* w)
    {
        ASSERT_TRUE(w && w->isVisible() && w->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        GuiTestApplication::processEvents();
    }
};

} // namespace

TEST_F(PrinterSetupTest, FitsInBothLanguagesAtBothSizes)
{
    QVariantList list;
    for (int i = 0; i < 3; ++i) {
        // The three share one address and differ in name, which is enough to make them separate
        // printers.
        QVariantMap e = web("http://127.0.0.1:18632/print", QString("P%1").arg(i), QString("(WEB) Counter printer %1").arg(i));
        // The middle printer is switched off, so that the rows are measured in both states.
        e.insert("active", i != 1);
        e.insert("printForms", QVariantList{"RCP79"});
        list << e;
    }
    // The list is written to the file first, because each screen below reads it when it is built.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(list));
    for (const char* language : {"el", "en"}) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            // A new screen for each language and size, so that no text or layout is left over from
            // the round before.
            auto* screen = newViewController<PrinterSetupViewController>();
            // Opens the network panel, so its texts are measured as well as the rows.
            screen->browseNetworkPrinters();
            screen->checkTypedPrinterAddress(); // the empty address's message beside the field
            QStringList clipped = FitCheck::clippedTextsAt(screen, size);
            // Built alone, without the screen that normally opens it. Its view must be loaded
            // before confirm() can write a message under the fields.
            auto* form = newFromXib<PrinterSetupWebPrinterViewController>();
            form->loadViewIfNeeded();
            form->confirm(); // the required-field message under the fields
            // The form is measured at the narrow, tall size it takes within the given screen size,
            // not at the whole screen.
            clipped += FitCheck::clippedTextsAt(form, QSize(TopContainerViewController::sizeForSizeCode(
                                                               TopContainerViewController::NarrowTall, size)));
            // The pictures are saved just when the environment names a folder for them; the checks
            // do not depend on it.
            if (qEnvironmentVariableIsSet("TAMEIO_SCREENSHOTS"))
                form->grab().save(QString("%1/printer_web_form_%2_%3.png")
                                      .arg(qEnvironmentVariable("TAMEIO_SCREENSHOTS"), language)
                                      .arg(size.width()));
            delete form;
            EXPECT_TRUE(clipped.isEmpty()) << language << " " << size.width() << ": "
                                           << clipped.join("; ").toStdString();
            if (qEnvironmentVariableIsSet("TAMEIO_SCREENSHOTS"))
                screen->grab().save(QString("%1/printer_setup_%2_%3.png")
                                        .arg(qEnvironmentVariable("TAMEIO_SCREENSHOTS"), language)
                                        .arg(size.width()));
            delete screen;
        }
    }
    // The language is shared by the whole process, so it goes back to Greek for the tests that
    // follow.
    Language::setCurrentLanguage("el");
}

TEST_F(PrinterSetupTest, AddSwitchAssignSaveReopenAndDelete)
{
    auto* screen = showScreen();
    EXPECT_TRUE(screen->printerRows().isEmpty());
    // Opening the screen must not by itself count as a change.
    EXPECT_FALSE(screen->editTableViewItem()->hasChanges());

    // A web printer: each refusal is said beside the form, which stays; the add bar button confirms.
    PrinterSetupWebPrinterViewController* form = screen->openWebPrinterForm(-1);
    GuiTestApplication::processEvents();
    // Each row breaks one rule and meets the others: an empty name, a display name without the
    // "(WEB)" mark, and an address that is not http. The same open form goes through all three.
    const struct {
        const char* url;
        const char* name;
        const char* display;
        const char* message;
    } refused[] = {{"http://127.0.0.1:18632/print", "", "(WEB) Counter", "messageEditRequiredField"},
                   {"http://127.0.0.1:18632/print", "Web", "Web", "alertMessagePrinterInvalidName"},
                   {"javascript:x", "Web", "(WEB) Counter", "messagePrintServerAddressInvalid"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        fillWebForm(form, c.url, c.name, c.display);
        tap(form->rightBarButton());
        ASSERT_TRUE(screen->webForm());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->messageLabel()->text(), Language::translate(c.message));
        // A refusal must leave the list untouched as well as show its message.
        EXPECT_TRUE(screen->printersMutableArray().isEmpty());
    }
    fillWebForm(form, "http://127.0.0.1:18632/print", "Web", "(WEB) Counter");
    tap(form->rightBarButton());
    // An accepted form closes itself and the screen no longer holds it.
    EXPECT_FALSE(screen->webForm());
    ASSERT_EQ(screen->printersMutableArray().size(), 1);
    // The same printer again is a conflict, said over the form, which stays open.
    form = screen->openWebPrinterForm(-1);
    GuiTestApplication::processEvents();
    // Address and name are those of the printer just added. Another display name does not make it
    // another printer.
    fillWebForm(form, "http://127.0.0.1:18632/print", "Web", "(WEB) Other name");
    EXPECT_FALSE(form->confirm());
    EXPECT_TRUE(screen->webForm());
    EXPECT_EQ(alerts(), QStringList{"alertTitlePrinterError/" + Language::translate("alertMessagePrinterConflict")});
    // The alert lies over the form and is answered before the form is closed.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    form->closeVC();
    GuiTestApplication::processEvents();

    // A printer found on the network goes through the same conversion the search uses, which makes
    // a list entry from its address and name.
    ASSERT_TRUE(screen->addNewPrinterObject(
        SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{QUrl("ipp://localhost:18631/ipp/print"), "Demo printer"}),
        nullptr));
    ASSERT_EQ(screen->printersMutableArray().size(), 2);
    EXPECT_TRUE(screen->editTableViewItem()->hasChanges());
    EXPECT_EQ(screen->editTableViewItem()->lastChange(), "Printer Setup Changed");

    // Works by row number: 1 is the network printer added second.
    screen->setPrinterForms(1, {"RCP79", "CARD"});
    screen->setPrinterActive(0, false);
    // Row 0 was just switched off, so one of the two printers counts.
    EXPECT_EQ(screen->displayValue(), "1 " + Language::translate("labelPrintersSelected"));
    // Nothing reaches the file before the save.
    EXPECT_FALSE(QFile::exists(SetupPrinters::setupPrintersPath()));
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(QFile::exists(SetupPrinters::setupPrintersPath()));
    // The lookup by form code reads the saved list. CARD was given to the second printer alone, so
    // one entry answers.
    EXPECT_EQ(SetupPrinters::getPrintersForPrintFormCode("CARD").size(), 1);
    delete screen;

    // The new screen has no memory of the old one; its two rows come from the file.
    screen = showScreen();
    ASSERT_EQ(screen->printerRows().size(), 2);
    EXPECT_TRUE(screen->printerRows().at(0)->findChild<XLNButton*>("editButton")); // web printers only
    EXPECT_FALSE(screen->printerRows().at(1)->findChild<XLNButton*>("editButton"));
    // Called directly, this deletes without a question. The question belongs to the row's button
    // and swipe, tested further down.
    screen->deletePrinter(0);
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    // Read back from the file, to show that the deletion was saved and not just taken off the
    // screen.
    EXPECT_EQ(SetupPrinters::getPrintersMutableArray().size(), 1);
    delete screen;
}

TEST_F(PrinterSetupTest, TheStorePrintServerFillsTheAddressOfANewWebPrinter)
{
    // The update changes nothing if the base fixture made no store S1; the insert below covers
    // that case, so the address is there either way.
    db->exec("UPDATE store SET print_server_url = 'http://127.0.0.1:18632/print' WHERE code = 'S1'");
    if (db->scalar("SELECT COUNT(*) FROM store WHERE code = 'S1'") == 0)
        db->exec("INSERT INTO store (code, descr, print_server_url) VALUES ('S1', 'Store', 'http://127.0.0.1:18632/print')");
    auto* screen = showScreen();
    PrinterSetupWebPrinterViewController* form = screen->openWebPrinterForm(-1);
    GuiTestApplication::processEvents();
    // The form takes the store's address by itself, and the cashier cannot type over it.
    EXPECT_EQ(form->field(0)->text(), "http://127.0.0.1:18632/print");
    EXPECT_TRUE(form->field(0)->isReadOnly());
    form->closeVC();
    GuiTestApplication::processEvents();
    delete screen;
}

TEST_F(PrinterSetupTest, AnUnreadableFileIsOneAlertAndTheNextSaveReplacesIt)
{
    // The folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(SetupPrinters::setupPrintersPath()).path());
    QFile f(SetupPrinters::setupPrintersPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not a property list, so reading it fails where a missing file would simply mean no printers.
    f.write("not a list");
    f.close();
    auto* screen = showScreen();
    EXPECT_TRUE(screen->printerRows().isEmpty());
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitlePrinterError");
    // The alert is answered first; the screen then goes on with an empty list and can be used as
    // usual.
    AlertControllerMethods::answerTopAlert(1);
    ASSERT_TRUE(screen->addNewPrinterObject(web("http://h/p", "P", "W"), nullptr));
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    // One entry can be read back, so the save replaced the unreadable contents with a proper list.
    EXPECT_EQ(SetupPrinters::getPrintersMutableArray().size(), 1);
    delete screen;
}

TEST_F(PrinterSetupTest, AReceivedListKeepsItsGoodEntriesAndAnEmptyOneChangesNothing)
{
    auto* screen = showScreen();
    ASSERT_TRUE(screen->addNewPrinterObject(web("http://h/p", "P", "W"), nullptr));
    // An empty received list is taken as nothing to apply, not as an order to delete the printers.
    screen->applyReceivedPrinters({});
    EXPECT_EQ(screen->printersMutableArray().size(), 1);
    // The bad entries each break a different rule: an origin outside the known values, a number
    // where the address text belongs, and an address with a file scheme.
    QVariantMap badOrigin = web("http://h/q", "Q", "WQ");
    badOrigin.insert("origin", 7);
    QVariantMap numberUrl = web("http://h/r", "R", "WR");
    numberUrl.insert("URLString", 5);
    screen->applyReceivedPrinters({web("http://h/s", "S", "WS"), badOrigin, numberUrl, web("file:///x", "F", "WF")});
    // The size is still 1, but the entry is another one: a received list replaces the old one and
    // is not added to it. Printer P is gone and S is there.
    ASSERT_EQ(screen->printersMutableArray().size(), 1);
    EXPECT_EQ(screen->printersMutableArray().first().toMap().value("printerName"), "S");
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    // One alert covers all dropped entries, and its text carries their number, 3.
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("3"));
    AlertControllerMethods::answerTopAlert(1);
    delete screen;
}

TEST_F(PrinterSetupTest, ConnectedAccessoriesAreAddedOnlyWhileShownAndOnlyOfTheMaker)
{
    // An address must be set for an accessory to be added at all. Nothing is printed here, so
    // nobody needs to answer at it.
    SettingsBundle::writeToSettingsValueForKey("http://127.0.0.1:9/assistant", "PrintAssistantURL");
    auto* screen = showScreen();
    // Accessory reports are taken from here until viewWillDisappear().
    screen->viewWillAppear();
    // One manager serves the whole process, so a report goes to whichever screen is listening at
    // that moment.
    auto& accessories = ExternalAccessoryManager::sharedAccessoryManager();
    // The pair is maker and accessory name. Another maker's accessory is passed over without an
    // alert.
    accessories.reportConnected({"ACME", "Other"});
    EXPECT_TRUE(screen->printersMutableArray().isEmpty());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    accessories.reportConnected({"EPSON", "TM"});
    EXPECT_EQ(screen->printersMutableArray().size(), 1);
    // The same accessory reported again is refused as a conflict, and the list keeps its one
    // entry.
    accessories.reportConnected({"EPSON", "TM"});
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1); // the conflict
    AlertControllerMethods::answerTopAlert(1);
    screen->viewWillDisappear();
    // A name not yet in the list, so it would have been added if the screen were still listening.
    accessories.reportConnected({"EPSON", "TM2"});
    EXPECT_EQ(screen->printersMutableArray().size(), 1);
    delete screen;
}

// The Bluetooth button, tapped: the printers the device's accessory list holds are added; without a
// print-assistant address or without any accessory it says why instead of doing nothing.
TEST_F(PrinterSetupTest, TheBluetoothButtonAddsTheListedPrintersOrSaysWhyNot)
{
    // An empty alertText means that the tap succeeds and no alert is expected; added lists the
    // display names that must then be on the screen.
    struct Case {
        const char* what;
        QString assistant;
        QString accessories;
        QString alertText;
        QStringList added;
    };
    const Case cases[] = {
        {"no print assistant", "", "EPSON/Counter BT", "alertMessagePrintAssistantNotSet", {}},
        {"no accessory", "http://127.0.0.1:18633/print", "", "alertMessageNoBluetoothAccessory", {}},
        {"a printer and another maker's accessory", "http://127.0.0.1:18633/print", "EPSON/Counter BT, ACME/Headset", "",
         {"(BT) Counter BT"}},
    };
    for (const char* language : {"el", "en"}) {
        Language::setCurrentLanguage(language);
        for (const Case& c : cases) {
            SettingsBundle::writeToSettingsValueForKey(c.assistant, "PrintAssistantURL");
            // The setting is a comma-separated list of maker and name joined by a slash. In the
            // third case the headset is left out and only the first accessory becomes "(BT)
            // Counter BT".
            SettingsBundle::writeToSettingsValueForKey(c.accessories, ExternalAccessoryManager::AccessoriesSettingKey);
            auto* screen = showScreen();
            screen->viewWillAppear();
            auto* bt = screen->findChild<XLNButton*>("addBTPrinter");
            ASSERT_TRUE(bt);
            QTest::mouseClick(bt, Qt::LeftButton, {}, bt->rect().center());
            GuiTestApplication::processEvents();
            // Copied before the answer below, so the alert's text can still be compared after the
            // picture is taken.
            const auto alerts = AlertControllerMethods::visibleAlerts();
            if (c.alertText.isEmpty()) {
                EXPECT_TRUE(alerts.isEmpty()) << c.what;
            } else {
                ASSERT_EQ(alerts.size(), 1) << c.what;
                // With TAMEIO_SCREENSHOT_DIR set, each alert is left there for a look by eye.
                const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
                if (!dir.isEmpty())
                    window->grab().save(QStringLiteral("%1/printer-setup-%2-%3.png").arg(dir, c.alertText, language));
                EXPECT_EQ(alerts.first().message, Language::translate(c.alertText)) << c.what;
                // A missing translation would show the key itself, so the message must differ from
                // the key in both languages.
                EXPECT_NE(alerts.first().message, c.alertText) << c.what << ": translated in " << language;
                AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            }
            QStringList shown;
            for (const QVariant& p : screen->printersMutableArray())
                shown << p.toMap().value("displayName").toString();
            // The whole list is compared, so a refused tap must also have added nothing.
            EXPECT_EQ(shown, c.added) << c.what;
            // A Bluetooth printer has no address of its own: its entry carries the print
            // assistant's.
            for (const QVariant& p : screen->printersMutableArray())
                EXPECT_EQ(p.toMap().value("URLString").toString(), c.assistant) << c.what;
            // Stops the accessory reports before the screen is destroyed.
            screen->viewWillDisappear();
            delete screen;
        }
    }
    Language::setCurrentLanguage("el");
}

// The print assistant's address with a user's password in it, whether the printer is added on the screen
// now or its entry was written so by an older build: the printer list file and the list sent to the back
// office keep the address without the password (the setting alone holds it), and the printer still prints
// through the assistant.
TEST_F(PrinterSetupTest, ABluetoothPrinterKeepsTheAssistantsPasswordOutOfTheListAndStillPrints)
{
    LoopbackPrintAssistant assistant;
    ASSERT_TRUE(assistant.start());
    // Host and port without the scheme, so that the cases can put a user in front of them and
    // leave the scheme out.
    const QString at = QUrl(assistant.url()).authority();
    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), "BackOfficeUrl");
    SettingsBundle::writeToSettingsValueForKey("EPSON/Counter BT", ExternalAccessoryManager::AccessoriesSettingKey);
    // assistant is the address as set or as an older file holds it, kept the one expected in the
    // saved list: the user name stays and the password with its colon goes. olderFile chooses
    // between writing the entry to the file and tapping the button.
    struct Case {
        const char* what;
        QString assistant;
        QString kept;
        bool olderFile;
        bool printable; // an address without a scheme is no http address to post to
    };
    const Case cases[] = {
        {"with a scheme", "http://shop:Pr1nt-s3cret@" + at + "/print", "http://shop@" + at + "/print", false, true},
        {"without a scheme", "shop:Pr1nt-s3cret@" + at + "/print", "shop@" + at + "/print", false, false},
        {"a password with a slash and an at sign", "http://shop:Pr1nt/s3@cret@" + at + "/print",
         "http://shop@" + at + "/print", false, false},
        {"an older file's entry", "http://shop:Pr1nt-s3cret@" + at + "/print", "http://shop@" + at + "/print", true, true},
        {"an older file's entry without a scheme", "shop:Pr1nt-s3cret@" + at + "/print", "shop@" + at + "/print", true,
         false},
    };
    // Gives empty bytes when the file cannot be read. A check that something is absent would then
    // pass, so the checks below first look for the printer's name.
    const auto fileBytes = [] {
        QFile file(SetupPrinters::setupPrintersPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The receipt printer's entry as the print of a receipt finds it, printed to as the print job does.
    const auto printsThroughTheAssistant = [&](const char* what) {
        const QVariantList printers = SetupPrinters::getPrintersForPrintFormCode("RCP79");
        ASSERT_EQ(printers.size(), 1) << what;
        const QByteArray pdf = PrinterTestPage::pdf("Counter BT", "BT");
        // One assistant serves every case and keeps what it received, so the print is judged by
        // one more document than before.
        const qsizetype before = assistant.printedPdfs().size();
        bool done = false;
        bool printed = false;
        Error error;
        // The return value says that the job was started; whether it was printed comes later,
        // through the callback. The error is filled for a job refused at once.
        ASSERT_TRUE(PrintMethods::printDataArray({pdf}, QUrl(printers.first().toMap().value("URLString").toString()),
                                                 &error, [&](bool success, const Error&) {
            done = true;
            printed = success;
        })) << what << ": " << error.errorMessage().toStdString();
        // Runs the event loop until the callback has come, since the loopback assistant answers
        // through the same loop.
        QTRY_VERIFY(done);
        EXPECT_TRUE(printed) << what;
        ASSERT_EQ(assistant.printedPdfs().size(), before + 1) << what;
        // The document must arrive byte for byte.
        EXPECT_TRUE(assistant.printedPdfs().last() == pdf) << what;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a printer file and with an empty list at the back office, so
        // that a list found later was written by this case.
        QFile::remove(SetupPrinters::setupPrintersPath());
        office.setPrinterList("PDA1", {});
        SettingsBundle::writeToSettingsValueForKey(c.assistant, "PrintAssistantURL");
        // Written with PropertyList directly, past the code that saves printers, so the password
        // really is in the file. The check after it makes sure of that; otherwise the later checks
        // would prove nothing.
        if (c.olderFile) {
            const QVariantMap entry{{"URLString", c.assistant}, {"printerName", "Counter BT"},
                                    {"displayName", "(BT) Counter BT"}, {"origin", 2}, {"active", true},
                                    {"printForms", QVariantList{"RCP79"}}};
            ASSERT_TRUE(PropertyList::writeFile(SetupPrinters::setupPrintersPath(), QVariantList{entry}));
            ASSERT_TRUE(fileBytes().contains("Pr1nt"));
            // Read as it is, it prints before anything is saved again.
            if (c.printable)
                printsThroughTheAssistant(c.what);
        }
        auto* screen = showScreen();
        screen->viewWillAppear();
        // In the older file's cases the printer is already on the screen from the file, and a tap
        // would be a second copy of it.
        if (!c.olderFile) {
            tap(screen->findChild<XLNButton*>("addBTPrinter"));
            EXPECT_TRUE(alerts().isEmpty()) << alerts().join(", ").toStdString();
        }
        ASSERT_EQ(screen->printersMutableArray().size(), 1);
        // The older entry already has RCP79, so CARD is added to give the save a change. A newly
        // added printer gets its first form here. Both end with RCP79, which the print looks up.
        screen->setPrinterForms(0, c.olderFile ? QStringList{"RCP79", "CARD"} : QStringList{"RCP79"});
        screen->didDoneButtonTapped(nullptr);
        GuiTestApplication::processEvents();

        const QByteArray bytes = fileBytes();
        EXPECT_TRUE(bytes.contains("(BT) Counter BT")) << bytes.constData();
        // The raw bytes are searched, not just the address field, so the password may not remain
        // under another key either.
        EXPECT_FALSE(bytes.contains("Pr1nt")) << bytes.constData();
        const QVariantList saved = SetupPrinters::getPrintersMutableArray();
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved.first().toMap().value("URLString").toString().toStdString(), c.kept.toStdString());
        // The setting must keep the full address: after the save it is the one place left with the
        // password, and printing needs it.
        EXPECT_EQ(SettingsBundle::readFromSettingsValueForKey("PrintAssistantURL").toString().toStdString(),
                  c.assistant.toStdString());

        // Menu code 1 sends the list to the back office, after a question that must be answered
        // first.
        screen->didSelectSettingsMenuCode(1);
        ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
        // Sending goes on in the background; the result alert is looked for once it is over.
        QTRY_VERIFY(!screen->isSynchronizing());
        ASSERT_EQ(alerts(), QStringList{"alertTitleSynchronizingSetupDataSettings/alertMessagePrintersSent"});
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        const QByteArray sent = office.printerList("PDA1");
        // As with the file, the name is checked first, to show that a list arrived before its
        // contents are judged.
        EXPECT_TRUE(sent.contains("(BT) Counter BT")) << sent.constData();
        EXPECT_FALSE(sent.contains("Pr1nt")) << sent.constData();
        screen->viewWillDisappear();
        delete screen;

        // The second print uses the saved address without the password, so the assistant's access
        // must come from the setting.
        if (c.printable)
            printsThroughTheAssistant(c.what);
    }
    // Neither the address nor a header of a print ever carried the password.
    ASSERT_FALSE(assistant.requests().isEmpty());
    for (const LoopbackHttpRequest& request : assistant.requests()) {
        EXPECT_FALSE(request.path.contains("Pr1nt"));
        for (const QByteArray& value : request.headers)
            EXPECT_FALSE(value.contains("Pr1nt")) << value.constData();
    }
}

TEST_F(PrinterSetupTest, NetworkPrintersAreNamedByThemselvesAndSilentOnesLeftOut)
{
    LoopbackIppPrinter printer(LoopbackIppPrinter::Ok, "Demo printer");
    ASSERT_TRUE(printer.start());
    // Three addresses: one that answers, one where nobody listens and one that is no printer
    // address. Only the first may become a choice.
    SettingsBundle::writeToSettingsValueForKey(printer.url() + ", ipp://localhost:9/ipp/print, file:///x",
                                               "NetworkPrinterURIs");
    auto* screen = showScreen();
    screen->browseNetworkPrinters();
    EXPECT_TRUE(screen->networkPanel()->isVisible()); // at once, while the search runs
    // The silent address has to be given up before the search ends, so the choices are counted
    // after it.
    QTRY_VERIFY(!screen->isBrowsingNetworkPrinters());
    GuiTestApplication::processEvents();
    QStringList names;
    for (XLNButton* b : screen->networkPanel()->findChildren<XLNButton*>("networkPrinterChoice"))
        names << b->text();
    ASSERT_EQ(names.size(), 1) << names.join(",").toStdString();
    // The label holds the name the printer gave of itself, marked "(AIR)", with its address on a
    // second line.
    EXPECT_EQ(names.first(), "(AIR) Demo printer\n" + printer.url());

    // The web printer form offers the same printers for its printer name.
    PrinterSetupWebPrinterViewController* form = screen->openWebPrinterForm(-1);
    GuiTestApplication::processEvents();
    // The button starts its own search and stays disabled until that is done.
    tap(form->nameButton());
    QTRY_VERIFY(form->nameButton()->isEnabled());
    GuiTestApplication::processEvents();
    const auto offered = form->networkChoices()->findChildren<XLNButton*>("networkPrinterChoice");
    ASSERT_EQ(offered.size(), 1);
    // Here the bare name is shown, as it is meant for the form's printer name field.
    EXPECT_EQ(offered.first()->text(), "Demo printer");
    tap(offered.first());
    EXPECT_EQ(form->field(1)->text(), "Demo printer");
    // Choosing a printer also fills the display name, with the "(WEB)" mark the form demands, and
    // locks the name against typing.
    EXPECT_EQ(form->field(2)->text(), "(WEB) Demo printer");
    EXPECT_TRUE(form->field(1)->isReadOnly());
    EXPECT_FALSE(form->isPrinterNameCustom());
    // The button now gives the typed name back.
    tap(form->nameButton());
    // The second tap clears the chosen name and opens the field for typing again.
    EXPECT_TRUE(form->field(1)->text().isEmpty());
    EXPECT_FALSE(form->field(1)->isReadOnly());
    form->closeVC();
    GuiTestApplication::processEvents();
    delete screen;
}

TEST_F(PrinterSetupTest, TheListGoesToTheBackOfficeAndComesBackCheckedEntryByEntry)
{
    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    // The office listens on a port of its own, so the address is known only after start().
    SettingsBundle::writeToSettingsValueForKey(office.url(), "BackOfficeUrl");
    auto* screen = showScreen();
    ASSERT_TRUE(screen->addNewPrinterObject(web("http://127.0.0.1:18632/print", "P", "(WEB) Counter"), nullptr));
    screen->didSelectSettingsMenuCode(1);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    QTRY_VERIFY(!screen->isSynchronizing());
    // Looked up under PDA1, the name this device's list is kept by.
    EXPECT_TRUE(office.printerList("PDA1").contains("(WEB) Counter")) << office.printerList("PDA1").constData();
    // The cashier is told the list went: nothing else on the screen changes.
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().messageKey, "alertMessagePrintersSent");
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    // Another device's copy, one entry of which is not a printer: the rest replace the screen's list.
    office.setPrinterList("PDA1", R"({"printers":[{"URLString":"ipp://localhost:18631/ipp/print","printerName":"Demo",)"
                                  R"("displayName":"(AIR) Demo","origin":0,"active":true,"printForms":["RCP79"]},)"
                                  R"({"URLString":"http://h/x","printerName":"X","displayName":"X1","origin":7}]})");
    // Menu code 2 fetches the list, again after a question.
    screen->didSelectSettingsMenuCode(2);
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    QTRY_VERIFY(!screen->isSynchronizing());
    // The printer sent before is gone from the screen: the fetched list took its place.
    ASSERT_EQ(screen->printersMutableArray().size(), 1);
    EXPECT_EQ(screen->printersMutableArray().first().toMap().value("displayName"), "(AIR) Demo");
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1); // one report of the dropped entry
    AlertControllerMethods::answerTopAlert(1);

    // From here the office answers with an error, to show what a failed fetch leaves behind.
    office.setError("down");
    screen->didSelectSettingsMenuCode(2);
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    QTRY_VERIFY(!screen->isSynchronizing());
    // A failed fetch reports itself in one alert and keeps the list as it was.
    EXPECT_EQ(screen->printersMutableArray().size(), 1);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleSynchronizingSetupDataSettings");
    AlertControllerMethods::answerTopAlert(1);
    delete screen;
}

TEST_F(PrinterSetupTest, TheFormsChoiceStartsWithThePrintersFormsAndOnlyARealChangeMarksTheSettings)
{
    QVariantMap entry = web("http://127.0.0.1:18632/print", "Web", "(WEB) Counter");
    entry.insert("active", true);
    // The order INVA4, RCP79 matters: the checks below choose the same forms in the other order,
    // and later count on INVA4 being first.
    entry.insert("printForms", QVariantList{"INVA4", "RCP79"});
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({entry}));
    auto* screen = showScreen();
    ASSERT_EQ(screen->printerRows().size(), 1);
    ASSERT_TRUE(screen->printerRows().at(0)->findChild<XLNButton*>("printFormsButton"));
    // Lists the codes in the order the picker holds its chosen items.
    const auto chosenCodes = [](ModelDataPickerTableViewController* picker) {
        QStringList codes;
        for (const auto& item : picker->modelDataPicker()->selectedItemsArray())
            codes << item->objectRecord<PrintForm>()->code();
        return codes;
    };
    // Finds the picker's own item for a form code, since choosing works with these items. Gives
    // null when the form is not offered.
    const auto entryOf = [&](const QString& code, ModelDataPickerTableViewController* picker) {
        for (const auto& item : picker->modelDataPicker()->modelResultsArray())
            if (item->objectRecord<PrintForm>()->code() == code)
                return item;
        return std::shared_ptr<ModelDataPickerObject>();
    };

    // The same forms chosen in another order change nothing.
    auto* picker = screen->presentPrintFormsPicker(0);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->modelDataPicker()->count(), 3); // the forms this store's setups use
    const QStringList preselected = chosenCodes(picker);
    // Compared as sets, because the order of the forms chosen beforehand is not what is tested.
    EXPECT_EQ(QSet<QString>(preselected.cbegin(), preselected.cend()), QSet<QString>({"RCP79", "INVA4"}));
    // Clearing first and then choosing RCP79 before INVA4 reverses the stored order while the set
    // stays equal, so the done button must record no change.
    picker->modelDataPicker()->deselectAll();
    picker->modelDataPicker()->selectObject(entryOf("RCP79", picker));
    picker->modelDataPicker()->selectObject(entryOf("INVA4", picker));
    picker->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_FALSE(screen->editTableViewItem()->hasChanges());

    // Another set replaces the printer's forms, in the order chosen, and shows on its row.
    picker = screen->presentPrintFormsPicker(0);
    picker->modelDataPicker()->selectObject(entryOf("RCP79", picker)); // a tap on a chosen form unchooses it
    // The choice started as INVA4, RCP79. Without RCP79 and with CARD added it is INVA4, CARD, the
    // order expected below.
    picker->modelDataPicker()->selectObject(entryOf("CARD", picker));
    picker->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(screen->editTableViewItem()->hasChanges());
    EXPECT_EQ(screen->printersMutableArray().at(0).toMap().value("printForms").toStringList(),
              QStringList({"INVA4", "CARD"}));
    // The row shows the forms' descriptions, joined by commas, not their codes.
    EXPECT_EQ(screen->printerRows().at(0)->findChild<XLNLabel*>("printFormsLabel")->text(),
              QStringLiteral("Invoice A4, Change card"));
    // The file exists from the start of the test, but no printer in it has CARD: the picker's done
    // button changes the screen's list, and saving is the screen's own step.
    EXPECT_FALSE(QFile::exists(SetupPrinters::setupPrintersPath()) && SetupPrinters::getPrintersForPrintFormCode("CARD").size());
    delete screen;
}

// A printer goes only after the question naming it is answered with the red verb; Cancel, Escape and a tap
// beside the question keep it.
TEST_F(PrinterSetupTest, DeletingAPrinterByTapAsksFirstAndOnlyTheVerbDeletes)
{
    // Two printers at one address are told apart by their names, so the question must name the
    // right one.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {web("http://127.0.0.1:18632/print", "P1", "(WEB) Counter"), web("http://127.0.0.1:18632/print", "P2", "(WEB) Back room")}));
    auto* screen = showScreen();
    ASSERT_EQ(screen->printerRows().size(), 2);
    // Looks the row up anew on each call, so no button is kept from rows that may have been
    // rebuilt.
    const auto deleteButtonOf = [screen](int row) { return screen->printerRows().at(row)->findChild<XLNButton*>("deleteButton"); };

    // Each way out is tried on a fresh question, and both printers must remain after it.
    for (const char* keep : {"cancel", "escape", "outside"}) {
        SCOPED_TRACE(keep);
        ASSERT_TRUE(Taps::tap(deleteButtonOf(1)));
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        // The second row's button was tapped, so the message must name that row's printer.
        EXPECT_TRUE(alerts.first().message.contains("(WEB) Back room")) << alerts.first().message.toStdString();
        if (QByteArray(keep) == "cancel")
            ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonBack")));
        else if (QByteArray(keep) == "escape")
            Taps::pressKey(Qt::Key_Escape, window.get());
        else
            Taps::tapOutside(Taps::topSheet());
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        EXPECT_EQ(screen->printersMutableArray().size(), 2);
    }
    ASSERT_TRUE(Taps::tap(deleteButtonOf(1)));
    // The text is looked for within the question's sheet, so that a control on the screen behind
    // it cannot be the one tapped.
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDeletePrinter"), Taps::topSheet()));
    ASSERT_EQ(screen->printersMutableArray().size(), 1);
    // The first printer is left, so the row that was asked about is the one deleted.
    EXPECT_EQ(screen->printersMutableArray().first().toMap().value("printerName"), "P1");
    delete screen;
}

TEST_F(PrinterSetupTest, ATypedAddressIsTakenOnlyWhenAnIppPrinterAnswersThere)
{
    LoopbackIppPrinter printer(LoopbackIppPrinter::Ok, "Counter printer");
    ASSERT_TRUE(printer.start());
    auto* screen = showScreen();
    tap(screen->findChild<XLNButton*>("addAirPrinter"));
    ASSERT_TRUE(screen->networkPanel()->isVisible());
    // The loopback printer's port differs from run to run, so the typed addresses are put together
    // here.
    const QString port = QString::number(printer.port());
    // The order matters: the fourth case adds the printer that the fifth then meets as a conflict.
    const struct {
        QString typed;
        const char* message; // nullptr: taken
    } cases[] = {
        {"", "messageEditRequiredField"},
        {"http://localhost:" + port + "/ipp/print", "messageTypedPrinterAddressInvalid"},
        {"localhost:9", "messagePrinterDidNotAnswer"},
        {"localhost:" + port, nullptr},                   // a bare host:port is the usual IPP place
        {printer.url(), "alertMessagePrinterConflict"}, // the same printer a second time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The panel closes when an address is taken, so the case after that has to open it again.
        if (!screen->networkPanel()->isVisible())
            tap(screen->findChild<XLNButton*>("addAirPrinter"));
        screen->addressField()->clear();
        // Typed key by key, as a cashier would, after the text of the last case is cleared.
        QTest::keyClicks(screen->addressField(), c.typed);
        const int before = int(screen->printersMutableArray().size());
        tap(screen->checkAddressButton());
        // The check runs off the GUI thread; a second tap meanwhile does nothing.
        QTRY_VERIFY(screen->checkAddressButton()->isEnabled());
        if (!c.message) {
            EXPECT_EQ(screen->printersMutableArray().size(), before + 1);
            const QVariantMap added = screen->printersMutableArray().last().toMap();
            // The typed host and port were completed with the ipp scheme and the path /ipp/print.
            // The display name is the one the printer answered with.
            EXPECT_EQ(added.value("URLString").toString(), "ipp://localhost:" + port + "/ipp/print");
            EXPECT_EQ(added.value("displayName").toString(), "(AIR) Counter printer");
            EXPECT_FALSE(screen->networkPanel()->isVisible());
            continue;
        }
        EXPECT_EQ(screen->printersMutableArray().size(), before);
        // A conflict is found after the printer has answered, and is told by an alert instead of
        // by the message under the field.
        if (QString(c.message) == "alertMessagePrinterConflict") {
            EXPECT_EQ(alerts(), QStringList{"alertTitlePrinterError/" + Language::translate(c.message)});
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            // The check is over: no "Checking …" left under the field.
            EXPECT_FALSE(screen->addressMessage()->isVisible()) << screen->addressMessage()->text().toStdString();
        } else {
            EXPECT_TRUE(screen->addressMessage()->isVisible());
            // The message may hold a %1 where the address is put in, so only the text before it is
            // compared. A message without %1 is compared whole.
            EXPECT_TRUE(screen->addressMessage()->text().startsWith(
                Language::translate(c.message).section("%1", 0, 0)))
                << screen->addressMessage()->text().toStdString();
        }
    }
    // Rows added and taken away leave the list as tall as its rows: one stretch under them, no blank band.
    ASSERT_TRUE(screen->addNewPrinterObject(web("http://127.0.0.1:18632/print", "P", "(WEB) Counter"), nullptr));
    // Row 0 is the network printer taken above, so the web printer just added remains.
    screen->deletePrinter(0);
    // Lets queued events run before the layout is counted.
    QTest::qWait(0);
    ASSERT_EQ(screen->printerRows().size(), 1);
    QLayout* list = screen->printerRows().first()->parentWidget()->layout();
    int stretches = 0;
    // A stretch is a layout item with a spacer and no widget, which tells it from a row.
    for (int i = 0; i < list->count(); ++i)
        stretches += list->itemAt(i)->spacerItem() ? 1 : 0;
    EXPECT_EQ(stretches, 1);
    EXPECT_EQ(list->count(), 2) << "the row and the stretch under it";
    delete screen;
}

TEST_F(PrinterSetupTest, ARowPrintsATestPageAndSaysWhenThePrinterFails)
{
    LoopbackIppPrinter printer(LoopbackIppPrinter::Ok, "Counter printer");
    ASSERT_TRUE(printer.start());
    // One printer of each outcome: row 0 answers, row 1 points to a port where nobody listens, and
    // row 2 is a web printer without a test button.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{QUrl(printer.url()), "Counter printer"}),
         SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{QUrl("ipp://localhost:9/ipp/print"), "Gone"}),
         web("http://127.0.0.1:18632/print", "Web", "(WEB) Web")}));
    // Shortened so that the silent printer fails soon. The times hold for the whole process and
    // are set again at the end of the test.
    IppPrintJob::setTimeouts(1000, 5000);
    auto* screen = showScreen();
    ASSERT_EQ(screen->printerRows().size(), 3);
    // Network printers only: a web printer's pages go through its print server.
    EXPECT_FALSE(screen->printerRows().at(2)->findChild<XLNButton*>("testPageButton"));

    auto* test = screen->printerRows().at(0)->findChild<XLNButton*>("testPageButton");
    tap(test);
    EXPECT_FALSE(test->isEnabled()); // a second tap while it prints does nothing
    // The job runs in the background, so its alert is awaited.
    QTRY_COMPARE(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message,
              Language::translate("alertMessageTestPagePrinted").arg("(AIR) Counter printer"));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    QTRY_COMPARE(printer.spooledFiles().size(), 1);
    // The spooled file is a PDF; its text is read back to find the printer's name and address on
    // the page.
    const QString text = PdfTools::layoutText(printer.spooledFiles().first());
    EXPECT_TRUE(text.contains("(AIR) Counter printer")) << text.toStdString();
    EXPECT_TRUE(text.contains("ipp://localhost:")) << text.toStdString();
    // The button can be used again once its job is over.
    EXPECT_TRUE(test->isEnabled());

    // Nobody answers at this row's address, so the failure must come as an alert and not as
    // silence.
    tap(screen->printerRows().at(1)->findChild<XLNButton*>("testPageButton"));
    QTRY_COMPARE(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitlePrinterError");
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    IppPrintJob::setTimeouts(10000, 10000);
    delete screen;
}

// A printer row goes with a swipe to the left, after the red button's question; a short drag leaves it.
TEST_F(PrinterSetupTest, ASwipeToTheLeftDeletesAPrinterRow)
{
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {web("http://127.0.0.1:18632/print", "A", "(WEB) A"), web("http://127.0.0.1:18632/print", "B", "(WEB) B")}));
    auto* screen = showScreen();
    // Each pair is the distance dragged and the printers left after it: 40 pixels to the left keep
    // both, 400 raise the question and leave one.
    for (const auto& [dx, left] : {std::pair{-40, 2}, std::pair{-400, 1}}) {
        SCOPED_TRACE(dx);
        QWidget* row = screen->printerRows().first();
        auto* name = row->findChild<XLNLabel*>("printerName");
        // The press starts on the printer's name, turned into the row's coordinates because the
        // events go to the row.
        const QPoint from = name->mapTo(row, name->rect().center());
        QTest::mousePress(row, Qt::LeftButton, {}, from);
        // A move half way comes before the release, so the row sees a drag and not just a press
        // and a release far apart.
        QTest::mouseMove(row, from + QPoint(dx / 2, 0));
        QTest::mouseRelease(row, Qt::LeftButton, {}, from + QPoint(dx, 0));
        GuiTestApplication::processEvents();
        // A swipe asks the question the red button asks; only its verb deletes.
        const auto asked = AlertControllerMethods::visibleAlerts();
        // The short drag must raise no question at all, not one that is then refused.
        ASSERT_EQ(asked.size(), left == 1 ? 1 : 0);
        if (!asked.isEmpty()) {
            EXPECT_TRUE(asked.first().message.contains("(WEB) A")) << asked.first().message.toStdString();
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
            GuiTestApplication::processEvents();
        }
        EXPECT_EQ(screen->printersMutableArray().size(), left);
    }
    // The swipe was on the first row, so A is gone and B is left.
    EXPECT_EQ(screen->printersMutableArray().first().toMap().value("printerName").toString(), "B");
    delete screen;
}
