/*
 * Reads finished documents with all their rows into memory and writes them back under new keys,
 * dates and numbers. One list of tables drives both the search for used keys and the reading, so
 * the two cover the same tables. Running numbers live in a hash that the caller loads with
 * lastNumbers, passes to each copy and stores with saveNumbers at the end; until then the
 * database's sequence rows lag behind. Nothing here opens a transaction: a failure returns false
 * and the caller has to undo the rows already written.
 */
#include "YearDataCopy.h"

#include "core/MadeUpMoments.h"

#include "core/GlobalMethods.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/GiftcardTran.h"
#include "records/Pt.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentSequence.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QSet>

namespace YearDataCopy {

namespace {

// The tables of a finished document, keyed by (map, pda).
struct DocumentTable {
    // A function rather than a reference, so the record class is fetched when the table is used
    // and not while static objects are being set up.
    const RecordClass& (*cls)();
    const char* table;
};
// The order here is the order in which a document's rows are gathered and later inserted, the
// header first. A table added to this list is read, copied and searched for keys without further
// changes.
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

// Which sequence row a document's number comes from: its common document's when that has a row in the
// store's register, else its own (as the sale object looks it up).
struct Numbering {
    QHash<QString, QString> commonOf;
    // Holds the numberings that really have a sequence row, so that a common document without one
    // can be passed over.
    QSet<QString> rows;

    explicit Numbering(DatabaseConnection& db)
    {
        for (const Row& r : db.query(QStringLiteral("SELECT code, common_doc FROM document")))
            commonOf.insert(r.value(QStringLiteral("code")).toString(), r.value(QStringLiteral("common_doc")).toString());
        for (const Row& r : db.query(QStringLiteral("SELECT store, cash_register, doccode FROM document_sequence")))
            rows.insert(key(r.value(QStringLiteral("store")).toString(), r.value(QStringLiteral("cash_register")).toString(),
                            r.value(QStringLiteral("doccode")).toString()));
    }
    // Store, register and document code joined by slashes. saveNumbers splits the text again, so
    // both must change together.
    static QString key(const QString& store, const QString& cashRegister, const QString& doccode)
    {
        return store + QLatin1Char('/') + cashRegister + QLatin1Char('/') + doccode;
    }
    // If document A has the common document C, the result is S1/CR1/C when that row exists and
    // S1/CR1/A when it does not.
    QString of(const QString& store, const QString& cashRegister, const QString& doccode) const
    {
        const QString common = commonOf.value(doccode);
        if (!common.isEmpty() && rows.contains(key(store, cashRegister, common)))
            return key(store, cashRegister, common);
        return key(store, cashRegister, doccode);
    }
};

} // namespace

QHash<QString, qint64> lastNumbers(DatabaseConnection& db, Error* error)
{
    QHash<QString, qint64> out;
    for (const Row& r : db.query(QStringLiteral("SELECT store, cash_register, doccode, seq_nr FROM document_sequence"), {}, error))
        out.insert(Numbering::key(r.value(QStringLiteral("store")).toString(), r.value(QStringLiteral("cash_register")).toString(),
                                  r.value(QStringLiteral("doccode")).toString()),
                   r.value(QStringLiteral("seq_nr")).toLongLong());
    const Numbering numbering(db);
    for (const Row& r : db.query(QStringLiteral("SELECT store, cash_register, doccode, MAX(seq_nr) AS n FROM dt "
                                                "GROUP BY store, cash_register, doccode"), {}, error)) {
        // Several document codes can lead to the same numbering, and the largest number among them
        // wins. A numbering without a sequence row starts here at zero.
        qint64& last = out[numbering.of(r.value(QStringLiteral("store")).toString(),
                                        r.value(QStringLiteral("cash_register")).toString(),
                                        r.value(QStringLiteral("doccode")).toString())];
        // A sequence row at 40 with a document numbered 42 gives 42, so the first copy gets 43 and
        // no number is given twice.
        last = std::max(last, r.value(QStringLiteral("n")).toLongLong());
    }
    return out;
}

bool saveNumbers(DatabaseConnection& db, const QHash<QString, qint64>& seq, Error* error)
{
    for (auto it = seq.cbegin(); it != seq.cend(); ++it) {
        const QStringList key = it.key().split(QLatin1Char('/'));
        // A key with a slash inside one of its parts would split into more than three pieces and
        // is passed over.
        if (key.size() != 3)
            continue;
        const auto read = DocumentSequence::initWithStoreAndCashRegisterForDoccode(key.at(0), key.at(1), key.at(2));
        if (!read.succeeded(error))
            return false;
        const auto row = read.value();
        // Numberings without a sequence row are skipped, not created, and a row that already
        // stands at or above the number is not lowered.
        if (!row || row->seq_nr().value_or(0) >= it.value())
            continue;
        row->setSeq_nr(it.value());
        if (!row->saveOnConnection(db, error))
            return false;
    }
    return true;
}

// The key is marked as taken before it is returned, so two calls for the same moment give
// different keys.
qint64 freeKey(QSet<qint64>& taken, const QDateTime& when)
{
    const qint64 key = madeUpKey(when, [&](qint64 k) { return taken.contains(k); });
    taken.insert(key);
    return key;
}

// Parked documents are included, although they are not copied, because their keys must not be
// given out again. UNION drops the duplicates that arise as a document's tables share its key.
QSet<qint64> usedKeys(DatabaseConnection& db, Error* error)
{
    QStringList selects{QStringLiteral("SELECT map FROM dt_temp")};
    for (const DocumentTable& table : kDocumentTables)
        selects << QStringLiteral("SELECT map FROM %1").arg(QLatin1String(table.table));
    QSet<qint64> out;
    for (const Row& r : db.query(selects.join(QStringLiteral(" UNION ")), {}, error))
        out.insert(r.value(QStringLiteral("map")).toLongLong());
    return out;
}

bool insertRow(DatabaseConnection& db, const RecordClass& cls, const QVariantMap& values, Error* error)
{
    auto record = PersistentRecord::fromRow(cls, values);
    record->prepareInsert();
    return record->saveOnConnection(db, error);
}

// An empty list of keys means all documents. Headers are read first to fix the order of the
// result, then each table is read once and its rows are handed to their documents, which avoids a
// query per document.
QList<Document> readDocuments(DatabaseConnection& db, Error* error, const QList<qint64>& maps)
{
    QList<Document> out;
    QHash<qint64, int> byMap;
    const QSet<qint64> wanted(maps.cbegin(), maps.cend());
    const Rows docs =
        db.query(QStringLiteral("SELECT map, store, cash_register, doccode, customer FROM dt ORDER BY map"), {}, error);
    const Numbering numbering(db);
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
        d.sequence = numbering.of(d.store, r.value(QStringLiteral("cash_register")).toString(), d.doccode);
        // Compares with the default customer of the document's own store; only documents that
        // differ get another customer when copied.
        d.namedCustomer = r.value(QStringLiteral("customer")).toString() != defaultCustomer.value(d.store);
        byMap.insert(d.map, int(out.size()));
        out.append(d);
    }
    for (const DocumentTable& table : kDocumentTables) {
        const RecordClass& cls = table.cls();
        for (const Row& r : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY map").arg(QLatin1String(table.table)), {}, error)) {
            const auto found = byMap.constFind(r.value(QStringLiteral("map")).toLongLong());
            // Rows of documents that were not asked for have no entry and are dropped.
            if (found != byMap.cend())
                out[found.value()].rows.append({&cls, r});
        }
    }
    return out;
}

bool copyDocument(DatabaseConnection& db, const Document& document, qint64 map, const QDateTime& when, qint64 opening,
                  QHash<QString, qint64>& seq, const RowEdit& edit, Error* error)
{
    for (const auto& [cls, source] : document.rows) {
        // Works on a copy of the row, since the template is used again for later documents.
        QVariantMap row = source;
        row.insert(QStringLiteral("map"), map);
        for (const char* date : {"curdate", "insdate", "upddate", "dbupddate", "printed_date"}) {
            const QString c = QLatin1String(date);
            // Empty dates stay empty: a document that was not printed does not become a printed
            // one by being copied.
            if (row.contains(c) && !row.value(c).isNull())
                row.insert(c, when);
        }
        if (row.contains(QStringLiteral("map_tran_pos")))
            row.insert(QStringLiteral("map_tran_pos"), opening);
        if (cls->table == QLatin1String("dt")) {
            if (row.value(QStringLiteral("seq_nr")).toLongLong() > 0) {
                // Counts up in the caller's hash, so the next copy in this numbering goes on from
                // here: 42 becomes 43. Headers without a positive number use none up.
                row.insert(QStringLiteral("seq_nr"), ++seq[document.sequence]);
                // The code printed and searched for names the number: the copy's own, as the header makes it.
                auto header = std::static_pointer_cast<Dt>(PersistentRecord::fromRow(Dt::staticRecordClass(), row));
                header->refreshTradecode();
                row.insert(QStringLiteral("tradecode"), header->tradecode());
            }
        } else if (cls->table == QLatin1String("mydata_document_trace")) {
            // Copies are of days gone by: their sends were settled long ago (a failed one would otherwise
            // be sent again and again by every start on the folder).
            const QVariant status = row.value(QStringLiteral("status"));
            if (!status.isNull() && status.toInt() != 1) {
                row.insert(QStringLiteral("status"), 1);
                row.insert(QStringLiteral("send_data"), QVariant());
                row.insert(QStringLiteral("get_data"), QVariant());
                row.insert(QStringLiteral("message"), QVariant());
            }
            // A mark belongs to one document (the database refuses a second holder): each copy its own.
            if (!status.isNull())
                row.insert(QStringLiteral("mark"), QString::number(map));
        }
        // Comes after the changes above, so the caller sees the final key and number and has the
        // last word on the row.
        if (edit)
            edit(*cls, row);
        if (!insertRow(db, *cls, row, error))
            return false;
    }
    return true;
}

} // namespace YearDataCopy
