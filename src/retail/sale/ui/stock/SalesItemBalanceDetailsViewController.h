#pragma once

#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <memory>

class MapView;
class SalesItemBalanceDetailsTableViewCell;
class Store;

// One store of the stock list: its name, the item's stock there, its address and a map with a pin on
// it, beside the list of the stores shown, from which another can be chosen. A store without a usable
// position shows a "no map" panel instead.
class SalesItemBalanceDetailsViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit SalesItemBalanceDetailsViewController(QWidget* parent = nullptr);

    // Set before the push.
    void setSelectedStoreObject(const std::shared_ptr<ModelDataPickerObject>& entry) { m_selectedStoreObject = entry; }
    std::shared_ptr<ModelDataPickerObject> selectedStoreObject() const { return m_selectedStoreObject.lock(); }
    void setAvailableStoresArray(const ModelDataPickerObjectList& entries) { m_availableStoresArray = entries; }
    ModelDataPickerObjectList availableStoresArray() const { return m_availableStoresArray; }

    // "address  city  district  country": the address (or nothing), then each of the others that is
    // not empty after two spaces.
    static QString addressTextForStore(const std::shared_ptr<Store>& store);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppearForFirstTime() override;
    void applySkin() override;
    void applyLanguage() override;

    // The details, then the map, of the selected entry.
    void refreshView();
    void loadDetailsView();
    void initializeMapView();

    std::shared_ptr<Store> selectedStore() const { return m_selectedStore.lock(); }
    MapView* mapView() const { return m_mapView; }
    bool isMapShown() const;
    XLNView* noMapAvailableView() const { return m_noMapAvailableView; }
    XLNLabel* noMapAvailableLabel() const { return m_noMapAvailableLabel; }
    XLNLabel* storeLabel() const { return m_storeLabel; }
    XLNLabel* storeAddressLabel() const { return m_storeAddressLabel; }
    XLNLabel* storeBalanceLabel() const { return m_storeBalanceLabel; }
    XLNLabel* storeBalanceTitleLabel() const { return m_storeBalanceTitleLabel; }
    XLNTableView* storeTableView() const { return m_storeTableView; }
    SalesItemBalanceDetailsTableViewCell* cellForRow(int row) const;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    std::weak_ptr<ModelDataPickerObject> m_selectedStoreObject;
    ModelDataPickerObjectList m_availableStoresArray;
    std::weak_ptr<Store> m_selectedStore;

    XLNView* m_mapContainerView = nullptr;
    XLNView* m_detailsView = nullptr;
    XLNView* m_stockView = nullptr;
    XLNLabel* m_storeLabel = nullptr;
    XLNLabel* m_storeAddressLabel = nullptr;
    XLNLabel* m_storeBalanceTitleLabel = nullptr;
    XLNLabel* m_storeBalanceLabel = nullptr;
    XLNTableView* m_storeTableView = nullptr;
    MapView* m_mapView = nullptr;
    XLNView* m_noMapAvailableView = nullptr;
    XLNLabel* m_noMapAvailableLabel = nullptr;
    XLNImageView* m_noMapAvailableImageView = nullptr;
};
