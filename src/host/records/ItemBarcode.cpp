/*
 * Looks up the barcodes of many items with one IN query on the item table and returns them by item
 * code. Items without a barcode are absent from the result.
 */
#include "records/ItemBarcode.h"

#include "db/DatabaseConnection.h"

#include <QVariantList>

QHash<QString, QString> ItemBarcode::fetchBarcodesDictionaryForItems(const QStringList& items, Error* error)
{
    QStringList codes = items;
    codes.removeDuplicates();
    // An empty code equals a null QString, so this drops both.
    codes.removeAll(QString());
    if (codes.isEmpty())
        return {};
    QVariantList binds;
    for (const QString& code : codes)
        binds << code;
    // One placeholder per code: three codes give "?,?,?". The codes themselves are bound, never
    // put into the text.
    const QString sql = QStringLiteral("SELECT code, barcode FROM item WHERE barcode IS NOT NULL AND barcode <> ''"
                                       " AND code IN (%1)")
                            .arg(QStringList(codes.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    QHash<QString, QString> out;
    for (const QVariantMap& row : DatabaseConnection::appDBConnection().query(sql, binds, error))
        out.insert(row.value(QStringLiteral("code")).toString(), row.value(QStringLiteral("barcode")).toString());
    return out;
}
