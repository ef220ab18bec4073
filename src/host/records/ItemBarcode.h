#pragma once

#include "core/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Barcodes of items (the item's own `barcode`).
class ItemBarcode {
public:
    // Item code -> its barcode, for the items of the list that have one; one query however long the
    // list (codes may repeat). Empty for an empty list.
    static QHash<QString, QString> fetchBarcodesDictionaryForItems(const QStringList& items, Error* error = nullptr);
};
