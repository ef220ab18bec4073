/*
 * Shows where the item of a sale line is in stock and lets the user narrow the list to retail
 * stores or open one store. viewDidLoad fills the item labels and starts a background lookup,
 * whose answer goes to applyOnlineRecords or, when it failed or came back offline, to
 * applyLocalRecord. Both put entries in m_itemBalancesArray, the full list, while the table reads
 * m_itemBalancesFilteredArray, which is either that list or its retail part. Item and transaction
 * have to be set before the view loads, because loadView and viewDidLoad already use the item.
 */
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"

#include "core/Theme.h"
#include "records/Item.h"
#include "records/ItemBalanceInventory.h"
#include "records/Itemtype.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "retail/sale/stock/ItemBalanceLookup.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsViewController.h"
#include "retail/sale/ui/stock/SalesItemBalanceTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Compared with an entry's code, which itemBalanceEntryForRecord fills from itemBalanceType; the
// retail filter works only as long as the two stay paired.
const QString kRetailStoreType = QStringLiteral("R");

// The quantity is a parameter because the two sources hold it in different fields: online records
// give itemBalanceProcQuantity, the local record gives stock. A missing quantity is passed on as
// missing, not turned into 0.
std::shared_ptr<ModelDataPickerObject> itemBalanceEntryForRecord(const std::shared_ptr<ItemBalanceInventory>& record,
                                                                 std::optional<double> quantity)
{
    auto entry = ModelDataPickerObject::create();
    entry->setDescr(record->itemBalanceDescr());
    entry->setCodeidValue(quantity);
    entry->setCode(record->itemBalanceType());
    entry->setObjectRecord(record);
    return entry;
}

} // namespace

SalesItemBalanceViewController::SalesItemBalanceViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Returns null without opening anything when there is no item. The setters run before the screen
// is presented, since loading the view reads the item and starts the lookup.
SalesItemBalanceViewController* SalesItemBalanceViewController::presentForPtFromViewController(
    const std::shared_ptr<TransactionsObject>& tran, const std::shared_ptr<Pt>& pt, XLNViewController* from)
{
    if (!pt)
        return nullptr;
    auto* screen = newFromXib<SalesItemBalanceViewController>();
    // The screen holds the transaction only weakly, so it does not keep it alive; applyLocalRecord
    // has to cope with it being gone.
    screen->setTranObject(tran);
    screen->setTempPtModel(pt);
    auto* stack = new XLNNavigationController(screen);
    TopContainerViewController::presentVCWithSizeFromVC(stack, TopContainerViewController::AlmostFull, from);
    return screen;
}

// Has to run before the stock button is used for the editor to reach this screen. The lambda
// captures nothing, so it depends on no object's lifetime, and it drops the returned screen
// pointer.
void SalesItemBalanceViewController::installInLineEditor()
{
    SalesItemDetailsViewController::stockScreenHook() = [](SalesItemDetailsViewController* editor,
                                                           const std::shared_ptr<TransactionsObject>& tran,
                                                           const std::shared_ptr<Pt>& pt) {
        presentForPtFromViewController(tran, pt, editor);
    };
}

// Only builds and lays out the widgets. Colours come from applySkin, captions from applyLanguage
// and the item's own texts from loadViewForPt, so a new widget usually needs a line in one of
// those as well.
void SalesItemBalanceViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The item, and the switch between retail stores and every store.
    m_mainInfoView = new XLNView(view());
    m_mainInfoView->setObjectName(QStringLiteral("mainInfoView"));
    auto* info = new QHBoxLayout(m_mainInfoView);
    info->setContentsMargins(16, 8, 16, 8);
    info->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_itemCodeLabel = new XLNLabel(m_mainInfoView);
    m_itemCodeLabel->setObjectName(QStringLiteral("itemCodeLabel"));
    m_itemCodeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_itemDescriptionLabel = new XLNLabel(m_mainInfoView);
    m_itemDescriptionLabel->setObjectName(QStringLiteral("itemDescriptionLabel"));
    m_itemDescriptionLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_itemDescriptionLabel->setWordWrap(true);
    texts->addWidget(m_itemCodeLabel);
    texts->addWidget(m_itemDescriptionLabel);
    info->addLayout(texts, 1);
    m_allStoreButton = new XLNButton(m_mainInfoView);
    m_allStoreButton->setObjectName(QStringLiteral("allStoreButton"));
    m_allStoreButton->applyButtonStyle(XLNButton::Secondary);
    m_allStoreButton->setMinimumHeight(XLNMinimumTouchSize);
    auto* switchRow = new QHBoxLayout(m_allStoreButton);
    switchRow->setContentsMargins(12, 0, 16, 0);
    switchRow->setSpacing(10);
    m_allStoreImageView = new XLNImageView(m_allStoreButton);
    m_allStoreImageView->setObjectName(QStringLiteral("allStoreImageView"));
    m_allStoreImageView->setFixedSize(26, 26);
    // The box and the caption lie on top of the button, so both let mouse events through and a tap
    // on either lands on the switch itself.
    m_allStoreImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_allStoreLabel = new XLNLabel(m_allStoreButton);
    m_allStoreLabel->setObjectName(QStringLiteral("allStoreLabel"));
    m_allStoreLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_allStoreLabel->setWordWrap(false);
    switchRow->addWidget(m_allStoreImageView);
    switchRow->addWidget(m_allStoreLabel);
    connect(m_allStoreButton, &QPushButton::clicked, this, [this] { didAllStoreButtonTapped(m_allStoreButton); });
    info->addWidget(m_allStoreButton, 0, Qt::AlignVCenter);
    column->addWidget(m_mainInfoView);

    m_noticeLabel = new XLNLabel(view());
    m_noticeLabel->setObjectName(QStringLiteral("itemBalanceNoticeLabel"));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setContentsMargins(16, 8, 16, 8);
    // Hidden until applyLocalRecord shows it; applyOnlineRecords hides it again after a later
    // successful lookup.
    m_noticeLabel->setVisible(false);
    column->addWidget(m_noticeLabel);

    m_headerView = new XLNView(view());
    m_headerView->setObjectName(QStringLiteral("headerView"));
    auto* header = new QVBoxLayout(m_headerView);
    header->setContentsMargins(0, 0, 0, 0);
    m_headerCell = newFromXib<SalesItemBalanceTableViewCell>(m_headerView);
    // The header and the rows get this flag from the same expression. Change it here and in
    // tableViewCellForRowAtIndexPath together, or the header and the rows below it would be set up
    // differently.
    m_headerCell->setHasBatchNumber(!m_tempPtModel || m_tempPtModel->batch_number().isEmpty());
    m_headerCell->loadAsHeader();
    m_headerCell->setFixedHeight(40);
    header->addWidget(m_headerCell);
    column->addWidget(m_headerView);

    m_tableView = new XLNTableView(view());
    m_tableView->setObjectName(QStringLiteral("salesItemBalanceTableView"));
    m_tableView->setDataSource(this);
    m_tableView->hideEmptyCells();
    column->addWidget(m_tableView, 1);
}

void SalesItemBalanceViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    xlnNavigationItem()->addNavigationItemTypeWithImageNameFromImageBundlePath(XLNNavigationItem::Close,
                                                                               QStringLiteral("downListButton"), 1);
    // "labelTitleItemsInStock" reads as the stock button's "<n> in stock": the screen has a title of its own.
    applyNavigationTitle(QStringLiteral("labelTitleItemStockPerStore"));
    // Comes last because it writes into labels made by loadView and starts the lookup.
    loadViewForPt();
}

void SalesItemBalanceViewController::applySkin()
{
    XLNViewController::applySkin();
    for (XLNView* area : {m_mainInfoView, m_headerView}) {
        XLNTheme::applyThemeBackgroundColor(area, 6);
        XLNTheme::applyThemeTextColor(area, 5);
    }
    m_itemDescriptionLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_allStoreLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_noticeLabel->applyThemeBackgroundColorName(QStringLiteral("salesItemBalanceNoticeBackgroundColor"));
    m_noticeLabel->applyThemeTextColorName(QStringLiteral("salesItemBalanceNoticeTextColor"));
    // The image is registered for state 4, the state applyCheckBoxState selects when the switch is
    // on. No image is set here for state 0, the off state.
    m_allStoreImageView->setImageNameForState(QStringLiteral("completedImageView"), 4);
    m_allStoreImageView->applyTintColorName(QStringLiteral("documentViewPolicyUnlockAllLinesCheckBackgroundColor"));
    applyCheckBoxState();
}

void SalesItemBalanceViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_allStoreLabel->applyTranslationKey(QStringLiteral("labelAllStores"));
    // The switch is as wide as its box and caption (the caption is a child, not the button's own text).
    const QMargins margins = m_allStoreButton->layout()->contentsMargins();
    // Measured after the caption is translated, as the size hint follows the text. With the
    // margins 12 and 16, the box 26 and the spacing 10, a caption 80 wide gives 12 + 26 + 10 + 80
    // + 16 = 144.
    m_allStoreButton->setMinimumWidth(margins.left() + m_allStoreImageView->width() + m_allStoreButton->layout()->spacing()
                                      + m_allStoreLabel->sizeHint().width() + margins.right());
    m_noticeLabel->applyTranslationKey(QStringLiteral("messageItemBalanceLocalOnly"));
}

// The colours are written into the style sheet as text, so they do not follow a theme change by
// themselves. That is why applySkin calls this as well as the switch.
void SalesItemBalanceViewController::applyCheckBoxState()
{
    // An empty framed box while off, a ticked filled one while on.
    const int state = m_allStoresSelected ? 4 : 0;
    m_allStoreImageView->setCurrentState(state);
    const QString frame = Theme::cssColor(XLNTheme::themeColorNameForCode(9));
    const QString fill = Theme::cssColor(QStringLiteral("salesPrintItemCheckButtonBackgroundColor"));
    m_allStoreImageView->setStyleSheet(
        state == 4 ? QStringLiteral("background-color: %1; border: none; border-radius: 4px;").arg(fill)
                   : QStringLiteral("background-color: transparent; border: 2px solid %1; border-radius: 4px;").arg(frame));
}

// Does nothing without an item or before loadView has made the labels. The code label takes the
// item type's colour when there is one; a missing item, a missing type or an empty colour falls
// back to the theme colour.
void SalesItemBalanceViewController::loadViewForPt()
{
    if (!m_tempPtModel || !m_itemCodeLabel)
        return;
    const auto item = m_tempPtModel->itemModel();
    const auto itemtype = item ? item->itemtypeModel() : nullptr;
    if (itemtype && !itemtype->rgb().isEmpty()) {
        const QString rgb = itemtype->rgb();
        QPalette p = m_itemCodeLabel->palette();
        // QColor needs the leading # to read a hex colour, so it is added when absent: "FF8800"
        // becomes "#FF8800", while "#FF8800" stays as it is.
        p.setColor(QPalette::WindowText, QColor(rgb.startsWith(QLatin1Char('#')) ? rgb : QLatin1Char('#') + rgb));
        m_itemCodeLabel->setPalette(p);
    } else {
        m_itemCodeLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    }
    m_itemDescriptionLabel->setText(m_tempPtModel->itemDescr());
    m_itemCodeLabel->setText(m_tempPtModel->item());
    loadItemBalanceMutableArray();
}

// m_loading turns away a second call while an answer is pending, so two answers cannot overwrite
// each other's entries. A call after the answer starts a new lookup.
void SalesItemBalanceViewController::loadItemBalanceMutableArray()
{
    if (!m_tempPtModel || m_loading)
        return;
    m_loading = true;
    XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
    ItemBalanceLookup::lookupItemAndBatchNumberAsync(
        m_tempPtModel->item(), m_tempPtModel->batch_number(), this, [this](const BackgroundResult<ItemBalanceLookupResult>& result) {
            // Cleared before the entries are applied, because reloadTable shows no empty-list
            // message while it is set.
            m_loading = false;
            XLNProgressHUD::hideHUDForView(view());
            // A cancelled lookup leaves the entries as they were and emits nothing. The flag and
            // the progress display are already reset, so another lookup can start.
            if (result.isCancelled())
                return;
            // A lookup that threw shows the device's own record with its notice, as one the back office failed.
            if (result.isAnswered() && result.value().online)
                applyOnlineRecords(result.value().records);
            else
                applyLocalRecord();
            // Emitted after either source has been applied, so a listener can read the arrays and
            // isShowingLocalOnly at once.
            emit itemBalancesLoaded();
        });
}

// Replaces the entries and undoes what an earlier local answer left behind, the flag and the
// notice. An empty online answer still counts as an answer: the list is empty and the local record
// is not consulted.
void SalesItemBalanceViewController::applyOnlineRecords(const QList<std::shared_ptr<ItemBalanceInventory>>& records)
{
    m_localOnly = false;
    m_noticeLabel->setVisible(false);
    m_itemBalancesArray.clear();
    for (const auto& record : records)
        m_itemBalancesArray << itemBalanceEntryForRecord(record, record->itemBalanceProcQuantity());
    // With three entries of which two are of type R, the table gets three rows when the switch is
    // on and two when it is off.
    m_itemBalancesFilteredArray = m_allStoresSelected ? m_itemBalancesArray : filterItemBalanceArray();
    reloadTable();
}

void SalesItemBalanceViewController::applyLocalRecord()
{
    // The back office could not be asked, or did not answer: the device's own record, said to be so.
    m_localOnly = true;
    m_noticeLabel->setVisible(true);
    m_itemBalancesArray.clear();
    // The records are asked through the transaction while it still exists; otherwise they are
    // fetched by item code alone.
    const auto tran = m_tranObject.lock();
    const auto records = tran ? tran->getItemBalanceInventoryModelsForPtForItemCodeAndBatchNumber(m_tempPtModel, {}, {})
                              : ItemBalanceInventory::fetchForItemAndBatchNumber(m_tempPtModel->item(), {});
    // Only the first record is used, so a local answer gives one entry at most.
    if (!records.isEmpty())
        m_itemBalancesArray << itemBalanceEntryForRecord(records.first(), records.first()->stock());
    // The local record carries no store type: it shows with every store listed.
    if (!m_allStoresSelected)
        didAllStoreButtonTapped(nullptr);
    else
        reloadTable();
}

// Keeps the order of the full list and shares its entries instead of copying them. The comparison
// is exact, so a lower-case or empty type is left out.
ModelDataPickerObjectList SalesItemBalanceViewController::filterItemBalanceArray() const
{
    ModelDataPickerObjectList filtered;
    for (const auto& entry : m_itemBalancesArray) {
        if (entry->code() == kRetailStoreType)
            filtered << entry;
    }
    return filtered;
}

// Works on the entries already fetched and starts no lookup. The sender is ignored, which lets
// applyLocalRecord call it with null.
void SalesItemBalanceViewController::didAllStoreButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    m_allStoresSelected = !m_allStoresSelected;
    applyCheckBoxState();
    m_itemBalancesFilteredArray = m_allStoresSelected ? m_itemBalancesArray : filterItemBalanceArray();
    reloadTable();
}

void SalesItemBalanceViewController::reloadTable()
{
    // Why the list is empty: nothing anywhere, nothing in the retail stores, or no record on this device.
    QString emptyKey = QStringLiteral("messageItemBalanceNoStockAnywhere");
    if (m_localOnly)
        emptyKey = QStringLiteral("messageItemBalanceNoLocalStock");
    else if (!m_itemBalancesArray.isEmpty())
        emptyKey = QStringLiteral("messageItemBalanceNoRetailStock");
    // While a lookup runs the key is empty, so the table does not claim there is no stock before
    // the answer is in. Afterwards, an online answer with four entries, none of them retail, gives
    // the no-retail message while the switch is off.
    m_tableView->setEmptyTranslationKey(m_loading ? QString() : emptyKey);
    m_tableView->reloadData();
}

// Gives null when the table has no cell for the row or the cell is of another class.
SalesItemBalanceTableViewCell* SalesItemBalanceViewController::cellForRow(int row) const
{
    return qobject_cast<SalesItemBalanceTableViewCell*>(m_tableView->cellForRowAtIndexPath({0, row}));
}

// Row numbers are positions in the filtered list, here as in the cell and selection methods, so
// the list must not change without a reload.
int SalesItemBalanceViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_itemBalancesFilteredArray.size());
}

XLNTableViewCell* SalesItemBalanceViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                 const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<SalesItemBalanceTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("SalesItemBalanceTableViewCellIdentifier"));
    // A row outside the list gets a blank cell instead of null, so the table always receives a
    // cell.
    if (indexPath.row >= 0 && indexPath.row < m_itemBalancesFilteredArray.size()) {
        cell->setAllButtonSelected(m_allStoresSelected);
        cell->setModelObject(m_itemBalancesFilteredArray.at(indexPath.row));
        cell->setHasBatchNumber(!m_tempPtModel || m_tempPtModel->batch_number().isEmpty());
    }
    return cell;
}

void SalesItemBalanceViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                      const XLNIndexPath& indexPath)
{
    // Done before the checks, so the row does not stay highlighted when no detail screen opens.
    tableView->deselectRowAtIndexPath(indexPath);
    if (indexPath.row < 0 || indexPath.row >= m_itemBalancesFilteredArray.size() || !xlnNavigationController())
        return;
    auto* details = newFromXib<SalesItemBalanceDetailsViewController>();
    details->setSelectedStoreObject(m_itemBalancesFilteredArray.at(indexPath.row));
    // The detail screen gets the filtered list, so with the switch off it is offered the same
    // retail stores as this table shows.
    details->setAvailableStoresArray(m_itemBalancesFilteredArray);
    xlnNavigationController()->pushViewController(details);
}
