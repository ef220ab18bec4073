#pragma once

#include "core/Error.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>

class SalesTransactionObject;

// Today's history of the first demo store, beside its ordinary sales: a parked sale, cash in 50.00, cash out
// 20.00 and a transfer of 30.00 to CR2, a cancelled sale with its opposite document, an order turned into an
// invoice and a tourist's sale. Made inside the demo documents' transaction; the sale objects stay in `made`
// until it has committed. The sale to cancel comes back in `toCancel`: only a finished document can be
// cancelled, so `finishAfterCommitWithError` cancels it after the commit, and then parks a sale.
class DemoHistoryDay {
public:
    static bool makeTodaysHistoryWithError(const QDate& today, const QStringList& items,
                                           QList<std::shared_ptr<SalesTransactionObject>>& made,
                                           std::shared_ptr<SalesTransactionObject>& toCancel, Error* error);
    static bool finishAfterCommitWithError(const QDate& today, const QStringList& items,
                                           const std::shared_ptr<SalesTransactionObject>& toCancel, Error* error);
};
