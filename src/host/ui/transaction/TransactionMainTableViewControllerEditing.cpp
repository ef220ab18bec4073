// Rows and editing of a document line on the lines table: row class, taps, view policies, the pickers of
// the text columns and applying a value to a line or to a working copy of one.
#include "ui/transaction/TransactionMainTableViewController.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "records/DocumentViewPolicy.h"
#include "records/ItemBatch.h"
#include "records/Justification.h"
#include "records/Pt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/transaction/TransactionMainTableViewCell.h"

namespace {

const QString kJustificationColumn = QStringLiteral("justification");
const QString kBatchNumberColumn = QStringLiteral("batch_number");

// The batch picker's rows: the batch number, its expiry date below.
ModelDataPickerObjectList batchEntriesForItem(const QString& item)
{
    ModelDataPickerObjectList entries;
    // An item without batches gives an empty list, and the picker then opens with no entries.
    for (const auto& batch : ItemBatch::fetchBatchesForItem(item)) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(batch->batch_number());
        entry->setDescr(batch->expired_date().isValid()
                            ? GlobalFormatters::displayDateFormatter().stringFromDate(batch->expired_date())
                            : QString());
        // The record travels with the entry, so whoever receives the choice can reach the batch
        // itself and not just its number.
        entry->setObjectRecord(batch);
        entries.append(entry);
    }
    return entries;
}

} // namespace

// The data source uses the result without a null check and casts visible rows to this type, so an
// override must return a real cell of this class or a subclass.
TransactionMainTableViewCell* TransactionMainTableViewController::getTranCellNib(QWidget* parent)
{
    return newFromXib<TransactionMainTableViewCell>(parent);
}

// Runs on each fill, after the cell has its line, index and document and before updateUI. As cells
// are reused, an override must also undo what it set for an earlier line.
void TransactionMainTableViewController::prepareCellWithPtAtIndexPath(TransactionMainTableViewCell* cell,
                                                                      const std::shared_ptr<Pt>& pt, int row)
{
    Q_UNUSED(cell) Q_UNUSED(pt) Q_UNUSED(row)
}

// Called from the tap handler once the row has been marked as last touched.
void TransactionMainTableViewController::didSelectCellAtIndexPathWithCellPt(int row, const std::shared_ptr<Pt>& pt)
{
    Q_UNUSED(row) Q_UNUSED(pt)
}

// The base only moves the mark to the touched row. An override that leaves out this call has to
// mark the row itself.
void TransactionMainTableViewController::selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(
    const std::shared_ptr<Pt>& pt, const QString& column, TransactionMainTableViewCell* cell, int row)
{
    Q_UNUSED(pt) Q_UNUSED(column) Q_UNUSED(row)
    applyFocusToTransactionCell(cell);
}

void TransactionMainTableViewController::applyFocusToTransactionCell(TransactionMainTableViewCell* cell)
{
    // The mark belongs to the line: a row reused for another line is filled without it.
    m_lastSelectedPt = cell ? cell->ptModel() : nullptr;
    // The line is remembered even before the table exists; tableViewCellForRowAtIndexPath applies
    // the mark when its row is filled.
    if (!m_table)
        return;
    // Only rows in view are updated here, the others when they are next filled. A null cell
    // matches no row and so clears the mark everywhere.
    for (XLNTableViewCell* row : m_table->visibleCells()) {
        auto* line = static_cast<TransactionMainTableViewCell*>(row);
        line->applyLastSelected(line == cell);
    }
}

bool TransactionMainTableViewController::checkDocViewPolicyForColumnAndPtModelFromView(const QString& column,
                                                                                       const std::shared_ptr<Pt>& pt,
                                                                                       QWidget* view)
{
    Q_UNUSED(view)
    if (!m_tranObject || !pt)
        return false;
    // A column without a policy is free to edit; one with a policy asks it about this very line,
    // so the answer can differ from line to line.
    const auto policy = m_tranObject->getDocumentViewPolicyForColumn(column);
    if (!policy || policy->isEditableForPtModel(pt))
        return true;
    // Only the value 2 offers the password prompt. A missing value counts as 0 and is refused
    // without one.
    if (policy->no_edit().value_or(0) == 2) {
        auto* prompt = newFromXib<DocumentViewPolicyPasswordVerifyViewController>();
        prompt->setUnlockDelegate(this);
        prompt->setPtModel(pt);
        prompt->setMyInfoObject(policy);
        prompt->setTitleTranslationKey(QString());
        prompt->applyNavigationTitle(QStringLiteral("titleUnlockPassword"));
        // A guarded pointer, which turns null by itself when the prompt is destroyed.
        m_passwordVC = prompt;
        prompt->presentFromMyViewController(this);
    }
    // Also reached with the prompt open: the edit is refused for now and is not resumed after the
    // unlock, which only refreshes the rows. The user has to ask for the column again.
    return false;
}

void TransactionMainTableViewController::documentViewPolicyPasswordVerifyViewControllerDidUnlock(
    DocumentViewPolicyPasswordVerifyViewController* vc)
{
    Q_UNUSED(vc)
    refreshRows();
}

bool TransactionMainTableViewController::shouldEditColumnForPtModelFromTextEditView(const QString& column,
                                                                                   const std::shared_ptr<Pt>& pt,
                                                                                   QWidget* editView)
{
    // The finalized check comes before the policy check, so a finished document does not ask for a
    // password that could not help.
    if (!m_tranObject || !pt || column.isEmpty() || m_tranObject->isFinalized())
        return false;
    if (!checkDocViewPolicyForColumnAndPtModelFromView(column, pt, editView))
        return false;
    std::shared_ptr<ModelDataPicker> modelDataPicker;
    if (column == kJustificationColumn) {
        RecordList rows;
        for (const auto& justification : Justification::fetchAllJustifications())
            rows.append(justification);
        modelDataPicker = ModelDataPicker::initWithPickerClassNameAndResultsArray(
            Justification::staticRecordClass().className, rows);
        modelDataPicker->setTitleTranslationKey(QStringLiteral("labelJustification"));
        // A line without a justification opens the picker with nothing preselected; otherwise the
        // record is looked up by the code on the line.
        modelDataPicker->applyPreselectedRecords(
            pt->justification().isEmpty() ? RecordList{}
                                          : RecordList{Justification::cachedJustification(pt->justification())});
    } else if (column == kBatchNumberColumn) {
        const auto entries = batchEntriesForItem(pt->item());
        modelDataPicker = ModelDataPicker::initWithPickerObjects(entries);
        modelDataPicker->setTitleTranslationKey(QStringLiteral("labelItemBatchNumber"));
        for (const auto& entry : entries) {
            // Matched by batch number. If the line's number is not among the item's batches,
            // nothing is preselected.
            if (entry->code() == pt->batch_number())
                modelDataPicker->applyPreselectedObjects({entry});
        }
    } else {
        shouldReloadViewForColumnAndPtModelFromTextEditView(column, pt, editView);
        // True means the request was passed on, not that an editor opened: the base version of the
        // hook does nothing.
        return true;
    }
    // Only the justification and batch branches get here, so modelDataPicker has been set.
    auto* picker = newFromXib<ModelDataPickerTableViewController>();
    picker->setModelDataPicker(modelDataPicker);
    picker->setDelegate(this);
    picker->setShouldShowHideSearchForResultsCount(true);
    picker->addNavigationItemType(XLNNavigationItem::Close);
    // The choice comes back later through the delegate call, which carries only the picker and the
    // item. This map tells the receiver which line, column and field it belongs to.
    QVariantMap info;
    // Stored under the base record type, so it has to be read back as a shared pointer to
    // PersistentRecord and then cast to the line.
    info.insert(QStringLiteral("model"), QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(pt)));
    info.insert(QStringLiteral("column"), column);
    // A plain pointer that does not keep the field alive, so it may be used only while the field
    // still exists.
    info.insert(QStringLiteral("textField"), QVariant::fromValue(static_cast<QObject*>(editView)));
    picker->setMyInfoObject(info);
    presentDataPickerViewControllerFromTextEditViewForPtModelAndColumn(picker, editView, pt, column);
    return true;
}

void TransactionMainTableViewController::shouldReloadViewForColumnAndPtModelFromTextEditView(
    const QString& column, const std::shared_ptr<Pt>& pt, QWidget* editView)
{
    Q_UNUSED(column) Q_UNUSED(pt) Q_UNUSED(editView)
}

void TransactionMainTableViewController::presentDataPickerViewControllerFromTextEditViewForPtModelAndColumn(
    ModelDataPickerTableViewController* picker, QWidget* editView, const std::shared_ptr<Pt>& pt,
    const QString& column)
{
    Q_UNUSED(editView) Q_UNUSED(pt) Q_UNUSED(column)
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::AlmostFull, this);
}

bool TransactionMainTableViewController::applyValueForModelAndColumn(const QVariant& value,
                                                                     const std::shared_ptr<Pt>& pt,
                                                                     const QString& column, Error* error)
{
    if (!pt || column.isEmpty())
        return false;
    // Membership goes by identity: a copy with the same values as a document line is not found and
    // is handled as a working copy. With no document loaded, every line is.
    if (m_tranObject && m_tranObject->ptModelsArray().contains(pt)) {
        Error e;
        if (m_tranObject->refreshTransactionModelWithValueForColumn(pt, value, column, &e))
            return true;
        // A caller that passes an error object receives the refusal and has to show it; without
        // one the alert appears here. Either way the result is false.
        if (error)
            *error = e;
        else if (e)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(e, QStringLiteral("alertTitleError"),
                                                                               this);
        return false;
    }
    // A working copy: its own amounts follow, the document is left alone until the copy is committed.
    static const QStringList numbers = {QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("disc_perc"),
                                        QStringLiteral("disc_value")};
    // These four go through the line's own handler for user input, as optional numbers. For
    // example, a new "qty" on a copy takes this path, while "batch_number" is stored as it came.
    if (numbers.contains(column))
        pt->didUserUpdateColumnWithValue(column, optionalNumber(value));
    else
        pt->setColumnValue(column, value);
    // Must follow the assignment, since the amounts are worked out from the new value. This path
    // does not refuse a value, so it ends in true.
    pt->calculateValues();
    return true;
}

void TransactionMainTableViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    // The choice is dropped here. A subclass that wants it applied overrides this, reads the line
    // and column from the picker's info object and can pass the value to
    // applyValueForModelAndColumn.
    Q_UNUSED(picker) Q_UNUSED(item)
}
