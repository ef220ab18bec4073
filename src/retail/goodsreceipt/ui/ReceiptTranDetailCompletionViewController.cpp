/*
 * Lists the differences of a receipt box by box and completes the receipt. Loading takes the
 * differences grouped by box number, sorts the box numbers into sections and flattens the groups
 * into one list for the grand total; the table and the summary cell draw from these. Complete
 * either finalizes directly or first creates the documents and opens an editor on one of them,
 * whose finish handler leads back to finalizeReceiptTran. After a successful finalize an alert
 * appears, and answering it leaves the screen.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailCompletionViewController.h"

#include "core/Language.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptTranBoxTitle.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemTableViewCell.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the title of the success alert and the mark by which its answer is recognised later, so the
// two places must use the same key.
const QString kFinalizeCompletedTitle = QStringLiteral("alertTitleReceiptFinalizeCompleted");

} // namespace

// ---- Document editor

ReceiptTranDetailCompletionDocViewController::ReceiptTranDetailCompletionDocViewController(QWidget* parent)
    : SalesMasterViewController(parent)
{
}

void ReceiptTranDetailCompletionDocViewController::loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    m_methods = methods;
    if (!methods)
        return;
    // The completion screen opens this editor only when at least one of the two documents exists,
    // so one of them is found here.
    const auto tran = methods->receiptTran() ? methods->receiptTran() : methods->differenceTran();
    loadWithTransactionObject(tran);
}

void ReceiptTranDetailCompletionDocViewController::viewDidLoad()
{
    SalesMasterViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelTitleTransactionDetails"));
    // The button is on from the start, so a document that needs no change can be confirmed right
    // away.
    rightBarButtonEnable(true);
}

bool ReceiptTranDetailCompletionDocViewController::shouldAddItemWithItemColumnNameFromScenario(
    const std::shared_ptr<EditTableViewItem>& item, const QString& column, bool fromScenario)
{
    const bool base = SalesMasterViewController::shouldAddItemWithItemColumnNameFromScenario(item, column, fromScenario);
    // The item's own column name wins; the argument counts only when the item is null or has no
    // name.
    const QString name = item && !item->columnName().isEmpty() ? item->columnName() : column;
    if (name == QLatin1String("seq_nr")) {
        // A document code without a sequence has its number typed here.
        const auto tran = getSalesTranObject();
        if (tran && !tran->documentSequence())
            return true;
    }
    return base;
}

void ReceiptTranDetailCompletionDocViewController::didRefreshModelsAndDismiss()
{
    // The base takes the edits into the document object and closes the editor; nothing is saved here.
    const auto handler = m_didFinish;
    // The handler was copied to a local before this call because closing may destroy the editor
    // and its members with it. Nothing after this line may touch a member.
    SalesMasterViewController::didRefreshModelsAndDismiss();
    if (handler)
        handler(QStringLiteral("shouldFinalize"));
}

// ---- Completion screen

ReceiptTranDetailCompletionViewController::ReceiptTranDetailCompletionViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

QStringList ReceiptTranDetailCompletionViewController::sortedBoxNumbers(QStringList numbers)
{
    QCollator collator(QLocale(Language::currentLanguage()));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits are compared one at a time, not as whole numbers: "B10" against "b2" is settled by
    // "1" coming before "2".
    collator.setNumericMode(false);
    // Real boxes first; the pseudo boxes (no or unknown box number) after them.
    std::stable_sort(numbers.begin(), numbers.end(), [&collator](const QString& a, const QString& b) {
        const bool pa = isReceiptPseudoBoxNumber(a), pb = isReceiptPseudoBoxNumber(b);
        // When just one of the two is a pseudo box, a comes first exactly if b is the pseudo one.
        // Two pseudo boxes fall through and are ordered by their raw numbers, not by their
        // translated titles.
        if (pa != pb)
            return pb;
        return collator.compare(a, b) < 0;
    });
    return numbers;
}

QString ReceiptTranDetailCompletionViewController::sectionTitleForBoxNumber(const QString& boxNumber)
{
    const QString key = receiptTranBoxTitleKey(boxNumber);
    // Returns finished text, unlike the section header of the table, which gives its label the
    // key.
    return key.isEmpty() ? boxNumber : tr_(key);
}

void ReceiptTranDetailCompletionViewController::loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    m_methods = methods;
    m_items = methods ? methods->getGroupedByBoxDifferencesTranDetailObjectsDictionary()
                      : QMap<QString, ReceiptTranDetailObjects>{};
    // The sections come from the keys of the map, so each section has its entry in m_items.
    m_boxNumbers = sortedBoxNumbers(m_items.keys());
    // Loading can happen more than once; without the clear, the grand total would count the
    // earlier rows again.
    m_total.clear();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        m_total += it.value();
    // Before the view exists the data is only kept: loadView fills the summary from m_total, and
    // viewDidLoad reloads the table.
    if (isViewLoaded()) {
        m_table->reloadData();
        m_summaryCell->loadSummaryViewForCompletionVC(m_methods, false, m_total);
    }
}

ReceiptTranDetailObjects ReceiptTranDetailCompletionViewController::getItemsSortedArrayForBox(
    const QString& boxNumber) const
{
    // Sorts a copy, so m_items keeps its order. The sort is stable: rows of the same item stay in
    // the order they were grouped in. An unknown box number gives an empty list.
    ReceiptTranDetailObjects out = m_items.value(boxNumber);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->item() < b->item(); });
    return out;
}

void ReceiptTranDetailCompletionViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_captionLabel = new XLNLabel(QStringLiteral("labelDifferenceReceipt"), view());
    m_captionLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_captionLabel->setContentsMargins(16, 10, 16, 6);
    column->addWidget(m_captionLabel);
    m_headerCell = newFromXib<ReceiptTranDetailItemTableViewCell>(view());
    m_headerCell->loadAsHeaderForCompletionVC();
    m_headerCell->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    column->addWidget(m_headerCell);
    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("completionTableView"));
    m_table->setDataSource(this);
    m_table->setAllowsSelection(false);
    m_table->setEmptyTranslationKey(QStringLiteral("labelNoDifferences"));
    column->addWidget(m_table, 1);
    m_summaryCell = newFromXib<ReceiptTranDetailItemTableViewCell>(view());
    // The flag is false for the grand total over all boxes and true for the subtotal of one box,
    // as in the table rows.
    m_summaryCell->loadSummaryViewForCompletionVC(m_methods, false, m_total);
    m_summaryCell->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    column->addWidget(m_summaryCell);
}

void ReceiptTranDetailCompletionViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelReceiptTranDetailTitle"));
    // Back fits a screen inside a navigation controller, Close one that was presented alone.
    // Leaving after the success alert makes the same distinction.
    xlnNavigationItem()->addNavigationItemTypeWithImageName(
        xlnNavigationController() ? XLNNavigationItem::Back : XLNNavigationItem::Close, QStringLiteral("back"));
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    // Only an open receipt can be completed, so a closed one, or one without a master record, gets
    // no Complete button.
    if (master && !master->isClosed())
        xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                     QStringLiteral("buttonCompleteReceipt"));
    m_table->reloadData();
}

int ReceiptTranDetailCompletionViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return int(m_boxNumbers.size());
}

// A box with three differences takes four rows: 0 to 2 are the items and row 3 is the subtotal.
int ReceiptTranDetailCompletionViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    // The box's rows, then its subtotal.
    return int(m_items.value(m_boxNumbers.value(section)).size()) + 1;
}

XLNTableViewCell* ReceiptTranDetailCompletionViewController::tableViewCellForRowAtIndexPath(
    XLNTableView* tableView, const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const auto rows = getItemsSortedArrayForBox(m_boxNumbers.value(indexPath.section));
    auto* cell = newFromXib<ReceiptTranDetailItemTableViewCell>();
    // The first index past the items is the subtotal row, which matches the extra row in the
    // count. The subtotal is built from the same sorted rows that are listed above it.
    if (indexPath.row < rows.size()) {
        cell->setReuseIdentifier(QStringLiteral("ReceiptTranDetailItemTableViewCellIdentifier"));
        cell->loadDetailViewWithTranDetailObject(rows.at(indexPath.row), true);
    } else {
        cell->setReuseIdentifier(QStringLiteral("receiptTranDetailDeliveryInfoFooterIdentifier"));
        cell->loadSummaryViewForCompletionVC(m_methods, true, rows);
    }
    return cell;
}

QWidget* ReceiptTranDetailCompletionViewController::tableViewViewForHeaderInSection(XLNTableView* tableView,
                                                                                    int section)
{
    Q_UNUSED(tableView);
    auto* header = new XLNView;
    header->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    header->setMinimumHeight(XLNMinimumTouchSize);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(26, 4, 16, 4);
    auto* title = new XLNLabel(header);
    title->setObjectName(QStringLiteral("sectionTitleLabel"));
    title->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    const QString box = m_boxNumbers.value(section);
    // A pseudo box gets its translation key, a real box its number as plain text.
    const QString key = receiptTranBoxTitleKey(box);
    if (key.isEmpty())
        title->setText(box);
    else
        title->applyTranslationKey(key);
    row->addWidget(title, 1);
    return header;
}

void ReceiptTranDetailCompletionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (!m_methods)
        return;
    if (m_methods->shouldFinalizeWithDocCreation()) {
        // The documents must exist before the editor opens, because the editor loads one of them.
        // If neither was made, there is nothing to edit and the receipt is finalized directly.
        m_methods->createDocs();
        if (m_methods->receiptTran() || m_methods->differenceTran()) {
            auto* editor = newFromXib<ReceiptTranDetailCompletionDocViewController>();
            editor->loadWithTranDetailMethods(m_methods);
            // The handler lives in the editor and may run after this screen is gone, so it holds a
            // guarded pointer instead of this.
            QPointer<ReceiptTranDetailCompletionViewController> self(this);
            editor->setDidFinishHandler([self](const QString& info) {
                if (!self || info != QLatin1String("shouldFinalize"))
                    return;
                // Once the editor is gone.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->finalizeReceiptTran();
                });
            });
            m_editor = editor;
            TopContainerViewController::presentFromBottomVCWithSizeFromVC(editor, TopContainerViewController::BottomSheet,
                                                                          this);
            // Nothing is finalized yet. That happens only when the editor reports
            // "shouldFinalize"; if it never does, the receipt stays open.
            return;
        }
    }
    finalizeReceiptTran();
}

bool ReceiptTranDetailCompletionViewController::finalizeReceiptTran()
{
    if (!m_methods)
        return false;
    Error error;
    const bool done = m_methods->finalizeReceiptTranWithError(&error);
    // The error is tested before the result. This leaves three outcomes: an error shows an alert
    // and keeps the button on, success shows the final alert, and false without an error shows
    // none.
    if (error) {
        // The user sees why the receipt stayed open, and can try again.
        logUpdateError(error.errorMessage());
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
        return false;
    }
    // Reached only without an error. The button goes off so that a second tap cannot start another
    // finalize.
    rightBarButtonEnable(false);
    // The screen does not close here; it waits for the answer to this alert.
    if (done)
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            kFinalizeCompletedTitle, QStringLiteral("alertMessageReceiptFinalizeCompleted"), this);
    return done;
}

void ReceiptTranDetailCompletionViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(actionType);
    Q_UNUSED(info);
    // The error alert is raised for this controller as well. Its title differs, so answering it
    // keeps the screen open for another try.
    if (titleKey != kFinalizeCompletedTitle)
        return;
    if (xlnNavigationController())
        didBackButtonTapped(nullptr);
    else
        closeVC();
}
