/*
 * Lets a receipt take over documents from the server: it builds the procedure calls for the
 * document list and for one document's data, and turns the answers into objects and records.
 * Answers arrive as rows of numbered cells, which the layout tables map to fields and types. The
 * list is checked against the local receipts to set each document's state. For a chosen document,
 * getModelsForReceiptDoc settles the header and the last used line numbers, then
 * createModelsForReceiptDoc makes the document, line and box records. These are returned to the
 * caller; nothing is written to the database here.
 */
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"

#include "core/GlobalFormatters.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "retail/goodsreceipt/ReceiptTranBox.h"
#include "retail/goodsreceipt/ReceiptTranDoc.h"
#include "retail/goodsreceipt/ReceiptTranLines.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "sync/JSON.h"
#include "sync/RemoteCell.h"

#include <QHash>
#include <QSet>

namespace {

const QString kProcedure = QStringLiteral("spc_tavro_receipt_management");

// Each parameter starts with a comma, so the statement must already be one that a further
// parameter can follow. Name layout with value list adds ,@layout = N'list'. Only the value is
// quoted; the name goes in as it is and has to be a fixed text.
void appendTextParameter(QString& statement, const QString& name, const QString& value)
{
    statement += QStringLiteral(",@") + name + QStringLiteral(" = N'") + JSON::quoteSqlLiteral(value)
        + QLatin1Char('\'');
}

using FieldType = ReceiptDocSelectionObject::FieldType;

// The list layout: cell number -> field of the listed document and its type.
struct ListField {
    QString name;
    FieldType type;
};
const QHash<int, ListField>& listLayoutFields()
{
    // Built on first use and shared from then on. Callers compare iterators from separate calls,
    // which works only because each call returns the same hash. The cell numbers are the agreement
    // with the server procedure, so a changed number would put values into the wrong field.
    static const QHash<int, ListField> fields = {
        {1, {QStringLiteral("map"), FieldType::Integer}},
        {2, {QStringLiteral("pda"), FieldType::Text}},
        {3, {QStringLiteral("pending"), FieldType::Integer}},
        {4, {QStringLiteral("doccode"), FieldType::Text}},
        {5, {QStringLiteral("insdate"), FieldType::Date}},
        {6, {QStringLiteral("seq_nr"), FieldType::Integer}},
        {7, {QStringLiteral("tradecode"), FieldType::Text}},
        {8, {QStringLiteral("customer"), FieldType::Text}},
        {9, {QStringLiteral("notes"), FieldType::Text}},
        {10, {QStringLiteral("doctype"), FieldType::Text}},
    };
    return fields;
}

// The data layout: per kind, cell number -> record column and its type (cell 1 is the kind).
const QHash<int, ListField>& itemLayoutFields()
{
    // The receipt key, line number and source document are not among the cells;
    // createModelsForReceiptDoc sets them.
    static const QHash<int, ListField> fields = {
        {2, {QStringLiteral("box_number"), FieldType::Text}},
        {3, {QStringLiteral("item"), FieldType::Text}},
        {4, {QStringLiteral("qty"), FieldType::Integer}},
    };
    return fields;
}
const QHash<int, ListField>& boxLayoutFields()
{
    static const QHash<int, ListField> fields = {
        {2, {QStringLiteral("box_number"), FieldType::Text}},
        {3, {QStringLiteral("box_notes"), FieldType::Text}},
    };
    return fields;
}

// A cell's number and value; nothing for a cell to skip (no separator, no number, not a number).
std::optional<std::pair<int, QString>> numberedCell(const QString& text)
{
    const auto cell = RemoteCell::fromText(text);
    if (!cell || cell->name.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The whole name has to be a number: 3 is accepted, 3a makes the cell one to skip.
    const int number = cell->name.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(number, cell->value);
}

std::optional<qint64> optionalInt(const QVariant& v)
{
    // Keeps a missing value apart from a real 0.
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

// ---- Values

QVariant ReceiptDocSelectionObject::convertedValue(const QString& value, FieldType type)
{
    // An empty cell becomes a null value for every type, text included, so it clears a field or
    // column.
    if (value.isEmpty())
        return {};
    switch (type) {
    case FieldType::Text:
        return value;
    case FieldType::Integer: {
        // Keys and sequence numbers are 64-bit: a double would lose digits above 2^53.
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        // Whole numbers written with decimals are accepted on this second try: 12.0 equals its
        // integer part and gives 12, while 12.5 does not and gives null.
        const auto d = GlobalFormatters::decimalStringConverterFormatter().numberFromString(value);
        if (d && *d == double(qint64(*d)))
            return qint64(*d);
        return {};
    }
    case FieldType::Number: {
        const auto d = GlobalFormatters::decimalStringConverterFormatter().numberFromString(value);
        return d ? QVariant(*d) : QVariant();
    }
    case FieldType::Date: {
        const QDateTime date = GlobalFormatters::dbDateTimeFormatter().dateFromString(value);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    }
    return {};
}

bool ReceiptDocSelectionObject::applyStringValueForColumn(const QString& value, const QString& column)
{
    FieldType type = FieldType::Text;
    bool known = false;
    // The type comes from the list layout, so a column is known here only if that layout names it.
    for (const ListField& f : listLayoutFields()) {
        if (f.name == column) {
            type = f.type;
            known = true;
        }
    }
    if (!known)
        return false;
    const QVariant v = convertedValue(value, type);
    // The result says that the column is known, not that the value was readable: an unreadable
    // number leaves map and seq_nr empty and sets pending to 0, and the method still returns true.
    if (column == QLatin1String("map"))
        map = optionalInt(v);
    else if (column == QLatin1String("pda"))
        pda = v.toString();
    else if (column == QLatin1String("pending"))
        pending = v.isNull() ? 0 : v.toLongLong();
    else if (column == QLatin1String("doccode"))
        doccode = v.toString();
    else if (column == QLatin1String("insdate"))
        insdate = v.toDateTime();
    else if (column == QLatin1String("seq_nr"))
        seq_nr = optionalInt(v);
    else if (column == QLatin1String("tradecode"))
        tradecode = v.toString();
    else if (column == QLatin1String("customer"))
        customer = v.toString();
    else if (column == QLatin1String("notes"))
        notes = v.toString();
    else if (column == QLatin1String("doctype"))
        doctype = v.toString();
    return true;
}

void ReceiptDocSelectionObject::applyStringValueToModelForColumnWithPropertyType(const QString& value,
                                                                               PersistentRecord& model,
                                                                               const QString& column, FieldType type)
{
    if (column.isEmpty())
        return;
    // An empty or unreadable value is still written, as null, and replaces what the column held.
    model.setColumnValue(column, convertedValue(value, type));
}

// ---- Statements

QString ReceiptDocSelectionObject::getMainProcedureString()
{
    QString statement = JSON::getQuerySyntaxForProcedure(kProcedure);
    // The language is the first parameter of both calls; the layout added by the callers selects
    // which answer the procedure gives.
    appendTextParameter(statement, QStringLiteral("language"), SettingsBundle::languageSelection());
    return statement;
}

QString ReceiptDocSelectionObject::getDocListProcedureWithCriteria(const QVariantMap& criteria)
{
    // The policy is required; without it the empty statement tells the caller that there is
    // nothing to ask.
    const QString policy = criteria.value(QStringLiteral("policy")).toString();
    if (policy.isEmpty())
        return {};
    QString statement = getMainProcedureString();
    appendTextParameter(statement, QStringLiteral("layout"), QStringLiteral("list"));
    appendTextParameter(statement, QStringLiteral("receipt_policy"), policy);
    const DateFormatter dates = GlobalFormatters::dbDateFormatter();
    const QVariant from = criteria.value(QStringLiteral("dateFrom"));
    // Each end of the period is optional by itself: a missing or invalid date leaves out its
    // parameter, and the other one is still sent.
    if (from.toDateTime().isValid())
        appendTextParameter(statement, QStringLiteral("fdate"), dates.stringFromDate(from.toDateTime()));
    const QVariant to = criteria.value(QStringLiteral("dateTo"));
    if (to.toDateTime().isValid())
        appendTextParameter(statement, QStringLiteral("tdate"), dates.stringFromDate(to.toDateTime()));
    return statement;
}

QString ReceiptDocSelectionObject::getDocDetailDataProcedureFor(const ReceiptDocSelectionObject* doc)
{
    // A document is named by map and pda together, and a map of 0 counts as none.
    if (!doc || doc->map.value_or(0) == 0 || doc->pda.isEmpty())
        return {};
    QString statement = getMainProcedureString();
    appendTextParameter(statement, QStringLiteral("layout"), QStringLiteral("data"));
    // The map is an integer made into digits here, so it goes in without quotes.
    statement += QStringLiteral(",@doc_map = ") + QString::number(*doc->map);
    appendTextParameter(statement, QStringLiteral("doc_pda"), doc->pda);
    return statement;
}

// ---- Answers

QList<std::shared_ptr<ReceiptDocSelectionObject>> ReceiptDocSelectionObject::getReceiptDocSelectionOjectsFromArrayForPolicy(
    const QList<QStringList>& rows, const QString& policy, DatabaseConnection& db, Error* error)
{
    // Clears what an earlier call may have left, so that an error seen afterwards belongs to this
    // one.
    setError(error, Error());
    if (rows.isEmpty())
        return {};
    Error localError;
    // The local documents are read once for the whole list, not once for each row.
    const auto locals = getExistingReceiptTranDocMapArray(db, &localError);
    // Without the local state, documents already taken into a receipt would look free, so a failed
    // read gives no list at all.
    if (localError) {
        setError(error, localError);
        return {};
    }
    QList<std::shared_ptr<ReceiptDocSelectionObject>> out;
    for (const QStringList& row : rows) {
        auto doc = std::make_shared<ReceiptDocSelectionObject>();
        doc->policy = policy;
        // Added before its cells are read, so each row yields a document even if some or all of
        // its cells are skipped.
        out.append(doc);
        for (const QString& text : row) {
            const auto cell = numberedCell(text);
            if (!cell)
                continue;
            const auto field = listLayoutFields().constFind(cell->first);
            if (field == listLayoutFields().constEnd())
                continue;
            doc->applyStringValueForColumn(cell->second, field->name);
        }
        // A document already in a local receipt: the receipt's state wins over the server's, whatever
        // order the cells came in. Both map and pda name a document (another device may use the same map).
        for (const auto& local : locals) {
            // Two missing maps would compare equal, hence the test that there is one. The local
            // pending holds the receipt's is_closed: an open receipt, 0, becomes -1, and a
            // completed one, 1, stays 1. A document in no local receipt keeps the server's value.
            if (local->map == doc->map && doc->map && local->pda == doc->pda)
                doc->pending = local->pending == 0 ? -1 : local->pending;
        }
    }
    return out;
}

std::shared_ptr<ReceiptTranMaster> ReceiptDocSelectionObject::getReceiptTranMasterForPolicy(const QString& policy)
{
    auto header = ReceiptTranMaster::initWithDefaultValues();
    header->setReceipt_policy(policy);
    return header;
}

RecordList ReceiptDocSelectionObject::getModelsForReceiptDoc(ReceiptDocSelectionObject& doc, DatabaseConnection& db,
                                                             Error* error)
{
    setError(error, Error());
    // Without data no header is made either, so an empty document does not leave an empty receipt
    // behind.
    if (doc.dataArray.isEmpty())
        return {};
    RecordList out;
    // A new header has no stored lines yet, so numbering can start from 0 without a query.
    if (!doc.receiptTranMaster || doc.receiptTranMaster->isNew()) {
        // Only a header made here is returned, ahead of the records that carry its key. One
        // supplied by the caller is not returned again.
        if (!doc.receiptTranMaster) {
            doc.receiptTranMaster = getReceiptTranMasterForPolicy(doc.policy);
            out.append(doc.receiptTranMaster);
        }
        // A counter that is already set is kept, so that several documents put into one receipt
        // can continue the same numbering.
        if (doc.lastTranDocLine == UnsetLine)
            doc.lastTranDocLine = 0;
        if (doc.lastTranDetailLine == UnsetLine)
            doc.lastTranDetailLine = 0;
    } else {
        const auto header = doc.receiptTranMaster;
        Error readError;
        if (doc.lastTranDocLine == UnsetLine)
            doc.lastTranDocLine = quint64(getLastLineForTnameWithMapAndPda(QStringLiteral("receipt_tran_doc"),
                                                                           header->map(), header->pda(), db,
                                                                           &readError));
        // The read clears the error when it starts, so running it after a failed first read would
        // lose that error.
        if (!readError && doc.lastTranDetailLine == UnsetLine)
            doc.lastTranDetailLine = quint64(getLastLineForTnameWithMapAndPda(QStringLiteral("receipt_tran_detail"),
                                                                              header->map(), header->pda(), db,
                                                                              &readError));
        if (readError) {
            setError(error, readError);
            return {};
        }
    }
    out.append(createModelsForReceiptDoc(doc));
    return out;
}

RecordList ReceiptDocSelectionObject::createModelsForReceiptDoc(ReceiptDocSelectionObject& doc)
{
    const auto header = doc.receiptTranMaster;
    // Both counters must have been settled beforehand, as getModelsForReceiptDoc does; an unset
    // one stops the work before any record is made.
    if (doc.dataArray.isEmpty() || !header || header->map().value_or(0) == 0 || header->pda().isEmpty()
        || doc.lastTranDocLine == UnsetLine || doc.lastTranDetailLine == UnsetLine)
        return {};
    RecordList out;
    auto tranDoc = ReceiptTranDoc::initWithDefaultValues();
    tranDoc->setMap(header->map());
    tranDoc->setPda(header->pda());
    // The counter holds the last number used, so it is raised first: after 0 the line is 1, after
    // 7 it is 8. The new value stays in doc for the next document.
    tranDoc->setLine(qint64(++doc.lastTranDocLine));
    tranDoc->setDoccode(doc.doccode);
    tranDoc->setDoc_map(doc.map);
    tranDoc->setDoc_pda(doc.pda);
    tranDoc->setDoc_insdate(doc.insdate);
    tranDoc->setDoc_seq_nr(doc.seq_nr);
    tranDoc->setDoc_tradecode(doc.tradecode);
    tranDoc->setDoc_customer(doc.customer);
    tranDoc->setDoc_notes(doc.notes);
    out.append(tranDoc);

    for (const QStringList& row : doc.dataArray) {
        // Stays null until the kind cell, number 1, has been read; that cell decides which record
        // is made and which layout the later cells follow.
        std::shared_ptr<PersistentRecord> record;
        const QHash<int, ListField>* fields = nullptr;
        for (const QString& text : row) {
            const auto cell = numberedCell(text);
            if (!cell)
                continue;
            if (!record) {
                if (cell->first != 1)
                    continue; // cells before the kind say nothing yet
                // Case and surrounding blanks do not matter, so " Item" is read as item.
                const QString kind = cell->second.trimmed().toLower();
                if (kind == QLatin1String("item")) {
                    auto line = ReceiptTranDetail::create();
                    line->setMap(header->map());
                    line->setPda(header->pda());
                    // The number is taken as soon as the kind is known, so an item row without
                    // further cells still becomes a line and uses a number.
                    line->setLine(qint64(++doc.lastTranDetailLine));
                    // Taken from the document record made above, so that its lines can be found
                    // again by fetchReceiptTranDetailForReceiptTranDoc.
                    line->setDoc_map(tranDoc->doc_map());
                    line->setDoc_pda(tranDoc->doc_pda());
                    record = line;
                    fields = &itemLayoutFields();
                } else if (kind == QLatin1String("box")) {
                    // Boxes have no line number and no link to the document. Two documents can
                    // name the same box, which is what withoutRepeatedBoxes is for.
                    auto box = ReceiptTranBox::create();
                    box->setMap(header->map());
                    box->setPda(header->pda());
                    record = box;
                    fields = &boxLayoutFields();
                } else {
                    break; // a row of another kind is ignored whole
                }
                continue;
            }
            // The layout is always set together with the record, so it is not null here. Cell
            // numbers outside it are passed over.
            const auto field = fields->constFind(cell->first);
            if (field != fields->constEnd())
                applyStringValueToModelForColumnWithPropertyType(cell->second, *record, field->name, field->type);
        }
        if (record)
            out.append(record);
    }
    return out;
}

// Keeps the first record of each box and lets other records through, in their old order. If two
// documents of one receipt both bring box B1, the second record is left out and the notes of the
// first remain.
RecordList ReceiptDocSelectionObject::withoutRepeatedBoxes(const RecordList& records)
{
    RecordList out;
    QSet<QString> seen;
    for (const auto& record : records) {
        // The record class is compared by identity, and only an exact match makes the static cast
        // below valid.
        if (&record->recordClass() == &ReceiptTranBox::staticRecordClass()) {
            const auto box = std::static_pointer_cast<ReceiptTranBox>(record);
            // The separator keeps neighbouring parts from running together, so pda 1 with box 23
            // differs from pda 12 with box 3.
            const QString key = QString::number(box->map().value_or(0)) + QLatin1Char('\x1f') + box->pda()
                + QLatin1Char('\x1f') + box->box_number();
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        out.append(record);
    }
    return out;
}

// ---- Local reads

qint64 ReceiptDocSelectionObject::getLastLineForTnameWithMapAndPda(const QString& table, std::optional<qint64> map,
                                                                  const QString& pda, DatabaseConnection& db,
                                                                  Error* error)
{
    setError(error, Error());
    // Only the two line tables of a receipt; the name is part of the statement, so it is never taken as given.
    QString sql;
    if (table == QLatin1String("receipt_tran_doc"))
        sql = QStringLiteral("SELECT MAX(line) AS max_line FROM receipt_tran_doc WHERE map = ? AND pda = ?");
    else if (table == QLatin1String("receipt_tran_detail"))
        sql = QStringLiteral("SELECT MAX(line) AS max_line FROM receipt_tran_detail WHERE map = ? AND pda = ?");
    // An unknown table or an incomplete key gives 0 without a query.
    if (sql.isEmpty() || pda.isEmpty() || map.value_or(0) == 0)
        return 0;
    const Rows rows = db.query(sql, {*map, pda}, error);
    if (rows.isEmpty())
        return 0;
    // MAX over no lines yields a row with a null, which reads as 0, so the first line becomes 1.
    // As 0 is also returned when no row came back, the caller has to look at the error.
    return rows.first().value(QStringLiteral("max_line")).toLongLong();
}

QList<std::shared_ptr<ReceiptDocSelectionObject>> ReceiptDocSelectionObject::getExistingReceiptTranDocMapArray(
    DatabaseConnection& db, Error* error)
{
    // The aliases give the receipt's columns the names used in the document list. is_closed of the
    // owning receipt comes back as pending, and the inner join leaves out documents whose header
    // does not exist. There is no filter, so open and completed receipts both count.
    const Rows rows = db.query(
        QStringLiteral("SELECT d.doc_map AS map, d.doc_pda AS pda, d.doccode, d.doc_insdate AS insdate, "
                       "d.doc_seq_nr AS seq_nr, d.doc_tradecode AS tradecode, d.doc_customer AS customer, "
                       "d.doc_notes AS notes, m.is_closed AS pending FROM receipt_tran_doc d "
                       "INNER JOIN receipt_tran_master m ON m.map = d.map AND m.pda = d.pda"),
        {}, error);
    QList<std::shared_ptr<ReceiptDocSelectionObject>> out;
    for (const Row& row : rows) {
        auto doc = std::make_shared<ReceiptDocSelectionObject>();
        // A null map stays empty and does not become 0, so it cannot match a listed document.
        doc->map = optionalInt(row.value(QStringLiteral("map")));
        doc->pda = row.value(QStringLiteral("pda")).toString();
        doc->doccode = row.value(QStringLiteral("doccode")).toString();
        doc->insdate = GlobalFormatters::dbDateTimeFormatter().dateFromString(row.value(QStringLiteral("insdate")).toString());
        doc->seq_nr = optionalInt(row.value(QStringLiteral("seq_nr")));
        doc->tradecode = row.value(QStringLiteral("tradecode")).toString();
        doc->customer = row.value(QStringLiteral("customer")).toString();
        doc->notes = row.value(QStringLiteral("notes")).toString();
        // Still the plain is_closed value; getReceiptDocSelectionOjectsFromArrayForPolicy turns 0
        // into -1 when it applies it to a listed document.
        doc->pending = row.value(QStringLiteral("pending")).toLongLong();
        out.append(doc);
    }
    return out;
}
