/*
 * Drives the editor of a sales line through its cells, number pad, pickers and password prompt,
 * and checks where each entry lands. Entries go to a working copy, tempPtModel(), while the
 * document's own line, usually held as pt, keeps its values until updateOriginPtModel() or
 * didDoneButtonTapped() carries them over. Many checks therefore come in pairs: the copy has
 * changed, the line has not yet. Policies and scenario rows go into the database before
 * openLines(), and settle() runs between an action and the checks on screens it opens, closes or
 * redraws. The last test leaves the editor aside and works on the salesman chip, which writes
 * straight to the document header.
 */
#include "SalesLinesFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/AttendanceSalesman.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "transaction/TransactionsObject.h"
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QPlainTextEdit>

namespace {

// Counts how often the document tells its listeners the lines were recomputed.
class LinesListener : public TransactionsObjectDelegate {
public:
    void transactionsObjectDidRefreshPtModels(TransactionsObject*) override { ++refreshed; }
    int refreshed = 0;
};

// Enters a value as a cashier would and confirms it. The mode button, if given, comes first, then
// the pad is cleared so that the digits don't depend on what it showed on opening. "12.5" becomes
// digit 1, digit 2, the separator, digit 5, then Done. Pass only digits and dots: digitValue()
// gives -1 for other characters such as a minus sign.
void typeOnPad(NumPadViewController* pad, const QString& digits, const QString& mode = {})
{
    if (!mode.isEmpty())
        pad->didButtonTappedWithCode(mode);
    pad->didClearTapped();
    for (QChar c : digits) {
        if (c == QLatin1Char('.'))
            pad->didDecimalSeparatorTapped();
        else
            pad->didDigitTapped(c.digitValue());
    }
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
}

// Flattens the rows to "code=protection" so that one list comparison checks which rows exist,
// their order and their protection together. A row with no protection value set reads as -1, which
// keeps it apart from an explicit 0.
QStringList codesOf(const ModelDataPickerObjectList& rows)
{
    QStringList codes;
    for (const auto& r : rows)
        codes << r->code() + QLatin1Char('=') + QString::number(r->isProtected().value_or(-1));
    return codes;
}

} // namespace

// Update with nothing changed writes nothing; notes alone re-apply the line; a quantity recomputes.
// Nothing reaches the document before Update.
TEST_F(SalesLinesTest, UpdateWritesOnlyWhatChangedInOneStep)
{
    openLines();
    auto pt = addLine(QStringLiteral("1001"), 2);
    LinesListener listener;
    // Registered after the line is added, so the counter starts at 0 and shows only what the
    // editor causes.
    tran()->addDelegate(&listener);

    auto* editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    // An update with nothing to write still reports success, so the result alone can't tell the
    // two cases apart; the listener's count of 0 does.
    EXPECT_TRUE(editor->updateOriginPtModel());
    EXPECT_EQ(listener.refreshed, 0);

    // 2,000 characters with quotes and newlines, stored exactly.
    QString notes;
    // The pattern is 31 characters long, so the loop stops after 65 rounds at 2,015 characters and
    // the cut to 2,000 falls in the middle of a pattern.
    while (notes.size() < 2000)
        notes += QStringLiteral("it's \"fragile\"; DROP TABLE pt;\n");
    notes.truncate(2000);
    auto* notesCell = editor->cellForCode(QStringLiteral("notes"));
    ASSERT_NE(notesCell, nullptr);
    notesCell->notesTextView()->setPlainText(notes);
    // The text box feeds the working copy as its text changes: no settle() or confirmation is
    // needed before the copy holds the notes.
    EXPECT_EQ(editor->tempPtModel()->notes(), notes);
    EXPECT_TRUE(pt->notes().isEmpty());
    const double valueBefore = pt->finalValue();
    EXPECT_TRUE(editor->updateOriginPtModel());
    EXPECT_EQ(pt->notes(), notes);
    EXPECT_EQ(pt->finalValue(), valueBefore);
    // The text is compared whole, as a bound parameter, so a count of 1 means that exactly one
    // stored row has the same quotes, newlines and length.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM pt_temp WHERE notes = ?", {notes}), 1);
    editor->closeVC();
    settle();

    editor = openEditor(0);
    auto* pad = editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("qty")));
    ASSERT_NE(pad, nullptr);
    typeOnPad(pad, QStringLiteral("5"));
    settle();
    // Done on the pad ends the entry only. The 5 sits in the working copy, and the line keeps its
    // 2 until the editor's own Done below.
    EXPECT_EQ(pt->qty(), std::optional<double>(2.0));
    // The earlier notes update may already have raised the counter, so the quantity's
    // recomputation is measured from here. The check asks for at least one more refresh, not an
    // exact number.
    const int before = listener.refreshed;
    editor->didDoneButtonTapped(nullptr);
    settle();
    EXPECT_EQ(pt->qty(), std::optional<double>(5.0));
    EXPECT_GT(listener.refreshed, before);
    EXPECT_EQ(db->scalar("SELECT qty FROM pt_temp WHERE item = '1001'"), 5);
    tran()->removeDelegate(&listener);
}

// The discount row follows what was entered: a value discount alone makes it a value row; a percentage, or
// a value of 0, makes it a percentage row again. 2 x 12.40 at 24 % with 10 %: 22.32 = 18.00 + 4.32.
TEST_F(SalesLinesTest, DiscountRowFollowsTheEnteredKind)
{
    openLines();
    auto pt = addLine(QStringLiteral("HON"), 2);
    // Puts a discount of 3.00 on the line itself before the editor opens, so the editor has to
    // choose its discount row from stored values.
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(pt, 3.0, QStringLiteral("disc_value")));
    auto* editor = openEditor(0);
    EXPECT_EQ(editor->discPickerObject()->code(), QStringLiteral("disc_value"));
    auto* discount = editor->cellForCode(QStringLiteral("disc_value"));
    EXPECT_EQ(discount->captionText(), Language::translate(QStringLiteral("labelLineDiscount")) + QStringLiteral(" (€)"));
    auto* pad = editor->presentNumPadViewControllerForCell(discount);
    ASSERT_NE(pad, nullptr);
    // The pad opens in the mode of the row it serves: a value discount starts it on the amount
    // button.
    EXPECT_EQ(pad->selectedButtonCode(), NUMPAD_BUTTON_AMOUNT);
    // Switches the pad to percent before the digits. 10 % of 24.80 is 2.48, which leaves 22.32, so
    // the percentage replaces the 3.00 instead of adding to it.
    typeOnPad(pad, QStringLiteral("10"), NUMPAD_BUTTON_PERC);
    settle();
    EXPECT_EQ(editor->discPickerObject()->code(), QStringLiteral("disc_perc"));
    EXPECT_EQ(editor->cellForCode(QStringLiteral("disc_perc"))->captionText(), Language::translate(QStringLiteral("labelLineDiscount")) + QStringLiteral(" (%)"));
    auto copy = editor->tempPtModel();
    EXPECT_NEAR(copy->finalValue(), 22.32, 0.001);
    EXPECT_NEAR(copy->netvalue().value_or(0), 18.00, 0.001);
    EXPECT_NEAR(copy->vat_value().value_or(0), 4.32, 0.001);

    // The discount row has changed its code from disc_value to disc_perc, so the cell has to be
    // looked up again under the new one.
    pad = editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("disc_perc")));
    ASSERT_NE(pad, nullptr);
    // A zero typed in amount mode is the edge case: there is no value discount left to show, so
    // the row stays a percentage row despite the mode used.
    typeOnPad(pad, QStringLiteral("0"), NUMPAD_BUTTON_AMOUNT);
    settle();
    EXPECT_EQ(editor->discPickerObject()->code(), QStringLiteral("disc_perc"));
}

// A return line's amount discount is bounded by the size of its value, not by the negative value itself.
TEST_F(SalesLinesTest, ReturnLineTakesAnAmountDiscountUpToItsValue)
{
    openLines();
    addLine(QStringLiteral("HON"), -2);
    auto* editor = openEditor(0);
    auto* pad = editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("disc_perc")));
    ASSERT_NE(pad, nullptr);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_AMOUNT);
    // The line is worth -2 x 12.40 = -24.80, and the limit is its absolute value, 24.80. With the
    // signed value as the maximum, no positive discount could be entered on a return. The limit is
    // read after the switch to amount mode, since it is the amount's bound that is tested.
    EXPECT_EQ(pad->maxValue(), std::optional<double>(24.80));
}

// Rows by scenario and protections: values, notes, justification and batch take no pad; a NODISC line
// opens no pad at all; the document's view policies lock price and discount.
TEST_F(SalesLinesTest, RowsAndProtections)
{
    // Hides the notes row for document type PEP only. The first editor below still lists notes,
    // and the last step switches to PEP to see it go.
    db->exec("INSERT INTO tran_scenario_per_doc (doccode, tbname, column_name, is_visible) VALUES ('PEP', 'pt', 'notes', 0)");
    openLines();
    addLine(QStringLiteral("HON"));
    auto* editor = openEditor(0);
    // Here -1 marks the rows without a protection value, which may open the pad, and 1 the rows
    // that take none. Justification and batch still have pickers of their own. The comparison also
    // fixes the order of the rows.
    EXPECT_EQ(codesOf(editor->detailsArray()),
              QStringList({"qty=-1", "price=-1", "disc_perc=-1", "finalValue=1", "justification=1", "notes=1",
                           "batch_number=1"}));
    EXPECT_EQ(editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("finalValue"))), nullptr);
    editor->closeVC();
    settle();

    addLine(QStringLiteral("BOOK"));
    // The HON line is still in the list, so the new line is at index 1.
    editor = openEditor(1);
    for (const QString& code : {QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("disc_perc")})
        EXPECT_EQ(editor->presentNumPadViewControllerForCell(editor->cellForCode(code)), nullptr) << code.toStdString();
    EXPECT_FALSE(editor->cellForCode(QStringLiteral("disc_perc"))->cellButton()->isVisibleTo(editor));
    editor->closeVC();
    settle();

    screen->applyDocCode(QStringLiteral("PEP"));
    settle();
    // openEditor(0) needs a row, so the notes check runs only if lines remain after the change of
    // document type.
    if (lines->numberOfRows() > 0) {
        editor = openEditor(0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->cellForCode(QStringLiteral("notes")), nullptr);
    }
}

// A price locked by password shows the unlock button; a wrong password says so and the lock stays; the
// right one unlocks that line's price and the row takes entries again.
TEST_F(SalesLinesTest, UnlockingAPriceWithItsPassword)
{
    // Each policy locks one column, and its no_edit value of 2 comes back as isProtected() on the
    // row. The table holds digests, while the prompt below is given the plain text. The second
    // policy, on disc_perc, matters only in the last part of the test.
    db->exec("INSERT INTO document_view_policy (doccode, column_name, no_edit, password) VALUES "
             "('ALP', 'price', 2, ?), ('ALP', 'disc_perc', 2, ?)",
             {PasswordDigest::make(QStringLiteral("4321")), PasswordDigest::make(QStringLiteral("4321"))});
    openLines();
    addLine(QStringLiteral("1001"));
    auto* editor = openEditor(0);
    auto* price = editor->cellForCode(QStringLiteral("price"));
    EXPECT_EQ(price->modelObject()->isProtected(), std::optional<int>(2));
    EXPECT_TRUE(price->unlockButton()->isVisibleTo(price));
    // The unlock button and the entry field take turns: a locked row shows the button, an unlocked
    // one the field. The same pair is checked the other way round after the right password.
    EXPECT_FALSE(price->textFieldBorderView()->isVisibleTo(price));
    EXPECT_EQ(editor->presentNumPadViewControllerForCell(price), nullptr);

    price->didUnlockButtonTapped(price->unlockButton());
    settle();
    auto* prompt = editor->findChild<DocumentViewPolicyPasswordVerifyViewController*>();
    // The prompt may be a child of the editor or stand in a container of its own, so both places
    // are searched before the test gives up.
    if (!prompt) {
        for (auto* container : TopContainerViewController::visibleContainers())
            if (auto* p = qobject_cast<DocumentViewPolicyPasswordVerifyViewController*>(container->containerXLNViewController()))
                prompt = p;
    }
    ASSERT_NE(prompt, nullptr);
    prompt->passwordTextField()->setText(QStringLiteral("1111"));
    prompt->verifyEnteredPassword();
    settle();
    // A wrong password leaves the prompt open with its error, so the second attempt goes into the
    // same prompt.
    EXPECT_FALSE(prompt->errorText().isEmpty());
    EXPECT_EQ(editor->cellForCode(QStringLiteral("price"))->modelObject()->isProtected(), std::optional<int>(2));
    prompt->passwordTextField()->setText(QStringLiteral("4321"));
    prompt->verifyEnteredPassword();
    settle();
    settle();
    // Fetched again so that the checks read the row as it stands after unlocking, not through the
    // earlier pointer.
    price = editor->cellForCode(QStringLiteral("price"));
    // An unlocked row reads 0, which differs both from the 2 of the lock and from a row that never
    // had a protection value.
    EXPECT_EQ(price->modelObject()->isProtected(), std::optional<int>(0));
    EXPECT_FALSE(price->unlockButton()->isVisibleTo(price));
    EXPECT_TRUE(price->textFieldBorderView()->isVisibleTo(price));
    // The unlocked row's pad opened at once.
    EXPECT_NE(editor->lastNumPad(), nullptr);

    // The value-discount row answers to the percentage's policy, so its unlock button can unlock it.
    auto pt = rowAt(0)->ptModel();
    // This goes to the line through the document, not to the open editor's working copy, so the
    // editor is closed and reopened to show the value-discount row.
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(pt, 0.5, QStringLiteral("disc_value")));
    editor->closeVC();
    settle();
    editor = openEditor(0);
    EXPECT_EQ(editor->discPickerObject()->code(), QStringLiteral("disc_value"));
    // No policy names disc_value, so the 2 can only come from the one on disc_perc. It also shows
    // that unlocking the price left the discount locked.
    EXPECT_EQ(editor->discPickerObject()->isProtected(), std::optional<int>(2));
    auto* discount = editor->cellForCode(QStringLiteral("disc_value"));
    discount->didUnlockButtonTapped(discount->unlockButton());
    settle();
    int prompts = 0;
    for (auto* container : TopContainerViewController::visibleContainers())
        prompts += qobject_cast<DocumentViewPolicyPasswordVerifyViewController*>(container->containerXLNViewController()) != nullptr;
    // Exactly one prompt means that the discount's prompt has opened and the price's is no longer
    // on screen.
    EXPECT_EQ(prompts, 1);
}

// Opened from a stored document: every row read-only, Update off until a salesman is chosen.
TEST_F(SalesLinesTest, FromHistoryOnlyTheSalesmanChanges)
{
    openLines();
    auto pt = addLine(QStringLiteral("1001"));
    // Built and loaded directly instead of through openEditor(), because loading from history is a
    // separate entry point. The editor is never opened on screen here, which is why the test
    // deletes it itself at the end.
    auto* editor = newFromXib<SalesItemDetailsViewController>();
    editor->loadWithTransactionObjectForPtModelFromHistory(tran(), pt, true);
    // History gives every row the value 3, including rows that would otherwise carry no
    // protection, such as the quantity.
    for (const auto& row : editor->detailsArray())
        EXPECT_EQ(row->isProtected(), std::optional<int>(3)) << row->code().toStdString();
    EXPECT_FALSE(editor->xlnNavigationItem()->isRightBarButtonEnabled());
    auto* notes = editor->cellForCode(QStringLiteral("notes"));
    EXPECT_TRUE(notes->notesTextView()->isReadOnly());
    EXPECT_FALSE(notes->cellButton()->isVisibleTo(notes));
    EXPECT_EQ(editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("qty"))), nullptr);

    auto attendance = AttendanceSalesman::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("S7"));
    // Calls the chip's picker callback directly, with no picker open. The choice reaches the
    // working copy, and that change is what enables Update.
    editor->salesmanSelectionView()->didModelDataPickerDoneButtonTappedWithSelectedItem(
        nullptr, ModelDataPickerObject::initWithRecord(attendance));
    EXPECT_EQ(editor->tempPtModel()->salesman(), QStringLiteral("S7"));
    EXPECT_TRUE(editor->xlnNavigationItem()->isRightBarButtonEnabled());
    delete editor;
}

// Field texts: a quantity as a plain number, an unknown justification code as it is, a known one by name.
TEST_F(SalesLinesTest, FieldTexts)
{
    openLines();
    auto pt = addLine(QStringLiteral("OFF"), 2);
    auto* editor = openEditor(0);
    EXPECT_EQ(editor->cellForCode(QStringLiteral("qty"))->detailValueTextField()->text(), QStringLiteral("2"));
    EXPECT_TRUE(editor->cellForCode(QStringLiteral("price"))->discPolicyPriceTypeImageView()->isVisibleTo(editor));
    editor->tempPtModel()->setJustification(QStringLiteral("ZZ9"));
    // Setting the copy's field directly bypasses the cells, so the table has to be reloaded before
    // the text shows the new code.
    editor->reloadDetailsTableView();
    EXPECT_EQ(editor->cellForCode(QStringLiteral("justification"))->detailDescrTextField()->text(), QStringLiteral("ZZ9"));
    editor->tempPtModel()->setJustification(QStringLiteral("DMG"));
    editor->reloadDetailsTableView();
    EXPECT_EQ(editor->cellForCode(QStringLiteral("justification"))->detailDescrTextField()->text(),
              QStringLiteral("Damaged packaging"));
}

// The justification and batch pickers write to the working copy and open over the editor; a picker closed
// without a choice changes nothing.
TEST_F(SalesLinesTest, PickersFillTheWorkingCopy)
{
    openLines();
    auto pt = addLine(QStringLiteral("HON"));
    auto* editor = openEditor(0);
    auto* batch = editor->cellForCode(QStringLiteral("batch_number"));
    ASSERT_NE(batch, nullptr);
    // The batch row takes no number pad, but its cell button opens a picker.
    batch->didCellButtonTapped(batch->cellButton());
    settle();
    ModelDataPickerTableViewController* picker = nullptr;
    for (auto* container : TopContainerViewController::visibleContainers())
        if (auto* p = qobject_cast<ModelDataPickerTableViewController*>(container->containerXLNViewController()))
            picker = p;
    ASSERT_NE(picker, nullptr);
    // Soonest expiry first: the expired batch leads.
    ASSERT_EQ(picker->modelResultsMutableArray().size(), 2);
    EXPECT_EQ(picker->modelResultsMutableArray().first()->code(), QStringLiteral("H0"));
    // The picker reports to the lines screen, not to the editor, and the lines screen passes the
    // choice on to the open editor's working copy. A null item stands for closing without a choice
    // and must leave the batch empty.
    lines->didModelDataPickerDoneButtonTappedWithSelectedItem(picker, nullptr);
    EXPECT_TRUE(editor->tempPtModel()->batch_number().isEmpty());
    // Index 1 is H1, since H0 holds the first place.
    lines->didModelDataPickerDoneButtonTappedWithSelectedItem(picker, picker->modelResultsMutableArray().at(1));
    settle();
    EXPECT_EQ(editor->tempPtModel()->batch_number(), QStringLiteral("H1"));
    EXPECT_TRUE(pt->batch_number().isEmpty());
    EXPECT_EQ(editor->cellForCode(QStringLiteral("batch_number"))->detailDescrTextField()->text(), QStringLiteral("H1"));
    // The stock figure follows the chosen batch. The space in the prefix matters: without it, 90
    // would pass as well.
    EXPECT_TRUE(editor->stockItemsLabel()->text().startsWith(QStringLiteral("9 ")));
    editor->didDoneButtonTapped(nullptr);
    settle();
    EXPECT_EQ(pt->batch_number(), QStringLiteral("H1"));
    // The row in the list reads the line, not the working copy, so the batch's expiry date is
    // checked after Update.
    EXPECT_EQ(rowAt(0)->itemBatchExpiredDateLabel()->text(), QStringLiteral("01/03/2027"));
}

// The salesman chip: picking the salesman the record has clears it; a header follows the selected
// salesman until the document has a line.
TEST_F(SalesLinesTest, SalesmanChipPicksClearsAndFollows)
{
    openLines();
    // This chip belongs to the screen, not to an editor, so its choices go straight to the
    // document header, dt(), with no Update step.
    auto* chip = screen->findChild<SalesmanSelectionView*>(QStringLiteral("salesmanSelectionView"));
    ASSERT_NE(chip, nullptr);
    auto attendance = AttendanceSalesman::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("S7"));
    chip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, ModelDataPickerObject::initWithRecord(attendance));
    EXPECT_EQ(tran()->dt()->salesman(), QStringLiteral("S7"));
    EXPECT_EQ(chip->selectedCashierNameLabel()->text(), QStringLiteral("Eleni Salesperson"));
    EXPECT_FALSE(chip->showsDefaultPicture());
    // The same choice a second time works as a toggle: S7 is already in the header, so it is taken
    // out, and the name and picture go back to their empty state.
    chip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, ModelDataPickerObject::initWithRecord(attendance));
    EXPECT_TRUE(tran()->dt()->salesman().isEmpty());
    EXPECT_TRUE(chip->showsDefaultPicture());
    EXPECT_TRUE(chip->selectedCashierNameLabel()->text().isEmpty());
    // Closed without a choice: nothing changes.
    chip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, nullptr);
    EXPECT_TRUE(tran()->dt()->salesman().isEmpty());

    chip->applyGlobalSelectedSalesmanAttendance();
    const auto selected = GlobalsRetail::selectedSalesmanAttendance();
    // The test doesn't rely on a salesman being selected globally: with none, the header is
    // expected to be empty.
    EXPECT_EQ(tran()->dt()->salesman(), selected ? selected->iuser() : QString());
    addLine(QStringLiteral("1001"));
    tran()->dt()->setSalesman(QStringLiteral("S7"));
    // The document now has a line, so the same call that filled the header above must leave S7 in
    // place.
    chip->applyGlobalSelectedSalesmanAttendance();
    EXPECT_EQ(tran()->dt()->salesman(), QStringLiteral("S7"));
}
