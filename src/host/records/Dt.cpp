/*
 * Keeps document headers and answers what may still be done with them. Whether a header is
 * finished or parked is told from its record class and from whether it is stored, not from a
 * column, and the cancel and transformation tests build on that. The lookups by number, period and
 * payment type run on the current thread's connection.
 */
#include "records/Dt.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "db/StoredMomentOrder.h"
#include "records/Customer.h"
#include "records/Document.h"

TAMEIO_DEFINE_RECORD(Dt, {.table = "dt", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "doccode"},
                          .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(Dt)
TAMEIO_DEFINE_RECORD(DtTemp, {.table = "dt_temp", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "doccode"}})

std::shared_ptr<Document> Dt::documentModel() const
{
    return Document::cachedDocument(doccode());
}

std::shared_ptr<Customer> Dt::customerModel() const
{
    const QString code = customer();
    // The held customer is used only while its code equals the header's, so changing the code
    // alone makes the next call look the customer up again.
    if (m_customerModel && m_customerModel->code() == code)
        return m_customerModel;
    m_customerModel = Customer::cachedCustomerForCode(code);
    return m_customerModel;
}

void Dt::setCustomerModel(const std::shared_ptr<Customer>& customer)
{
    // Holding the given object lets customerModel() return it without a lookup. A null customer
    // clears both the model and the code.
    m_customerModel = customer;
    setCustomer(customer ? customer->code() : QString());
}

bool Dt::isTemporary() const
{
    // Descriptors are compared by address, so the record class decides, not the pointer type the
    // header is held through.
    return &recordClass() == &DtTemp::staticRecordClass();
}

bool Dt::isFinalized() const
{
    // A Dt that is not stored yet is neither finalized nor temporary, so the two tests are not
    // opposites.
    return &recordClass() == &Dt::staticRecordClass() && !isNew();
}

bool Dt::canBeCanceled() const
{
    // A missing canceled value counts as not cancelled.
    if (!isFinalized() || canceled().value_or(0) != 0)
        return false;
    const auto document = documentModel();
    // An unknown document type refuses, since nothing then tells whether this is itself a
    // cancelling document.
    return document && !document->isOpposite();
}

bool Dt::hasBeenTransformed() const
{
    if (!isFinalized())
        return false;
    // Only relatives of type 0 count; a mere link of type 1 leaves the document untransformed. One
    // row is enough for the answer, hence the limit.
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT 1 FROM dt_relative WHERE from_map = ? AND from_pda = ? AND type_of_relative = 0 LIMIT 1"),
        {map() ? QVariant(*map()) : QVariant(), pda()});
    return !rows.isEmpty();
}

void Dt::refreshTradecode()
{
    QStringList parts;
    if (!doccode().isEmpty())
        parts << doccode();
    if (!seq().isEmpty())
        parts << seq();
    // The number is tested for presence, not for being non-zero: code A, no series and number 0
    // give "A 0".
    if (seq_nr())
        parts << QString::number(*seq_nr());
    setTradecode(parts.isEmpty() ? QString() : parts.join(QLatin1Char(' ')));
}

void Dt::applyDocumentType(const Document& document)
{
    setDoccode(document.code());
    // A flag the type leaves unset is written as 0, so nothing of a previously applied type
    // remains.
    setIs_return(document.is_return().value_or(0));
    setExp(document.exp_val().value_or(0));
    setImp(document.imp_val().value_or(0));
}

std::shared_ptr<Dt> Dt::copy() const
{
    // Both branches build from recordClass(), so copying a DtTemp gives a DtTemp. A stored header
    // is rebuilt from its row values, a new one is made empty and then filled.
    if (!isNew())
        return std::static_pointer_cast<Dt>(PersistentRecord::fromRow(recordClass(), recordDictionary()));
    auto c = std::static_pointer_cast<Dt>(recordClass().make());
    c->copyAllFromModel(*this);
    return c;
}

std::shared_ptr<Dt> Dt::loadWithMapAndPda(qint64 map, const QString& pda, Error* error)
{
    return loadWithKey({map, pda}, error);
}

Fetched<int> Dt::fetchDtCountWithSameSeqNrAndSeqForDt(const std::shared_ptr<Dt>& dt)
{
    // A header without a number cannot share one, so the answer is a successful 0 and no query
    // runs.
    if (!dt || !dt->seq_nr())
        return Fetched<int>::found(0);
    // A missing series and an empty one are the same series: IFNULL handles the stored side, the
    // empty string the bound side. Map and pda are negated together because only the pair names a
    // document: for 5/A, the document 5/B still counts. Cancelled documents are counted too.
    const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("SELECT COUNT(*) AS n FROM dt WHERE doccode = ? AND seq_nr = ? AND IFNULL(seq, '') = ? "
                       "AND NOT (map = ? AND pda = ?)"),
        {dt->doccode(), *dt->seq_nr(), dt->seq().isNull() ? QString(QLatin1String("")) : dt->seq(),
         dt->map() ? QVariant(*dt->map()) : QVariant(), dt->pda()});
    if (rows.failed())
        return Fetched<int>::failure(rows.error());
    return Fetched<int>::found(rows.value().isEmpty() ? 0 : rows.value().first().value(QStringLiteral("n")).toInt());
}

QList<std::shared_ptr<Dt>> Dt::fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate(const QString& doccode,
                                                                                       const QDateTime& start,
                                                                                       const QDateTime& finish,
                                                                                       Error* error)
{
    // The placeholders are positional, so the two period values must follow doccode and store. Map
    // settles the order of documents inserted at the same moment.
    return DatabaseConnection::forCurrentThread().queryAs<Dt>(
        QStringLiteral("SELECT * FROM dt WHERE doccode = ? AND store = ? AND canceled = 0 AND %1 "
                       "AND NOT EXISTS (SELECT 1 FROM dt_relative r WHERE r.from_map = dt.map AND r.from_pda = dt.pda "
                       "AND r.type_of_relative = 0) ORDER BY %2, map")
            .arg(StoredMomentOrder::between(QStringLiteral("insdate")), StoredMomentOrder::of(QStringLiteral("insdate"))),
        QVariantList{doccode, Globals::sharedSingletonInstance().storeCode()}
            + StoredMomentOrder::betweenValues(start, finish),
        error);
}

std::shared_ptr<DtTemp> DtTemp::loadWithMapAndPda(qint64 map, const QString& pda, Error* error)
{
    // Hides the Dt method of the same name, so that a parked header is loaded as a DtTemp.
    return loadWithKey({map, pda}, error);
}

QList<std::shared_ptr<DtTemp>> DtTemp::fetchDtTempWithPayWay(Error* error)
{
    // Only the dt_temp columns are selected, keeping those of the joined table out of the record.
    // The inner join also drops headers whose code has no document type.
    return DatabaseConnection::forCurrentThread().queryAs<DtTemp>(
        QStringLiteral("SELECT dt_temp.* FROM dt_temp INNER JOIN document ON document.code = dt_temp.doccode "
                       "WHERE dt_temp.pda = ? AND IFNULL(document.payway_doctype, '') <> '' ORDER BY dt_temp.map"),
        {Globals::sharedSingletonInstance().pda()}, error);
}
