/*
 * Lists the back office's documents for the given criteria, lets the user choose several, and
 * makes one receipt of them. The list is read when the view appears with a refresh due; Done
 * builds the records in the background, and finishReceipt saves them, announces the receipt and
 * closes the screen. m_working is raised for either background job and keeps a second one from
 * starting until the first has answered. The choice is held in m_selected, apart from the cells,
 * which are made anew whenever the table asks.
 */
#include "retail/goodsreceipt/ui/ReceiptDocSelectionViewController.h"

#include "retail/goodsreceipt/docs/ReceiptDocSelectionWork.h"
#include "retail/goodsreceipt/ui/ReceiptDocSelectionTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "core/NotificationCenter.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"

#include <QVBoxLayout>

ReceiptDocSelectionViewController::ReceiptDocSelectionViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Only marks the list as due; the read itself waits for viewWillAppear or a call of
// refreshDocListData. Criteria without a policy do not raise the mark, nor do they clear one
// already raised.
void ReceiptDocSelectionViewController::setCriteriaDictionary(const QVariantMap& criteria)
{
    m_criteria = criteria;
    if (!m_shouldRefresh && !criteria.value(QStringLiteral("policy")).toString().isEmpty())
        m_shouldRefresh = true;
}

void ReceiptDocSelectionViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = newFromXib<ReceiptDocSelectionTableViewCell>(view());
    m_header->loadAsHeader();
    layout->addWidget(m_header);
    m_tableView = new XLNTableView(view());
    m_tableView->setDataSource(this);
    m_tableView->setAllowsMultipleSelection(true);
    m_tableView->setEmptyTranslationKey(QStringLiteral("labelNoResults"));
    layout->addWidget(m_tableView, 1);
}

void ReceiptDocSelectionViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelTitleReceiptDocumentSelection"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Back, QStringLiteral("back"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonDone"));
    // Nothing is chosen yet; applyDoneEnabled takes over once there is a list.
    rightBarButtonEnable(false);
}

void ReceiptDocSelectionViewController::viewWillAppear()
{
    if (m_shouldRefresh)
        refreshDocListData();
}

void ReceiptDocSelectionViewController::refreshDocListData()
{
    // Leaving here keeps m_shouldRefresh as it was, so a refresh that is due is tried again at the
    // next appearance.
    if (m_working || ReceiptDocSelectionObject::getDocListProcedureWithCriteria(m_criteria).isEmpty())
        return;
    // Cleared before the read starts, so that new criteria set while it runs can raise it again.
    m_shouldRefresh = false;
    m_working = true;
    XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
    ReceiptDocSelectionWork::loadDocListAsync(m_criteria, this, [this](BackgroundResult<ReceiptDocSelectionWork::DocListResult> read) {
        // A read that threw is told as one that failed: the list may be refreshed again.
        auto result = read.isAnswered() ? std::move(read).value() : ReceiptDocSelectionWork::DocListResult{{}, read.error()};
        m_working = false;
        m_docs = result.error ? ReceiptDocSelectionObjects() : result.documents;
        // The choice holds pointers into the old list. The new list has other objects even for the
        // same documents, so an old choice would match no row.
        m_selected.clear();
        m_tableView->reloadData();
        applyDoneEnabled();
        XLNProgressHUD::hideHUDForView(view());
        // A cancelled read that carries no error gives no alert; it marks the list as due again.
        if (result.error)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                result.error, QStringLiteral("alertTitleErrorReceiptDocSelectionRefreshData"), this);
        else if (read.isCancelled())
            m_shouldRefresh = true;
        // Sent after success, failure and cancellation alike, once the screen is ready for use
        // again.
        emit docListRefreshed();
    });
}

int ReceiptDocSelectionViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_docs.size());
}

XLNTableViewCell* ReceiptDocSelectionViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                   const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<ReceiptDocSelectionTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("ReceiptDocSelectionTableViewCellIdentifier"));
    // A row outside the list gives a null pointer, hence the checks of `doc` below.
    const auto doc = m_docs.value(indexPath.row);
    cell->setModelObject(doc);
    cell->shouldEnableCellSelection(doc && doc->isSelectable());
    // A new cell knows nothing of earlier taps, so its selected state is restored from m_selected.
    if (doc && m_selected.contains(doc))
        cell->setSelected(true);
    return cell;
}

// Brings m_selected in line with the cell's state after a tap. Documents are kept in the order
// they were chosen, and that is the order in which the receipt is built: choosing A and B, then
// taking A off and on again, gives B, A.
void ReceiptDocSelectionViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                        const XLNIndexPath& indexPath)
{
    const auto doc = m_docs.value(indexPath.row);
    XLNTableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath);
    if (!doc || !cell)
        return;
    if (!doc->isSelectable()) {
        // A pending or completed document (or one the back office did not name) cannot be chosen: the tap
        // says why.
        cell->setSelected(false);
        tableView->deselectRowAtIndexPath(indexPath);
        const QString why = doc->isPending()     ? QStringLiteral("alertMessageReceiptDocPending")
                            : doc->isCompleted() ? QStringLiteral("alertMessageReceiptDocCompleted")
                                                 : QStringLiteral("alertMessageReceiptDocUnnamed");
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          why, this);
    } else if (cell->isSelected()) {
        // A document listed twice would be built twice into the receipt.
        if (!m_selected.contains(doc))
            m_selected.append(doc);
    } else {
        m_selected.removeAll(doc);
    }
    applyDoneEnabled();
}

void ReceiptDocSelectionViewController::applyDoneEnabled()
{
    rightBarButtonEnable(!m_selected.isEmpty() && !m_working);
}

void ReceiptDocSelectionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    // Checked here as well as through the button's state, so a repeated call cannot start a second
    // receipt.
    if (m_selected.isEmpty() || m_working)
        return;
    m_working = true;
    applyDoneEnabled();
    XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
    ReceiptDocSelectionWork::buildReceiptModelsAsync(m_selected, this,
                                                     [this](BackgroundResult<ReceiptDocSelectionWork::ReceiptModelsResult> built) {
                                                         // An answered build may still carry an error of its
                                                         // own, which finishReceipt tells; a failed one has
                                                         // no records, and what remains is a cancellation.
                                                         if (built.isAnswered())
                                                             finishReceipt(built.value().records, built.value().error);
                                                         else if (built.isFailed())
                                                             finishReceipt({}, built.error());
                                                         else
                                                             cancelReceipt();
                                                     });
}

// Ends the work without an alert. The choice is left alone, so Done can be used again.
void ReceiptDocSelectionViewController::cancelReceipt()
{
    m_working = false;
    XLNProgressHUD::hideHUDForView(view());
    applyDoneEnabled();
    emit receiptWorkFinished(false);
}

void ReceiptDocSelectionViewController::finishReceipt(const RecordList& records, const Error& error)
{
    // Reset before the outcome is looked at, so each early return below leaves the screen usable
    // with its choice intact.
    m_working = false;
    XLNProgressHUD::hideHUDForView(view());
    applyDoneEnabled();
    if (error) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            error, QStringLiteral("alertTitleReceiptDocSelectionRefreshDataError"), this);
        emit receiptWorkFinished(false);
        return;
    }
    // No error, yet nothing to save, as when none of the chosen documents had data rows. It also
    // guarantees that records.first() exists further down.
    if (records.isEmpty()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleReceiptDocSelectionNoDetailData"),
            QStringLiteral("alertMessageReceiptDocSelectionNoDetailData"), this);
        emit receiptWorkFinished(false);
        return;
    }
    Error saveError;
    // A failed save returns before the notification, so observers hear only of receipts that were
    // stored.
    if (!updateModelsArray(records, &saveError)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(saveError, QStringLiteral("alertTitleError"),
                                                                            this);
        emit receiptWorkFinished(false);
        return;
    }
    // The first record is the receipt's header and is posted as the object; the full list, header
    // included, goes along under ReceiptNewModelsArrayKey.
    NotificationCenter::defaultCenter().postNotificationName(
        ReceiptTranMasterNewNotif, QVariant::fromValue(records.first()),
        {{ReceiptNewModelsArrayKey, QVariant::fromValue(records)}});
    // Sent before the screen closes, so listeners are told while it is still open.
    emit receiptWorkFinished(true);
    didCloseButtonTapped(nullptr);
}
