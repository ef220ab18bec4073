#include "YearDataCopy.h"

#include "core/GlobalMethods.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/GiftcardTran.h"
#include "records/Pt.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/shell/Ct.h"
#include "retail/shell/MyDataDocumentTrace.h"

#include <QSet>

namespace YearDataCopy {

namespace {

// The tables of a finished document, keyed by (map, pda).
struct DocumentTable {
    const RecordClass& (*cls)();
    const char* table;
};
const DocumentTable kDocumentTables[] = {
    {&Dt::staticRecordClass, "dt"},
    {&Pt::staticRecordClass, "pt"},
    {&Ct::staticRecordClass, "ct"},
    {&DtValuesAnalysis::staticRecordClass, "dt_values_analysis"},
    {&DtVatAnalysis::staticRecordClass, "dt_vat_analysis"},
    {&MyDataDocumentTrace::staticRecordClass, "mydata_document_trace"},
    {&VoucherTran::staticRecordClass, "voucher_tran"},
    {&GiftcardTran::staticRecordClass, "giftcard_tran"},
    {&VariableTran::staticRecordClass, "variable_tran"},
};

} // namespace

qint64 freeKey(QSet<qint64>& taken, const QDateTime& when)
{
    qint64 key = GlobalMethods::getKeydateFromDate(when);
    while (taken.contains(key))
        ++key;
    taken.insert(key);
    return key;
}

bool insertRow(DatabaseConnection& db, const RecordClass& cls, const QVariantMap& values, Error* error)
{
    auto record = PersistentRecord::fromRow(cls, values);
    record->prepareInsert();
    return record->saveOnConnection(db, error);
}

QList<Document> readDocuments(DatabaseConnection& db, Error* error, const QList<qint64>& maps)
{
    QList<Document> out;
    QHash<qint64, int> byMap;
    const QSet<qint64> wanted(maps.cbegin(), maps.cend());
    const Rows docs = db.query(QStringLiteral("SELECT map, store, doccode, customer FROM dt ORDER BY map"), {}, error);
    QHash<QString, QString> defaultCustomer;
    for (const Row& r : db.query(QStringLiteral("SELECT code, def_customer FROM store")))
        defaultCustomer.insert(r.value(QStringLiteral("code")).toString(), r.value(QStringLiteral("def_customer")).toString());
    for (const Row& r : docs) {
        Document d;
        d.map = r.value(QStringLiteral("map")).toLongLong();
        if (!wanted.isEmpty() && !wanted.contains(d.map))
            continue;
        d.store = r.value(QStringLiteral("store")).toString();
        d.doccode = r.value(QStringLiteral("doccode")).toString();
        d.namedCustomer = r.value(QStringLiteral("customer")).toString() != defaultCustomer.value(d.store);
        byMap.insert(d.map, int(out.size()));
        out.append(d);
    }
    for (const DocumentTable& table : kDocumentTables) {
        const RecordClass& cls = table.cls();
        for (const Row& r : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY map").arg(QLatin1String(table.table)), {}, error)) {
            const auto found = byMap.constFind(r.value(QStringLiteral("map")).toLongLong());
            if (found != byMap.cend())
                out[found.value()].rows.append({&cls, r});
        }
    }
    return out;
}

bool copyDocument(DatabaseConnection& db, const Document& document, qint64 map, const QDateTime& when, qint64 opening,
                  QHash<QString, qint64>& seq, const RowEdit& edit, Error* error)
{
    const QString seqKey = document.store + QLatin1Char('/') + document.doccode;
    for (const auto& [cls, source] : document.rows) {
        QVariantMap row = source;
        row.insert(QStringLiteral("map"), map);
        for (const char* date : {"curdate", "insdate", "upddate", "dbupddate", "printed_date"}) {
            const QString c = QLatin1String(date);
            if (row.contains(c) && !row.value(c).isNull())
                row.insert(c, when);
        }
        if (row.contains(QStringLiteral("map_tran_pos")))
            row.insert(QStringLiteral("map_tran_pos"), opening);
        if (cls->table == QLatin1String("dt")) {
            if (row.value(QStringLiteral("seq_nr")).toLongLong() > 0)
                row.insert(QStringLiteral("seq_nr"), ++seq[seqKey]);
        } else if (cls->table == QLatin1String("mydata_document_trace")) {
            // Copies are of days gone by: their sends were settled long ago (a failed one would otherwise
            // be sent again and again by every start on the folder).
            const QVariant status = row.value(QStringLiteral("status"));
            if (!status.isNull() && status.toInt() != 1) {
                row.insert(QStringLiteral("status"), 1);
                row.insert(QStringLiteral("send_data"), QVariant());
                row.insert(QStringLiteral("get_data"), QVariant());
                row.insert(QStringLiteral("message"), QVariant());
                row.insert(QStringLiteral("mark"), QString::number(map));
            }
        }
        if (edit)
            edit(*cls, row);
        if (!insertRow(db, *cls, row, error))
            return false;
    }
    return true;
}

} // namespace YearDataCopy
