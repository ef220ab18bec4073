#pragma once

#include "support/RetailScreenTest.h"

#include "retail/sale/ui/SalesContainerViewController.h"

#include <functional>
#include <memory>

class DataPickerCollectionViewCell;
class ModelDataPickerObject;
class QWidget;

// A till with an open register: store "S1" (default customer "00001"), codes ALP sale, TPY invoice,
// PEP return, PAR order (no payment step), HW handwritten; items "1001" (barcode 5200000000011, 2.50),
// "1002" (5200000000028, 4.00) and "K1" "Κούπα πορσελάνης". The sale screen opened as the menu does it.
class SaleScreenTest : public RetailScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the sale screen from the menu (asks, then tells it it opened).
    SalesContainerViewController* openFromMenu();
    void scan(const QString& text);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }
    void settle();
    // A finger on a widget: press and release at its centre.
    void tap(QWidget* widget);
    // The tile of the open bottom menu whose entry matches.
    DataPickerCollectionViewCell* menuTile(const std::function<bool(const ModelDataPickerObject&)>& matches);
    // Documents in the bottom menu, then the document's tile.
    void pickDocument(const QString& code);
    // The checkout's totals panel offered to the sale screen while the answered guard lives.
    static std::shared_ptr<void> withTotalsPanel();

    std::unique_ptr<SalesContainerViewController> screen;
    // Makes the screen openFromMenu opens (a test's own kind); unset, the sale screen itself.
    std::function<SalesContainerViewController*()> makeScreen;
};
