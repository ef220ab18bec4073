/*
 * Follows a finished document through the completion screen: what its print mode does with the
 * receipt, when Done goes on, what Done tells the sale screen, and which words and change are
 * shown. Modes and printers are set before show(), which already starts the receipt step. A
 * missing printer, a choice or a question is there when show() returns, while a real print ends
 * later and is waited for. Status, button and spooled files are then checked together, and Done's
 * messages are read from saleScreen.
 */
#include "CompletionFixture.h"
#include "support/BackgroundIdle.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "db/PersistentRecord.h"
#include "records/Variable.h"
#include "records/VariableTran.h"

#include "records/Dt.h"
#include "retail/print/SetupPrinters.h"
#include "ui/TopContainerViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QDir>
#include <QTest>

namespace {

using Status = PrintTranFormObject::Status;

// The job belongs to the screen, so it has to be fetched again after a test has replaced the
// screen.
PrintTranFormObject* receiptOf(SalesCompletionViewController* s)
{
    return s->printTranForm()->receiptPrintFormObject();
}

} // namespace

// Mode 0: nothing prints and Done is on at once; the Print button stays offered.
TEST_F(CompletionTest, ReceiptModeZeroPrintsNothingAndDoneIsOnAtOnce)
{
    setReceiptMode("INV", 0);
    LoopbackIppPrinter printer;
    // A working printer is set up although none should be used; without it, an empty spool would
    // prove nothing.
    usePrinter(printer);
    show(finishedSale());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_TRUE(screen->printReceiptButton()->isEnabled());
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("buttonPrint"));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    // Waits for background work to end, since a wrongly started print might not have reached the
    // spool yet.
    ASSERT_TRUE(awaitBackgroundIdle());
    EXPECT_TRUE(printer.spooledFiles().isEmpty());
    EXPECT_EQ(receiptOf(screen)->printingStatus(), Status::Idle);
}

// Mode 2 on a working printer: one automatic print, then "labelPrinted" on a disabled button.
TEST_F(CompletionTest, ReceiptModeTwoPrintsOnceByItself)
{
    // No mode is set here: the fixture's SetUp() already gave INV mode 2.
    LoopbackIppPrinter printer;
    usePrinter(printer);
    show(finishedSale());
    // Done stays off until the automatic print has ended, so it serves as the signal to check the
    // rest.
    QTRY_VERIFY(screen->doneButton()->isEnabled());
    EXPECT_EQ(receiptOf(screen)->printingStatus(), Status::Printed);
    EXPECT_TRUE(screen->isPrintedAuto(receiptOf(screen)));
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("labelPrinted"));
    EXPECT_FALSE(screen->printReceiptButton()->isEnabled());
    EXPECT_EQ(printer.spooledFiles().size(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// Mode 2 with no printer for the form (-1): the error shows, Done is on already, the Print button is back;
// OK on the error is what lets the screen go on.
TEST_F(CompletionTest, FailedAutomaticReceiptShowsItsErrorAndDoneIsOn)
{
    // With no printer set up the job fails inside show(), so the checks below need no waiting.
    show(finishedSale());
    EXPECT_EQ(receiptOf(screen)->printingStatus(), Status::Failed);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_TRUE(screen->printReceiptButton()->isEnabled());
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("buttonPrint"));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    const auto alert = AlertControllerMethods::visibleAlerts().first();
    EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitlePrintError"));
    // The alert carries the failed job itself, which tells the receipt's error apart from that of
    // another job.
    EXPECT_EQ(alert.userInfo.value<QObject*>(), receiptOf(screen));
    EXPECT_TRUE(answerTopAlert(AlertControllerMethods::ActionOK));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
}

// Two printers for the form (-3, the printer to be chosen): the choice comes up over the screen, the Print
// button is back at once; the chosen printer prints.
TEST_F(CompletionTest, PrinterToBeChosenOffersTheChoiceAndTheChoicePrints)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    // Both printers are active and list RCP79, so the form alone does not decide between them. The
    // loopback printer stands first and is the one that can print.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", printer.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                     {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}},
         QVariantMap{{"URLString", "ipp://localhost:9/ipp/print"}, {"printerName", "Back"}, {"displayName", "(AIR) Back"},
                     {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}}}));
    show(finishedSale());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_TRUE(screen->printReceiptButton()->isEnabled());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    ModelDataPickerTableViewController* choice = nullptr;
    // The choice is a sheet of its own, not a child of the screen, so it is looked for among the
    // visible containers.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        if (auto* p = dynamic_cast<ModelDataPickerTableViewController*>(c->containerXLNViewController()))
            choice = p;
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->modelResultsMutableArray().size(), 2);
    // Row 0 is "Counter", following the order in which the printers were stored.
    choice->didSelectRow(0);
    // The enum is cast because QTRY_COMPARE needs the same type on both sides.
    QTRY_COMPARE(receiptOf(screen)->printingStatus(), qint64(Status::Printed));
    EXPECT_EQ(printer.spooledFiles().size(), 1);
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("labelPrinted"));
}

// Mode 1: a question first, naming the invoice the document prints (not a receipt); No prints nothing and
// turns Done on, Yes prints.
TEST_F(CompletionTest, ReceiptModeOneAsksFirst)
{
    setReceiptMode("INV", 1);
    LoopbackIppPrinter printer;
    usePrinter(printer);
    // One printer serves both rounds, so the count after the loop covers No and Yes together: 0
    // files plus 1.
    for (const int answer : {int(AlertControllerMethods::ActionNo), int(AlertControllerMethods::ActionYes)}) {
        SCOPED_TRACE(answer);
        delete screen;
        screen = nullptr;
        show(finishedSale());
        ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleShouldPrintInvoice"));
        EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().kind, int(AlertControllerMethods::KindQuestion));
        EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().messageKey, QStringLiteral("alertMessageShouldPrintInvoice"));
        // A key missing in one language would not show up in the checks above, which compare keys
        // and not texts.
        for (const QString& language : FitCheck::languages()) {
            EXPECT_TRUE(Language::hasKey(QStringLiteral("alertTitleShouldPrintInvoice"), language)) << language.toStdString();
            EXPECT_TRUE(Language::hasKey(QStringLiteral("alertMessageShouldPrintInvoice"), language)) << language.toStdString();
        }
        // While the question is open the receipt step is undecided, and Done has to wait for it.
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        ASSERT_TRUE(answerTopAlert(answer));
        if (answer == AlertControllerMethods::ActionNo) {
            // No ends the receipt step at once, so Done is checked without waiting and the job has
            // never left Idle.
            EXPECT_TRUE(screen->doneButton()->isEnabled());
            EXPECT_EQ(receiptOf(screen)->printingStatus(), Status::Idle);
        } else {
            QTRY_VERIFY(screen->doneButton()->isEnabled());
            EXPECT_EQ(receiptOf(screen)->printingStatus(), Status::Printed);
            EXPECT_TRUE(screen->isPrintedAuto(receiptOf(screen)));
        }
    }
    EXPECT_EQ(printer.spooledFiles().size(), 1);
}

// A print from the button is no automatic one; an unknown mode waits for it with Done off.
TEST_F(CompletionTest, UnknownModeWaitsForAButtonPrint)
{
    // 7 is none of the modes 0, 1 and 2, so show() neither prints nor asks, and neither does it
    // turn Done on.
    setReceiptMode("INV", 7);
    LoopbackIppPrinter printer;
    usePrinter(printer);
    show(finishedSale());
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    EXPECT_TRUE(screen->printReceiptButton()->isEnabled());
    QTest::mouseClick(screen->printReceiptButton(), Qt::LeftButton);
    // These checks run before the event loop does: the button has to change with the click, or a
    // second click could print twice.
    EXPECT_FALSE(screen->printReceiptButton()->isEnabled());
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("labelPrinting"));
    // The mark for automatic prints depends on what started the job, so it stays off for a print
    // the cashier asked for.
    EXPECT_FALSE(screen->isPrintedAuto(receiptOf(screen)));
    QTRY_VERIFY(screen->doneButton()->isEnabled());
    EXPECT_EQ(printer.spooledFiles().size(), 1);
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("labelPrinted"));
}

// No printable receipt (no form): the e-mail and receipt parts are gone, Done is on, no option rows.
TEST_F(CompletionTest, NoReceiptAndNoRowsLeavesOnlyTheCompletedMark)
{
    // Mode 2 is kept on purpose with the form set to NULL: the missing form wins, so nothing is
    // printed and no error shows, unlike a form without a printer.
    setReceiptMode("INV", 2, false);
    show(finishedSale());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_FALSE(screen->defaultOptionsView()->isVisible());
    EXPECT_TRUE(screen->optionsArray().isEmpty());
    EXPECT_FALSE(screen->printOptionsTableView()->isVisible());
    EXPECT_EQ(screen->saleCompletedLabel()->translationKey(), QStringLiteral("labelSaleCompleted"));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// The change, from the payment screen or missing (shown as zero).
TEST_F(CompletionTest, ChangeIsShownAsCurrencyAndAMissingOneAsZero)
{
    setReceiptMode("INV", 0);
    show(finishedSale(), 4.5);
    // Looks for the number alone, with its decimal comma, so the currency sign and its place do
    // not matter.
    EXPECT_TRUE(screen->changeDataLabel()->text().contains(QStringLiteral("4,50")))
        << screen->changeDataLabel()->text().toStdString();
    delete screen;
    screen = nullptr;
    // nullopt has to be passed explicitly, as leaving the argument out would mean 4.5.
    show(finishedSale(), std::nullopt);
    EXPECT_TRUE(screen->changeDataLabel()->text().contains(QStringLiteral("0,00")))
        << screen->changeDataLabel()->text().toStdString();
}

// Done: the default customer's sale starts a plain next sale; a named customer whose document links to a
// customer document chooses between a follow-up for that customer and a plain next sale.
TEST_F(CompletionTest, DoneStartsTheNextSaleOrOffersTheFollowUp)
{
    setReceiptMode("INV", 0);
    // NOSEQ is inserted ahead of RCP, so taking simply the first link would give the wrong
    // document.
    db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, transfer_qty) "
            "VALUES ('', 1, 'INV', 'NOSEQ', 0), ('', 1, 'INV', 'RCP', 0)");
    // The links exist for this sale too; it is the default customer that keeps Done from offering
    // them.
    show(finishedSale());
    ASSERT_TRUE(screen->shouldAllowNextTransaction());
    EXPECT_EQ(screen->doneButton()->translationKey(), QStringLiteral("buttonNextSale"));
    screen->didDoneButtonTapped(screen->doneButton());
    ASSERT_EQ(saleScreen.userInfos.size(), 1);
    // An empty map asks for a plain next sale; a follow-up would name its doccode and customer.
    EXPECT_TRUE(saleScreen.userInfos.first().isEmpty());
    EXPECT_EQ(screen->nextDocumentPicker(), nullptr);

    // Row 0 is the follow-up and hands over RCP with C2; row 1 is the plain next sale and hands
    // over an empty map, just as Done does without a picker.
    const struct {
        int row;
        QVariantMap expected;
    } choices[] = {
        {0, {{"doccode", "RCP"}, {"customer", "C2"}}},
        {1, {}},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.row);
        // The double keeps what earlier rounds added, so it is emptied before the sizes are
        // counted again.
        saleScreen.userInfos.clear();
        delete screen;
        screen = nullptr;
        show(finishedSale("INV", "C2"));
        screen->didDoneButtonTapped(screen->doneButton());
        // With a choice to make, Done itself tells nothing yet; the message comes from the picked
        // row.
        EXPECT_TRUE(saleScreen.userInfos.isEmpty());
        ModelDataPickerTableViewController* picker = screen->nextDocumentPicker();
        ASSERT_NE(picker, nullptr);
        const auto entries = picker->modelResultsMutableArray();
        ASSERT_EQ(entries.size(), 2);
        // The first link to a customer document wins (NOSEQ is none).
        EXPECT_EQ(entries.at(0)->code(), QStringLiteral("RCP"));
        EXPECT_EQ(entries.at(0)->translationKey(), QStringLiteral("buttonNextTransactionForCurrentCustomer"));
        EXPECT_EQ(entries.at(1)->translationKey(), QStringLiteral("buttonNextSale"));
        picker->didSelectRow(c.row);
        ASSERT_EQ(saleScreen.userInfos.size(), 1);
        EXPECT_EQ(saleScreen.userInfos.first(), c.expected);
    }
}

// A document made under an agreement reads Done, closes and tells the sale screen nothing.
TEST_F(CompletionTest, DocumentUnderAnAgreementCloses)
{
    setReceiptMode("INV", 0);
    auto sale = finishedSale();
    // The sale's own document serves as the agreement, since it is enough that one is set. It is
    // set before show(), so the screen finds it when it loads.
    sale->setAgdModel(sale->dt());
    show(sale);
    EXPECT_FALSE(screen->shouldAllowNextTransaction());
    EXPECT_EQ(screen->doneButton()->translationKey(), QStringLiteral("buttonDone"));
    screen->didDoneButtonTapped(screen->doneButton());
    // An empty list differs from a list with one empty map: here no next sale is started at all.
    EXPECT_TRUE(saleScreen.userInfos.isEmpty());
}

// Till expenses paid out of the register: the finished document says the expense is recorded, shows no
// change and names no customer, in both languages and at both sizes; a sale beside it keeps its words.
TEST_F(CompletionTest, AFinishedTillExpenseSaysItIsRecordedWithoutChangeOrCustomer)
{
    // The rows build on each other: EXO names the pay way type TEX and allows variables of type
    // EXP, document_setup admits EXO, and EXP01 is such a variable.
    db.exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('TEX', 'Till expense payment', -1)");
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten, allows_variable_type) VALUES ('EXO', 'Till expenses', 4, 0, 0, 1, 0, 'TEX', 0, 'EXP')");
    db.exec("UPDATE document_setup SET allowed_doccodes_variable = 'EXO'");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'EXO', 0)");
    // setReceiptMode() only updates, so EXO needs this row before its mode can be set.
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) VALUES "
            "('S1', 'CR1', 'EXO', '')");
    db.exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES ('EXP01', 'Cleaning', 'EXP', 1)");
    // Models read before these inserts are dropped from the cache, so newSale() and
    // cachedVariable() find the new rows.
    PersistentRecord::uncacheAllModels();
    setReceiptMode("EXO", 0);
    setReceiptMode("INV", 0);
    auto expense = newSale("EXO");
    Error error;
    ASSERT_TRUE(expense->addVariableModels({Variable::cachedVariable(QStringLiteral("EXP01"))}, &error))
        << error.errorMessage().toStdString();
    // Gives the one expense line its amount, 12.40, before the document is finalized.
    ASSERT_TRUE(expense->refreshTransactionModelWithValueForColumn(expense->variableTranModelsArray().first(), 12.40,
                                                                   QStringLiteral("linevalue"), &error));
    finalize(*expense);
    // Made once, outside the loops, as the ordinary sale that each language compares with.
    const auto sale = finishedSale();

    const QString previous = Language::currentLanguage();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : FitCheck::languages()) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            window->resize(size);
            delete screen;
            screen = nullptr;
            // A change of 0.0 is passed rather than a missing one, so the hidden view is due to
            // the expense and not to an absent value.
            show(expense, 0.0);
            EXPECT_EQ(screen->saleCompletedLabel()->text(), Language::translate(QStringLiteral("labelExpenseRecorded")));
            EXPECT_FALSE(screen->changesView()->isVisible()) << "a change of nothing is shown";
            EXPECT_FALSE(screen->changeDataLabel()->isVisible());
            // Compared in the current language, so the field is shown not to ask for a customer's
            // address in either.
            EXPECT_NE(screen->emailTextField()->placeholderText(),
                      Language::translate(QStringLiteral("placeholderCustomerEmail")));
            const QStringList clipped = FitCheck::clippedTextsAt(screen, size);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
            if (!shots.isEmpty())
                screen->grab().save(QDir(shots).filePath(
                    QStringLiteral("completion_expense_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height())));
        }
        // The sale is shown right after the expense and in the same language, so words or hidden
        // views that carried over would be caught here.
        delete screen;
        screen = nullptr;
        show(sale, 4.5);
        EXPECT_NE(screen->saleCompletedLabel()->text(), Language::translate(QStringLiteral("labelExpenseRecorded")));
        EXPECT_TRUE(screen->changesView()->isVisible());
    }
    // Puts back the language found at the start, as it is shared with the tests that follow.
    Language::setCurrentLanguage(previous);
}

// A finished return says the return is complete, not that a sale is, in both languages.
TEST_F(CompletionTest, AFinishedReturnSaysTheReturnIsComplete)
{
    // is_return is 1 here, while the expense above has 0; the sequence and print setup rows below
    // let the document be numbered and take a mode.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten) VALUES ('RET', 'Return', 3, 1, 0, 0, 1, 'PR', 0)");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'RET', 0)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) VALUES "
            "('S1', 'CR1', 'RET', '')");
    // Without this, models cached earlier could hide the document type RET just inserted.
    PersistentRecord::uncacheAllModels();
    setReceiptMode("RET", 0);
    // One finished return serves both rounds; only the screen is built anew for each language.
    const auto returned = finishedSale(QStringLiteral("RET"));
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        // In the first round the pointer is still null, and deleting null does nothing.
        delete screen;
        screen = nullptr;
        show(returned);
        EXPECT_EQ(screen->saleCompletedLabel()->text(), Language::translate(QStringLiteral("labelReturnCompleted")));
    }
    // Sets Greek again, so the "en" of the last round does not reach later tests.
    Language::setCurrentLanguage(QStringLiteral("el"));
}
