#include "retail/history/RetailTransactionsObject.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"

QList<RetailTransactionsObject> RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(
    Error* error, const std::shared_ptr<Dt>& exceptCurrentDt)
{
    setError(error, Error());
    QList<RetailTransactionsObject> out;
    const QStringList codes = DocumentSetup::salesTranDoccodesArray();
    if (codes.isEmpty())
        return out;
    QStringList marks;
    QVariantList binds{Globals::sharedSingletonInstance().pda()};
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        binds << code;
    }
    QString sql = QStringLiteral("SELECT map, pda, doccode, customer, curdate, totalvalue FROM dt_temp "
                                 "WHERE pda = ? AND doccode IN (%1)")
                      .arg(marks.join(QLatin1Char(',')));
    if (exceptCurrentDt && exceptCurrentDt->map()) {
        sql += QStringLiteral(" AND NOT (map = ? AND pda = ?)");
        binds << *exceptCurrentDt->map() << exceptCurrentDt->pda();
    }
    sql += QStringLiteral(" ORDER BY curdate DESC, map DESC");
    Error failure;
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds, &failure);
    if (failure) {
        setError(error, failure);
        return out;
    }
    for (const Row& row : rows) {
        RetailTransactionsObject object;
        object.map = row.value(QStringLiteral("map")).toLongLong();
        object.pda = row.value(QStringLiteral("pda")).toString();
        object.doccode = row.value(QStringLiteral("doccode")).toString();
        object.customer = row.value(QStringLiteral("customer")).toString();
        object.curdate = QDateTime::fromString(row.value(QStringLiteral("curdate")).toString(), Qt::ISODateWithMs);
        object.totalvalue = row.value(QStringLiteral("totalvalue")).toDouble();
        out.append(object);
    }
    return out;
}
