/*
 * Lets a cashier tick change cards or vouchers of a print job and sends the ticked ones to print.
 * The job holds both the items and the selection: taps write to the job first, then rows,
 * select-all box and buttons are redrawn from it. A job must be loaded before the first
 * appearance, because the title, the print button and the cleaned-up selection are worked out
 * there. A print runs from didDoneButtonTapped through willPrint to the job, and the job's
 * completion report brings the button back and emits didPrint.
 */
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"

#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "retail/print/ui/PrintersSelectionPicker.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Accepts null, so the result of a failed cast to VoucherTran can be passed in directly and counts
// as having no code.
bool hasVoucherCode(const std::shared_ptr<VoucherTran>& voucher)
{
    return voucher && !voucher->code2().isEmpty();
}

} // namespace

PrintFormItemsSelectionViewController::PrintFormItemsSelectionViewController(QWidget* parent)
    : XLNViewController(parent)
{
    setObjectName(QStringLiteral("printFormItemsSelectionViewController"));
}

void PrintFormItemsSelectionViewController::loadWithPrintFormObject(PrintTranFormObject* job)
{
    m_job = job;
    if (job)
        job->addDelegate(this);
    // Before the first appearance nothing is drawn here, as viewWillAppearForFirstTime fills the
    // list. A later load refreshes the rows only; the title and button key stay as they were set.
    if (hasAppeared() && m_tableView)
        reloadList();
}

bool PrintFormItemsSelectionViewController::canPrintData() const
{
    // Judges the job as a whole, while isPrintableItem judges a single item; printing and row taps
    // need both to agree.
    return m_job && m_job->shouldPrintData();
}

bool PrintFormItemsSelectionViewController::isPrintableItem(const std::shared_ptr<PersistentRecord>& item) const
{
    if (!m_job || !item)
        return false;
    // Must come before the cast below: change cards are not VoucherTran records and would fail the
    // code test.
    if (m_job->formType() == 1)
        return true;
    const auto voucher = std::dynamic_pointer_cast<VoucherTran>(item);
    if (!hasVoucherCode(voucher))
        return false;
    // An unset printed value counts as 0, so such a voucher is printable. With printed at 1 the
    // result is true only when the job allows reprints and the screen was not opened from the sale
    // completion.
    return voucher->printed().value_or(0) == 0 || (m_job->allowsReprint() && !m_fromSalesCompletion);
}

RecordList PrintFormItemsSelectionViewController::itemsArrayToPrint() const
{
    RecordList out;
    if (!m_job)
        return out;
    // Keeps the job's order. The size of this list is also what refreshSelectAllState compares the
    // selection with.
    for (const auto& item : m_job->itemsArray()) {
        if (isPrintableItem(item))
            out << item;
    }
    return out;
}

bool PrintFormItemsSelectionViewController::isAddMode(const std::shared_ptr<PersistentRecord>& item) const
{
    const auto voucher = std::dynamic_pointer_cast<VoucherTran>(item);
    // From the sale completion the code form is offered even for a voucher that has a code;
    // elsewhere only for one still without it. Change cards fail the cast and never get it.
    return voucher && m_job && m_job->autoPrint() == 3 && (m_fromSalesCompletion || !hasVoucherCode(voucher));
}

void PrintFormItemsSelectionViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topView = new QWidget(view());
    m_topView->setObjectName(QStringLiteral("topView"));
    XLNTheme::applyThemeBackgroundColorName(m_topView, QStringLiteral("documentTransformDetailCellHeaderBackgroundColor"));
    auto* top = new QHBoxLayout(m_topView);
    top->setContentsMargins(12, 6, 16, 6);
    top->setSpacing(12);
    m_selectAllButton = new XLNButton(m_topView);
    m_selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    // Being checkable, the button flips its own state before clicked is emitted, and
    // didSelectAllButtonTapped reads that new state.
    m_selectAllButton->setCheckable(true);
    m_selectAllButton->applyButtonStyle(XLNButton::Secondary);
    m_selectAllButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_selectAllImageView = new XLNImageView(m_selectAllButton);
    m_selectAllImageView->setFixedSize(28, 28);
    m_selectAllImageView->move(10, 10);
    // The picture lies on top of the button, so it lets mouse events through to the button
    // beneath.
    m_selectAllImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectAllImageView->setImageNameForState(QStringLiteral("completedImageView"), 4);
    m_selectAllImageView->applyTintColorName(QStringLiteral("documentViewPolicyUnlockAllLinesCheckBackgroundColor"));
    PrintFormItemsSelectionTableViewCell::applyCheckImageState(m_selectAllImageView, 0);
    connect(m_selectAllButton, &QPushButton::clicked, this, [this] { didSelectAllButtonTapped(); });
    m_selectAllLabel = new XLNLabel(QStringLiteral("labelAll"), m_topView);
    m_previewButton = new XLNButton(QStringLiteral("labelPreviewPrintForm"), m_topView);
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    m_previewButton->applyButtonStyle(XLNButton::Secondary);
    m_previewButton->setMinimumHeight(XLNMinimumTouchSize);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { didPreviewButtonTapped(); });
    top->addWidget(m_selectAllButton);
    // The stretch of 1 gives the label the spare width, which keeps the preview button at the far
    // end.
    top->addWidget(m_selectAllLabel, 1);
    top->addWidget(m_previewButton);
    layout->addWidget(m_topView);
    m_tableView = new XLNTableView(view());
    m_tableView->setObjectName(QStringLiteral("printItemDetailsTableView"));
    m_tableView->setAllowsMultipleSelection(true);
    m_tableView->setCustomSeparatorStyle(true);
    // The table has no data source yet; viewWillAppearForFirstTime sets it once the job's items
    // are prepared.
    layout->addWidget(m_tableView, 1);
}

void PrintFormItemsSelectionViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    // The code below uses m_topView and m_tableView without null tests, so the view has to exist
    // by now.
    loadViewIfNeeded();
    bool removeTopView = false;
    // Without a job neither branch below may run, since both use m_job unchecked. The button key
    // then stays empty and the top bar is hidden.
    const quint64 formType = m_job ? m_job->formType() : PrintTranFormObject::NoFormType;
    if (formType == 1) {
        QList<std::shared_ptr<Pt>> lines;
        for (const auto& item : m_job->itemsArray()) {
            if (auto line = std::dynamic_pointer_cast<Pt>(item))
                lines << line;
        }
        // The list shares the job's own records, so what is applied to them here is in place when
        // reloadList builds the rows.
        PrintTranFormMethods::applyItemBarcodeToPtModelsArray(lines);
        m_titleKey = QStringLiteral("labelChangeCards");
        m_buttonKey = QStringLiteral("buttonPrint");
    } else if (formType == 2) {
        const RecordList vouchers = m_job->itemsArray();
        // Reprint needs all three conditions. Coming from the sale completion always leads to the
        // other branch, in line with isPrintableItem refusing printed vouchers there.
        if (!m_fromSalesCompletion && m_job->isPrinted() && m_job->allowsReprint()) {
            m_titleKey = QStringLiteral("labelTitleReprintVouchers");
            m_buttonKey = QStringLiteral("buttonReprint");
        } else {
            m_titleKey = QStringLiteral("labelTitlePrintVouchers");
            // One unprinted voucher is enough for a Print button: printed values 1, 0 give
            // "buttonPrint", while 1, 1 leave the key empty, and the screen then only lists the
            // vouchers.
            for (const auto& item : vouchers) {
                const auto voucher = std::dynamic_pointer_cast<VoucherTran>(item);
                if (voucher && voucher->printed().value_or(0) == 0) {
                    m_buttonKey = QStringLiteral("buttonPrint");
                    break;
                }
            }
        }
        // Overrides the choice made above: when the job has vouchers but nothing to print, the
        // screen becomes a plain list with no print button. An empty voucher list keeps the title
        // already set.
        if (!vouchers.isEmpty() && !m_job->shouldPrintData()) {
            m_titleKey = QStringLiteral("labelVouchers");
            m_buttonKey.clear();
            removeTopView = true;
        }
    }
    // The selection starts as what can be printed of it: no voucher without a code, none printed that
    // may not be printed again.
    if (m_job) {
        RecordList kept;
        for (const auto& item : m_job->selectedItemsMutableArray()) {
            if (isPrintableItem(item))
                kept << item;
        }
        // The kept items are a subset of the selection, so a different size is enough to show that
        // something was dropped. With 3 selected and 1 not printable, 2 are written back.
        if (kept.size() != m_job->selectedItemsMutableArray().size())
            m_job->applySelectedItems(kept);
    }

    applyNavigationTitle(m_titleKey);
    addNavigationItemType(XLNNavigationItem::Close);
    if (m_buttonKey.isEmpty() || removeTopView) {
        // Nothing to choose for: the bar with select all and preview goes.
        m_topView->hide();
    } else {
        xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, m_buttonKey);
        // Runs after the navigation item is added, because it sets the enabled state of that very
        // button.
        checkAndEnableButtons();
    }
    // Has to follow the pruning above, or items that cannot be printed would be counted as
    // selected.
    refreshSelectAllState();
    // Set only now, so the first rows are built from records with their barcodes and from the
    // cleaned-up selection.
    m_tableView->setDataSource(this);
    reloadList();
}

void PrintFormItemsSelectionViewController::reloadList()
{
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    // The list keeps the rows it had selected; the rows follow the job's selection instead.
    for (int row = 0; row < m_tableView->numberOfRowsInSection(0); ++row) {
        if (auto* cell = cellAt(row))
            cell->setSelected(m_job && m_job->isSelectedItem(cell->printItem()));
    }
}

void PrintFormItemsSelectionViewController::refreshSelectAllState()
{
    const qsizetype selected = m_job ? m_job->selectedItemsMutableArray().size() : 0;
    // Comparing counts is enough as long as the selection holds printable items only. With 3
    // printable, 2 selected gives off and 3 gives on; 0 of 0 stays off because of the first test.
    applySelectAllState(selected > 0 && selected == itemsArrayToPrint().size());
}

void PrintFormItemsSelectionViewController::applySelectAllState(bool on)
{
    if (!m_selectAllButton)
        return;
    // setChecked does not emit clicked, so setting the state from code does not run
    // didSelectAllButtonTapped again.
    m_selectAllButton->setChecked(on);
    PrintFormItemsSelectionTableViewCell::applyCheckImageState(m_selectAllImageView, on ? 4 : 0);
}

void PrintFormItemsSelectionViewController::checkAndEnableButtons()
{
    const bool chosen = m_job && !m_job->selectedItemsMutableArray().isEmpty();
    // With an empty key no print item was added to the navigation bar, so there is none to enable.
    if (!m_buttonKey.isEmpty())
        rightBarButtonEnable(chosen);
    if (m_previewButton)
        m_previewButton->setEnabled(chosen);
    // Depends on what could be selected, not on what is: with nothing ticked the button must still
    // work to tick everything.
    if (m_selectAllButton)
        m_selectAllButton->setEnabled(!itemsArrayToPrint().isEmpty());
}

PrintFormItemsSelectionTableViewCell* PrintFormItemsSelectionViewController::cellAt(int row) const
{
    // Gives null when there is no table, no cell for the row or a cell of another class, so
    // callers test the result. The list has a single section, 0.
    return m_tableView ? qobject_cast<PrintFormItemsSelectionTableViewCell*>(m_tableView->cellForRowAtIndexPath({0, row}))
                       : nullptr;
}

int PrintFormItemsSelectionViewController::tableViewNumberOfRowsInSection(XLNTableView*, int)
{
    return m_job ? int(m_job->itemsArray().size()) : 0;
}

XLNTableViewCell* PrintFormItemsSelectionViewController::tableViewCellForRowAtIndexPath(XLNTableView*,
                                                                                       const XLNIndexPath& indexPath)
{
    const RecordList items = m_job ? m_job->itemsArray() : RecordList();
    // Without a job the list is empty and this returns for every row, which is why m_job can be
    // used unchecked further down.
    if (indexPath.row < 0 || indexPath.row >= items.size())
        return nullptr;
    const auto item = items.at(indexPath.row);
    auto* cell = new PrintFormItemsSelectionTableViewCell;
    cell->setReuseIdentifier(QStringLiteral("printFormItemsSelectionTableViewCellIdentifier"));
    // Rows a voucher job cannot print are only listed.
    const bool checkable = canPrintData() ? isPrintableItem(item) : m_job->formType() == 1;
    cell->setPrintItem(item, checkable, isAddMode(item));
    // The tick comes from the job, so a row that is built again shows the current choice.
    cell->setSelected(m_job->isSelectedItem(item));
    cell->setPrintFormItemsSelectionCellDelegate(this);
    return cell;
}

void PrintFormItemsSelectionViewController::tableViewDidSelectRowAtIndexPath(XLNTableView*, const XLNIndexPath& indexPath)
{
    auto* cell = cellAt(indexPath.row);
    if (!cell || !m_job)
        return;
    // A row that cannot be printed may still be tapped; the tap must leave the job's selection
    // unchanged.
    if (!canPrintData() || !isPrintableItem(cell->printItem())) {
        // The list flipped the row already: it goes back to what the job holds.
        cell->setSelected(m_job->isSelectedItem(cell->printItem()));
        return;
    }
    // Tapping the row ends in the same handler as tapping its check control. The handler goes by
    // the button's checked state, so that must already show the new choice.
    printFormItemsSelectionCellDidButtonTapped(cell, cell->selectButton());
}

void PrintFormItemsSelectionViewController::printFormItemsSelectionCellDidButtonTapped(
    PrintFormItemsSelectionTableViewCell* cell, XLNButton* button)
{
    if (!m_job || !cell || !button)
        return;
    const RecordList items = m_job->itemsArray();
    // The item is looked up by row in the job's current list, and the range test drops a cell
    // whose row no longer exists there.
    const int row = cell->indexPath().row;
    if (row < 0 || row >= items.size())
        return;
    const auto item = items.at(row);
    // A ticked item that is not printable falls into the removal branch, so it cannot enter or
    // stay in the selection.
    if (button->isChecked() && isPrintableItem(item))
        m_job->addSelectedItem(item);
    else
        m_job->removeSelectedItem(item);
    // Shows what the job now holds, which undoes the tick if the item was refused.
    cell->setSelected(m_job->isSelectedItem(item));
    refreshSelectAllState();
    checkAndEnableButtons();
}

void PrintFormItemsSelectionViewController::didSelectAllButtonTapped()
{
    if (!m_job)
        return;
    // The button already flipped itself.
    const bool on = m_selectAllButton->isChecked();
    // Replaces the whole selection: on takes every printable item, off empties it.
    m_job->applySelectedItems(on ? itemsArrayToPrint() : RecordList());
    // If nothing was printable the selection is still empty, and the button that flipped itself on
    // goes back to off.
    applySelectAllState(on && !m_job->selectedItemsMutableArray().isEmpty());
    checkAndEnableButtons();
    reloadList();
}

void PrintFormItemsSelectionViewController::didPreviewButtonTapped()
{
    if (!m_job || m_job->selectedItemsMutableArray().isEmpty())
        return;
    auto* preview = newFromXib<PrintFormViewController>();
    // The preview works on the same job, so it sees the selection made here.
    preview->loadWithPrintFormObject(m_job);
    TopContainerViewController::presentVCWithSizeFromVC(preview, TopContainerViewController::Large, this);
}

void PrintFormItemsSelectionViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    // The disabled button also blocks a second request: willPrint turns it off and it stays off
    // until the job reports.
    if (!canPrintData() || m_buttonKey.isEmpty() || !xlnNavigationItem()->isRightBarButtonEnabled())
        return;
    // Only what may be printed goes out, whatever changed since the rows were drawn.
    RecordList chosen;
    for (const auto& item : m_job->selectedItemsMutableArray()) {
        if (isPrintableItem(item))
            chosen << item;
    }
    if (chosen.size() != m_job->selectedItemsMutableArray().size())
        m_job->applySelectedItems(chosen);
    // Leaves before willPrint, because with nothing sent no report would come to take the progress
    // indicator down.
    if (chosen.isEmpty()) {
        checkAndEnableButtons();
        return;
    }
    // Called before the zero timer, so control returns to the event loop with the indicator up and
    // the button off before the printing starts.
    willPrint();
    QPointer<PrintFormItemsSelectionViewController> self(this);
    // The job may be destroyed before the timer fires. No completion report would follow then, so
    // the indicator is removed here instead.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_job)
            self->m_job->printFromVC(self);
        else if (self)
            XLNProgressHUD::dismissForView(self->view());
    });
}

void PrintFormItemsSelectionViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job,
                                                                                    bool success, const Error& error)
{
    // Reports of a job that this screen has since replaced must not change its buttons or
    // indicator.
    if (job != m_job)
        return;
    // The error is shown at once by the screen that asked for the print (the preview prints the same job);
    // with several printers for the form it is the choice among them.
    const bool askedHere = m_printRequested;
    // Cleared before the error is shown, since choosing another printer can call willPrint, which
    // sets the flag again; clearing it afterwards would lose that new request.
    m_printRequested = false;
    if (askedHere && !error.isNull())
        job->showPrintingError(error, this);
    QPointer<PrintFormItemsSelectionViewController> self(this);
    // Deferred to the next pass of the event loop, then the job's state is read afresh. While it
    // is printing again, the indicator stays up and the button stays off.
    QTimer::singleShot(0, this, [self, success] {
        // Gone, or already printing again on the printer just chosen.
        if (!self || (self->m_job && self->m_job->printingStatus() == PrintTranFormObject::Printing))
            return;
        // Vouchers printed once stay printed; a reprint or a change card may be asked again.
        const bool printedOnce = success && self->m_job && self->m_job->formType() == 2
            && self->m_buttonKey == QStringLiteral("buttonPrint");
        // After a successful first print of vouchers the button stays off. After a failure, a
        // reprint or a change card it comes back, provided something is still selected.
        self->rightBarButtonEnable(!printedOnce && self->m_job && !self->m_job->selectedItemsMutableArray().isEmpty());
        XLNProgressHUD::dismissForView(self->view());
        // Emitted for failures too, and also when the print of this job was asked for by another
        // screen.
        emit self->didPrint(success);
    });
}

void PrintFormItemsSelectionViewController::printFormItemsSelectionCellDidAddVoucherButtonTapped(
    PrintFormItemsSelectionTableViewCell* cell, XLNButton*)
{
    if (!cell)
        return;
    auto* form = newFromXib<ItemsAddVoucherViewController>();
    // Through the delegate, itemsAddVoucherVCDidRefreshValueForVoucherTran learns that a voucher
    // changed and updates the list.
    form->setDelegate(this);
    // The job and voucher are handed over only for a real voucher row; otherwise the form opens
    // without either.
    if (const auto voucher = std::dynamic_pointer_cast<VoucherTran>(cell->printItem())) {
        form->setPrintFormObject(m_job);
        form->setVoucherTran(voucher);
    }
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        form, false, this, true, QSize(400, 300),
        QMargins(TopContainerViewController::FreeInset, TopContainerViewController::FreeInset,
                 TopContainerViewController::FreeInset, 350));
}

void PrintFormItemsSelectionViewController::itemsAddVoucherVCDidRefreshValueForVoucherTran(
    ItemsAddVoucherViewController*, const std::shared_ptr<VoucherTran>&)
{
    if (!m_job)
        return;
    // A voucher that has just received its code joins a select-all choice.
    if (m_selectAllButton && m_selectAllButton->isChecked())
        m_job->applySelectedItems(itemsArrayToPrint());
    // Follows the selection change, because the rows copy their ticks from the job. It also
    // rebuilds the check controls, as a new code can make a voucher printable.
    reloadList();
    // The new code may have given the list its first printable item, which enables select all.
    checkAndEnableButtons();
}

void PrintFormItemsSelectionViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    QPointer<PrintFormItemsSelectionViewController> self(this);
    // The callback calls willPrint again because the earlier report may have cleared the request
    // flag and is about to take the indicator down. The guarded pointer covers a screen closed
    // while the picker is open.
    PrintersSelectionPicker::presentForJobFromView(job, printers, rightBarButton(), [self] {
        if (self)
            self->willPrint();
    });
}

void PrintFormItemsSelectionViewController::willPrint()
{
    // Marks the print as asked for here, so the completion report shows its error on this screen.
    m_printRequested = true;
    XLNProgressHUD::showWithStatusAddedToView(QStringLiteral("labelPrinting"), view());
    // No second print while one is out: the button comes back when the job reports.
    rightBarButtonEnable(false);
}

void PrintFormItemsSelectionViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(titleKey, message, this);
}

XLNViewController* PrintFormItemsSelectionViewController::alertViewController() const
{
    // The interface asks for a non-const controller from a const method, hence the cast.
    return const_cast<PrintFormItemsSelectionViewController*>(this);
}
