/*
 * Edits one sales line on a working copy, so the document's own line stays untouched until the
 * user confirms. Loading a line makes the copy, builds the list of field rows with their captions
 * and locks, and binds one cell to each row. Taps on a cell open a number pad, a picker or an
 * unlock prompt, and a number entered there goes into the copy, which is then recalculated and
 * validated again. Update compares the copy with the original, writes it back and asks the
 * document to take it, restoring the original if that is refused. A line opened from history has
 * its rows locked, and Update stays off until a salesman is picked.
 */
#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "ui/XLNRetire.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "images/Pictures.h"
#include "records/DiscPolicy.h"
#include "records/DocumentRelative.h"
#include "records/DocumentViewPolicy.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Itemtype.h"
#include "records/Pt.h"
#include "records/TranScenarioPerDoc.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "retail/sale/ui/lines/SalesViewController.h"
#include "transaction/ReqTranScenarioPerDocMethods.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionItemsAlertTableViewCell.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Each code is used both as a row's code and as the column name for reading and writing the Pt
// record. The same strings are the keys for policy and scenario lookups, so changing one here
// breaks those matches.
const QString kQty = QStringLiteral("qty");
const QString kPrice = QStringLiteral("price");
const QString kDiscPerc = QStringLiteral("disc_perc");
const QString kDiscValue = QStringLiteral("disc_value");
const QString kFinalValue = QStringLiteral("finalValue");
const QString kJustification = QStringLiteral("justification");
const QString kNotesColumn = QStringLiteral("notes");
const QString kBatchNumber = QStringLiteral("batch_number");

struct DetailRow {
    QString column;
    QString caption;
};

// The field rows in their order.
const QList<DetailRow>& detailRows()
{
    // disc_value has no row of its own: the disc_perc row switches its code to disc_value when the
    // discount is held as an amount. The list is built on the first call and reused afterwards.
    static const QList<DetailRow> rows = {
        {kQty, QStringLiteral("labelQuantity")},       {kPrice, QStringLiteral("labelPrice")},
        {kDiscPerc, QStringLiteral("labelLineDiscount")}, {kFinalValue, QStringLiteral("labelLineValue")},
        {kJustification, QStringLiteral("labelJustification")}, {kNotesColumn, QStringLiteral("labelNotes")},
        {kBatchNumber, QStringLiteral("labelItemBatchNumber")},
    };
    return rows;
}

// True for either form of the single discount row, so callers need not know whether it currently
// shows a percentage or an amount.
bool isDiscountCode(const QString& code)
{
    return code == kDiscPerc || code == kDiscValue;
}

// Makes the record that the editor changes. It comes from the line's own recordClass() instead of
// being a plain Pt, because the number pad code later asks whether the copy is a PtTemp. Derived
// values are refreshed last, once the columns and the item model are in place. The line passed in
// must not be null.
std::shared_ptr<Pt> workingCopyOf(const std::shared_ptr<Pt>& pt)
{
    auto copy = std::static_pointer_cast<Pt>(pt->recordClass().make());
    copy->copyAllFromModel(*pt);
    copy->setItemModel(pt->itemModel());
    copy->refreshDerivedValues();
    return copy;
}

} // namespace

SalesItemDetailsViewController::SalesItemDetailsViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// One hook shared by all instances, returned by reference so that other code can assign it. It
// stays empty until then, and the stock button does nothing while it is empty.
std::function<void(SalesItemDetailsViewController*, const std::shared_ptr<TransactionsObject>&,
                   const std::shared_ptr<Pt>&)>&
SalesItemDetailsViewController::stockScreenHook()
{
    static std::function<void(SalesItemDetailsViewController*, const std::shared_ptr<TransactionsObject>&,
                              const std::shared_ptr<Pt>&)>
        hook;
    return hook;
}

void SalesItemDetailsViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);

    // Header: picture, code and description, colour and size; the salesman chip and the stock button.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_itemIconImageView = new XLNImageView(view());
    m_itemIconImageView->setObjectName(QStringLiteral("itemIconImageView"));
    m_itemIconImageView->setFixedSize(56, 56);
    header->addWidget(m_itemIconImageView);
    header->addLayout(buildItemTexts(), 1);
    // Starts with only an empty layout; the salesman chip is added when the first line is loaded.
    m_salesmanSelectionContainerView = new QWidget(view());
    m_salesmanSelectionContainerView->setObjectName(QStringLiteral("salesmanSelectionContainerView"));
    auto* chip = new QHBoxLayout(m_salesmanSelectionContainerView);
    chip->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_salesmanSelectionContainerView);
    header->addLayout(buildStockColumn());
    column->addLayout(header);

    auto* scroll = new QScrollArea(view());
    scroll->setObjectName(QStringLiteral("itemDetailsTableView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(scroll);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    // The stretch must stay the last item: cells are inserted at positions 0, 1, 2 and so on,
    // which pushes it down and keeps the rows packed at the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    m_alertContainerView = new QWidget(view());
    m_alertContainerView->setObjectName(QStringLiteral("alertContainerView"));
    m_alertLayout = new QVBoxLayout(m_alertContainerView);
    m_alertLayout->setContentsMargins(0, 0, 0, 0);
    m_alertLayout->setSpacing(0);
    // Hidden until validation reports something, so an empty strip takes no room under the rows.
    m_alertContainerView->hide();
    column->addWidget(m_alertContainerView);
}

QVBoxLayout* SalesItemDetailsViewController::buildItemTexts()
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_itemCodeLabel = new XLNLabel(view());
    m_itemCodeLabel->setObjectName(QStringLiteral("itemCodeLabel"));
    m_itemCodeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_itemDescriptionLabel = new XLNLabel(view());
    m_itemDescriptionLabel->setObjectName(QStringLiteral("itemDescriptionLabel"));
    m_itemDescriptionLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_itemDescriptionLabel->setWordWrap(true);
    // Colour and size share one container so that a single setVisible call shows or hides both for
    // the item.
    m_itemDetailsView = new QWidget(view());
    auto* details = new QHBoxLayout(m_itemDetailsView);
    details->setContentsMargins(0, 0, 0, 0);
    m_colorLabel = new XLNLabel(m_itemDetailsView);
    m_colorLabel->setObjectName(QStringLiteral("colorLabel"));
    m_sizeLabel = new XLNLabel(m_itemDetailsView);
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    details->addWidget(m_colorLabel);
    details->addSpacing(16);
    details->addWidget(m_sizeLabel);
    details->addStretch(1);
    texts->addWidget(m_itemCodeLabel);
    texts->addWidget(m_itemDescriptionLabel);
    texts->addWidget(m_itemDetailsView);
    return texts;
}

QVBoxLayout* SalesItemDetailsViewController::buildStockColumn()
{
    m_stockItemsButton = new XLNButton(view());
    m_stockItemsButton->setObjectName(QStringLiteral("stockItemsButton"));
    m_stockItemsButton->applyButtonStyle(XLNButton::Secondary);
    m_stockItemsButton->setMinimumSize(120, 60);
    auto* stock = new QHBoxLayout(m_stockItemsButton);
    stock->setContentsMargins(8, 0, 8, 0);
    m_stockItemsLabel = new XLNLabel(m_stockItemsButton);
    m_stockItemsLabel->setObjectName(QStringLiteral("stockItemsLabel"));
    // The label lies on top of the button, so it has to let mouse events through or taps on the
    // text would not reach the button.
    m_stockItemsLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stockItemsLabel->setAlignment(Qt::AlignCenter);
    stock->addWidget(m_stockItemsLabel);
    // The document and the copy are read at the moment of the tap, so the hook gets the line
    // loaded last. The document pointer it receives is null if the document no longer exists.
    connect(m_stockItemsButton, &QPushButton::clicked, this, [this] {
        if (stockScreenHook())
            stockScreenHook()(this, m_tranObject.lock(), m_tempPtModel);
    });
    // The figure is this device's record of its store, as the last synchronisation brought it; the button
    // asks the back office for every store. The caption says so, on its own line under the button.
    auto* stockColumn = new QVBoxLayout;
    stockColumn->setContentsMargins(0, 0, 0, 0);
    stockColumn->setSpacing(2);
    m_stockSourceLabel = new XLNLabel(QStringLiteral("labelStockAsOfLastSync"), view());
    m_stockSourceLabel->setObjectName(QStringLiteral("stockSourceLabel"));
    m_stockSourceLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_stockSourceLabel->setAlignment(Qt::AlignCenter);
    m_stockSourceLabel->setWordWrap(true);
    m_stockSourceLabel->setFixedWidth(180);
    stockColumn->addWidget(m_stockItemsButton);
    stockColumn->addWidget(m_stockSourceLabel);
    return stockColumn;
}

void SalesItemDetailsViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("labelLineUpdate"));
    // Opened from a finished document, only the line's salesman may change: a tap on the faded Update says so.
    XLNFadedReason::attach(rightBarButton(), [this] {
        // In a normal edit a tap on the faded button gives no message.
        if (!m_loadFromHistory)
            return;
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageFinishedLineChooseSalesman"), this);
    });
    applyNavigationTitle(QStringLiteral("labelTitleTransactionItemDetails"));
}

void SalesItemDetailsViewController::applySkin()
{
    XLNViewController::applySkin();
    m_itemCodeLabel->applyThemeTextColorName(QStringLiteral("salesItemCodeLabelTextColor"));
    showItemPicture();
    m_alertContainerView->setAutoFillBackground(true);
}

// The colour, size and stock texts are put together from translated words, so a language change
// has to rebuild them.
void SalesItemDetailsViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    updateUIViews();
}

// Entry point for showing a line; it can be called again with another one. The view is loaded
// first because the later steps fill its widgets. The copy and the history flag must be set before
// getDetailsArray(), which reads both to choose rows and locks. With a null line there is no copy,
// the row list comes out empty and the header texts are left as they were.
void SalesItemDetailsViewController::loadWithTransactionObjectForPtModelFromHistory(
    const std::shared_ptr<TransactionsObject>& tranObject, const std::shared_ptr<Pt>& pt, bool fromHistory)
{
    loadViewIfNeeded();
    m_tranObject = tranObject;
    m_originPtModel = pt;
    m_tempPtModel = pt ? workingCopyOf(pt) : nullptr;
    m_loadFromHistory = fromHistory;
    // Read-only until a salesman is chosen.
    rightBarButtonEnable(!fromHistory);
    // Built once and kept; later loads only hand it the new copy.
    if (!m_salesmanSelectionView) {
        m_salesmanSelectionView = newFromXib<SalesmanSelectionView>(m_salesmanSelectionContainerView);
        m_salesmanSelectionView->setParentViewController(this);
        m_salesmanSelectionView->setDelegate(this);
        m_salesmanSelectionContainerView->layout()->addWidget(m_salesmanSelectionView);
    }
    m_salesmanSelectionView->loadWithModelObject(m_tempPtModel);
    m_detailsArray = getDetailsArray();
    reloadDetailsTableView();
    updateUIViews();
}

// Falls back to a stock icon when there is no item or the item has no picture. Only that icon is
// tinted, as a tint would recolour a real photo.
void SalesItemDetailsViewController::showItemPicture()
{
    const auto item = m_tempPtModel ? m_tempPtModel->itemModel() : nullptr;
    const QPixmap picture = item ? Pictures::itemImage(*item) : QPixmap();
    m_itemIconImageView->showPictureOrImageName(picture, QStringLiteral("offerIcon"));
    if (picture.isNull())
        m_itemIconImageView->applyTintColorName(QStringLiteral("salesCellMultiplierIconBackgroundColor"));
}

void SalesItemDetailsViewController::updateUIViews()
{
    const auto pt = m_tempPtModel;
    // The theme and language passes can call in before a line is loaded, so a missing copy or
    // label simply ends the update.
    if (!pt || !m_itemCodeLabel)
        return;
    const auto item = pt->itemModel();
    const auto itemtype = item ? item->itemtypeModel() : nullptr;
    // The item type's colour may be stored with or without the leading '#': "FF8800" is turned
    // into "#FF8800", while "#FF8800" is used unchanged. Without a colour the label keeps the one
    // it has.
    if (itemtype && !itemtype->rgb().isEmpty()) {
        QPalette p = m_itemCodeLabel->palette();
        p.setColor(QPalette::WindowText, QColor(itemtype->rgb().startsWith(QLatin1Char('#'))
                                                    ? itemtype->rgb()
                                                    : QLatin1Char('#') + itemtype->rgb()));
        m_itemCodeLabel->setPalette(p);
    }
    m_itemDescriptionLabel->setText(pt->itemDescr());
    m_itemCodeLabel->setText(pt->item());
    showItemPicture();
    // A missing item_mode counts as 0, meaning no colour or size to show. For other modes the
    // description is preferred and the bare code is used when the description is empty.
    const bool variants = item && item->item_mode().value_or(0) != 0;
    m_itemDetailsView->setVisible(variants);
    if (variants) {
        m_colorLabel->setText(Language::translate(QStringLiteral("labelColor")) + QStringLiteral(": ")
                              + (item->colordescr().isEmpty() ? item->colorcode() : item->colordescr()));
        m_sizeLabel->setText(Language::translate(QStringLiteral("labelSize")) + QStringLiteral(": ")
                             + (item->sizedescr().isEmpty() ? item->sizecode() : item->sizedescr()));
    }
    const auto tran = m_tranObject.lock();
    const double stock = tran ? tran->getItemStockForPt(pt) : 0;
    m_stockItemsLabel->setText(GlobalFormatters::numFormatter().stringFromNumber(stock) + QLatin1Char(' ')
                               + Language::translate(QStringLiteral("labelTitleItemsInStock")));
    refreshAlertView();
}

int SalesItemDetailsViewController::getIsProtectedValueForDocumentViewPolicy(
    const std::shared_ptr<DocumentViewPolicy>& policy) const
{
    if (!policy)
        return 0;
    switch (policy->no_edit().value_or(0)) {
    case 2: {
        const auto list = policy->editMutableArray();
        const auto line = m_tempPtModel ? m_tempPtModel->line() : std::nullopt;
        const bool listed = line && list.contains(*line);
        if ((policy->editAll() == 0 && listed) || (policy->editAll() == 1 && list.isEmpty()))
            return 0;
        return 2;
    }
    case 1:
        return 1;
    default:
        return 0;
    }
}

std::shared_ptr<DocumentViewPolicy> SalesItemDetailsViewController::policyForRowCode(const QString& code) const
{
    const auto tran = m_tranObject.lock();
    if (!tran)
        return nullptr;
    // One discount field: the value-discount row answers to the percentage's policy.
    return tran->getDocumentViewPolicyForColumn(isDiscountCode(code) ? kDiscPerc : code);
}

// Builds the rows from scratch out of the document's settings and the copy. Every call creates new
// row objects, so a pointer to a row from an earlier list will not be found in the new one.
// Without a document or a copy the list is empty.
ModelDataPickerObjectList SalesItemDetailsViewController::getDetailsArray()
{
    ModelDataPickerObjectList rows;
    const auto tran = m_tranObject.lock();
    const auto pt = m_tempPtModel;
    if (!tran || !pt)
        return rows;
    const auto scenario = tran->viewTranScenarioPerDocArray();
    // Stays unset when no related document carries a transferred quantity. With transfers of 1 and
    // 3 it ends as 3, and from 2 upwards the quantity row is locked below.
    std::optional<qint64> largestTransfer;
    for (const auto& relative : tran->getTransformedDocumentRelativeModelsArray()) {
        if (const auto q = relative ? relative->transfer_qty() : std::nullopt)
            largestTransfer = largestTransfer ? std::max(*largestTransfer, *q) : *q;
    }
    for (const DetailRow& spec : detailRows()) {
        if (spec.column == kBatchNumber && !tran->isItemBatchNumberActiveForPtModel(pt))
            continue;
        // A row is shown unless the scenario says otherwise. The first entry for this column of
        // table "pt" decides, and an entry that leaves is_visible empty counts as visible.
        bool visible = true;
        for (const auto& entry : scenario) {
            if (entry->tbname() == QStringLiteral("pt") && entry->column_name() == spec.column) {
                visible = entry->is_visible().value_or(1) != 0;
                break;
            }
        }
        if (!visible)
            continue;
        auto row = ModelDataPickerObject::create();
        row->setCode(spec.column);
        row->setTranslationKey(spec.caption);
        row->setObjectRecord(pt);
        if (spec.column == kDiscPerc) {
            // The row shows an amount only if the discount is nothing but an amount. disc_perc 0
            // with disc_value 5 gives the amount form, whereas disc_perc 10 with disc_value 5
            // stays a percentage. A cached discount policy or an applied limit policy also keeps
            // the percentage form.
            const bool valueRow = pt->disc_perc().value_or(0) == 0 && pt->disc_value().value_or(0) > 0
                                  && DiscPolicy::cachedDiscPolicy(pt->disc_policy()) == nullptr
                                  && !pt->disc_limit_policy_data_id();
            if (valueRow)
                row->setCode(kDiscValue);
            // Remembered so that the number pad handler can switch this row between percentage and
            // amount without searching the list.
            m_discPickerObject = row;
        }
        // History comes first and skips the other checks, so no policy can reopen a row of a
        // finished document.
        if (m_loadFromHistory) {
            row->setIsProtected(3);
        } else if (spec.column == kFinalValue || spec.column == kJustification || spec.column == kNotesColumn
                   || spec.column == kBatchNumber) {
            // These rows never open the number pad. Taps on justification and batch number are
            // sent to the sales screen's pickers before any lock is looked at.
            row->setIsProtected(1);
        } else {
            if (spec.column == kQty && largestTransfer && *largestTransfer >= 2)
                row->setIsProtected(1);
            // A lock of 1 set by the transfers is final. Reading the policy here as well could
            // overwrite it with 0 and reopen the quantity.
            if (row->isProtected().value_or(0) != 1) {
                if (const auto policy = tran->getDocumentViewPolicyForColumn(spec.column))
                    row->setIsProtected(getIsProtectedValueForDocumentViewPolicy(policy));
            }
        }
        rows.append(row);
    }
    return rows;
}

void SalesItemDetailsViewController::reloadDetailsTableView()
{
    if (!m_rowsLayout)
        return;
    // Rows are kept while the list keeps its shape: the notes field keeps its cursor while typing.
    const bool sameShape = m_cells.size() == m_detailsArray.size();
    // Shape means the number of rows only. When the discount row changes from percentage to amount
    // the count is the same, so its cell stays and just gets the row again below.
    if (!sameShape) {
        XLNRetire::widgets(m_cells);
        m_cells.clear();
        for (int i = 0; i < m_detailsArray.size(); ++i) {
            auto* cell = newFromXib<SalesItemDetailsTableViewCell>();
            cell->setParentViewController(this);
            cell->setDelegate(this);
            m_rowsLayout->insertWidget(i, cell);
            m_cells.append(cell);
        }
    }
    // Runs for kept and new cells alike, because a rebuilt list holds new row objects even when
    // its length has not changed.
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells.at(i)->setIndexPath(XLNIndexPath{0, i});
        m_cells.at(i)->setModelObject(m_detailsArray.at(i));
    }
}

SalesItemDetailsTableViewCell* SalesItemDetailsViewController::cellForRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row) : nullptr;
}

// Either discount code finds the discount cell, whichever form it shows at the moment. The result
// is null when the row is hidden or absent.
SalesItemDetailsTableViewCell* SalesItemDetailsViewController::cellForCode(const QString& code) const
{
    for (auto* cell : m_cells) {
        const auto entry = cell->modelObject();
        if (entry && (entry->code() == code || (isDiscountCode(code) && isDiscountCode(entry->code()))))
            return cell;
    }
    return nullptr;
}

// Opens the pad for a row and returns it, or returns null if the row may not be edited that way:
// an unknown cell, a pad already showing, a lock, a policy that forbids discounts, or a column
// that is not numeric. The pad works on the copy's values and reports back through
// numPadViewControllerDidTappedButtonCode().
NumPadViewController* SalesItemDetailsViewController::presentNumPadViewControllerForCell(SalesItemDetailsTableViewCell* cell)
{
    const int index = int(m_cells.indexOf(cell));
    if (index < 0 || index >= m_detailsArray.size() || !m_tempPtModel)
        return nullptr;
    if (m_numPad && m_numPad->isVisible())
        return nullptr;
    const auto row = m_detailsArray.at(index);
    const auto pt = m_tempPtModel;
    std::shared_ptr<DiscPolicy> policy;
    // The discount policy is consulted only for PtTemp lines. When it forbids discounts it blocks
    // the pad for every row of the line, not just the discount.
    if (std::dynamic_pointer_cast<PtTemp>(pt))
        policy = DiscPolicy::cachedDiscPolicy(pt->disc_policy());
    if (row->isProtected().value_or(0) != 0 || (policy && policy->hasNoDisc()))
        return nullptr;
    const QString code = row->code();
    static const QStringList numeric = {kQty, kPrice, kDiscPerc, kDiscValue};
    if (!numeric.contains(code))
        return nullptr;
    const auto tran = m_tranObject.lock();
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(this);
    const int decimals = 2;
    pad->setDecimalDigits(decimals);
    pad->setEnableRightLayout(true);
    if (code == kQty) {
        // Quantities are whole numbers, which replaces the two decimals set above.
        pad->setDecimalDigits(0);
        pad->setUseStepper(true);
        const QString doccode = tran && tran->dt() ? tran->dt()->doccode() : QString();
        const auto min = ReqTranScenarioPerDocMethods::getMinValueForDoccodeAndColumnNameAndTransactionsObject(
            doccode, kQty, tran.get());
        const auto max = ReqTranScenarioPerDocMethods::getMaxValueForDoccodeAndColumnNameAndTransactionsObject(
            doccode, kQty, tran.get());
        // A limit of 0 means the same as none, so it is not passed on; otherwise a maximum of 0
        // would rule out every positive quantity. The same goes for the maximum below.
        if (min && *min != 0)
            pad->applyMinValue(min);
        if (max && *max != 0)
            pad->applyMaxValue(max);
        pad->applySelectedNumber(pt->qty());
    } else if (isDiscountCode(code)) {
        pad->setUseAmountPerc(true);
        pad->applyDecimalDigitsForButtonCode(decimals, NUMPAD_BUTTON_PERC);
        // A return line's value is negative: its amount discount is bounded by the value's size.
        pad->applyMaxValueForButtonCode(std::fabs(pt->linevalue().value_or(0)), NUMPAD_BUTTON_AMOUNT);
        // Both forms are loaded, so the user can switch between percentage and amount in the pad.
        // The row's code only decides which one is selected at the start.
        pad->applySelectedValueForButtonCode(pt->disc_perc(), NUMPAD_BUTTON_PERC);
        pad->applySelectedValueForButtonCode(pt->disc_value(), NUMPAD_BUTTON_AMOUNT);
        pad->applySelectedButtonCode(code == kDiscPerc ? NUMPAD_BUTTON_PERC : NUMPAD_BUTTON_AMOUNT);
        pad->applySelectedNumber(code == kDiscPerc ? pt->disc_perc() : pt->disc_value());
    } else {
        // Only the price gets here, since the other numeric codes are handled above.
        pad->applySelectedNumber(optionalNumber(pt->columnValue(code)));
    }
    // The pad carries the column with it; the Done handler reads it back to know which field to
    // write and ignores a pad without one.
    pad->setColumn(code);
    pad->setNumPadTitle(row->translationKey());
    m_numPad = pad;
    pad->presentAsKeyboardFromViewController(this);
    return pad;
}

// Takes the number over on Done and ignores the pad's other buttons. The value goes into the copy,
// the amounts are recalculated, and only then are the cells and warnings refreshed, so both see
// the new totals. The rows refer to the copy itself, so the list need not be rebuilt.
void SalesItemDetailsViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                             const QString& code)
{
    if (code != NUMPAD_BUTTON_DONE || !pad || pad->column().isEmpty() || !m_tempPtModel)
        return;
    const auto pt = m_tempPtModel;
    const auto number = pad->getNumberValue();
    QString column = pad->column();
    const auto discRow = m_discPickerObject.lock();
    if (isDiscountCode(column)) {
        // The button selected at the end decides the column. A pad opened on a percentage writes
        // disc_value if the user switched to amount before pressing Done.
        column = pad->selectedButtonCode() == NUMPAD_BUTTON_AMOUNT ? kDiscValue : kDiscPerc;
        // An unchanged number is not reported as a user edit. When it did change, the row takes
        // the amount form only for an amount above zero: 5 gives disc_value, while 0 or a cleared
        // amount returns it to disc_perc.
        if (!checkNumberIsEqualWithNumber(number, optionalNumber(pt->columnValue(column)))) {
            pt->didUserUpdateColumnWithValue(column, number);
            if (discRow)
                discRow->setCode(column == kDiscValue && number.value_or(0) > 0 ? kDiscValue : kDiscPerc);
        }
    } else if (column == kQty || column == kPrice) {
        if (!checkNumberIsEqualWithNumber(number, optionalNumber(pt->columnValue(column)))) {
            pt->didUserUpdateColumnWithValue(column, number);
            // Changing the quantity or price may leave no amount discount on the line; the row
            // then goes back to its percentage form.
            if (discRow && pt->disc_value().value_or(0) == 0)
                discRow->setCode(kDiscPerc);
        }
    }
    // An emptied pad stores a null value, which is not the same as storing 0.
    pt->setColumnValue(column, number ? QVariant(*number) : QVariant());
    pt->calculateValues();
    reloadDetailsTableView();
    refreshAlertView();
}

void SalesItemDetailsViewController::salesItemDetailsTableViewCellDidCellButtonTapped(SalesItemDetailsTableViewCell* cell,
                                                                                      XLNButton* button)
{
    Q_UNUSED(button)
    const auto entry = cell ? cell->modelObject() : nullptr;
    if (!entry)
        return;
    if (entry->code() == kJustification || entry->code() == kBatchNumber) {
        // The pickers belong to the sales screen. Under any other parent the tap has no effect,
        // and it never falls through to the number pad.
        if (auto* list = qobject_cast<SalesViewController*>(m_parentVC.data()))
            list->selectValueForPtModelAndColumnFromSalesItemDetailsCell(m_tempPtModel, entry->code(), cell);
        return;
    }
    presentNumPadViewControllerForCell(cell);
}

// Needs both an active limit on the copy and an installed presenter; if either is missing the tap
// is ignored.
void SalesItemDetailsViewController::salesItemDetailsTableViewCellDidDiscLimitButtonTapped(
    SalesItemDetailsTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(cell) Q_UNUSED(button)
    // The disc-limit screen belongs to the disc-limit module; it applies the policy to the working copy
    // (leaving it as it was on a refusal) and the rows follow.
    if (SalesLineDiscLimit::activeFor(m_tempPtModel).isEmpty() || !SalesLineDiscLimit::presentForEditor())
        return;
    SalesLineDiscLimit::presentForEditor()(this, m_tempPtModel);
}

void SalesItemDetailsViewController::transactionViewControllerDidButtonTappedWithUserInfo(
    XLNViewController* viewController, QObject* button, const QVariantMap& userInfo)
{
    Q_UNUSED(viewController) Q_UNUSED(button)
    const QVariant value = userInfo.value(QStringLiteral("disc_limit_policy_data_id"));
    const auto tran = m_tranObject.lock();
    // A missing key yields an invalid QVariant, whose type is not QString, so unrelated messages
    // end here.
    if (value.typeId() != QMetaType::QString || !tran || !m_tempPtModel)
        return;
    Error error;
    if (!tran->discLimitMethods().checkAndApplyDiscLimitForPtWithError(value.toString(), m_tempPtModel, &error)) {
        const QPointer<SalesItemDetailsViewController> self(this);
        // The alert waits for the next turn of the event loop, so it does not open while the
        // sending screen is still inside this call. The guarded pointer covers the editor being
        // destroyed in between.
        QTimer::singleShot(0, this, [self, error] {
            if (self)
                AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                    QStringLiteral("alertMessageTransactionDiscLimitError"), error.errorMessage(), self);
        });
        return;
    }
    reloadDetailsTableView();
}

void SalesItemDetailsViewController::salesItemDetailsTableViewCellDidUnlockButtonTapped(SalesItemDetailsTableViewCell* cell,
                                                                                        XLNButton* button)
{
    Q_UNUSED(button)
    presentUnlockForCell(cell);
}

void SalesItemDetailsViewController::salesItemDetailsTableViewCellDidTapLockedValue(SalesItemDetailsTableViewCell* cell)
{
    presentUnlockForCell(cell);
}

void SalesItemDetailsViewController::presentUnlockForCell(SalesItemDetailsTableViewCell* cell)
{
    const auto entry = cell ? cell->modelObject() : nullptr;
    if (!entry)
        return;
    // The prompt itself says what is locked and that one unlock opens it on every line of the document.
    const QString messageKey = isDiscountCode(entry->code()) ? QStringLiteral("labelDiscountLockedUnlockOffer")
                               : entry->code() == kQty   ? QStringLiteral("labelQuantityLockedUnlockOffer")
                                                         : QStringLiteral("labelPriceLockedUnlockOffer");
    // A row can be locked without a policy, for example by a transferred quantity. There is then
    // nothing to unlock and no prompt appears.
    const auto policy = policyForRowCode(entry->code());
    if (!policy)
        return;
    auto* prompt = newFromXib<DocumentViewPolicyPasswordVerifyViewController>();
    // The parent receives the outcome of the prompt if it implements the delegate interface;
    // otherwise the cast gives null.
    prompt->setUnlockDelegate(dynamic_cast<DocumentViewPolicyPasswordVerifyDelegate*>(m_parentVC.data()));
    prompt->setPtModel(m_tempPtModel);
    prompt->setMyInfoObject(policy);
    prompt->setTitleTranslationKey(messageKey);
    prompt->applyNavigationTitle(QStringLiteral("titleUnlockPassword"));
    // reloadAndSelectCell() needs this to find the row again after an unlock.
    m_lastSelectedItemDetailForUnlock = entry;
    prompt->presentFromMyViewController(this);
}

// Continues after an unlock: rebuilds the rows with their new locks and opens the number pad on
// the row the user had asked for. It does nothing if the editor is not visible or no row was
// remembered.
void SalesItemDetailsViewController::reloadAndSelectCell()
{
    if (!isVisible() || !m_lastSelectedItemDetailForUnlock)
        return;
    // The position must be looked up before the rebuild, because the new list contains new objects
    // and the remembered one would not be found in it.
    const int index = int(m_detailsArray.indexOf(m_lastSelectedItemDetailForUnlock));
    if (index < 0)
        return;
    const QString code = m_lastSelectedItemDetailForUnlock->code();
    m_detailsArray = getDetailsArray();
    reloadDetailsTableView();
    QPointer<SalesItemDetailsViewController> self(this);
    // The pad opens on the next turn of the event loop, after the current call has returned. A
    // cell showing its discount limit button is left alone, and a locked row is still refused by
    // the pad method itself.
    QTimer::singleShot(0, this, [self, index] {
        if (!self)
            return;
        if (auto* cell = self->cellForRow(index); cell && !cell->discLimitButton()->isVisible())
            self->presentNumPadViewControllerForCell(cell);
        self->reloadDetailsTableView();
    });
    // Points at the new object in the same position, so a second unlock can find it; it becomes
    // null if the list got shorter.
    m_lastSelectedItemDetailForUnlock = index < m_detailsArray.size() ? m_detailsArray.at(index) : nullptr;
    Q_UNUSED(code)
}

// Validates the copy, not the original, so warnings follow each edit before anything is saved. The
// old rows are removed first, since each call builds the whole strip again.
void SalesItemDetailsViewController::refreshAlertView()
{
    const auto tran = m_tranObject.lock();
    const QList<Error> errors = tran && m_tempPtModel ? tran->validatePtModel(m_tempPtModel) : QList<Error>{};
    m_errorsAndWarnings.clear();
    XLNRetire::layoutItems(m_alertLayout);
    for (const Error& e : errors) {
        auto entry = ModelDataPickerObject::create();
        // An error without a translation key shows its plain message in the key's place, so the
        // row is not left blank.
        entry->setTranslationKey(e.messageTranslationKey().isEmpty() ? e.errorMessage() : e.messageTranslationKey());
        entry->setDescr(e.errorMessage());
        entry->setImageName(QStringLiteral("errorImage"));
        entry->setImageBundlePath(1);
        entry->setImageTintColorName(e.errorType() == 1 || e.errorType() == Error::Warning
                                         ? QStringLiteral("warningLabelColor")
                                         : QStringLiteral("errorLabelColor"));
        m_errorsAndWarnings.append(entry);
        auto* row = newFromXib<TransactionItemsAlertTableViewCell>(m_alertContainerView);
        row->setEntry(entry);
        m_alertLayout->addWidget(row);
    }
    m_alertContainerView->setVisible(!errors.isEmpty());
}

void SalesItemDetailsViewController::salesmanSelectionViewDidSelectSalesmanForModel(
    SalesmanSelectionView* view, const std::shared_ptr<PersistentRecord>& model)
{
    Q_UNUSED(view)
    const auto pt = std::dynamic_pointer_cast<Pt>(model);
    if (!pt || !m_tempPtModel)
        return;
    // Only the salesman is taken, and only into the copy; the original line changes when the user
    // presses Update.
    m_tempPtModel->setSalesman(pt->salesman());
    // This is what makes a finished line savable, as loading from history left the button off.
    if (!xlnNavigationItem()->isRightBarButtonEnabled())
        rightBarButtonEnable(true);
}

// Writes the copy back to the document's line. Returns true when the save went through and also
// when there was nothing to save. On failure it returns false with the original restored, and
// fills in the error if the caller passed one.
bool SalesItemDetailsViewController::updateOriginPtModel(Error* error)
{
    const auto origin = originPtModel();
    const auto tran = m_tranObject.lock();
    if (!origin || !m_tempPtModel)
        return true;
    static const QStringList watched = {kQty, kPrice, kDiscPerc, kDiscValue, QStringLiteral("salesman"),
                                        kJustification, kNotesColumn, kBatchNumber,
                                        QStringLiteral("disc_limit_policy_data_id")};
    static const QStringList amounts = {kQty, kPrice, kDiscPerc, kDiscValue};
    QStringList changed;
    for (const QString& column : watched) {
        const QVariant a = origin->columnValue(column);
        const QVariant b = m_tempPtModel->columnValue(column);
        // Amounts are compared as numbers, so the stored variant type does not matter. For the
        // other columns null and empty text count as different, so clearing a text to null is
        // noticed as a change.
        const bool same = amounts.contains(column) ? checkNumberIsEqualWithNumber(optionalNumber(a), optionalNumber(b))
                                                   : (a.isNull() && b.isNull()) || (a == b && a.isNull() == b.isNull());
        if (!same)
            changed << column;
    }
    if (changed.isEmpty())
        return true;
    // Taken before the copy overwrites the line, as it is the only record of the old values if the
    // save is refused.
    const QVariantMap before = origin->recordDictionary();
    origin->copyAllFromModel(*m_tempPtModel);
    Error e;
    bool ok = true;
    // A finished document is not recalculated; its parent screen is asked to store the new
    // salesman instead.
    if (m_loadFromHistory) {
        if (auto* parent = dynamic_cast<SalesItemDetailsHistoryParent*>(m_parentVC.data()))
            ok = parent->updateSalesmanForDetailModel(origin);
    } else if (tran) {
        // Changing the quantity from 1 to 2 affects amounts, so the document refreshes its values
        // for the line. Changing only the salesman or the notes takes the other call, which
        // applies the line without asking for that refresh.
        bool recompute = false;
        for (const QString& c : changed)
            recompute = recompute || amounts.contains(c);
        ok = recompute ? tran->refreshValuesForTransactionModel(origin, &e)
                       : tran->applyTransactionModelsArrayWithReload({origin}, true, &e);
    }
    if (!ok) {
        // The line as it was; the editor stays open to try again.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            origin->setColumnValue(it.key(), it.value());
        // Columns that the copy added are not in the snapshot, so the loop above does not touch
        // them. They are set to null here.
        for (const QString& key : origin->recordDictionary().keys()) {
            if (!before.contains(key))
                origin->setColumnValue(key, QVariant());
        }
        // Must follow both loops, because the derived values depend on the restored columns.
        origin->refreshDerivedValues();
        if (error)
            *error = e;
    }
    return ok;
}

void SalesItemDetailsViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender)
    Error error;
    // A refused save leaves the editor open with the user's entries still in the copy. An
    // unchanged line counts as success and simply closes.
    if (!updateOriginPtModel(&error)) {
        if (error)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                               this);
        return;
    }
    closeVC();
}
