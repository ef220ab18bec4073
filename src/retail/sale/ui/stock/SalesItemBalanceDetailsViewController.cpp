/*
 * Shows one chosen store with its stock, address and map beside a list from which another can be
 * picked. The caller supplies the chosen entry and the list; the first appearance then runs
 * refreshView, and a tap on a row swaps the entry and queues the same refresh. loadDetailsView
 * turns the entry into a cached store kept in m_selectedStore, which initializeMapView then reads
 * for the position. Both the chosen entry and the store are held weakly, so each use locks them
 * and copes with null.
 */
#include "retail/sale/ui/stock/SalesItemBalanceDetailsViewController.h"

#include "records/ItemBalanceInventory.h"
#include "records/Store.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsTableViewCell.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/MapView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr double kStoreMapZoom = 17.0;

} // namespace

SalesItemBalanceDetailsViewController::SalesItemBalanceDetailsViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

QString SalesItemBalanceDetailsViewController::addressTextForStore(const std::shared_ptr<Store>& store)
{
    // Without a store the result is empty, which clears the address label.
    if (!store)
        return {};
    QString text = store->address();
    // With address "1 High St", city "Leeds", an empty district and country "UK" the result is "1
    // High St  Leeds  UK". With an empty address as well it is "  Leeds  UK", leading spaces
    // included.
    for (const QString& part : {store->city(), store->district(), store->country()}) {
        if (!part.isEmpty())
            text += QStringLiteral("  %1").arg(part);
    }
    return text;
}

void SalesItemBalanceDetailsViewController::loadView()
{
    XLNViewController::loadView();
    auto* columns = new QHBoxLayout(view());
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // Left: the store, its stock and the list of stores shown.
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    m_detailsView = new XLNView(view());
    m_detailsView->setObjectName(QStringLiteral("detailsView"));
    auto* details = new QVBoxLayout(m_detailsView);
    details->setContentsMargins(16, 12, 16, 12);
    details->setSpacing(6);
    m_storeLabel = new XLNLabel(m_detailsView);
    m_storeLabel->setObjectName(QStringLiteral("storeLabel"));
    m_storeLabel->setWordWrap(true);
    m_storeAddressLabel = new XLNLabel(m_detailsView);
    m_storeAddressLabel->setObjectName(QStringLiteral("storeAddressLabel"));
    m_storeAddressLabel->setWordWrap(true);
    m_stockView = new XLNView(m_detailsView);
    m_stockView->setObjectName(QStringLiteral("stockView"));
    auto* stock = new QHBoxLayout(m_stockView);
    stock->setContentsMargins(12, 8, 12, 8);
    stock->setSpacing(12);
    m_storeBalanceTitleLabel = new XLNLabel(m_stockView);
    m_storeBalanceTitleLabel->setObjectName(QStringLiteral("storeBalanceTitleLabel"));
    m_storeBalanceLabel = new XLNLabel(m_stockView);
    m_storeBalanceLabel->setObjectName(QStringLiteral("storeBalanceLabel"));
    m_storeBalanceLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_storeBalanceLabel->setAdjustsFontSizeToFitWidth(true);
    m_storeBalanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stock->addWidget(m_storeBalanceTitleLabel);
    stock->addWidget(m_storeBalanceLabel, 1);
    details->addWidget(m_storeLabel);
    details->addWidget(m_storeAddressLabel);
    details->addWidget(m_stockView);
    left->addWidget(m_detailsView);
    m_storeTableView = new XLNTableView(view());
    m_storeTableView->setObjectName(QStringLiteral("storeTableView"));
    // The controller itself supplies the rows and receives the taps, through the tableView methods
    // at the end of the class.
    m_storeTableView->setDataSource(this);
    m_storeTableView->hideEmptyCells();
    left->addWidget(m_storeTableView, 1);
    // The stretch factors here and on the map column split the width 2 to 3: of 1000 pixels the
    // store side gets 400 and the map 600, unless a minimum size forces otherwise.
    columns->addLayout(left, 2);

    // Right: the map, or the panel that says there is none.
    m_mapContainerView = new XLNView(view());
    m_mapContainerView->setObjectName(QStringLiteral("mapContainerView"));
    auto* stack = new QGridLayout(m_mapContainerView);
    stack->setContentsMargins(0, 0, 0, 0);
    m_mapView = new MapView(m_mapContainerView);
    m_noMapAvailableView = new XLNView(m_mapContainerView);
    m_noMapAvailableView->setObjectName(QStringLiteral("noMapAvailableView"));
    auto* noMap = new QVBoxLayout(m_noMapAvailableView);
    noMap->setContentsMargins(24, 24, 24, 24);
    noMap->addStretch(1);
    m_noMapAvailableImageView = new XLNImageView(m_noMapAvailableView);
    m_noMapAvailableImageView->setObjectName(QStringLiteral("noMapAvailableImageView"));
    m_noMapAvailableImageView->setFixedSize(96, 96);
    m_noMapAvailableLabel = new XLNLabel(m_noMapAvailableView);
    m_noMapAvailableLabel->setObjectName(QStringLiteral("noMapAvailableLabel"));
    m_noMapAvailableLabel->setAlignment(Qt::AlignCenter);
    m_noMapAvailableLabel->setWordWrap(true);
    noMap->addWidget(m_noMapAvailableImageView, 0, Qt::AlignHCenter);
    noMap->addWidget(m_noMapAvailableLabel);
    noMap->addStretch(1);
    // Map and panel share one grid cell and so lie on top of each other; initializeMapView shows
    // one and hides the other.
    stack->addWidget(m_mapView, 0, 0);
    stack->addWidget(m_noMapAvailableView, 0, 0);
    // Until a position has been found the panel is the one showing.
    m_mapView->setVisible(false);
    columns->addWidget(m_mapContainerView, 3);
}

void SalesItemBalanceDetailsViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Back, QStringLiteral("back"));
    applyNavigationTitle(QStringLiteral("labelTitleItemsInStockAndShopDetails"));
}

void SalesItemBalanceDetailsViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    refreshView();
}

void SalesItemBalanceDetailsViewController::applySkin()
{
    XLNViewController::applySkin();
    XLNTheme::applyThemeBackgroundColor(view(), 6);
    m_detailsView->applyThemeBackgroundColorName(QStringLiteral("salesItemBalanceDetailsViewBackgroundColor"));
    m_stockView->applyThemeBackgroundColorName(QStringLiteral("salesItemBalanceDetailsStockViewBackgroundColor"));
    const QString text = XLNTheme::themeColorNameForCode(0);
    for (XLNLabel* label : {m_storeLabel, m_storeAddressLabel, m_storeBalanceTitleLabel, m_storeBalanceLabel})
        label->applyThemeTextColorName(text);
    m_storeLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_storeAddressLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_storeBalanceTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_noMapAvailableImageView->applyImageName(QStringLiteral("noMapIcon"));
    m_noMapAvailableImageView->applyTintColorName(QStringLiteral("salesItemBalanceNoAvailableMapImageColor"));
    m_noMapAvailableLabel->applyThemeTextColorName(QStringLiteral("salesItemBalanceNoAvailableMapTextColor"));
    m_noMapAvailableLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_noMapAvailableView->applyThemeBackgroundColorName(QStringLiteral("salesItemBalanceNoAvailableMapViewBackgroundColor"));
}

// Only the details are loaded again here, not the map, so the camera stays where it is and
// existing pins keep the titles they were added with.
void SalesItemBalanceDetailsViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The colon is joined to the translated word by hand, so this text has to be built again at
    // each language change.
    m_storeBalanceTitleLabel->setText(Language::translate(QStringLiteral("labelStock")) + QLatin1Char(':'));
    m_noMapAvailableLabel->applyTranslationKey(QStringLiteral("labelNoMapAvailable"));
    // A language switch while a store is shown keeps it shown.
    if (selectedStoreObject())
        loadDetailsView();
}

// The order matters: the map step takes its store and its pin title from what the details step has
// just set. The other way round it would show the store chosen before.
void SalesItemBalanceDetailsViewController::refreshView()
{
    loadDetailsView();
    initializeMapView();
}

// If the chosen entry no longer exists the labels keep their texts, but the list is still reloaded
// and its selection set again.
void SalesItemBalanceDetailsViewController::loadDetailsView()
{
    const auto entry = selectedStoreObject();
    if (entry) {
        // An entry of another kind keeps the store shown before.
        if (const auto record = entry->objectRecord<ItemBalanceInventory>())
            m_selectedStore = Store::getCachedStore(record->store());
        // May be null even with an entry. The name then comes from the entry alone and the address
        // is cleared.
        const auto store = selectedStore();
        m_storeLabel->setText(entry->descr().isEmpty() ? (store ? store->descr() : QString()) : entry->descr());
        // An entry without a quantity gives a blank label, while a quantity of zero is a value and
        // is still written out by quantityText.
        m_storeBalanceLabel->setText(entry->codeidValue() ? ItemBalanceInventory::quantityText(*entry->codeidValue())
                                                          : QString());
        m_storeAddressLabel->setText(addressTextForStore(store));
    }
    m_storeTableView->reloadData();
    // The shown store's row is the selected one (the very cached record, not just the same code).
    m_storeTableView->deselectAll();
    // Locked once for the whole loop; with no store the loop ends at once and no row is selected.
    const auto shown = selectedStore();
    // The loop does not stop at the first match, so a store listed in rows 1 and 4 has both rows
    // passed to selectRowAtIndexPath.
    for (int row = 0; shown && row < m_availableStoresArray.size(); ++row) {
        const auto record = m_availableStoresArray.at(row)->objectRecord<ItemBalanceInventory>();
        if (record && Store::getCachedStore(record->store()) == shown)
            m_storeTableView->selectRowAtIndexPath({0, row});
    }
}

void SalesItemBalanceDetailsViewController::initializeMapView()
{
    const auto store = selectedStore();
    // A position needs both a store and latitude and longitude texts that fromTexts accepts;
    // failing either, there is none.
    const auto position = store ? MapCoordinate::fromTexts(store->latitude(), store->longitude()) : std::nullopt;
    // Leaves before the camera and pins are touched, so the map is merely hidden and keeps its
    // earlier state for the next store that has a position.
    if (!position) {
        m_mapView->setVisible(false);
        m_noMapAvailableView->setVisible(true);
        return;
    }
    m_mapView->setVisible(true);
    m_noMapAvailableView->setVisible(false);
    m_mapView->setCamera(MapView::cameraWithTargetAndZoom(*position, kStoreMapZoom));
    m_mapView->setCompassButtonEnabled(true);
    m_mapView->setMyLocationButtonEnabled(true);
    m_mapView->setMyLocationEnabled(true);
    // Earlier stores keep their pins.
    m_mapView->addMarker({*position, m_storeLabel->text()});
}

bool SalesItemBalanceDetailsViewController::isMapShown() const
{
    // isHidden reports whether the map itself was hidden, whereas isVisible would also be false
    // while a parent or the window is not on screen.
    return !m_mapView->isHidden();
}

SalesItemBalanceDetailsTableViewCell* SalesItemBalanceDetailsViewController::cellForRow(int row) const
{
    // Gives null when the table has no cell for that row or the cell is of another class.
    return qobject_cast<SalesItemBalanceDetailsTableViewCell*>(m_storeTableView->cellForRowAtIndexPath({0, row}));
}

int SalesItemBalanceDetailsViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // The section is ignored: the stores form a single flat list.
    return int(m_availableStoresArray.size());
}

XLNTableViewCell* SalesItemBalanceDetailsViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                        const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    // A new cell is made on each call, whatever the reuse identifier set below.
    auto* cell = newFromXib<SalesItemBalanceDetailsTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("SalesItemBalanceDetailsTableViewCellIdentifier"));
    // A row outside the list gets an empty cell, not null, and at() is never reached with a bad
    // index.
    if (indexPath.row < 0 || indexPath.row >= m_availableStoresArray.size())
        return cell;
    cell->setDataPickerObject(m_availableStoresArray.at(indexPath.row));
    return cell;
}

void SalesItemBalanceDetailsViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                             const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (indexPath.row < 0 || indexPath.row >= m_availableStoresArray.size())
        return;
    // The choice changes at once and only the redraw waits. Two taps made before the queue runs
    // give two refreshes, both for the store tapped last. As this is the call's context object, a
    // queued refresh is dropped if the controller is destroyed first.
    m_selectedStoreObject = m_availableStoresArray.at(indexPath.row);
    // After the tap has returned: the reload replaces the tapped row itself.
    QMetaObject::invokeMethod(this, [this] { refreshView(); }, Qt::QueuedConnection);
}
