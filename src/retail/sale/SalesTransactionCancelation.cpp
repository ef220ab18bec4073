// Cancellation and deletion records, the cancellation document's payment rows, the may-cancel rules,
// the e-invoicing trace and the printed flag.

#include "retail/sale/SalesTransactionObject.h"

#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/sale/SaleEInvoicing.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosTranMaster.h"
#include "transaction/TransactionConstants.h"

#include <QDateTime>

#include <limits>

RecordList SalesTransactionObject::prepareCancelationForDelete(bool forDelete)
{
    RecordList out = TransactionsObject::prepareCancelationForDelete(forDelete);
    const auto header = dt();
    QList<std::shared_ptr<Ct>> rows;
    if (forDelete && header && !header->isFinalized()) {
        // Only what the document stored dies with it: the rows kept with a parked document (ct_temp),
        // also when this object never held them (a resumed parked sale). Held rows were never written,
        // and deleting them by key would hit a finished document's rows.
        // Read once, by `readForDeletionWithError`: what was read is what goes. Quiet only for a caller that
        // did not read first (the deletion always does).
        rows = m_storedCtForDeletion ? *m_storedCtForDeletion : storedCtModels().valueOrEmpty();
    } else {
        rows = ctModelsArray();
    }
    for (const auto& row : rows) {
        if (!forDelete) {
            row->setCanceled(1);
            row->prepareUpdate();
        }
        out.append(row);
    }
    if (const auto trace = myDataDocumentTrace()) {
        if (!forDelete) {
            trace->setCanceled(1);
            trace->prepareUpdate();
        }
        out.append(trace);
    }
    return out;
}

void SalesTransactionObject::createOppositeTransactionItems()
{
    TransactionsObject::createOppositeTransactionItems();
    const auto origins = getOriginTranObjectsArray();
    const auto origin =
        origins.isEmpty() ? nullptr : std::dynamic_pointer_cast<SalesTransactionObject>(origins.first());
    if (!origin || !origin->dt() || !origin->dt()->isFinalized())
        return;
    const auto rows = origin->ctModelsArray();
    const auto header = dt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || document->payway_doctype().isEmpty() || rows.isEmpty())
        return;
    const auto doctype = PaywayDoctype::cachedModelForPrimaryKeyValue({document->payway_doctype()});
    if (!doctype)
        return;
    static const QStringList except = {QStringLiteral("map"),     QStringLiteral("pda"),
                                       QStringLiteral("payway_doctype"), QStringLiteral("sign"),
                                       QStringLiteral("iuser"),   QStringLiteral("insdate"),
                                       QStringLiteral("curdate"), QStringLiteral("upddate"),
                                       QStringLiteral("upduser"), QStringLiteral("updpda")};
    QList<std::shared_ptr<Ct>> copies;
    RecordList records;
    for (const auto& row : rows) {
        auto copy = Ct::initWithDefaultValues();
        copy->copyFromModel(*row, except);
        copy->prepareInsert();
        copy->setMap(header->map());
        copy->setPda(header->pda());
        copy->setInsdate(header->insdate());
        copy->setPayway_doctype(doctype->code());
        copy->setSign(doctype->sign());
        copies.append(copy);
        records.append(copy);
    }
    setCtModelsArray(copies);
    appendOtherTransactionModels(records);
}

bool SalesTransactionObject::isCancelationActive()
{
    return cancelationRefusalKey().isEmpty();
}

QString SalesTransactionObject::cancelationRefusalKey()
{
    const auto header = dt();
    if (!header || !header->canBeCanceled())
        return QStringLiteral("messageCancelNotPossible");
    const auto document = header->documentModel();
    const bool handwrittenWithoutPayments = document && document->isHandwritten() && ctModelsArray().isEmpty();
    if (!handwrittenWithoutPayments) {
        const auto opening = GlobalsRetail::activePosTranMaster();
        const auto openingMap = opening ? opening->map() : std::nullopt;
        if (header->map_tran_pos() != openingMap)
            return QStringLiteral("messageCancelOtherRegisterOpening");
    }
    // Unread, a document the platform holds would look like one never sent.
    const auto read = fetchMyDataDocumentTrace();
    if (read.failed())
        return QStringLiteral("messageCancelEInvoicingUnread");
    const auto& trace = read.value();
    if (trace && trace->hasBeenAuthenticated() && (!document || document->mydata_cancel_doc_success().value_or(0) == 0))
        return QStringLiteral("messageCancelAfterEInvoicing");
    return QString();
}

bool SalesTransactionObject::isMyDataDocumentTraceModuleActive() const
{
    const auto header = dt();
    if (!header)
        return false;
    const auto setup = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(header->doccode());
    return setup && !setup->mydata_service().isEmpty();
}

bool SalesTransactionObject::shouldAuthenticateMyDataDocumentTrace()
{
    if (!isMyDataDocumentTraceModuleActive())
        return false;
    const auto read = fetchMyDataDocumentTrace();
    // Unread, it may be one the platform holds: not posted now (it stays in the resend set).
    if (read.failed())
        return false;
    const auto& trace = read.value();
    // A document the platform already holds is not posted again: only its mark is missing.
    if (trace && (trace->hasBeenAuthenticated() || trace->isHeldByPlatform()))
        return false;
    return dt()->canceled().value_or(0) == 0;
}

std::shared_ptr<MyDataDocumentTrace> SalesTransactionObject::myDataDocumentTrace()
{
    return fetchMyDataDocumentTrace().valueOrEmpty();
}

Fetched<std::shared_ptr<MyDataDocumentTrace>> SalesTransactionObject::fetchMyDataDocumentTrace()
{
    using Read = Fetched<std::shared_ptr<MyDataDocumentTrace>>;
    const auto header = dt();
    if (m_myDataDocumentTrace || !header || !isMyDataDocumentTraceModuleActive())
        return Read::found(m_myDataDocumentTrace);
    if (header->isFinalized()) {
        // Unread, nothing is held: a blank trace taken for the document's would say it was never sent.
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(header->map(), header->pda());
        if (stored.failed())
            return Read::failure(stored.failureAs(QStringLiteral("alertMessageEInvoicingTraceUnread"),
                                                  MyDataDocumentTraceErrorDomain));
        m_myDataDocumentTrace = stored.value();
    }
    if (!m_myDataDocumentTrace) {
        const auto setup = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(header->doccode());
        auto trace = MyDataDocumentTrace::initWithDefaultValues();
        trace->setMap(header->map());
        trace->setPda(header->pda());
        trace->setMydata_service(setup ? setup->mydata_service() : QString());
        m_myDataDocumentTrace = trace;
    }
    return Read::found(m_myDataDocumentTrace);
}

void SalesTransactionObject::applyMyDataDocumentTrace(const std::shared_ptr<MyDataDocumentTrace>& trace)
{
    applyMyDataDocumentTraceAndUpdateWithError(trace, false, nullptr);
}

bool SalesTransactionObject::updateMyDataDocumentTraceWithError(const std::shared_ptr<MyDataDocumentTrace>& trace,
                                                                Error* error)
{
    return applyMyDataDocumentTraceAndUpdateWithError(trace, true, error);
}

bool SalesTransactionObject::applyMyDataDocumentTraceAndUpdateWithError(
    const std::shared_ptr<MyDataDocumentTrace>& trace, bool update, Error* error)
{
    setError(error, Error());
    if (!update) {
        if (!trace) {
            m_myDataDocumentTrace.reset();
            return true;
        }
        const auto header = dt();
        // Keys compare as integers: through a double two neighbouring keys would look equal.
        if (header && trace->map() == header->map() && trace->pda() == header->pda()) {
            m_myDataDocumentTrace = trace;
            return true;
        }
        setError(error, Error::errorWithText(QStringLiteral("Cannot set MyDataDocumentTrace"),
                                             std::numeric_limits<qint64>::max(), TRANSACTION_GENERAL_ERROR));
        return false;
    }
    if (!trace)
        return true;
    // Unread, what is stored cannot take the answer: it is not said stored, and the resend stores it rather
    // than posting the document again.
    const auto read = fetchMyDataDocumentTrace();
    if (!read.succeeded(error)) {
        // The answer names no document: kept as this one's.
        const auto keyed = MyDataDocumentTrace::create();
        keyed->copyAllFromModel(*trace);
        if (const auto header = dt()) {
            keyed->setMap(header->map());
            keyed->setPda(header->pda());
        }
        SaleEInvoicing::installed().answerNotStored(*keyed);
        return false;
    }
    const auto held = read.value();
    if (!held)
        return true;
    // The same merge as the resend packet: the answer never clears a cancellation, and a trace settled
    // meanwhile (authenticated or cancelled by another road) is kept as stored.
    held->mergeAnswerTrace(*trace);
    if (held->saveUnlessSettledOnConnection(DatabaseConnection::forCurrentThread(), error)) {
        // The answer the send journalled as it arrived is stored now.
        SaleEInvoicing::installed().answerStored(*held);
        return true;
    }
    // The provider has the document (a full disk, say, refused the save): the resend saves this answer
    // rather than posting it again for a "duplicate" that would lose the mark.
    SaleEInvoicing::installed().answerNotStored(*held);
    return false;
}

bool SalesTransactionObject::markPrintAttemptWithError(Error* error)
{
    setError(error, Error());
    if (!checkAndRefreshFinalizedDt(error))
        return false;
    const auto header = dt();
    if (!header || !header->isFinalized() || header->printed().value_or(0) != 0)
        return true;
    // On disk before any byte goes to the printer: a kill between the paper and the printed mark leaves
    // an attempt, and an attempt counts as printed (a reprint), never as a second original.
    header->setPrinted(PrintAttemptStarted);
    header->prepareUpdate();
    if (header->saveOnConnection(DatabaseConnection::forCurrentThread(), error))
        return true;
    header->setPrinted(0);
    return false;
}

bool SalesTransactionObject::clearPrintAttemptWithError(Error* error)
{
    setError(error, Error());
    const auto header = dt();
    if (!header || !header->isFinalized() || header->printed().value_or(0) != PrintAttemptStarted)
        return true;
    header->setPrinted(0);
    header->prepareUpdate();
    return header->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

bool SalesTransactionObject::didTransactionPrintedWithError(Error* error)
{
    setError(error, Error());
    if (!checkAndRefreshFinalizedDt(error))
        return false;
    const auto header = dt();
    if (!header || !header->isFinalized())
        return true;
    header->setPrinted(1);
    header->setPrinted_date(QDateTime::currentDateTime());
    header->prepareUpdate();
    return header->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}
