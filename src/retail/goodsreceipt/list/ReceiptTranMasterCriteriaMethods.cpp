/*
 * Supplies the pieces from which the local search for receipts is put together: sort order,
 * default criteria, joins, conditions and column names. The two document criteria look into
 * receipt_tran_doc, joined on map and pda, while the period stays on the receipt's own insdate.
 * executeLocalQueryFromDatabaseForCriteria has the query composed from the given criteria and runs
 * it on the current thread's connection.
 */
#include "retail/goodsreceipt/list/ReceiptTranMasterCriteriaMethods.h"

#include "db/DatabaseConnection.h"
#include "db/ReadRefusal.h"
#include "db/StoredMomentOrder.h"

namespace {
const QString kDocJoin = QStringLiteral(
    "left join receipt_tran_doc on receipt_tran_doc.map = receipt_tran_master.map AND receipt_tran_doc.pda = "
    "receipt_tran_master.pda");
}

QString ReceiptTranMasterCriteriaMethods::getFieldsToSortString() const
{
    return StoredMomentOrder::of(QStringLiteral("receipt_tran_master.insdate")) + QStringLiteral(" desc");
}

QList<Criterio> ReceiptTranMasterCriteriaMethods::defaultModelClassOrderedCriteria() const
{
    return CriteriaList::getDefaultCriteriaForListArray(
        {QStringLiteral("dateperiod"), QStringLiteral("doc_seq_nr"), QStringLiteral("doc_tradecode")}, classNameString());
}

// The join gives one row per source document, so a receipt with two documents comes back twice;
// the distinct select folds those rows into one.
QHash<QString, QString> ReceiptTranMasterCriteriaMethods::modelClassCriteriaTablesToJoinDictionary() const
{
    return {{QStringLiteral("doc_seq_nr"), kDocJoin}, {QStringLiteral("doc_tradecode"), kDocJoin}};
}

QHash<QString, QString> ReceiptTranMasterCriteriaMethods::modelClassCriteriaToChangeSqlWhere() const
{
    return {{QStringLiteral("doc_seq_nr"), QStringLiteral("receipt_tran_doc.doc_seq_nr = %@ ")},
            {QStringLiteral("doc_tradecode"), QStringLiteral("receipt_tran_doc.doc_tradecode LIKE %@")}};
}

// Lower-cases the name and sends the period to its real column: "DatePeriod" becomes "insdate",
// "Doc_Seq_Nr" becomes "doc_seq_nr".
QString ReceiptTranMasterCriteriaMethods::checkIfShouldChangeCriterioColumnNameForCriterio(const Criterio& criterio) const
{
    const QString name = criterio.columnName.toLower();
    return name.contains(QLatin1String("dateperiod")) ? QStringLiteral("insdate") : name;
}

QList<Criterio> ReceiptTranMasterCriteriaMethods::modelClassCriteriaArrayForToday(const QDate& today) const
{
    QList<Criterio> out;
    for (Criterio c : defaultModelClassOrderedCriteria()) {
        const QString column = c.columnName;
        if (column == QLatin1String("dateperiod")) {
            c.titleTranslationKey = QStringLiteral("labelInsdate");
            // For 15 March this gives 5 March 00:00 to 15 March 23:59:59.999, which touches eleven
            // calendar days.
            c.periodFrom = QDateTime(today.addDays(-10), QTime(0, 0));
            c.periodTo = QDateTime(today, QTime(23, 59, 59, 999));
        } else if (column == QLatin1String("is_closed")) {
            c.titleTranslationKey = QStringLiteral("labelIsClosed");
            c.isSwitch = true;
        } else if (column == QLatin1String("doc_tradecode")) {
            c.titleTranslationKey = QStringLiteral("labelTradeCode");
        } else if (column == QLatin1String("doc_seq_nr")) {
            c.titleTranslationKey = QStringLiteral("labelSequenceNumber");
        }
        out.append(c);
    }
    return out;
}

QList<std::shared_ptr<ReceiptTranMaster>> ReceiptTranMasterCriteriaMethods::executeLocalQueryFromDatabaseForCriteria(
    const QList<Criterio>& criteria, Error* error) const
{
    const LocalQuery query = localQueryForCriteria(criteria, error);
    // Without a statement there is nothing to run; `error` keeps whatever localQueryForCriteria
    // left in it.
    if (query.sql.isEmpty())
        return {};
    // Read into a local error, since `error` may be null and the failure is reworded by
    // readRefusal before it is passed on.
    Error unread;
    auto headers = DatabaseConnection::forCurrentThread().queryAs<ReceiptTranMaster>(query.sql, query.binds, &unread);
    if (unread)
        setError(error, readRefusal(unread, QStringLiteral("alertMessageReceiptsUnread")));
    return headers;
}
