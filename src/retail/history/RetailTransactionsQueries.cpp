/*
 * Builds the SQL of the history lists and turns the result into rows. Each public fetch clears the
 * caller's error, settles its dates where it takes them, reads the store's document setup, and
 * then has the document and cash movement builders write selects that are joined with UNION and
 * run once. The small helpers each write one piece of the text and append its values to a shared
 * bind list. They must therefore be called in the order in which their pieces stand in the
 * finished text, because the placeholders are matched by position alone.
 */
#include "retail/history/RetailTransactionsObject.h"

#include "core/Globals.h"
#include "core/RecordOrder.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/StoredMomentOrder.h"
#include "records/CodeList.h"
#include "records/Customer.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/Store.h"
#include "retail/shared/GlobalsRetail.h"

#include <algorithm>

namespace {

// One placeholder per code of a comma-separated list; the codes are bound, never pasted, whatever
// synchronisation put into them.
QString historyCodePlaceholders(const QStringList& codes, QVariantList& binds)
{
    // Text and values grow together, so the marks match the codes appended to the binds. Two codes
    // A and B give "?,?" and add A, then B, to whatever is bound already. An empty list gives an
    // empty text, so callers check for that before writing an IN condition.
    QStringList marks;
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        binds << code;
    }
    return marks.join(QLatin1Char(','));
}

QStringList historyCodeList(const QString& text)
{
    // Splitting an empty text would give a list holding one empty code, and the select would then
    // look for documents with an empty code instead of dropping the condition. "A,B" gives A and
    // B, while "A, B" gives a second code that starts with a space.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// The customer text of a header H; binds the register documents' codes and the default customer's code. A
// register document (a till expense) has no customer: the default one it is stored with is not named.
QString historyCustomerTypeSql(const QString& h, QVariantList& binds)
{
    // Without a cached setup there are no register codes, the first branch is left out, and its
    // documents go through the ordinary customer branches.
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    const QStringList registerCodes = setup ? codeListFromText(setup->allowed_doccodes_variable()) : QStringList();
    // Two register codes on dt give "WHEN dt.doccode IN (?,?) THEN '' ". This branch must stand
    // first in the CASE: such a document is stored with the default customer, so the next branch
    // would otherwise give it an anonymous text.
    const QString noCustomer = registerCodes.isEmpty()
        ? QString()
        : QStringLiteral("WHEN %1.doccode IN (%2) THEN '' ").arg(h, historyCodePlaceholders(registerCodes, binds));
    // Bound after the register codes, because its placeholder follows theirs in the CASE. The
    // order holds without register codes too, as nothing is then bound before it.
    binds << Customer::defCustomerCode();
    // The translated nationality comes first, then the country's own. A blank one is turned into
    // NULL, so that the tourist text leaves out the brackets instead of showing an empty pair. The
    // enclosing query must have joined customer, country and country_lang_descr under these names.
    const QString nationality = QStringLiteral(
        "NULLIF(RTRIM(COALESCE(country_lang_descr.nationality, country.nationality, '')), '')");
    // For the default customer the header's flags decide: a tourist with nationality X reads
    // "Tourist (X)", one without reads "Tourist", and the rest are split by exist_anonymous. Any
    // other customer reads as first name, space, last name. The arguments are filled into this
    // last piece only, since the register branch already has its own.
    return QStringLiteral("CASE ") + noCustomer + QStringLiteral("WHEN customer.code = ? THEN "
                          "CASE WHEN %1.is_tourist = 1 THEN 'Tourist' || "
                          "CASE WHEN %2 IS NOT NULL THEN ' (' || %2 || ')' ELSE '' END "
                          "WHEN %1.exist_anonymous = 1 THEN 'Anonymous' ELSE 'NewAnonymous' END "
                          "ELSE customer.fname || ' ' || customer.lname END")
        .arg(h, nationality);
}

// The store's setup names the documents listed: read before a list is built, and a failed read is the list's
// failure, not a store with nothing to list. Once read, the cached setup the statement asks is this one.
bool historySetupRead(Error* error)
{
    return DocumentSetup::fetchDocumentSetupForStore().succeeded(error);
}

// The date window of the list fetches: false when there is nothing to query.
bool historyDateWindow(const QDateTime& from, QDateTime& to)
{
    // A list without a start date is a normal empty result, so no error is set here and the
    // callers return before touching the database.
    if (!from.isValid())
        return false;
    // The end is changed in place, which is why the callers pass a copy of their own argument.
    // From the 10th to the 5th becomes from the 10th to the 10th.
    if (!to.isValid() || to < from)
        to = from;
    return true;
}

// The columns every history row starts with: the header's key, state, customer, user and description.
QStringList historyHeaderColumns(const QString& t, QVariantList& binds)
{
    // The order of these columns is fixed by the cash movement select, which lists its own in the
    // same sequence: UNION pairs columns by position, not by name. The aliases matter as well,
    // because each result column is stored into the row field of that name. A document whose
    // status is not 1 shows 0 as its number.
    QStringList columns{t + QStringLiteral(".curdate"), t + QStringLiteral(".insdate"), t + QStringLiteral(".map"),
                        t + QStringLiteral(".pda"),
                        QStringLiteral("CASE WHEN %1.status = 1 THEN %1.seq_nr ELSE 0 END AS seq_nr").arg(t),
                        t + QStringLiteral(".canceled"), t + QStringLiteral(".status"),
                        t + QStringLiteral(".doccode AS transaction_code"), t + QStringLiteral(".map_tran_pos"),
                        t + QStringLiteral(".customer"), t + QStringLiteral(".printed")};
    // Its values are bound before the sale codes below, since this column stands earlier in the
    // text. Swapping the two steps would shift the values to the wrong placeholders.
    columns << historyCustomerTypeSql(t, binds) + QStringLiteral(" AS customer_type");
    columns << t + QStringLiteral(".iuser") << QStringLiteral("COALESCE(iuser.descr, %1.iuser) AS iuser_descr").arg(t);
    const QStringList saleCodes = DocumentSetup::salesTranDoccodesArray();
    // The description in the selected language wins, then the document's own, then the bare code,
    // so a document without a translation still has a text.
    const QString fallbackDescr = QStringLiteral("COALESCE(document_lang_descr.descr, document.descr, %1.doccode)").arg(t);
    // Without sale codes the CASE is dropped altogether, so no empty IN list is written. With
    // them, a sale document gets the marker as its description and the others get the fallback
    // text.
    if (saleCodes.isEmpty())
        columns << fallbackDescr + QStringLiteral(" AS transaction_descr");
    else
        columns << QStringLiteral("CASE WHEN %1.doccode IN (%2) THEN '%3' ELSE %4 END AS transaction_descr")
                       .arg(t, historyCodePlaceholders(saleCodes, binds), RetailTransactionsObject::DocTranslationMarker,
                            fallbackDescr);
    return columns;
}

// The value columns of a parked document: it has no payments, no e-invoicing and no relatives yet.
QStringList historyParkedValueColumns()
{
    // The lines' values already carry the document discount, so their sum is what the customer pays; a
    // register document's variable lines count as its lines do.
    return {QStringLiteral("'' AS payway"),
            QStringLiteral("CASE WHEN COALESCE(doc_payway_doctype.sign, 1) < 0 THEN -1 ELSE 1 END * ROUND(COALESCE((SELECT SUM(pt_temp.netvalue + pt_temp.vat_value) FROM pt_temp "
                           "WHERE pt_temp.map = dt_temp.map AND pt_temp.pda = dt_temp.pda), 0) "
                           "+ COALESCE((SELECT SUM(variable_tran_temp.linevalue) FROM variable_tran_temp "
                           "WHERE variable_tran_temp.map = dt_temp.map AND variable_tran_temp.pda = dt_temp.pda), 0), "
                           "2) AS final_value"),
            QStringLiteral("NULL AS mydata_status"), QStringLiteral("NULL AS mydata_message"),
            QStringLiteral("NULL AS can_be_transformed"),
            QStringLiteral("NULL AS transformedTo"), QStringLiteral("NULL AS transformedFrom")};
}

// The value columns of a finished document; binds the store's transformation scenario.
QStringList historyFinishedValueColumns(QVariantList& binds)
{
    // The scenario's placeholder is part of the text whether or not a store is cached, so a value
    // is bound in both cases. This call has to come after the header columns and before the joins,
    // which bind the language.
    const auto store = Store::getCachedCurrentLoggedInStore();
    binds << (store ? store->document_relative_scenario() : QString());
    // Payment codes are joined in line order, so lines paid with A and then B give "A,B", which
    // the sales filter splits again. A total of 20 on a document type with a negative sign becomes
    // -20, and a missing sign counts as positive. The number and order of these columns must stay
    // equal to those of the parked list.
    return {QStringLiteral("COALESCE((SELECT group_concat(payway, ',') FROM (SELECT ct.payway FROM ct "
                           "WHERE ct.map = dt.map AND ct.pda = dt.pda ORDER BY ct.line)), '') AS payway"),
            QStringLiteral("CASE WHEN COALESCE(doc_payway_doctype.sign, 1) < 0 THEN -dt_values_analysis.totalvalue "
                           "ELSE dt_values_analysis.totalvalue END AS final_value"),
            QStringLiteral("mydata_document_trace.status AS mydata_status"),
            // The reason of a failed attempt: it says when the outcome is unknown.
            QStringLiteral("CASE WHEN mydata_document_trace.status IN (0, -1) THEN mydata_document_trace.message "
                           "END AS mydata_message"),
            QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM document_relative WHERE document_relative.type = 0 "
                           "AND document_relative.document_relative_scenario = ? "
                           "AND document_relative.doccode_from = dt.doccode) THEN 1 ELSE 0 END AS can_be_transformed"),
            QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM dt_relative WHERE dt_relative.from_map = dt.map "
                           "AND dt_relative.from_pda = dt.pda) THEN 1 ELSE 0 END AS transformedTo"),
            QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM dt_relative WHERE dt_relative.to_map = dt.map "
                           "AND dt_relative.to_pda = dt.pda) THEN 1 ELSE 0 END AS transformedFrom")};
}

// FROM and the joins of the header table `t`; binds the language twice.
QString historyFromClause(const QString& t, bool temp, QVariantList& binds)
{
    QString sql = QStringLiteral(" FROM ") + t;
    // The two inner joins decide which documents can appear at all: one of an opposite type, or
    // one whose customer code has no customer row, is not listed. The left joins only add texts
    // and the sign, so a missing user, country or translation does not remove a row.
    sql += QStringLiteral(" INNER JOIN document ON document.code = %1.doccode AND document.is_opposite = 0"
                          " INNER JOIN customer ON customer.code = %1.customer"
                          " LEFT JOIN iuser ON iuser.code = %1.iuser"
                          " LEFT JOIN country ON country.code = %1.country"
                          " LEFT JOIN country_lang_descr ON country_lang_descr.code = country.code"
                          " AND country_lang_descr.language = ?"
                          " LEFT JOIN document_lang_descr ON document_lang_descr.code = %1.doccode"
                          " AND document_lang_descr.language = ?"
                          // Money out of the till (a till expense, a refund) reads negative, as a cash out does.
                          " LEFT JOIN payway_doctype AS doc_payway_doctype"
                          " ON doc_payway_doctype.code = document.payway_doctype")
               .arg(t);
    const QString language = SettingsBundle::languageSelection();
    // One value for the country text and one for the document text. They follow the values of the
    // columns, because the joins come after the column list in the select.
    binds << language << language;
    // The parked columns read nothing from these two tables, so the joins are left out for
    // dt_temp. For a finished document they are left joins: one without analysed values still
    // appears, with a null amount.
    if (!temp)
        sql += QStringLiteral(" LEFT JOIN dt_values_analysis ON dt_values_analysis.map = dt.map"
                              " AND dt_values_analysis.pda = dt.pda"
                              " LEFT JOIN mydata_document_trace ON mydata_document_trace.map = dt.map"
                              " AND mydata_document_trace.pda = dt.pda");
    return sql;
}

} // namespace

// Appends the text and the values in the same step, so a part with three placeholders followed by
// one with two leaves five values in matching order. Both parts need the same number of columns in
// the same order. UNION also drops identical rows, so a document picked by two parts, as when its
// code is in two of the setup's lists, appears once.
void RetailTransactionsObject::Statement::unite(const Statement& part)
{
    // Lets callers add a part without checking it first, such as the cash movements of a store
    // that has no payment types.
    if (part.isEmpty())
        return;
    if (!sql.isEmpty())
        sql += QStringLiteral(" UNION ");
    sql += part.sql;
    binds += part.binds;
}

RetailTransactionsObject::Statement RetailTransactionsObject::fetchTransactionsHistorySqlForTable(
    const QString& table, const QString& doccodes, const QDateTime& from, const QDateTime& to,
    const std::shared_ptr<Dt>& exceptCurrentDt, qint64 posTranMasterMap, bool replacePdaWithCashRegisterInWhere)
{
    // The name is compared and never copied into the text: anything other than "dt_temp", the
    // empty text included, reads dt.
    const bool temp = table == QLatin1String("dt_temp");
    const QString t = temp ? QStringLiteral("dt_temp") : QStringLiteral("dt");
    Statement out;
    QVariantList& b = out.binds;

    // The binds follow the placeholders' order in the text: columns, joins, then the conditions.
    QStringList columns = historyHeaderColumns(t, b);
    columns << (temp ? historyParkedValueColumns() : historyFinishedValueColumns(b));
    // Documents have no target register, but the cash movements united with them do, so a NULL
    // holds the place. The table name lets the screens tell a cash movement from a document, and
    // keeps a parked and a finished document with the same key apart in a UNION.
    columns << QStringLiteral("NULL AS to_cash_register") << QStringLiteral("'%1' AS tbname").arg(t);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + historyFromClause(t, temp, b);

    const Globals& globals = Globals::sharedSingletonInstance();
    sql += QStringLiteral(" WHERE %1.store = ?").arg(t);
    b << globals.storeCode();
    // Selecting by register brings in documents that other devices made on it. In the other case
    // the select stays with this device's own, also when the caller asked for the register but no
    // valid opening is held.
    if (replacePdaWithCashRegisterInWhere && GlobalsRetail::hasValidPosTranMaster()) {
        sql += QStringLiteral(" AND %1.cash_register = ?").arg(t);
        b << GlobalsRetail::cashRegisterCode();
    } else {
        sql += QStringLiteral(" AND %1.pda = ?").arg(t);
        b << globals.pda();
    }
    const QStringList codes = historyCodeList(doccodes);
    // No codes means no condition, hence documents of every code. Callers for whom an empty list
    // means "nothing" must stop before calling this.
    if (!codes.isEmpty())
        sql += QStringLiteral(" AND %1.doccode IN (%2)").arg(t, historyCodePlaceholders(codes, b));
    if (posTranMasterMap != 0) {
        sql += QStringLiteral(" AND %1.map_tran_pos = ?").arg(t);
        b << posTranMasterMap;
    }
    // With one date missing the condition is left out completely, not applied on one side. The
    // parked list relies on this to get documents of any age.
    if (from.isValid() && to.isValid()) {
        sql += QStringLiteral(" AND ") + StoredMomentOrder::between(t + QStringLiteral(".curdate"));
        b << StoredMomentOrder::betweenValues(from, to);
    }
    // Only a parked copy can be left out, and a header without a key excludes nothing. The key
    // alone is enough because the callers that pass a header also limit the select to this device.
    if (temp && exceptCurrentDt && exceptCurrentDt->map().value_or(0) != 0) {
        sql += QStringLiteral(" AND dt_temp.map <> ?");
        b << *exceptCurrentDt->map();
    }
    out.sql = sql;
    return out;
}

// Gives the cash movements the column layout of the document selects so that they can be united.
// Fields a movement does not have are filled with constants, such as status 1 and number 0. A
// value of 50 with sign -1 comes out as -50.
RetailTransactionsObject::Statement RetailTransactionsObject::createSqlStatementForTransactionsAllowedDoctypePayments(
    const QDateTime& from, const QDateTime& to, qint64 posTranMasterMap)
{
    Statement out;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    const QStringList types = historyCodeList(setup ? setup->allowed_doctypes_payment() : QString());
    // The empty statement is the signal for "no part": uniting it changes nothing, and running it
    // alone gives no rows without a query.
    if (types.isEmpty())
        return out;
    QVariantList& b = out.binds;
    // Bound first, since the language placeholder sits in a join, ahead of the WHERE conditions.
    b << SettingsBundle::languageSelection();
    // A movement's amount is stored unsigned with its direction beside it: money out reads negative.
    QString sql = QStringLiteral(
        "SELECT ct.curdate, ct.insdate, ct.map, ct.pda, 0 AS seq_nr, ct.canceled, 1 AS status, "
        "ct.payway_doctype AS transaction_code, ct.map_tran_pos, ct.customer, 0 AS printed, '' AS customer_type, "
        "ct.iuser, COALESCE(iuser.descr, ct.iuser) AS iuser_descr, "
        "COALESCE(payway_doctype_lang_descr.descr, payway_doctype.descr, ct.payway_doctype) AS transaction_descr, "
        "ct.payway, ct.value * ct.sign AS final_value, NULL AS mydata_status, NULL AS mydata_message, 0 AS can_be_transformed, 0 AS transformedTo, "
        "0 AS transformedFrom, ct.to_cash_register, 'ct' AS tbname FROM ct "
        "LEFT JOIN iuser ON iuser.code = ct.iuser "
        "LEFT JOIN payway_doctype ON payway_doctype.code = ct.payway_doctype "
        "LEFT JOIN payway_doctype_lang_descr ON payway_doctype_lang_descr.code = payway_doctype.code "
        "AND payway_doctype_lang_descr.language = ? "
        "WHERE ct.pda = ? AND ct.store = ?");
    const Globals& globals = Globals::sharedSingletonInstance();
    // Device first, then store, as this WHERE has them; the document select asks for the store
    // first.
    b << globals.pda() << globals.storeCode();
    sql += QStringLiteral(" AND ct.payway_doctype IN (%1)").arg(historyCodePlaceholders(types, b));
    if (posTranMasterMap != 0) {
        sql += QStringLiteral(" AND ct.map_tran_pos = ?");
        b << posTranMasterMap;
    }
    if (from.isValid() && to.isValid()) {
        sql += QStringLiteral(" AND ") + StoredMomentOrder::between(QStringLiteral("ct.curdate"));
        b << StoredMomentOrder::betweenValues(from, to);
    }
    out.sql = sql;
    return out;
}

QList<RetailTransactionsObject> RetailTransactionsObject::runHistoryStatement(const Statement& statement, Error* error)
{
    QList<RetailTransactionsObject> out;
    // Reached when no part was added. The error is left as it is, and the public fetches have
    // already cleared it.
    if (statement.isEmpty())
        return out;
    // The failure is caught locally so that it is noticed even when the caller passed no error to
    // fill.
    Error failure;
    const Rows rows = DatabaseConnection::forCurrentThread().query(statement.sql, statement.binds, &failure);
    if (failure) {
        setError(error, failure);
        return out;
    }
    out.reserve(rows.size());
    for (const Row& row : rows) {
        RetailTransactionsObject object;
        // Columns find their fields by name, so an alias that matches no field is dropped without
        // notice.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            object.setValueForKey(it.key(), it.value());
        out.append(std::move(object));
    }
    // Newest first, as they happened: in an hour an autumn change repeats, in the order the device gave them
    // their keys, whatever their wall-clock times read.
    QList<std::pair<std::pair<QDateTime, qint64>, qsizetype>> order;
    // Only the keys and positions are sorted, and the rows are moved once afterwards. Rows 0, 1
    // and 2 with the keys (10:00, 5), (10:00, 7) and (09:00, 9) come out as 1, 0, 2: the later
    // moment first, and the higher second part first at the same moment.
    order.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        order.append({recordOrder(out.at(i).curdate, out.at(i).map), i});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<RetailTransactionsObject> sorted;
    sorted.reserve(out.size());
    // Each position occurs once in the order, so no row is moved from twice.
    for (const auto& entry : order)
        sorted.append(std::move(out[entry.second]));
    return sorted;
}

QList<RetailTransactionsObject> RetailTransactionsObject::fetchStoreTransactionsHistory(const QDateTime& from,
                                                                                      const QDateTime& givenTo,
                                                                                      Error* error)
{
    // Cleared before the early returns, so an empty list without an error means there was nothing
    // to show and not that an old failure is still standing.
    setError(error, Error());
    QDateTime to = givenTo;
    if (!historyDateWindow(from, to))
        return {};
    // Reads the setup directly, as its code lists are needed below. A failed read reports its
    // error, while a store without a setup gives an empty list and no error.
    const auto read = DocumentSetup::fetchDocumentSetupForStore();
    if (!read.succeeded(error))
        return {};
    const auto& setup = read.value();
    if (!setup)
        return {};
    Statement statement;
    // The check is needed because an empty code list would make the builder select every document
    // instead of none.
    if (!setup->allowed_doccodes().isEmpty()) {
        // Only this part may follow the cash register. The parked documents and the register
        // documents below stay with this device.
        statement.unite(fetchTransactionsHistorySqlForTable(QStringLiteral("dt"), setup->allowed_doccodes(), from, to,
                                                            nullptr, 0, true));
        statement.unite(fetchTransactionsHistorySqlForTable(QStringLiteral("dt_temp"), setup->allowed_doccodes(), from,
                                                            to, nullptr, 0, false));
    }
    if (!setup->allowed_doccodes_variable().isEmpty()) {
        statement.unite(fetchTransactionsHistorySqlForTable(QStringLiteral("dt"), setup->allowed_doccodes_variable(),
                                                            from, to, nullptr, 0, false));
        statement.unite(fetchTransactionsHistorySqlForTable(QStringLiteral("dt_temp"),
                                                            setup->allowed_doccodes_variable(), from, to, nullptr, 0,
                                                            false));
    }
    // Added in every case, so a store with payment types and no document codes still lists its
    // cash movements.
    statement.unite(createSqlStatementForTransactionsAllowedDoctypePayments(from, to, 0));
    return runHistoryStatement(statement, error);
}

QList<RetailTransactionsObject> RetailTransactionsObject::fetchRetailSalesHistory(
    const QDateTime& from, const QDateTime& givenTo, const std::shared_ptr<Dt>& exceptCurrentDt,
    qint64 posTranMasterMap, Error* error)
{
    setError(error, Error());
    QDateTime to = givenTo;
    if (!historyDateWindow(from, to) || !historySetupRead(error))
        return {};
    // Asked only after the setup was read, because the sale codes are taken from the cached one.
    // The joined text is split again by the select builder.
    const QString codes = DocumentSetup::salesTranDoccodesArray().join(QLatin1Char(','));
    // Passing the empty text on would list documents of every code, not just sales.
    if (codes.isEmpty())
        return {};
    // Only the parked half is given the open document to leave out; the finished half has no such
    // condition.
    Statement statement = fetchTransactionsHistorySqlForTable(QStringLiteral("dt"), codes, from, to, nullptr,
                                                              posTranMasterMap, false);
    statement.unite(fetchTransactionsHistorySqlForTable(QStringLiteral("dt_temp"), codes, from, to, exceptCurrentDt,
                                                        posTranMasterMap, false));
    return runHistoryStatement(statement, error);
}

QList<RetailTransactionsObject> RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(
    const QDateTime& from, const QDateTime& givenTo, qint64 posTranMasterMap, Error* error)
{
    setError(error, Error());
    QDateTime to = givenTo;
    if (!historyDateWindow(from, to) || !historySetupRead(error))
        return {};
    // Here the empty code list is intended: documents of every code qualify, and the condition
    // added next keeps those with at least one payment line.
    Statement statement = fetchTransactionsHistorySqlForTable(QStringLiteral("dt"), QString(), from, to, nullptr,
                                                              posTranMasterMap, false);
    // Works only because the text built so far ends inside its WHERE clause, and it must be added
    // before the cash movements are united. After that it would become a condition of their
    // select. It holds no placeholder, so the binds stay in step.
    statement.sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM ct WHERE ct.map = dt.map AND ct.pda = dt.pda)");
    statement.unite(createSqlStatementForTransactionsAllowedDoctypePayments(from, to, posTranMasterMap));
    return runHistoryStatement(statement, error);
}

QList<RetailTransactionsObject> RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(
    Error* error, const std::shared_ptr<Dt>& exceptCurrentDt)
{
    setError(error, Error());
    if (!historySetupRead(error))
        return {};
    const QString codes = DocumentSetup::salesTranDoccodesArray().join(QLatin1Char(','));
    if (codes.isEmpty())
        return {};
    // Two invalid dates and opening 0 switch those conditions off, leaving the device, the store,
    // the sale codes and the excluded document.
    return runHistoryStatement(fetchTransactionsHistorySqlForTable(QStringLiteral("dt_temp"), codes, QDateTime(),
                                                                   QDateTime(), exceptCurrentDt, 0, false),
                               error);
}

QString RetailTransactionsObject::getCustomerTypeForDt(const std::shared_ptr<Dt>& dt)
{
    // Without a key there is no stored header to look up, so no query is made.
    if (!dt || !dt->map())
        return QString();
    QVariantList binds;
    const QString expression = historyCustomerTypeSql(QStringLiteral("dt"), binds);
    // The expression's own values are in the list already, as it stands in the column part. The
    // join's language and then the key follow in text order.
    binds << SettingsBundle::languageSelection() << *dt->map() << dt->pda();
    // The device as well as the key: another device's document with the same map is another document.
    const QString sql = QStringLiteral("SELECT %1 AS customer_type FROM dt "
                                       "INNER JOIN customer ON customer.code = dt.customer "
                                       "LEFT JOIN country ON country.code = dt.country "
                                       "LEFT JOIN country_lang_descr ON country_lang_descr.code = country.code "
                                       "AND country_lang_descr.language = ? "
                                       "WHERE dt.map = ? AND dt.pda = ? LIMIT 1")
                            .arg(expression);
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    if (rows.isEmpty())
        return QString();
    const QVariant value = rows.first().value(QStringLiteral("customer_type"));
    // A null text stays a null QString, which is how the callers can tell it from the empty text
    // of a register document.
    return value.isNull() ? QString() : value.toString();
}
