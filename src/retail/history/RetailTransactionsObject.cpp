/*
 * Makes a history row out of a query result or a document header and works out its display texts
 * and colour. Query columns enter by name through setValueForKey(), and valueForKey() reads them
 * back through the same table, so a name means one field in both directions. The status and
 * customer texts are worked out on first read and kept, so the fields behind them have to be set
 * before that. Related documents are read from the database on demand, using the header copy left
 * by addDtToObject(), which also drops the list read earlier.
 */
#include "retail/history/RetailTransactionsObject.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "core/SettingsBundle.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/einvoicing/EInvoicingMethods.h"

#include <QHash>

namespace {

// Null stays apart from 0 because the status texts give 0 a meaning of its own: status 0 reads as
// parked, while a null status does not.
std::optional<qint64> historyRowInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> historyRowNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// A null column becomes a null string, not just an empty one; historyRowVariant() relies on that
// difference to give null back.
QString historyRowText(const QVariant& v)
{
    return (!v.isValid() || v.isNull()) ? QString() : v.toString();
}

// Dates arrive as QDateTime from records and as the stored text from a query.
QDateTime historyRowDate(const QVariant& v)
{
    // The invalid date returned here reads back as null through the date fields' getter.
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return DateTimeMethods::dateFromDbText(v.toString());
}

// One part of the related-documents statement: the columns of a related row, with the relation key given as
// SQL (a constant or a CASE over dt_relative). Binds: the language first.
QString historyRelativesPart(const QString& relationSql, const QString& joinAndWhere)
{
    // The aliases must be names known to historyFields(), since setValueForKey() drops others.
    // Parts are joined by UNION, so they need the same columns in the same order; hence the NULL
    // placeholders. The language's placeholder stands before %2, which is why its bind precedes
    // those of the WHERE. A document without a description in that language falls back to
    // document.descr, then to its code.
    return QStringLiteral("SELECT dt.curdate, dt.insdate, dt.map, dt.pda, dt.seq_nr, dt.canceled, dt.status, "
                          "dt.doccode AS transaction_code, dt.map_tran_pos, dt.customer, NULL AS customer_type, dt.iuser, "
                          "NULL AS iuser_descr, %1 AS transaction_type, "
                          "COALESCE(document_lang_descr.descr, document.descr, dt.doccode) AS transaction_descr, "
                          "NULL AS to_cash_register, 'dt' AS tbname FROM dt "
                          "INNER JOIN document ON document.code = dt.doccode "
                          "LEFT JOIN document_lang_descr ON document_lang_descr.code = dt.doccode "
                          "AND document_lang_descr.language = ? %2")
        .arg(relationSql, joinAndWhere);
}

// Overloads under one name let the field macros below serve integers, numbers and texts without
// naming the type.
QVariant historyRowVariant(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant historyRowVariant(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant historyRowVariant(const QString& v) { return v.isNull() ? QVariant() : QVariant(v); }

} // namespace

// Cancellation is tested first, so a row with canceled 1 and status 0 reads as canceled, not
// parked. A null status matches neither test and reads as complete. The text is kept, so a later
// change of canceled or status does not alter it here.
QString RetailTransactionsObject::doc_status_descr() const
{
    if (!m_docStatusDescr) {
        if (canceled == 1)
            m_docStatusDescr = tr_(QStringLiteral("labelCanceled"));
        else if (status == 0)
            m_docStatusDescr = tr_(QStringLiteral("labelSalesBottomMenuPark"));
        else
            m_docStatusDescr = tr_(QStringLiteral("labelActionComplete"));
    }
    return *m_docStatusDescr;
}

QString RetailTransactionsObject::print_status_descr() const
{
    if (!m_printStatusDescr) {
        // 2: sent to the printer without its answer kept (a kill meanwhile) - it counts as printed.
        if (printed == 1 || printed == 2)
            m_printStatusDescr = tr_(QStringLiteral("labelPrinted"));
        else if (printed == 0)
            m_printStatusDescr = tr_(QStringLiteral("labelNotPrinted"));
        else
            return QString(); // no text: nothing kept, the next read tries again
    }
    return *m_printStatusDescr;
}

QString RetailTransactionsObject::transformation_status_descr() const
{
    if (!m_transformationStatusDescr) {
        // A finished transformation wins over the pending test. Pending needs a stored 0 in
        // transformedTo: with can_be_transformed 1 and transformedTo null there is no text, and
        // nothing is kept.
        if (transformedTo == 1)
            m_transformationStatusDescr = tr_(QStringLiteral("labelTransformed"));
        else if (can_be_transformed == 1 && transformedTo == 0)
            m_transformationStatusDescr = tr_(QStringLiteral("labelPending"));
        else
            return QString();
    }
    return *m_transformationStatusDescr;
}

QString RetailTransactionsObject::mydata_status_descr() const
{
    // The unknown outcome has to be tested before the errors, because it shares codes 0 and -1
    // with them and differs by its message alone. Code -2 reads as an error whatever the message
    // says, and a null or other code gives a null text that is not kept.
    if (!m_mydataStatusDescr) {
        if (mydata_status == 1)
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationSuccess"));
        else if (mydata_status == 2)
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationHeldByPlatform"));
        else if (isMyDataOutcomeUnknown())
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationUnknown"));
        else if (mydata_status == 0 || mydata_status == -1 || mydata_status == -2)
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationError"));
        else
            return QString();
    }
    return *m_mydataStatusDescr;
}

bool RetailTransactionsObject::isMyDataOutcomeUnknown() const
{
    return (mydata_status == 0 || mydata_status == -1) && isOutcomeUnknownMessage(mydata_message);
}

QString RetailTransactionsObject::transactionDescr() const
{
    // A description that came with the row is used as it is; a null one or the marker is replaced
    // by a text derived from the document code. The result is written back into transaction_descr,
    // so later reads can return it from here.
    if (!transaction_descr.isNull() && transaction_descr != DocTranslationMarker)
        return transaction_descr;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup) {
        // Empty but not null, since null stands for a description not yet worked out.
        transaction_descr = QLatin1String("");
        return transaction_descr;
    }
    // The first match wins, so the order decides when the setup gives one code to two kinds: with
    // invoice and sales both set to the same code, the row is described as an invoice.
    const std::pair<QString, const char*> codes[] = {
        {setup->doccode_invoice(), "labelDocCodeInvoice"},
        {setup->doccode_sales(), "labelDocCodeSales"},
        {setup->doccode_return(), "labelDocCodeReturn"},
        {setup->doccode_order(), "labelDocCodeOrder"},
        {setup->doccode_issue_giftcard(), "labelDocCodeIssueGiftCard"},
        {setup->doccode_return_giftcard(), "labelDocCodeReturnGiftCard"},
    };
    // A code that matches no kind in the setup is shown itself, and a missing code gives an empty
    // text.
    QString text = transaction_code.isNull() ? QLatin1String("") : transaction_code;
    if (!transaction_code.isEmpty()) {
        for (const auto& [code, key] : codes) {
            if (!code.isEmpty() && code == transaction_code) {
                text = tr_(QString::fromLatin1(key));
                break;
            }
        }
    }
    transaction_descr = text;
    return transaction_descr;
}

QString RetailTransactionsObject::customer_descr() const
{
    if (m_customerDescr)
        return *m_customerDescr;
    auto& self = const_cast<RetailTransactionsObject&>(*this);
    if (self.customer_type.isNull())
        self.customer_type = QLatin1String("");
    // Whole-value matches come first, which keeps "Anonymous" and "NewAnonymous" apart. After them
    // a longer text holding "Tourist" has just that word translated: "Tourist 12" keeps its " 12".
    // Other texts are shown unchanged. The comparisons are case-sensitive.
    const QString tourist = QStringLiteral("Tourist");
    QString text;
    if (customer_type == tourist)
        text = tr_(QStringLiteral("labelTourist"));
    else if (customer_type == QLatin1String("Anonymous"))
        text = tr_(QStringLiteral("labelRetailDefCustomer"));
    else if (customer_type == QLatin1String("NewAnonymous"))
        text = tr_(QStringLiteral("labelNewAnonymous"));
    else if (customer_type.contains(tourist))
        text = QString(customer_type).replace(tourist, tr_(QStringLiteral("labelTourist")));
    else
        text = customer_type;
    m_customerDescr = text;
    return text;
}

QString RetailTransactionsObject::getRetailTranTypeColorName() const
{
    // Also the colour of a gift card return, so a row without a code, without a setup or with an
    // unlisted code looks like one.
    const QString fallback = QStringLiteral("salesReturnGiftCardBackgroundColor");
    if (transaction_code.isEmpty())
        return fallback;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup)
        return fallback;
    // Here sales comes before invoice, unlike in transactionDescr(), and again the first match
    // decides. Nothing is kept, so a changed setup shows at the next call.
    const std::pair<QString, const char*> codes[] = {
        {setup->doccode_sales(), "salesReceiptBackgroundColor"},
        {setup->doccode_return(), "salesReturnBackgroundColor"},
        {setup->doccode_invoice(), "salesInvoiceBackgroundColor"},
        {setup->doccode_order(), "salesOrderBackgroundColor"},
        {setup->doccode_issue_giftcard(), "salesIssueGiftCardBackgroundColor"},
        {setup->doccode_return_giftcard(), "salesReturnGiftCardBackgroundColor"},
    };
    for (const auto& [code, colour] : codes) {
        if (!code.isEmpty() && code == transaction_code)
            return QString::fromLatin1(colour);
    }
    return fallback;
}

namespace {

using HistoryRow = RetailTransactionsObject;

// One field of a history row by name: how it reads and how a result column sets it.
struct HistoryField {
    // Plain function pointers are enough, as the lambdas in the table capture nothing and get the
    // row as an argument.
    QVariant (*get)(const HistoryRow&);
    void (*set)(HistoryRow&, const QVariant&);
};

// The key is the member's own spelling, so renaming a member also renames the column alias and the
// filter field that reach it.
#define HISTORY_INT(name) \
    {QStringLiteral(#name), {[](const HistoryRow& r) { return historyRowVariant(r.name); }, \
                             [](HistoryRow& r, const QVariant& v) { r.name = historyRowInt(v); }}}
#define HISTORY_TEXT(name) \
    {QStringLiteral(#name), {[](const HistoryRow& r) { return historyRowVariant(r.name); }, \
                             [](HistoryRow& r, const QVariant& v) { r.name = historyRowText(v); }}}
#define HISTORY_DATE(name) \
    {QStringLiteral(#name), {[](const HistoryRow& r) { return r.name.isValid() ? QVariant(r.name) : QVariant(); }, \
                             [](HistoryRow& r, const QVariant& v) { r.name = historyRowDate(v); }}}
// Reading goes through the deriving method, so a filter tests the text the list shows, and the
// first such read fixes that text. A column of this name goes to the writer instead of a plain
// member.
#define HISTORY_DERIVED(name, reader, writer) \
    {QStringLiteral(#name), {[](const HistoryRow& r) { return historyRowVariant(r.reader()); }, \
                             [](HistoryRow& r, const QVariant& v) { r.writer(historyRowText(v)); }}}

// The one table of names: the queries set fields through it and the list filters read them through it.
const QHash<QString, HistoryField>& historyFields()
{
    // Built once, on first use, and only read afterwards. Entries written out in full differ from
    // the macros: map has no null state and takes a null column as 0, transaction_descr is stored
    // raw but read through transactionDescr(), and final_value is a fractional number.
    static const QHash<QString, HistoryField> fields{
        HISTORY_DATE(curdate),
        HISTORY_DATE(insdate),
        {QStringLiteral("map"), {[](const HistoryRow& r) { return QVariant(r.map); },
                                 [](HistoryRow& r, const QVariant& v) { r.map = historyRowInt(v).value_or(0); }}},
        HISTORY_TEXT(pda),
        HISTORY_INT(canceled),
        HISTORY_INT(seq_nr),
        HISTORY_INT(status),
        HISTORY_DERIVED(doc_status_descr, doc_status_descr, setDoc_status_descr),
        HISTORY_DERIVED(print_status_descr, print_status_descr, setPrint_status_descr),
        HISTORY_DERIVED(mydata_status_descr, mydata_status_descr, setMydata_status_descr),
        HISTORY_DERIVED(transformation_status_descr, transformation_status_descr, setTransformation_status_descr),
        HISTORY_TEXT(iuser),
        HISTORY_TEXT(iuser_descr),
        HISTORY_TEXT(customer),
        HISTORY_TEXT(customer_type),
        HISTORY_DERIVED(customer_descr, customer_descr, setCustomer_descr),
        HISTORY_TEXT(transaction_code),
        {QStringLiteral("transaction_descr"),
         {[](const HistoryRow& r) { return historyRowVariant(r.transactionDescr()); },
          [](HistoryRow& r, const QVariant& v) { r.transaction_descr = historyRowText(v); }}},
        HISTORY_TEXT(transaction_type),
        {QStringLiteral("final_value"), {[](const HistoryRow& r) { return historyRowVariant(r.final_value); },
                                         [](HistoryRow& r, const QVariant& v) { r.final_value = historyRowNumber(v); }}},
        HISTORY_TEXT(payway),
        HISTORY_TEXT(to_cash_register),
        HISTORY_INT(map_tran_pos),
        HISTORY_INT(printed),
        HISTORY_INT(mydata_status),
        HISTORY_TEXT(mydata_message),
        HISTORY_INT(can_be_transformed),
        HISTORY_INT(transformedTo),
        HISTORY_INT(transformedFrom),
        HISTORY_TEXT(tbname),
    };
    return fields;
}

#undef HISTORY_INT
#undef HISTORY_TEXT
#undef HISTORY_DATE
#undef HISTORY_DERIVED

} // namespace

// Tells an unknown name from a field that is null; valueForKey() answers both with a null value.
bool RetailTransactionsObject::hasFieldNamed(const QString& name)
{
    return historyFields().contains(name);
}

QVariant RetailTransactionsObject::valueForKey(const QString& name) const
{
    const auto it = historyFields().constFind(name);
    return it == historyFields().constEnd() ? QVariant() : it->get(*this);
}

// Unknown names are ignored, so a query may return columns the row has no field for.
void RetailTransactionsObject::setValueForKey(const QString& name, const QVariant& v)
{
    const auto it = historyFields().constFind(name);
    if (it != historyFields().constEnd())
        it->set(*this, v);
}

void RetailTransactionsObject::addDtToObject(const std::shared_ptr<Dt>& dt)
{
    // A copy, so later edits of the caller's header never reach the row. Its relatives are read again
    // (a cancellation or transformation since the last read adds one).
    m_dtModel = dt ? dt->copy() : nullptr;
    // An unset pointer means "not read yet", which makes the next relativesRetailObjectsArray()
    // query again.
    m_relatives.reset();
}

std::optional<RetailTransactionsObject> RetailTransactionsObject::getRetailTransactionsObjectForDt(
    const std::shared_ptr<Dt>& dt)
{
    if (!dt)
        return std::nullopt;
    RetailTransactionsObject row;
    row.curdate = dt->curdate();
    row.insdate = dt->insdate();
    row.map = dt->map().value_or(0);
    row.pda = dt->pda();
    row.seq_nr = dt->seq_nr();
    row.canceled = dt->canceled();
    row.status = dt->status();
    row.customer = dt->customer();
    row.iuser = dt->iuser();
    row.map_tran_pos = dt->map_tran_pos();
    row.transaction_code = dt->doccode();
    // Should this be null, transactionDescr() derives the text from the code on first read.
    row.transaction_descr = Document::getDescrForDocumentCode(dt->doccode());
    // The header's customer type is not looked up; this value makes customer_descr() show the
    // default retail customer.
    row.customer_type = QStringLiteral("Anonymous");
    row.addDtToObject(dt);
    return row;
}

// Joins up to four parts into one statement: the document that dt cancels or is linked to by
// mapcancel, the one in map_reproduced, and both directions of dt_relative. Binds must be appended
// in the order of the parts, language first in each. An empty list can mean no relatives or a
// failed query; only `error` tells which.
QList<RetailTransactionsObject> RetailTransactionsObject::fetchDtRelativesReproducedAndCancelledForDt(
    const std::shared_ptr<Dt>& dt, Error* error)
{
    setError(error, Error());
    QList<RetailTransactionsObject> out;
    if (!dt)
        return out;
    const QString language = SettingsBundle::languageSelection();
    const qint64 map = dt->map().value_or(0);
    QStringList parts;
    QVariantList binds;
    // Null and 0 both mean no such document, and a nonzero result proves the optional holds a
    // value, so reading it below is valid. The other document is looked up under dt's own pda,
    // whereas dt_relative stores a pda for each side.
    if (dt->mapcancel().value_or(0) != 0) {
        parts << historyRelativesPart(QStringLiteral("'labelCanceledDocument'"), QStringLiteral("WHERE dt.map = ? AND dt.pda = ?"));
        binds << language << *dt->mapcancel() << dt->pda();
    }
    if (dt->map_reproduced().value_or(0) != 0) {
        parts << historyRelativesPart(QStringLiteral("'labelReproducedDocument'"), QStringLiteral("WHERE dt.map = ? AND dt.pda = ?"));
        binds << language << *dt->map_reproduced() << dt->pda();
    }
    // Here dt is the target and the row found is its source; the next part is the reverse. With a
    // dt_relative row from 7 to 9, document 9 lists 7 under a "From" key and document 7 lists 9
    // under a "To" key. Type 0 selects the relative keys, and other values, null included, the
    // linked ones.
    parts << historyRelativesPart(
        QStringLiteral("CASE WHEN dt_relative.type_of_relative = 0 THEN 'labelRelativeDocumentFrom' "
                       "ELSE 'labelLinkedDocumentFrom' END"),
        QStringLiteral("INNER JOIN dt_relative ON dt_relative.from_map = dt.map AND dt_relative.from_pda = dt.pda "
                       "WHERE dt_relative.to_map = ? AND dt_relative.to_pda = ?"));
    binds << language << map << dt->pda();
    parts << historyRelativesPart(
        QStringLiteral("CASE WHEN dt_relative.type_of_relative = 0 THEN 'labelRelativeDocumentTo' "
                       "ELSE 'labelLinkedDocumentTo' END"),
        QStringLiteral("INNER JOIN dt_relative ON dt_relative.to_map = dt.map AND dt_relative.to_pda = dt.pda "
                       "WHERE dt_relative.from_map = ? AND dt_relative.from_pda = ?"));
    binds << language << map << dt->pda();
    Error failure;
    // UNION drops identical rows, but a document related in two ways stays twice because its
    // transaction_type differs. No order is requested, so callers cannot count on one.
    const Rows rows = DatabaseConnection::forCurrentThread().query(parts.join(QStringLiteral(" UNION ")), binds, &failure);
    if (failure) {
        setError(error, failure);
        return out;
    }
    for (const Row& row : rows) {
        RetailTransactionsObject object;
        // Columns are matched by alias, not position. No header is attached, so asking one of
        // these rows for its own relatives gives an empty list without a query.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            object.setValueForKey(it.key(), it.value());
        out.append(object);
    }
    return out;
}

QList<RetailTransactionsObject> RetailTransactionsObject::relativesRetailObjectsArray() const
{
    if (m_relatives)
        return *m_relatives;
    if (!m_dtModel) {
        // An empty list is kept, unlike after a failed query, so a row without a header does not
        // repeat this work until addDtToObject() is called.
        m_relatives = std::make_shared<const QList<RetailTransactionsObject>>();
        return *m_relatives;
    }
    Error failure;
    const auto rows = fetchDtRelativesReproducedAndCancelledForDt(m_dtModel, &failure);
    if (failure)
        return {}; // nothing kept: the next read tries again
    m_relatives = std::make_shared<const QList<RetailTransactionsObject>>(rows);
    return *m_relatives;
}
