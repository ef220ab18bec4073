#pragma once

#include "core/Error.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>

class SalesTransactionObject;

// Delivery notes (DAP) of the last days to two business customers, waiting to be invoiced in a batch from
// the store-transactions list. Made inside the demo documents' transaction; the objects stay in `made`
// until it has committed.
class DemoDeliveryNotes {
public:
    static constexpr int Count = 5;
    static bool makeDeliveryNotesWithError(const QDate& today, const QStringList& items,
                                           QList<std::shared_ptr<SalesTransactionObject>>& made, Error* error);
};
