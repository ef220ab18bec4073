/*
 * Drives the lines list of a sale: a tap on a row opens the line editor, a tap on a quantity opens
 * the number pad, and what the cashier enters or picks goes to the line through
 * applyValueForModelAndColumn. Guarded pointers remember the editor and the last pad, so that a
 * second one is not opened over the first and a picker or a reload finds the editor while it
 * exists. A salesman change only raises a flag, which the next appearance turns into one reload.
 * The bounds of a pad depend on the document, so they are asked for again each time a pad is
 * built.
 */
#include "retail/sale/ui/lines/SalesViewController.h"

#include "core/NumberMethods.h"
#include "records/Dt.h"
#include "records/ItemBatch.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "retail/shared/GlobalsRetail.h"
#include "transaction/ReqTranScenarioPerDocMethods.h"
#include "transaction/TransactionsObject.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QLineEdit>

SalesViewController::SalesViewController(QWidget* parent)
    : TransactionMainTableViewController(parent)
{
}

void SalesViewController::viewDidLoad()
{
    TransactionMainTableViewController::viewDidLoad();
    // notificationCenter receives this one and leaves the reload to viewWillAppear.
    registerNotification(GlobalsRetail::UpdateAttendanceSalesmanNotif);
}

void SalesViewController::viewWillAppear()
{
    TransactionMainTableViewController::viewWillAppear();
    // The flag is lowered before the reload, so a notification that arrives while the rows are
    // rebuilt asks for another reload instead of being wiped out by this one.
    if (m_shouldRefreshTransactionsTableView) {
        m_shouldRefreshTransactionsTableView = false;
        reloadData();
    }
}

void SalesViewController::notificationCenter(const Notification& notification)
{
    TransactionMainTableViewController::notificationCenter(notification);
    // The rows follow at the next appearance, not under the cashier's hands.
    if (notification.name == GlobalsRetail::UpdateAttendanceSalesmanNotif)
        m_shouldRefreshTransactionsTableView = true;
}

void SalesViewController::applySkin()
{
    TransactionMainTableViewController::applySkin();
}

TransactionMainTableViewCell* SalesViewController::getTranCellNib(QWidget* parent)
{
    // The casts to SalesTableViewCell elsewhere in this class rest on the rows being made here.
    return newFromXib<SalesTableViewCell>(parent);
}

void SalesViewController::prepareCellWithPtAtIndexPath(TransactionMainTableViewCell* cell, const std::shared_ptr<Pt>& pt,
                                                       int row)
{
    // The base prepares the row first; the delegate is then set at each preparation, because
    // without it the quantity button of the row would have nobody to report to.
    TransactionMainTableViewController::prepareCellWithPtAtIndexPath(cell, pt, row);
    if (auto* salesCell = qobject_cast<SalesTableViewCell*>(cell))
        salesCell->setXlnCellDelegate(this);
}

void SalesViewController::didSelectCellAtIndexPathWithCellPt(int row, const std::shared_ptr<Pt>& pt)
{
    Q_UNUSED(row)
    openLineEditorForPt(pt);
}

SalesItemDetailsViewController* SalesViewController::openLineEditorForPt(const std::shared_ptr<Pt>& pt)
{
    // One editor at a time: the pointer empties itself when the editor is destroyed, and only then
    // does a tap open the next one. A missing line or document opens nothing.
    if (!pt || !tranObject() || m_salesItemDetailsVC)
        return nullptr;
    auto* editor = newFromXib<SalesItemDetailsViewController>();
    // The parent and the line are set before the editor is presented, so it has its data when it
    // appears.
    editor->setParentVC(this);
    editor->loadWithTransactionObjectForPtModel(tranObject(), pt);
    // QMargins takes left, top, right, bottom, so 50 is the top inset and 108 the bottom one.
    auto* container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        editor, false, this, true, QSize(), QMargins(112, 50, 112, 108));
    // Being the container's delegate is what brings its dismissal back to this class, where the
    // search bar gets the focus again.
    if (container)
        container->addDelegate(this);
    m_salesItemDetailsVC = editor;
    return editor;
}

void SalesViewController::selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(const std::shared_ptr<Pt>& pt,
                                                                                        const QString& column,
                                                                                        TransactionMainTableViewCell* cell,
                                                                                        int row)
{
    TransactionMainTableViewController::selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(pt, column, cell,
                                                                                                      row);
    // A quantity chosen this way opens the pad in adding mode, while the quantity button of a row
    // opens it with adding off. A finalized document opens no pad.
    if (tranObject() && !tranObject()->isFinalized() && column == QStringLiteral("qty"))
        presentNumPadVCFromCellForColumnWithAddingValueEnabled(cell, column, true);
}

NumPadViewController* SalesViewController::getNumPadVCForModelAndColumn(const std::shared_ptr<Pt>& pt,
                                                                        const QString& column)
{
    static const QStringList numeric = {QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("disc_perc"),
                                        QStringLiteral("disc_value")};
    // Other columns get no pad, and the callers take the nullptr as a reason to show nothing.
    if (!pt || column.isEmpty() || !numeric.contains(column))
        return nullptr;
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(this);
    // The pad carries the column and the line with it; numPadViewControllerDidTappedButtonCode
    // reads both back to know where the number goes.
    pad->setColumn(column);
    pad->setModel(pt);
    pad->setUseStepper(true);
    pad->setEnableRightLayout(true);
    if (column == QStringLiteral("qty"))
        pad->setDecimalDigits(0);
    const auto tran = tranObject();
    // Without a document or its header the code is empty, and the bounds are then asked for with
    // that empty code.
    const QString doccode = tran && tran->dt() ? tran->dt()->doccode() : QString();
    const auto min =
        ReqTranScenarioPerDocMethods::getMinValueForDoccodeAndColumnNameAndTransactionsObject(doccode, column, tran.get());
    const auto max =
        ReqTranScenarioPerDocMethods::getMaxValueForDoccodeAndColumnNameAndTransactionsObject(doccode, column, tran.get());
    // A missing or zero bound is no bound.
    if (min && *min != 0)
        pad->applyMinValue(min);
    // With a minimum of 0 and a maximum of 10, for example, only the 10 is applied.
    if (max && *max != 0)
        pad->applyMaxValue(max);
    // The pad starts from the value the line has now.
    pad->applySelectedNumber(optionalNumber(pt->columnValue(column)));
    return pad;
}

NumPadViewController* SalesViewController::presentNumPadVCFromCellForColumnWithAddingValueEnabled(
    TransactionMainTableViewCell* cell, const QString& column, bool adding)
{
    // One tap, one pad.
    if (!cell || (m_numPad && m_numPad->isVisible()))
        return nullptr;
    // The line comes from the row itself, so the pad edits what that row shows, whatever its index
    // has become.
    auto* pad = getNumPadVCForModelAndColumn(cell->ptModel(), column);
    if (!pad)
        return nullptr;
    pad->setNumPadTitle(QStringLiteral("labelQty"));
    pad->setIsAddingValue(adding);
    // Remembered before it is shown, and only when a pad was really made: a refused column leaves
    // the earlier pointer as it was.
    m_numPad = pad;
    pad->presentAsKeyboardFromViewController(this);
    return pad;
}

// The row takes the focus first, even when one of the checks below then refuses the edit. The
// checks go from the document to the button, the line and the row, and the document's view policy
// is asked last, once nothing else stands in the way.
void SalesViewController::xlnTableViewCellDidButtonTappedWithButtonTypeAtIndexPath(SalesTableViewCell* cell,
                                                                                  XLNButton* button,
                                                                                  const QString& buttonType, int row)
{
    Q_UNUSED(row)
    applyFocusToTransactionCell(cell);
    const auto tran = tranObject();
    if (!tran || tran->isFinalized() || buttonType != QStringLiteral("qty") || !button)
        return;
    // The line travels on the button as a property; anything there that is not a Pt becomes null
    // in the cast and ends the tap.
    const auto pt = std::dynamic_pointer_cast<Pt>(button->property("userInfoObject").value<std::shared_ptr<PersistentRecord>>());
    if (!pt || pt->isProtectedItem() || !cell->isQuantityEditable())
        return;
    if (!checkDocViewPolicyForColumnAndPtModelFromView(QStringLiteral("qty"), pt, cell))
        return;
    presentNumPadVCFromCellForColumnWithAddingValueEnabled(cell, QStringLiteral("qty"), false);
}

void SalesViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code)
{
    // The other keys change only what the pad shows; the line is written once, on Done.
    if (code != NUMPAD_BUTTON_DONE || !pad)
        return;
    const auto pt = std::dynamic_pointer_cast<Pt>(pad->model());
    const auto number = pad->getNumberValue();
    // A pad without a number passes an invalid QVariant, which keeps "no value" apart from a typed
    // 0.
    applyValueForModelAndColumn(number ? QVariant(*number) : QVariant(), pt, pad->column());
}

void SalesViewController::presentDataPickerViewControllerFromTextEditViewForPtModelAndColumn(
    ModelDataPickerTableViewController* picker, QWidget* editView, const std::shared_ptr<Pt>& pt, const QString& column)
{
    Q_UNUSED(editView) Q_UNUSED(pt) Q_UNUSED(column)
    // Over the editor while it is open, else over the list.
    XLNViewController* from = m_salesItemDetailsVC ? static_cast<XLNViewController*>(m_salesItemDetailsVC.data()) : this;
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::AlmostFull, from);
}

void SalesViewController::shouldReloadViewForColumnAndPtModelFromTextEditView(const QString& column,
                                                                              const std::shared_ptr<Pt>& pt,
                                                                              QWidget* editView)
{
    Q_UNUSED(pt)
    if (auto* cell = qobject_cast<SalesTableViewCell*>(editView)) {
        // A row as the edit view means the edit began in the list, so the pad opens on it and the
        // editor is not touched, even if the column turns out to have no pad.
        presentNumPadVCFromCellForColumnWithAddingValueEnabled(cell, column, false);
        return;
    }
    if (m_salesItemDetailsVC)
        m_salesItemDetailsVC->reloadAndSelectCell();
}

void SalesViewController::selectValueForPtModelAndColumnFromSalesItemDetailsCell(const std::shared_ptr<Pt>& pt,
                                                                                  const QString& column,
                                                                                  SalesItemDetailsTableViewCell* cell)
{
    if (!cell)
        return;
    // The editor's text field stands in for the edit view, so this edit takes the same path as one
    // begun in the list.
    shouldEditColumnForPtModelFromTextEditView(column, pt, cell->detailDescrTextField());
}

void SalesViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                                             const std::shared_ptr<ModelDataPickerObject>& item)
{
    // The base handles the result first; what follows adds the columns this list knows.
    TransactionMainTableViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(picker, item);
    view()->setEnabled(true);
    // The picker's info map says what the choice was for: the line under "model", its column under
    // "column" and the field to fill under "textField". Without a picker the map is empty and no
    // value is written here.
    const QVariantMap info = picker ? picker->myInfoObject().toMap() : QVariantMap{};
    const auto pt = std::dynamic_pointer_cast<Pt>(info.value(QStringLiteral("model")).value<std::shared_ptr<PersistentRecord>>());
    const QString column = info.value(QStringLiteral("column")).toString();
    // The field may be gone with its editor: every reference is checked.
    QPointer<QObject> textField = info.value(QStringLiteral("textField")).value<QObject*>();
    if (pt && !column.isEmpty() && item) {
        QString shown;
        QString value;
        // The field shows words and the line keeps the code: an item with code "R1" and
        // description "Damaged" shows "Damaged" and stores "R1". Without a description the code
        // serves as both.
        if (column == QStringLiteral("justification")) {
            shown = item->descr().isEmpty() ? item->code() : item->descr();
            value = item->code();
        } else if (column == QStringLiteral("batch_number")) {
            // An item that carries no batch leaves the value empty, and then nothing is applied
            // below.
            if (const auto batch = item->objectRecord<ItemBatch>()) {
                shown = batch->batch_number();
                value = batch->batch_number();
            }
        }
        if (!value.isEmpty()) {
            // The field is only display and may be missing; the line gets its value either way.
            if (auto* field = qobject_cast<QLineEdit*>(textField.data()))
                field->setText(shown);
            applyValueForModelAndColumn(value, pt, column);
        }
    }
    // Done whether or not a value was applied, so an open editor shows the line as it stands now.
    if (m_salesItemDetailsVC) {
        m_salesItemDetailsVC->reloadDetailsTableView();
        m_salesItemDetailsVC->refreshAlertView();
    }
}

void SalesViewController::documentViewPolicyPasswordVerifyViewControllerDidUnlock(
    DocumentViewPolicyPasswordVerifyViewController* vc)
{
    TransactionMainTableViewController::documentViewPolicyPasswordVerifyViewControllerDidUnlock(vc);
    // What the password unlocked may concern the field in the editor, so its rows are built again.
    if (m_salesItemDetailsVC)
        m_salesItemDetailsVC->reloadAndSelectCell();
}

void SalesViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container) Q_UNUSED(vc) Q_UNUSED(returnedObject)
    shouldSearchBarBecomeFirstResponder(true);
}
