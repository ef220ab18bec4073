/*
 * Drives the sale screen through documents that carry variable lines instead of items: lines are
 * picked, valued on a number pad, deleted, swiped away and edited, and the effect is read back
 * from the models, the widgets and the variable_tran_temp table. The fixture adds its document
 * types and variables by SQL, and its helpers go from opening the document to picking lines and
 * then typing values. That order matters, because a value needs an existing row. The tests share
 * the fixture's database, sale screen and current language, and they call settle() after an action
 * so that the interface has caught up before anything is checked.
 */
#include "SaleScreenFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"
#include "support/TestPictures.h"
#include "images/Pictures.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "retail/variables/TransactionVariableDetailViewController.h"
#include "retail/variables/TransactionVariablesTableViewCell.h"
#include "retail/variables/TransactionVariablesViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/NumPadButtonCodes.h"
#include "ui/controls/NumPadViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// Register documents: EXO takes the expense variables (E24 with 24 % VAT, E0 without), EXN is set up as a
// register document but names no variable type.
class SaleVariablesTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the statements below write through db and add to
        // the tables it has prepared.
        SaleScreenTest::SetUp();
        Language::setCurrentLanguage(QStringLiteral("en"));
        // The last column decides how the two types behave: EXO names the variable type EXP, which
        // both variables below belong to, while EXN holds NULL and so has nothing to offer in its
        // list.
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten, "
                 "allows_variable_type) VALUES ('EXO', 'Expenses', 4, 0, 0, 0, 1, 0, 'EXP'), "
                 "('EXN', 'Register note', 4, 0, 0, 0, 1, 0, NULL)");
        db->exec("UPDATE document_setup SET allowed_doccodes_variable = 'EXO,EXN'");
        db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'EXO', 0), "
                 "('S1', 'CR1', 'EXN', 0)");
        // E24 has a VAT category and E0 has NULL, so the same typed value gives a VAT part on one
        // line and zero on the other.
        db->exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES "
                 "('E24', 'Cleaning', 'EXP', 1), ('E0', 'Postage', 'EXP', NULL)");
        // The rows above were written by plain SQL, past the record classes. Dropping the cached
        // records last makes later lookups, such as cachedVariable("E24") in pick(), read the new
        // rows.
        PersistentRecord::uncacheAllModels();
    }

    // Finds a screen by its class among the widgets of the whole application, so it also reaches
    // screens that are windows of their own. Hidden ones are skipped, and null means that none is
    // showing. With two visible screens of one class either may come back, since allWidgets()
    // promises no order.
    template <class T>
    static T* shownScreen()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        }
        return nullptr;
    }
    // The variables' picker answering with the given codes.
    static void pick(TransactionVariablesViewController* list, const QStringList& codes)
    {
        // Calls the list's own answer method without opening a picker, hence the null sender. The
        // entries keep the order of the codes, and the tests rely on it: {"E24", "E0"} puts E24 in
        // row 0 and E0 in row 1.
        ModelDataPickerObjectList entries;
        for (const QString& code : codes)
            entries.append(ModelDataPickerObject::initWithRecord(Variable::cachedVariable(code)));
        list->didModelDataPickerDoneButtonTappedWithSelectedItemsArray(nullptr, entries);
    }
    // Types a value on a row's number pad and taps Done.
    void typeValue(TransactionVariablesViewController* list, int row, double value)
    {
        // The row must already exist and be reachable in section 0. A failed ASSERT here leaves
        // just this helper, not the calling test, which then goes on with the value untyped.
        auto* cell = qobject_cast<TransactionVariablesTableViewCell*>(
            list->searchResultsTableView()->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        cell->presentNumPad();
        settle();
        auto* pad = shownScreen<NumPadViewController>();
        ASSERT_TRUE(pad);
        // The number is set on the pad directly and Done is reported to the cell by hand, so no
        // pad button is pressed. The value has to be on the pad before Done is reported, and the
        // pad is closed explicitly afterwards.
        pad->applySelectedNumber(value);
        cell->numPadViewControllerDidTappedButtonCode(pad, NUMPAD_BUTTON_DONE);
        pad->closeVC();
        settle();
    }
    // Switches a fresh sale screen to EXO and returns the variables list now showing, or null if
    // none appeared, which is why callers assert the result first.
    TransactionVariablesViewController* openExpenses()
    {
        auto* sale = openFromMenu();
        sale->applyDocCode(QStringLiteral("EXO"));
        settle();
        return shownScreen<TransactionVariablesViewController>();
    }
    static QString amount(double value) { return GlobalFormatters::decimalFormatter().stringFromNumber(value); }
    // The payment button shows its amount with the currency.
    static QString due(double value) { return GlobalFormatters::currencyFormatter().stringFromNumber(value); }
};

} // namespace

// Follows two lines from the picker to the payment button and out again, comparing the list, the
// temporary table and the shown amounts at each stage.
TEST_F(SaleVariablesTest, ARegisterDocumentListsItsVariableLinesAndTakesTheirValuesOnThePad)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isBlocked());
    ASSERT_TRUE(list->addButton());
    EXPECT_TRUE(list->addButton()->isVisible());

    pick(list, {"E24", "E0"});
    settle();
    ASSERT_EQ(list->searchResultsMutableArray().size(), 2);
    EXPECT_EQ(list->searchResultsTableView()->numberOfRowsInSection(0), 2);
    const qint64 map = *screen->tranObject()->dt()->map();
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 2);

    // The third decimal is there to show rounding: 10.005 is kept as 10.01. The typed value
    // includes VAT, so at 24 % the tax part is 10.01 - 10.01 / 1.24 = 1.94, and the amount due for
    // both lines is 10.01 + 5 = 15.01.
    typeValue(list, 0, 10.005);
    typeValue(list, 1, 5);
    const auto first = list->searchResultsMutableArray().first();
    EXPECT_DOUBLE_EQ(*first->linevalue(), 10.01);
    EXPECT_DOUBLE_EQ(*first->vat_value(), 1.94);
    auto* cell = qobject_cast<TransactionVariablesTableViewCell*>(
        list->searchResultsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->variableTranLinevalueTextfield()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(10.01))
        << "a value reads in money";
    EXPECT_EQ(cell->variableDescrDataLabel()->text(), "Cleaning");
    EXPECT_EQ(screen->paymentButtonValueLabel()->text(), due(15.01));
    // Both lines were already counted in the table before they had values. Counting those with a
    // linevalue shows that typing on the pad also reaches the stored rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ? AND linevalue IS NOT NULL", {map}), 2);

    // Delete takes the line out of the document and its temporary copy.
    cell->deleteButton()->click();
    settle();
    EXPECT_EQ(list->searchResultsMutableArray().size(), 1);
    // The E24 line was in row 0, so its 10.01 leaves the total and 5.00 remains to be paid.
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 1);
    EXPECT_EQ(screen->paymentButtonValueLabel()->text(), due(5.0));
}

// A line swiped to the left leaves the document as by its red button; a short drag leaves it in place.
TEST_F(SaleVariablesTest, ALineSwipedToTheLeftLeavesTheDocument)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    pick(list, {"E24", "E0"});
    settle();
    typeValue(list, 0, 10);
    typeValue(list, 1, 5);
    const qint64 map = *screen->tranObject()->dt()->map();
    // Looks the row up again on each call instead of keeping a label, because the table may build
    // other cells after a drag. The row must exist, as the cast result is used unchecked.
    auto descrOf = [&](int row) {
        return qobject_cast<TransactionVariablesTableViewCell*>(list->searchResultsTableView()->cellForRowAtIndexPath({0, row}))
            ->variableDescrDataLabel();
    };
    ASSERT_TRUE(Taps::drag(descrOf(0), {-30, 0}));
    // A drag that short is a tap: it may open the line's editor, which goes again unchanged.
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    settle();
    EXPECT_EQ(list->searchResultsMutableArray().size(), 2);

    // Far to the left with a small downward drift of 6, as a hand would do it: the drag still
    // counts as a swipe. Row 0 held E24, so E0 with its 5.00 is what stays.
    ASSERT_TRUE(Taps::drag(descrOf(0), {-400, 6}));
    settle();
    ASSERT_EQ(list->searchResultsMutableArray().size(), 1);
    EXPECT_EQ(list->searchResultsMutableArray().first()->variable(), "E0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 1);
    EXPECT_EQ(screen->paymentButtonValueLabel()->text(), due(5.0));
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty()) << "a swipe opens no editor";
}

// Takes one sale screen through three document types in turn, so the list has to be blocked,
// released and finally replaced by the item lines without reopening the screen.
TEST_F(SaleVariablesTest, ADocumentTypeWithoutVariablesBlursTheListUntilOneWithVariablesIsShown)
{
    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("EXN"));
    settle();
    auto* list = shownScreen<TransactionVariablesViewController>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isBlocked());
    // A missing button and a hidden one are both accepted here, since either way no line can be
    // added from it.
    EXPECT_TRUE(!list->addButton() || !list->addButton()->isVisible());

    sale->applyDocCode(QStringLiteral("EXO"));
    settle();
    // The list is looked up again because changing the document type may have put another one in
    // place of the first, and the old pointer must not be relied on.
    list = shownScreen<TransactionVariablesViewController>();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isBlocked());
    EXPECT_TRUE(list->addButton() && list->addButton()->isVisible());

    // Back on a sale the item lines take the main area again.
    sale->applyDocCode(QStringLiteral("ALP"));
    settle();
    EXPECT_FALSE(shownScreen<TransactionVariablesViewController>());
    EXPECT_TRUE(sale->salesViewControler());
}

// The editor works on a copy, tempModel(), and updatesColumnsArray() names the columns where the
// copy differs from the line. Update carries those over to the line, while closing drops the copy.
// The three rounds cover no change, one changed column, and a change that is abandoned.
TEST_F(SaleVariablesTest, TheEditorWritesOnlyChangedColumnsBackOnUpdate)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    pick(list, {"E24"});
    settle();
    typeValue(list, 0, 20);
    const auto line = list->searchResultsMutableArray().first();
    const qint64 map = *screen->tranObject()->dt()->map();

    // Opened and closed with Update, unchanged: nothing to write.
    auto* editor = qobject_cast<TransactionVariableDetailViewController*>(list->presentDetailForRow(0));
    ASSERT_TRUE(editor);
    settle();
    EXPECT_EQ(editor->detailsArray().size(), 5);
    EXPECT_TRUE(editor->updatesColumnsArray().isEmpty());
    EXPECT_TRUE(editor->errorsAndWarningsObjectsArray().isEmpty());
    editor->didDoneButtonTapped(nullptr);
    settle();

    // The notes only: the line takes them and the document writes them.
    editor = qobject_cast<TransactionVariableDetailViewController*>(list->presentDetailForRow(0));
    ASSERT_TRUE(editor);
    settle();
    editor->tempModel()->setNotes(QStringLiteral("Window cleaner"));
    EXPECT_EQ(editor->updatesColumnsArray(), QStringList({"notes"}));
    // The note is on the copy alone until Update is tapped. Without this check, an editor writing
    // straight into the line would pass the checks that follow.
    EXPECT_TRUE(line->notes().isEmpty());
    editor->didDoneButtonTapped(nullptr);
    settle();
    EXPECT_EQ(line->notes(), "Window cleaner");
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ? AND notes = 'Window cleaner'", {map}), 1);

    // Another variable on the copy: the VAT follows it; closing without Update keeps the line.
    editor = qobject_cast<TransactionVariableDetailViewController*>(list->presentDetailForRow(0));
    settle();
    editor->applyVariable(Variable::cachedVariable("E0"));
    // With a value of 20 the line held 3.87 of VAT at 24 %. E0 has no VAT category, so the VAT
    // becomes 0 and the net value changes with it. The value itself stays 20, which is why
    // linevalue is not among the changed columns.
    EXPECT_DOUBLE_EQ(*editor->tempModel()->vat_value(), 0.0);
    EXPECT_EQ(editor->updatesColumnsArray(), QStringList({"variable", "vat_value", "netvalue"}));
    editor->closeVC();
    settle();
    EXPECT_EQ(line->variable(), "E24");
}

// Opens the editor in its history mode, the true passed on loading, where a changed line is handed
// to a handler that the test supplies. The test builds this editor itself rather than through the
// list, so it also loads the view and deletes the editor.
TEST_F(SaleVariablesTest, FromTheHistoryOnlyTheSalesmanChangesAndTheDetailsScreenSavesIt)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    pick(list, {"E0"});
    settle();
    typeValue(list, 0, 3);
    const auto line = list->searchResultsMutableArray().first();

    auto* editor = newFromXib<TransactionVariableDetailViewController>();
    editor->loadWithTransactionObjectForVariableTranModel(screen->tranObject(), line, true);
    QList<std::shared_ptr<VariableTran>> saved;
    // The handler collects into a local list by reference, so the editor must not outlive it; it
    // is deleted at the end of the test.
    editor->setHistoryUpdateHandler([&saved](const std::shared_ptr<VariableTran>& l) { saved.append(l); });
    editor->loadViewIfNeeded();
    for (const auto& row : editor->detailsArray())
        EXPECT_EQ(row->isProtected(), std::optional<int>(3)) << row->code().toStdString();
    // Update starts disabled and is released by choosing a salesman, even the one already set.
    // Whether anything is saved is decided separately, by comparing the copy with the line.
    EXPECT_FALSE(editor->xlnNavigationItem()->isRightBarButtonEnabled());

    // The same salesman again: Update is enabled but nothing changed, nothing is saved.
    editor->salesmanSelectionViewDidSelectSalesmanForModel(nullptr, editor->tempModel());
    EXPECT_TRUE(editor->xlnNavigationItem()->isRightBarButtonEnabled());
    editor->updateOriginPtModel();
    EXPECT_TRUE(saved.isEmpty());

    editor->tempModel()->setSalesman(QStringLiteral("U9"));
    editor->updateOriginPtModel();
    ASSERT_EQ(saved.size(), 1);
    // Compares shared pointers: the handler receives the very line that was loaded, not the
    // editor's copy, and that line already carries the new salesman.
    EXPECT_EQ(saved.first(), line);
    EXPECT_EQ(line->salesman(), "U9");
    delete editor;
}

// Collects the layout problems of three views into one list that is checked at the end, so a
// single run reports them together instead of stopping at the first.
TEST_F(SaleVariablesTest, TheListAndTheEditorFitInEveryLanguageAndSize)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    pick(list, {"E24", "E0"});
    settle();
    typeValue(list, 0, 1234.5);
    // The sale screen is a separate window and does not follow when FitCheck resizes the main one,
    // so its size is copied here and again in each callback.
    screen->resize(window->size());
    // The lines' values read in money.
    QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("sale-variables"),
        [&]() -> QWidget* {
            screen->resize(window->size());
            settle();
            return list;
        },
        {}, [](QWidget* shown) { return FitCheck::clippedTexts(shown) + FitCheck::amountsWithoutCurrency(shown); });
    // A line's editor over the sale screen, which is a window of its own: resized and pictured here.
    const auto openEditor = [&](int row, const QString& shot) -> QWidget* {
        screen->resize(window->size());
        settle();
        auto* editor = list->presentDetailForRow(row);
        settle();
        // Pictures are saved just when this environment variable names a folder. For the English
        // editor at 1024 by 768 the file name would be sale-variables-with-editor-en-1024x768.png.
        const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screen->grab().save(QStringLiteral("%1/%2-%3-%4x%5.png")
                                    .arg(dir, shot, Language::currentLanguage())
                                    .arg(window->width())
                                    .arg(window->height()));
        return editor;
    };
    const auto closeEditor = [&] {
        // Finds the editor again by its class, as the checks open a new one for each language and
        // size, and does nothing if none is showing.
        if (auto* editor = shownScreen<TransactionVariableDetailViewController>())
            editor->closeVC();
        settle();
    };
    problems += FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("sale-variable-editor"),
        [&]() -> QWidget* { return openEditor(0, QStringLiteral("sale-variables-with-editor")); }, closeEditor);
    // The second line has no value yet: its editor says so, with the bound in money ("above 0,00 €").
    problems += FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("sale-variable-editor-without-value"),
        [&]() -> QWidget* { return openEditor(1, QStringLiteral("sale-variables-with-editor-without-value")); },
        closeEditor,
        [&](QWidget* editor) {
            QStringList found = FitCheck::clippedTexts(editor) + FitCheck::amountsWithoutCurrency(editor);
            // The expected text follows the language's own money format: the sign first and a
            // decimal point in English, a decimal comma and the sign last in Greek. A language
            // other than "en" is taken to be Greek.
            const QString bound = Language::currentLanguage() == QLatin1String("en") ? QStringLiteral("above €0.00")
                                                                                    : QStringLiteral("πάνω από 0,00 €");
            bool shown = false;
            // A label hidden inside the editor does not count, even if its text is right;
            // isVisibleTo() asks about the label's state relative to the editor.
            for (XLNLabel* label : editor->findChildren<XLNLabel*>())
                shown = shown || (label->isVisibleTo(editor) && label->text().contains(bound));
            if (!shown)
                found << QStringLiteral("no message saying \"%1\"").arg(bound);
            return found;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// A till expense without a line has nothing to pay: its faded Payment says to add a line first (in both
// languages); with a line, the row shows its salesman's photo where there is one.
TEST_F(SaleVariablesTest, TheFadedPaymentOfAnEmptyExpenseSaysWhyAndItsRowsShowTheSalesmansPhoto)
{
    auto* list = openExpenses();
    ASSERT_TRUE(list);
    ASSERT_FALSE(screen->paymentButton()->isEnabled());
    // The ASSERTs inside return from this callback alone, so a failure in one language or size
    // does not keep the others from being tried.
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        // The sale screen is a window of its own, sized as the till's.
        screen->resize(size);
        settle();
        ASSERT_TRUE(Taps::tap(screen->paymentButton())) << "the faded Payment is out of reach";
        settle();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessagePaymentNoVariableLines"));
        EXPECT_TRUE(Language::hasKey(alerts.first().messageKey, language));
        // The alert has to be answered before the next round, which expects exactly one on screen;
        // one left open would also lie over the Payment button.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        settle();
    });
    // The loop above switches languages, so the one chosen in SetUp is put back for the rest of
    // the test.
    Language::setCurrentLanguage(QStringLiteral("en"));

    ASSERT_TRUE(TestPictures::giveUserPhoto(QStringLiteral("U1"), QColor(0, 140, 70)));
    pick(list, {"E24", "E0"});
    settle();
    ASSERT_EQ(list->searchResultsMutableArray().size(), 2);
    // The salesmen are set on the models directly, behind the cells' backs, so updateUI() below
    // has to be called for the rows to show them.
    list->searchResultsMutableArray().at(0)->setSalesman(QStringLiteral("U1"));
    list->searchResultsMutableArray().at(1)->setSalesman(QString());
    for (int row = 0; row < 2; ++row) {
        auto* cell = qobject_cast<TransactionVariablesTableViewCell*>(
            list->searchResultsTableView()->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        cell->updateUI();
    }
    settle();
    auto* withSalesman = qobject_cast<TransactionVariablesTableViewCell*>(
        list->searchResultsTableView()->cellForRowAtIndexPath({0, 0}));
    auto* without = qobject_cast<TransactionVariablesTableViewCell*>(
        list->searchResultsTableView()->cellForRowAtIndexPath({0, 1}));
    EXPECT_TRUE(withSalesman->salesmanImageView()->isVisible());
    // An empty image name shows that the picture was not set by name. The colour at its centre
    // then proves that it is the photo given to U1 above.
    EXPECT_TRUE(withSalesman->salesmanImageView()->imageName().isEmpty()) << "the photo, not the fixed picture";
    EXPECT_EQ(TestPictures::centreColour(withSalesman->salesmanImageView()), QColor(0, 140, 70));
    EXPECT_FALSE(without->salesmanImageView()->isVisible()) << "no salesman, no picture";
    Pictures::forgetPictures(); // the next test starts without this photo
}
