#include "retail/history/RetailTransactionsObject.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "core/SettingsBundle.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"

namespace {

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

QString historyRowText(const QVariant& v)
{
    return (!v.isValid() || v.isNull()) ? QString() : v.toString();
}

// Dates arrive as QDateTime from records and as the stored text from a query.
QDateTime historyRowDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString().trimmed();
    for (const QString& f : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                             QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid())
            return d;
    }
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.startOfDay() : QDateTime();
}

// One part of the related-documents statement: the columns of a related row, with the relation key given as
// SQL (a constant or a CASE over dt_relative). Binds: the language first.
QString historyRelativesPart(const QString& relationSql, const QString& joinAndWhere)
{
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

QVariant historyRowVariant(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant historyRowVariant(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant historyRowVariant(const QString& v) { return v.isNull() ? QVariant() : QVariant(v); }

} // namespace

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
        if (printed == 1)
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
    if (!m_mydataStatusDescr) {
        if (mydata_status == 1)
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationSuccess"));
        else if (mydata_status == 0 || mydata_status == -1 || mydata_status == -2)
            m_mydataStatusDescr = tr_(QStringLiteral("labelAuthenticationError"));
        else
            return QString();
    }
    return *m_mydataStatusDescr;
}

QString RetailTransactionsObject::transactionDescr() const
{
    if (!transaction_descr.isNull() && transaction_descr != DocTranslationMarker)
        return transaction_descr;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup) {
        transaction_descr = QLatin1String("");
        return transaction_descr;
    }
    const std::pair<QString, const char*> codes[] = {
        {setup->doccode_invoice(), "labelDocCodeInvoice"},
        {setup->doccode_sales(), "labelDocCodeSales"},
        {setup->doccode_return(), "labelDocCodeReturn"},
        {setup->doccode_order(), "labelDocCodeOrder"},
        {setup->doccode_issue_giftcard(), "labelDocCodeIssueGiftCard"},
        {setup->doccode_return_giftcard(), "labelDocCodeReturnGiftCard"},
    };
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
    const QString fallback = QStringLiteral("salesReturnGiftCardBackgroundColor");
    if (transaction_code.isEmpty())
        return fallback;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup)
        return fallback;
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

QVariant RetailTransactionsObject::valueForKey(const QString& name) const
{
    if (name == QLatin1String("curdate")) return curdate.isValid() ? QVariant(curdate) : QVariant();
    if (name == QLatin1String("insdate")) return insdate.isValid() ? QVariant(insdate) : QVariant();
    if (name == QLatin1String("map")) return map;
    if (name == QLatin1String("pda")) return historyRowVariant(pda);
    if (name == QLatin1String("canceled")) return historyRowVariant(canceled);
    if (name == QLatin1String("seq_nr")) return historyRowVariant(seq_nr);
    if (name == QLatin1String("status")) return historyRowVariant(status);
    if (name == QLatin1String("doc_status_descr")) return historyRowVariant(doc_status_descr());
    if (name == QLatin1String("print_status_descr")) return historyRowVariant(print_status_descr());
    if (name == QLatin1String("mydata_status_descr")) return historyRowVariant(mydata_status_descr());
    if (name == QLatin1String("transformation_status_descr")) return historyRowVariant(transformation_status_descr());
    if (name == QLatin1String("iuser")) return historyRowVariant(iuser);
    if (name == QLatin1String("iuser_descr")) return historyRowVariant(iuser_descr);
    if (name == QLatin1String("customer")) return historyRowVariant(customer);
    if (name == QLatin1String("customer_type")) return historyRowVariant(customer_type);
    if (name == QLatin1String("customer_descr")) return historyRowVariant(customer_descr());
    if (name == QLatin1String("transaction_code")) return historyRowVariant(transaction_code);
    if (name == QLatin1String("transaction_descr")) return historyRowVariant(transactionDescr());
    if (name == QLatin1String("transaction_type")) return historyRowVariant(transaction_type);
    if (name == QLatin1String("final_value")) return historyRowVariant(final_value);
    if (name == QLatin1String("payway")) return historyRowVariant(payway);
    if (name == QLatin1String("to_cash_register")) return historyRowVariant(to_cash_register);
    if (name == QLatin1String("map_tran_pos")) return historyRowVariant(map_tran_pos);
    if (name == QLatin1String("printed")) return historyRowVariant(printed);
    if (name == QLatin1String("mydata_status")) return historyRowVariant(mydata_status);
    if (name == QLatin1String("can_be_transformed")) return historyRowVariant(can_be_transformed);
    if (name == QLatin1String("transformedTo")) return historyRowVariant(transformedTo);
    if (name == QLatin1String("transformedFrom")) return historyRowVariant(transformedFrom);
    if (name == QLatin1String("tbname")) return historyRowVariant(tbname);
    return QVariant();
}

void RetailTransactionsObject::setValueForKey(const QString& name, const QVariant& v)
{
    if (name == QLatin1String("curdate")) curdate = historyRowDate(v);
    else if (name == QLatin1String("insdate")) insdate = historyRowDate(v);
    else if (name == QLatin1String("map")) map = historyRowInt(v).value_or(0);
    else if (name == QLatin1String("pda")) pda = historyRowText(v);
    else if (name == QLatin1String("canceled")) canceled = historyRowInt(v);
    else if (name == QLatin1String("seq_nr")) seq_nr = historyRowInt(v);
    else if (name == QLatin1String("status")) status = historyRowInt(v);
    else if (name == QLatin1String("doc_status_descr")) setDoc_status_descr(historyRowText(v));
    else if (name == QLatin1String("print_status_descr")) setPrint_status_descr(historyRowText(v));
    else if (name == QLatin1String("mydata_status_descr")) setMydata_status_descr(historyRowText(v));
    else if (name == QLatin1String("transformation_status_descr")) setTransformation_status_descr(historyRowText(v));
    else if (name == QLatin1String("iuser")) iuser = historyRowText(v);
    else if (name == QLatin1String("iuser_descr")) iuser_descr = historyRowText(v);
    else if (name == QLatin1String("customer")) customer = historyRowText(v);
    else if (name == QLatin1String("customer_type")) customer_type = historyRowText(v);
    else if (name == QLatin1String("customer_descr")) setCustomer_descr(historyRowText(v));
    else if (name == QLatin1String("transaction_code")) transaction_code = historyRowText(v);
    else if (name == QLatin1String("transaction_descr")) transaction_descr = historyRowText(v);
    else if (name == QLatin1String("transaction_type")) transaction_type = historyRowText(v);
    else if (name == QLatin1String("final_value")) final_value = historyRowNumber(v);
    else if (name == QLatin1String("payway")) payway = historyRowText(v);
    else if (name == QLatin1String("to_cash_register")) to_cash_register = historyRowText(v);
    else if (name == QLatin1String("map_tran_pos")) map_tran_pos = historyRowInt(v);
    else if (name == QLatin1String("printed")) printed = historyRowInt(v);
    else if (name == QLatin1String("mydata_status")) mydata_status = historyRowInt(v);
    else if (name == QLatin1String("can_be_transformed")) can_be_transformed = historyRowInt(v);
    else if (name == QLatin1String("transformedTo")) transformedTo = historyRowInt(v);
    else if (name == QLatin1String("transformedFrom")) transformedFrom = historyRowInt(v);
    else if (name == QLatin1String("tbname")) tbname = historyRowText(v);
}

void RetailTransactionsObject::addDtToObject(const std::shared_ptr<Dt>& dt)
{
    // A copy, so later edits of the caller's header never reach the row.
    m_dtModel = dt ? dt->copy() : nullptr;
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
    row.transaction_descr = Document::getDescrForDocumentCode(dt->doccode());
    row.customer_type = QStringLiteral("Anonymous");
    row.addDtToObject(dt);
    return row;
}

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
    if (dt->mapcancel().value_or(0) != 0) {
        parts << historyRelativesPart(QStringLiteral("'labelCanceledDocument'"), QStringLiteral("WHERE dt.map = ? AND dt.pda = ?"));
        binds << language << *dt->mapcancel() << dt->pda();
    }
    if (dt->map_reproduced().value_or(0) != 0) {
        parts << historyRelativesPart(QStringLiteral("'labelReproducedDocument'"), QStringLiteral("WHERE dt.map = ? AND dt.pda = ?"));
        binds << language << *dt->map_reproduced() << dt->pda();
    }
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
    const Rows rows = DatabaseConnection::forCurrentThread().query(parts.join(QStringLiteral(" UNION ")), binds, &failure);
    if (failure) {
        setError(error, failure);
        return out;
    }
    for (const Row& row : rows) {
        RetailTransactionsObject object;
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
    QString sql = QStringLiteral("SELECT map, pda, doccode AS transaction_code, customer, curdate, insdate, seq_nr, "
                                 "canceled, status, iuser, map_tran_pos, printed, totalvalue AS final_value, "
                                 "'dt_temp' AS tbname FROM dt_temp WHERE pda = ? AND doccode IN (%1)")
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
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            object.setValueForKey(it.key(), it.value());
        object.transaction_descr = DocTranslationMarker;
        out.append(object);
    }
    return out;
}
