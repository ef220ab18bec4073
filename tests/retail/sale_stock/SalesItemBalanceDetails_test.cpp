/*
 * These tests open the screen that shows a store's stock, address and place on a map, and read its
 * labels, table selection and map. Entries are built first and handed to the screen together with
 * the one to show; then it is displayed and pending events are processed so that the widgets are
 * up to date. Names, addresses and positions come from the store records, so a test that needs
 * other positions changes the table and empties the store cache before opening. The address test
 * needs no screen and calls the static function directly.
 */
#include "StockFixture.h"

#include "records/ItemBalanceInventory.h"
#include "records/Store.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsTableViewCell.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsViewController.h"
#include "ui/controls/MapView.h"
#include "location/DevicePosition.h"
#include "support/FedDevicePosition.h"

#include <QTest>

namespace {

class SalesItemBalanceDetailsTest : public StockTest {
protected:
    void TearDown() override
    {
        // The screen goes first, so it is never left alive on top of things the base fixture has
        // already taken down.
        details.reset();
        StockTest::TearDown();
    }

    // Quantity, type and text are set on both the record and the picker entry that carries it, and
    // the two must agree. An empty text stands for a store that brings no name of its own.
    static std::shared_ptr<ModelDataPickerObject> entry(const QString& store, double quantity, const QString& text = {})
    {
        auto record = ItemBalanceInventory::create();
        record->setStore(store);
        record->setItem("HON");
        record->setItemBalanceDescr(text);
        record->setItemBalanceType("R");
        record->setItemBalanceProcQuantity(quantity);
        auto e = ModelDataPickerObject::create();
        e->setDescr(text);
        e->setCodeidValue(quantity);
        e->setCode("R");
        e->setObjectRecord(record);
        return e;
    }

    // The fixture owns the returned screen. Opening another one deletes it, so a pointer from an
    // earlier call must not be used afterwards. The list must not be empty and shown must be a
    // valid index into it.
    SalesItemBalanceDetailsViewController* open(const ModelDataPickerObjectList& entries, int shown = 0)
    {
        details.reset(newFromXib<SalesItemBalanceDetailsViewController>());
        details->setAvailableStoresArray(entries);
        details->setSelectedStoreObject(entries.at(shown));
        details->resize(1000, 640);
        details->show();
        GuiTestApplication::processEvents();
        return details.get();
    }

    void tapRow(int row)
    {
        details->storeTableView()->selectRowAtIndexPath({0, row}, true);
        GuiTestApplication::processEvents();
    }

    int selectedRow() const
    {
        const auto rows = details->storeTableView()->indexPathsForSelectedRows();
        // -1 covers both no selection and more than one selected row.
        return rows.size() == 1 ? rows.first().row : -1;
    }

    // QVariant lets a test store NULL or text that is no number. Without emptying the cache, the
    // screen could get a store record read before the update, so this has to run before open().
    void setPosition(const QString& store, const QVariant& latitude, const QVariant& longitude)
    {
        db->exec("UPDATE store SET latitude = ?, longitude = ? WHERE code = ?", {latitude, longitude, store});
        Store::uncacheClassModelDictionary();
    }

    std::unique_ptr<SalesItemBalanceDetailsViewController> details;
};

TEST_F(SalesItemBalanceDetailsTest, AddressJoinsThePartsPresentWithTwoSpaces)
{
    struct Case {
        QString address, city, district, country, text;
    };
    // City, district and country each bring two spaces in front when present, and the address
    // brings none. An empty city therefore leaves no gap between Ermou 5 and Syntagma, while a
    // city without an address starts with the two spaces.
    const QList<Case> cases{
        {"Ermou 5", "", "Syntagma", "GR", "Ermou 5  Syntagma  GR"},
        {"", "Athens", "", "", "  Athens"},
        {"Ermou 25", "Athens", "Syntagma", "GR", "Ermou 25  Athens  Syntagma  GR"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        auto store = Store::create();
        store->setAddress(c.address);
        store->setCity(c.city);
        store->setDistrict(c.district);
        store->setCountry(c.country);
        EXPECT_EQ(SalesItemBalanceDetailsViewController::addressTextForStore(store), c.text) << c.text.toStdString();
    }
    EXPECT_EQ(SalesItemBalanceDetailsViewController::addressTextForStore(nullptr), "");
}

TEST_F(SalesItemBalanceDetailsTest, ShowsTheStoreItsStockAndAMapOnIt)
{
    // The first entry has no text and the second has one, so the same screen shows both the
    // fallback to the store's name and an entry's own text.
    auto* d = open({entry("S1", 18), entry("S2", 2.5, "Patras (online)")});
    EXPECT_EQ(d->storeLabel()->text(), "Athens store") << "no text of its own: the store's name";
    EXPECT_EQ(d->storeBalanceLabel()->text(), "18");
    EXPECT_EQ(d->storeAddressLabel()->text(), "Ermou 25  Athens  Syntagma  GR");
    EXPECT_EQ(d->storeBalanceTitleLabel()->text(), Language::translate("labelStock") + ":");
    ASSERT_TRUE(d->isMapShown());
    EXPECT_FALSE(d->noMapAvailableView()->isVisibleTo(d));
    const MapCameraPosition camera = d->mapView()->camera();
    EXPECT_DOUBLE_EQ(camera.target.latitude, 37.9757);
    EXPECT_DOUBLE_EQ(camera.target.longitude, 23.7339);
    EXPECT_DOUBLE_EQ(camera.zoom, 17.0);
    ASSERT_EQ(d->mapView()->markers().size(), 1);
    EXPECT_EQ(d->mapView()->markers().first().title, "Athens store");
    EXPECT_TRUE(d->mapView()->isCompassButtonEnabled());
    EXPECT_TRUE(d->mapView()->isMyLocationButtonEnabled());
    EXPECT_EQ(selectedRow(), 0) << "the shown store's row is selected";
    EXPECT_EQ(d->cellForRow(1)->storeLabel()->text(), "Patras (online)");
}

TEST_F(SalesItemBalanceDetailsTest, PositionsThatAreNotDecimalDegreesShowNoMap)
{
    // In turn: no longitude at all, a latitude that is no number, a latitude beyond 90, a
    // longitude beyond -180, two empty texts, and commas in place of decimal points. One bad half
    // is enough to hide the map, even when the other is valid.
    const QList<QPair<QVariant, QVariant>> positions{
        {"37.9757", QVariant()}, {"abc", "23.7339"}, {"91", "23.7339"}, {"37.9757", "-180.5"},
        {"", ""}, {"37,9757", "23,7339"}};
    for (const auto& [latitude, longitude] : positions) {
        SCOPED_TRACE((latitude.toString() + " / " + longitude.toString()).toStdString());
        setPosition("S1", latitude, longitude);
        auto* d = open({entry("S1", 1)});
        EXPECT_FALSE(d->isMapShown());
        EXPECT_TRUE(d->noMapAvailableView()->isVisibleTo(d));
        EXPECT_EQ(d->noMapAvailableLabel()->text(), Language::translate("labelNoMapAvailable"));
        EXPECT_TRUE(d->mapView()->markers().isEmpty());
    }
}

TEST_F(SalesItemBalanceDetailsTest, EachStoreTappedAddsAPinAndMovesTheCamera)
{
    // S2 and W9 get positions of their own, so that each tap has a place to pin: one pin from
    // opening on S1 plus two taps makes the three expected below.
    setPosition("S2", "38.2466", "21.7346");
    setPosition("W9", "37.9838", "23.7275");
    auto* d = open({entry("S1", 1), entry("S2", 2), entry("W9", 3)});
    tapRow(1);
    tapRow(2);
    EXPECT_EQ(d->mapView()->markers().size(), 3) << "earlier pins stay";
    EXPECT_DOUBLE_EQ(d->mapView()->camera().target.latitude, 37.9838);
    EXPECT_DOUBLE_EQ(d->mapView()->camera().target.longitude, 23.7275);
    EXPECT_EQ(d->storeLabel()->text(), "Warehouse");
    EXPECT_EQ(d->storeBalanceLabel()->text(), "3");
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(d->selectedStore(), Store::getCachedStore("W9")) << "the very cached record";
}

TEST_F(SalesItemBalanceDetailsTest, MyLocationCentresTheMapOnTheDevicesPosition)
{
    // The device position is shared by the whole process, so it is cleared before the test and
    // again at the end, to keep the fed position from reaching other tests.
    DevicePosition::shared()->reset();
    auto* d = open({entry("S1", 1)});
    ASSERT_TRUE(d->mapView()->isMyLocationEnabled());
    // The fed position differs from that of S1, 37.9757 / 23.7339, so the camera checks below can
    // pass only if the click moved the map.
    ASSERT_TRUE(feedDevicePosition(37.9800, 23.7300));
    ASSERT_TRUE(d->mapView()->myLocationButton()->isVisible());
    ASSERT_TRUE(d->mapView()->myLocationPoint().has_value()) << "the device's dot beside the store's pin";
    QTest::mouseClick(d->mapView()->myLocationButton(), Qt::LeftButton);
    EXPECT_NEAR(d->mapView()->camera().target.latitude, 37.98, 1e-6);
    EXPECT_NEAR(d->mapView()->camera().target.longitude, 23.73, 1e-6);
    EXPECT_DOUBLE_EQ(d->mapView()->camera().zoom, 17.0);
    EXPECT_EQ(d->mapView()->markers().size(), 1) << "the store's pin stays";
    DevicePosition::shared()->reset();
}

TEST_F(SalesItemBalanceDetailsTest, StoreUnknownToTheDeviceShowsItsOwnTextAndNoMap)
{
    // X77 has no store record, so the name can come only from the entry, and there is neither an
    // address nor a position to show. The stock figure still appears, because it belongs to the
    // entry.
    auto* d = open({entry("S1", 1), entry("X77", 4, "Outlet X")}, 1);
    EXPECT_EQ(d->storeLabel()->text(), "Outlet X");
    EXPECT_EQ(d->storeBalanceLabel()->text(), "4");
    EXPECT_EQ(d->storeAddressLabel()->text(), "");
    EXPECT_FALSE(d->isMapShown());
    // No row is selected, although X77 stands at row 1 of the list.
    EXPECT_EQ(selectedRow(), -1);
}

} // namespace
