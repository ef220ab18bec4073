/*
 * Asks a remote procedure for an item's balance in each store and turns the reply into balance
 * records. The entry points lead to one path: build the statement, run it through JSON, then map
 * the text rows to records. No state is kept between calls. An empty list can mean no item, no
 * usable row or a failed call, and only the failed call sets the error.
 */
#include "sync/ItemBalanceInventoryOnline.h"

#include "records/Pt.h"
#include "sync/JSON.h"
#include "sync/RemoteCell.h"

#include <QLocale>

#include <cmath>

namespace {

// A quantity cell: a decimal in the C locale; anything else is no quantity.
std::optional<double> itemBalanceQuantityFromCell(const QString& value)
{
    bool ok = false;
    const double d = QLocale::c().toDouble(value.trimmed(), &ok);
    // The parser also accepts "inf" and "nan", so a successful parse alone is not enough: " 12.50
    // " gives 12.5, while "nan" and an empty cell give no quantity.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

QString ItemBalanceInventoryOnline::onlineItemBalanceStatementForItemAndBatchNumber(const QString& item,
                                                                                    const QString& batchNumber)
{
    // The empty statement is the signal on which the fetching method returns without calling the
    // server.
    if (item.isEmpty())
        return {};
    // Item code and batch number come from scanned or synchronised data: each is quoted in its literal.
    return JSON::getQuerySyntaxForProcedure(QStringLiteral("spc_tavro_item_balance_per_store"))
        + QStringLiteral(" ,@item = N'%1'").arg(JSON::quoteSqlLiteral(item))
        + QStringLiteral(" ,@batch_number = N'%1'").arg(JSON::quoteSqlLiteral(batchNumber));
}

QList<std::shared_ptr<ItemBalanceInventory>> ItemBalanceInventoryOnline::itemBalanceInventoriesFromRows(
    const QList<QStringList>& rows, const QString& item, const QString& batchNumber)
{
    QList<std::shared_ptr<ItemBalanceInventory>> records;
    for (const QStringList& row : rows) {
        auto record = std::make_shared<ItemBalanceInventory>();
        record->setItem(item);
        record->setBatch_number(batchNumber);
        for (const QString& text : row) {
            const auto cell = RemoteCell::fromText(text);
            if (!cell)
                continue;
            // Cells are matched by name, not position, so their order in the row is free; if a
            // name repeats, the last cell wins.
            if (cell->name == QLatin1String("1"))
                record->setStore(cell->value.trimmed());
            else if (cell->name == QLatin1String("2"))
                record->setItemBalanceDescr(cell->value);
            else if (cell->name == QLatin1String("3"))
                record->setItemBalanceType(cell->value.trimmed());
            else if (cell->name == QLatin1String("4"))
                record->setItemBalanceProcQuantity(itemBalanceQuantityFromCell(cell->value));
            else if (cell->name == QLatin1String("5"))
                record->setItemBalanceProcBatchQuantity(itemBalanceQuantityFromCell(cell->value));
        }
        if (record->store().isEmpty())
            continue;
        // Set after the loop, once the quantity cell has been read wherever it stood; stock
        // follows cell "4", not the batch quantity of cell "5".
        record->setStock(record->itemBalanceProcQuantity());
        records << record;
    }
    return records;
}

QList<std::shared_ptr<ItemBalanceInventory>> ItemBalanceInventoryOnline::getOnlineItemBalanceInvPerItemForPtModelWithError(
    const std::shared_ptr<Pt>& pt, Error* error)
{
    if (!pt)
        return {};
    return getOnlineItemBalanceInvForItemAndBatchNumberWithError(pt->item(), pt->batch_number(), error);
}

QList<std::shared_ptr<ItemBalanceInventory>> ItemBalanceInventoryOnline::getOnlineItemBalanceInvForItemAndBatchNumberWithError(
    const QString& item, const QString& batchNumber, Error* error)
{
    const QString statement = onlineItemBalanceStatementForItemAndBatchNumber(item, batchNumber);
    if (statement.isEmpty())
        return {};
    // A local error lets the failure be tested even when the caller passes a null pointer.
    Error callError;
    const QList<QStringList> rows = JSON::getStatementsForQuery(statement, &callError);
    if (callError) {
        setError(error, callError);
        return {};
    }
    return itemBalanceInventoriesFromRows(rows, item, batchNumber);
}
