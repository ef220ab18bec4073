#include "retail/sale/SalesTransactionObject.h"

#include "retail/sale/DocumentHandwrittenSeq.h"

#include "retail/shared/MyDataService.h"
#include "retail/sale/SaleEInvoicing.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "retail/shared/DocumentClock.h"
#include "db/DatabaseConnection.h"
#include "records/AttendanceSalesman.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/DtVatAnalysis.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentSequence.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranMaster.h"

#include <QDebug>

#include <algorithm>

namespace {

// A numbering's key: the store, register and code of its row.
QString numberingKey(const DocumentSequence& sequence)
{
    return sequence.store() + QLatin1Char('|') + sequence.cash_register() + QLatin1Char('|') + sequence.doccode();
}

std::optional<qint64> activeOpeningMap()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    return opening ? opening->map() : std::nullopt;
}

QList<SalesTransactionObject::FinishStep>& saleFinishSteps()
{
    static QList<SalesTransactionObject::FinishStep> steps;
    return steps;
}

} // namespace

void SalesTransactionObject::addFinishStep(FinishStep step)
{
    saleFinishSteps().append(std::move(step));
}

std::shared_ptr<TransactionsObject> SalesTransactionObject::newTransactionObject() const
{
    return std::make_shared<SalesTransactionObject>();
}

// ---- Hooks

void SalesTransactionObject::didApplyTransaction()
{
    TransactionsObject::didApplyTransaction();
    m_documentSequence.reset();
    m_numberedBy.clear();
    m_numberingBeforeTypeChange.reset();
    m_changeCardScenarioPerDoc.reset();
    m_myDataDocumentTrace.reset();
    m_ctTempRead = false;
    const auto header = dt();
    m_takenCurdate = header ? header->curdate() : QDateTime();
    m_takenInsdate = header ? header->insdate() : QDateTime();
    m_issueMomentGiven = false;
}

void SalesTransactionObject::issueTogetherWith(const Dt& other)
{
    if (const auto header = dt()) {
        header->setInsdate(other.insdate());
        m_issueMomentGiven = true;
    }
}

void SalesTransactionObject::didCreateNewTransaction()
{
    TransactionsObject::didCreateNewTransaction();
    const auto header = dt();
    if (!header)
        return;
    header->setCash_register(GlobalsDelegateObject::cashRegisterCode());
    header->setMap_tran_pos(activeOpeningMap());
    const auto salesman = GlobalsRetail::selectedSalesmanAttendance();
    header->setSalesman(salesman ? salesman->iuser() : QString());
    applyDocumentSequence();
}

void SalesTransactionObject::willLoadRestoredTransaction()
{
    TransactionsObject::willLoadRestoredTransaction();
    const auto header = dt();
    if (header && isSalesRestoredTransaction()) {
        const auto openingMap = activeOpeningMap();
        // Null-safe, and exact: opening keys are too large to compare through a double.
        if (header->map_tran_pos() != openingMap)
            header->setMap_tran_pos(openingMap);
        const auto salesman = GlobalsRetail::selectedSalesmanAttendance();
        if (!salesman || salesman->iuser() != header->salesman())
            header->setSalesman(salesman ? salesman->iuser() : QString());
    }
    applyDocumentSequence();
}

void SalesTransactionObject::doccodeDidChangedFrom(const QString& oldDoccode)
{
    TransactionsObject::doccodeDidChangedFrom(oldDoccode);
    // Renumbered next (didTransactionModifiedForColumnWithOldValue); kept so that a refused change gives it back.
    m_numberingBeforeTypeChange = Numbering{oldDoccode, m_documentSequence, m_numberedBy};
    m_changeCardScenarioPerDoc.reset();
    m_myDataDocumentTrace.reset();
}

void SalesTransactionObject::didTransactionModifiedForColumnWithOldValue(const QString& column,
                                                                         const QVariant& oldValue)
{
    TransactionsObject::didTransactionModifiedForColumnWithOldValue(column, oldValue);
    if (column == QLatin1String("doccode"))
        applyDocumentSequence();
}

void SalesTransactionObject::didUndoChange()
{
    TransactionsObject::didUndoChange();
    // The header went back to its type and number; the numbering they came from goes back with them, or the
    // finish would save this type's number into the numbering of the type refused.
    const auto header = dt();
    if (header && m_numberingBeforeTypeChange && m_numberingBeforeTypeChange->doccode == header->doccode()) {
        m_documentSequence = m_numberingBeforeTypeChange->sequence;
        m_numberedBy = m_numberingBeforeTypeChange->numberedBy;
    }
    m_numberingBeforeTypeChange.reset();
}

QStringList SalesTransactionObject::requiredTransactionColumns() const
{
    return TransactionsObject::requiredTransactionColumns()
        << QStringLiteral("seq_nr") << QStringLiteral("tradecode") << QStringLiteral("seq");
}

QList<Error> SalesTransactionObject::validateTransactionForModulesAndErrorTypes(const QStringList& modules,
                                                                               const QList<int>& errorTypes)
{
    QList<Error> errors = TransactionsObject::validateTransactionForModulesAndErrorTypes(modules, errorTypes);
    Error e;
    checkDocumentSequenceWithError(&e);
    if (e && shouldAddErrorForModulesAndErrorTypes(e, modules, errorTypes))
        errors.append(e);
    return errors;
}

// ---- Numbering

bool SalesTransactionObject::applyDocumentSequence()
{
    const auto header = dt();
    if (!header)
        return false;
    const auto document = header->documentModel();
    const bool handwritten = document && document->isHandwritten();
    if (!document || !document->isReproduced()) {
        const auto pos = PosPerStore::globalPosPerStore();
        const QString registerSeries = pos ? pos->seq() : QString();
        if (handwritten) {
            // The series typed for a handwritten document stays when it is resumed or its code changes; only
            // the register's series, which a printed code gave the header, is not one to keep.
            const QString typed = header->seq();
            if (!typed.isEmpty() && typed == registerSeries) {
                // Unread, the series stays: the number check before the finish reads it again and refuses.
                const auto series = DocumentHandwrittenSeq::fetchSeqForDoccode(header->doccode(), typed);
                if (!series.failed() && !series.value())
                    header->setSeq(QString());
            }
        } else {
            header->setSeq(registerSeries);
        }
    }

    m_documentSequence.reset();
    checkAndApplyDocumentSequenceWithError(nullptr);

    std::optional<qint64> next;
    if (m_documentSequence) {
        next = m_documentSequence->seq_nr().value_or(0) + 1;
        m_documentSequence->setSeq_nr(next);
    }
    const bool takes = handwritten ? bool(next) : (next || header->seq_nr());
    if (!takes)
        return false;
    header->setSeq_nr(next);
    m_numberedBy = next ? numberingKey(*m_documentSequence) : QString();
    header->refreshTradecode();
    return true;
}

void SalesTransactionObject::checkAndApplyDocumentSequenceWithError(Error* error)
{
    setError(error, Error());
    if (!isCalculationActive())
        return;
    Error e;
    const auto sequence = DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(dt()->documentModel(), &e);
    m_documentSequence = sequence.valueOrEmpty();
    // A sequence that could not be read is not one that is missing: the user reads the database's words.
    if (sequence.failed())
        e = sequence.error();
    if (e) {
        Error copy = Error::errorWithTranslationKey(e.messageTranslationKey(), e.code(), TRANSACTION_GENERAL_ERROR,
                                                    e.errorType());
        copy.withDetail(e.detail());
        const QVariantMap info = e.userInfo();
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            copy.applyCustomInfoObject(it.value(), it.key());
        copy.applyCustomInfoObject(QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(dt())),
                                   QStringLiteral("dtModel"));
        setError(error, copy);
    }
}

void SalesTransactionObject::checkDocumentSequenceWithError(Error* error)
{
    setError(error, Error());
    const auto header = dt();
    if (!header || header->isFinalized() || m_documentSequence)
        return;
    const auto document = header->documentModel();
    if (document && document->isHandwritten() && !document->isOpposite() && document->reproduced_doc().isEmpty())
        return;
    checkAndApplyDocumentSequenceWithError(error);
}

bool SalesTransactionObject::moveHeldNumberPastStoredSequence(Error* error)
{
    const auto header = dt();
    if (!m_documentSequence || !header || !header->seq_nr())
        return true;
    // Another document of the code (a second screen, a background transformation) may have finished
    // with the same number since this one took it; unread, the number may be one already issued.
    const auto read = DocumentSequence::initWithStoreAndCashRegisterForDoccode(
        m_documentSequence->store(), m_documentSequence->cash_register(), m_documentSequence->doccode());
    if (!read.succeeded(error))
        return false;
    const auto stored = read.value();
    if (!stored)
        return true;
    const qint64 storedNr = stored->seq_nr().value_or(0);
    if (storedNr < *header->seq_nr())
        return true;
    const qint64 next = storedNr + 1;
    m_documentSequence->setSeq_nr(next);
    header->setSeq_nr(next);
    header->refreshTradecode();
    return true;
}

void SalesTransactionObject::stampIssueMoment()
{
    const auto header = dt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!header || !document || document->isHandwritten())
        return;
    const QDateTime now = GlobalMethods::now();
    // A sale parked at 07:01 and paid at 07:08 is issued at 07:08, one parked before midnight and paid
    // after it on the new day.
    if (header->curdate() == m_takenCurdate) {
        header->setCurdate(now);
        for (const auto& vat : vatAnalysisArray())
            vat->setCurdate(now);
    }
    const auto working = GlobalsRetail::lastActiveDate();
    if (!m_issueMomentGiven && header->insdate() == m_takenInsdate && !working.isValid())
        header->setInsdate(now);
}

RecordList SalesTransactionObject::prepareFinalizationWithErrorAndOtherModels(Error* error,
                                                                             const RecordList& otherModels)
{
    RecordList base = TransactionsObject::prepareFinalizationWithErrorAndOtherModels(error, otherModels);
    const auto header = dt();
    if (!header || (error && *error))
        return base;
    const auto document = header->documentModel();
    // Issued now, it would be dated before documents already issued: nothing is written.
    if (!DocumentClock::mayIssueWithError(header, error))
        return base;
    // Unread, the payments a parked sale kept would be left out of it and deleted with its parking.
    const auto paid = fetchCtModels();
    if (!paid.succeeded(error))
        return {};
    if (!checkPaidInFullWithError(error))
        return {};
    bool numbered = false;
    if (!takeNumberingOfFinishedType(&numbered, error))
        return {};
    if (!moveHeldNumberPastStoredSequence(error))
        return {};
    // The sequence is saved at the number the document keeps: a parked sale resumed after a restart keeps
    // the number it was given, and the sequence read again must move with it, or the next sale repeats it.
    if (m_documentSequence && header->seq_nr() && m_documentSequence->seq_nr().value_or(0) < *header->seq_nr())
        m_documentSequence->setSeq_nr(header->seq_nr());
    stampIssueMoment();
    // The clock's moment, not the header's date: a handwritten document carries the date of its paper, and a
    // document given its date by the caller (a copy of an earlier day) says nothing of the clock.
    if (document && !document->isHandwritten()) {
        const QDateTime issued = GlobalMethods::now();
        DatabaseConnection::forCurrentThread().afterCommit([issued] { DocumentClock::noteIssued(issued); });
    }
    // The number's numbering is named with it: the database refuses a second finished document with it.
    header->setColumnValue(QStringLiteral("seq_doccode"), numbered ? QVariant(m_documentSequence->doccode()) : QVariant());
    RecordList out = base;
    if (m_documentSequence)
        out.append(m_documentSequence);
    const auto rows = paid.value();
    signRowsAsDocument(rows);
    for (const auto& row : rows) {
        // The payments count on the document's day and moment: a payment taken at 23:59 for a receipt
        // issued at 00:00 is one of the new day's, as its receipt is.
        row->setInsdate(header->insdate());
        if (header->curdate().isValid())
            row->setCurdate(header->curdate());
        out.removeAll(row);
        out.append(row);
    }
    // What other subsystems keep of the sale (the card approvals its rows stand for) is written in the same
    // transaction: the records are prepared inside it.
    for (const FinishStep& step : std::as_const(saleFinishSteps())) {
        if (!step(DatabaseConnection::forCurrentThread(), header, rows, error))
            return {};
    }
    if (header->tradecode().isEmpty())
        header->refreshTradecode();
    if (const auto trace = myDataDocumentTraceForFinalization())
        out.append(trace);
    return out.isEmpty() ? base : out;
}

bool SalesTransactionObject::takeNumberingOfFinishedType(bool* numbered, Error* error)
{
    *numbered = false;
    const auto header = dt();
    if (!header || !header->seq_nr())
        return true;
    Error missing;
    const auto read = DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(header->documentModel(), &missing);
    // Unread, the number could not be checked against its numbering, nor the numbering moved with it.
    if (!read.succeeded(error))
        return false;
    const auto sequence = read.value();
    if (!sequence) {
        // A type numbered by hand or from another document keeps the number it holds, and moves no numbering.
        m_documentSequence.reset();
        return true;
    }
    const QString key = numberingKey(*sequence);
    if (!m_documentSequence || numberingKey(*m_documentSequence) != key)
        m_documentSequence = sequence;
    // Which numbering gave the number is left as it is: a finish that fails (the header back as it was) asks
    // again.
    if (!m_numberedBy.isEmpty() && m_numberedBy != key) {
        // Held from the numbering of a type the sale passed through: this type's next number.
        header->setSeq_nr(sequence->seq_nr().value_or(0) + 1);
        header->refreshTradecode();
        m_documentSequence->setSeq_nr(header->seq_nr());
    }
    *numbered = !m_numberedBy.isEmpty();
    return true;
}

void SalesTransactionObject::signRowsAsDocument(const QList<std::shared_ptr<Ct>>& rows) const
{
    const auto header = dt();
    const auto document = header ? header->documentModel() : nullptr;
    const auto doctype = document && !document->payway_doctype().isEmpty()
        ? PaywayDoctype::cachedPaywayDoctypeForCode(document->payway_doctype())
        : nullptr;
    if (!doctype)
        return;
    for (const auto& row : rows) {
        // A cancellation pays back by hand: its rows stay as the cancellation wrote them.
        if (row->canceled().value_or(0) != 0)
            continue;
        if (row->payway_doctype() != doctype->code())
            row->setPayway_doctype(doctype->code());
        if (row->sign() != doctype->sign())
            row->setSign(doctype->sign());
    }
}

std::shared_ptr<MyDataDocumentTrace> SalesTransactionObject::myDataDocumentTraceForFinalization()
{
    const auto header = dt();
    if (!header || header->canceled().value_or(0) != 0 || !isMyDataDocumentTraceModuleActive())
        return nullptr;
    const auto trace = myDataDocumentTrace();
    if (!trace || !trace->isNew())
        return nullptr;
    // Written with the document, holding what to send: until the provider's answer is stored the document
    // is "not sent" and in the resend set, so a kill before the answer never leaves it unsent for good.
    const auto service = MyDataService::cachedMyDataService(trace->mydata_service());
    Error buildError;
    Error configError;
    const auto first = SaleEInvoicing::installed().firstTrace(*this, service, &buildError, &configError);
    if (!first)
        return nullptr;
    if (!configError && buildError) {
        first->setStatus(buildError.code());
        first->setMessage(buildError.errorMessage());
        first->setSend_data(QString());
    }
    if (!first->status())
        first->setStatus(-2);
    trace->mergeAnswerTrace(*first);
    trace->setMap(header->map());
    trace->setPda(header->pda());
    return trace;
}

// ---- Payment rows

namespace {

// Payment rows of a parked sale live beside its temporary header and go with it.
[[maybe_unused]] const bool kCtTempRegistered = [] {
    TransactionsObject::registerTemporaryCompanionTable(CtTemp::table());
    return true;
}();

} // namespace

Fetched<QList<std::shared_ptr<Ct>>> SalesTransactionObject::storedCtModels() const
{
    using Read = Fetched<QList<std::shared_ptr<Ct>>>;
    const auto header = dt();
    if (!header || !header->map())
        return Read::found({});
    if (!header->isFinalized()) {
        // Only a parked document has stored rows, and only in ct_temp: a row of `ct` under the same key
        // belongs to a finished document and is never this document's to replace or delete.
        QList<std::shared_ptr<Ct>> rows;
        if (useTemporaryModels()) {
            const auto kept = CtTemp::fetchForMapAndPda(header->map(), header->pda());
            if (kept.failed())
                return Read::failure(kept.failureAs(QStringLiteral("alertMessageKeptPaymentsUnread")));
            for (const auto& row : kept.value())
                rows.append(row);
        }
        return Read::found(rows);
    }
    const auto stored = DatabaseConnection::forCurrentThread().fetchAs<Ct>(
        QStringLiteral("SELECT * FROM ct WHERE map = ? AND pda = ? ORDER BY line"), {*header->map(), header->pda()});
    if (stored.failed())
        return Read::failure(stored.failureAs(QStringLiteral("alertMessageStoredPaymentsUnread")));
    return stored;
}

Fetched<QList<std::shared_ptr<Ct>>> SalesTransactionObject::fetchCtModels()
{
    using Read = Fetched<QList<std::shared_ptr<Ct>>>;
    const auto header = dt();
    if (m_ctModels.isEmpty() && header && header->isFinalized()) {
        const auto stored = Ct::fetchCtWithDescriptionsForDtMapAndPda(header->map(), header->pda());
        if (stored.failed())
            return Read::failure(stored.failureAs(QStringLiteral("alertMessageStoredPaymentsUnread")));
        m_ctModels = stored.value();
    }
    if (header && !header->isFinalized() && useTemporaryModels() && !m_ctTempRead) {
        // A parked sale continued by this object: its kept rows are handed over for the finalisation. Unread,
        // they stay unread: taken for none, the sale would be offered whole and finished without them.
        if (m_ctModels.isEmpty()) {
            const auto kept = CtTemp::fetchForMapAndPda(header->map(), header->pda());
            if (kept.failed())
                return Read::failure(kept.failureAs(QStringLiteral("alertMessageKeptPaymentsUnread")));
            for (const auto& row : kept.value())
                m_ctModels.append(row->finishedCopy());
        }
        m_ctTempRead = true;
    }
    return Read::found(m_ctModels);
}

QList<std::shared_ptr<Ct>> SalesTransactionObject::ctModelsArray()
{
    return fetchCtModels().valueOrEmpty();
}

bool SalesTransactionObject::readForCancelationWithError(Error* error)
{
    const auto header = dt();
    if (!header || !header->isFinalized())
        return true;
    // Unread, a trace the platform holds would be taken for a new one and written over it.
    const auto trace = fetchMyDataDocumentTrace();
    if (!trace.succeeded(error))
        return false;
    if (!m_ctModels.isEmpty())
        return true;
    // Unread, the payments would stay uncancelled and the opposite document would pay nothing back.
    const auto stored = Ct::fetchCtWithDescriptionsForDtMapAndPda(header->map(), header->pda());
    if (!stored.succeeded(error))
        return false;
    m_ctModels = stored.value();
    return true;
}

bool SalesTransactionObject::readForDeletionWithError(Error* error)
{
    m_storedCtForDeletion.reset();
    if (!TransactionsObject::readForDeletionWithError(error) || !readForCancelationWithError(error))
        return false;
    const auto header = dt();
    if (!header || header->isFinalized() || !useTemporaryModels())
        return true;
    // A parked sale's kept rows go with it: unread, they would outlive it and still count as held.
    const auto kept = storedCtModels();
    if (!kept.succeeded(error))
        return false;
    m_storedCtForDeletion = kept.value();
    return true;
}

bool SalesTransactionObject::applyCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error)
{
    return applyCtModelsAndUpdateWithError(rows, true, error);
}

bool SalesTransactionObject::updateCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error)
{
    return applyCtModelsAndUpdateWithError(rows, true, error);
}

bool SalesTransactionObject::applyCtModelsAndUpdateWithError(const QList<std::shared_ptr<Ct>>& rows, bool update,
                                                             Error* error)
{
    setError(error, Error());
    const auto header = dt();
    for (const auto& row : rows) {
        if (!header)
            break;
        row->setMap(header->map());
        row->setPda(header->pda());
        row->setInsdate(header->insdate());
    }
    if (!header || !header->map()) {
        m_ctModels = rows;
        return true;
    }
    if (header->isFinalized())
        return saveFinishedCtModelsWithError(rows, error);

    if (update && useTemporaryModels()) {
        // The set replaces the kept one: kept rows never read (a resumed parked sale) and unreadable now
        // may be a payment already taken, and are not replaced unseen.
        if (!m_ctTempRead) {
            const auto kept = storedCtModels();
            if (!kept.succeeded(error))
                return false;
        }
        // Kept with the parked document, as a set: a row removed on the payment screen goes.
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        const QVariantList key = {*header->map(), header->pda()};
        const bool ok = db.inTransaction(
            [&](Error* e) {
                if (db.execute(QStringLiteral("DELETE FROM ct_temp WHERE map = ? AND pda = ?"), key, e) < 0)
                    return false;
                for (const auto& row : rows) {
                    if (!CtTemp::copyOf(*row)->saveOnConnection(db, e))
                        return false;
                }
                return true;
            },
            error);
        if (!ok)
            return false;
    }
    // The held rows stay new: the finalisation inserts them into ct with the header.
    for (const auto& row : rows)
        row->prepareInsert();
    m_ctModels = rows;
    m_ctTempRead = true;
    return true;
}

bool SalesTransactionObject::saveFinishedCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error)
{
    // An empty list would leave a finished sale without payments: nothing is changed.
    if (rows.isEmpty()) {
        m_ctModels = rows;
        return true;
    }
    signRowsAsDocument(rows);
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Unread, a row the cashier removed would stay beside the ones saved.
    const auto read = storedCtModels();
    if (!read.succeeded(error))
        return false;
    const QList<std::shared_ptr<Ct>>& stored = read.value();
    const bool ok = db.inTransaction(
        [&](Error* e) {
            for (const auto& old : stored) {
                // A stored line that is gone, or given again as a new row, is deleted (then inserted).
                const bool keptAsStored = std::any_of(rows.cbegin(), rows.cend(), [&](const auto& r) {
                    return !r->isNew() && r->line() == old->line();
                });
                if (!keptAsStored && !old->deleteOnConnection(db, e))
                    return false;
            }
            for (const auto& row : rows) {
                if (!row->saveOnConnection(db, e))
                    return false;
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    m_ctModels = rows;
    return true;
}

bool SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(Error* error)
{
    setError(error, Error());
    const QString pda = Globals::sharedSingletonInstance().pda();
    if (pda.isEmpty())
        return true;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    // Only the rows written since the last start are looked at (this version writes payment rows with their
    // finished document only), so a year of payments costs the start nothing.
    const Rows mark = db.query(QStringLiteral("SELECT checked_map FROM payment_tidy_mark WHERE pda = ?"), {pda}, &e);
    const qint64 checked = mark.isEmpty() ? 0 : mark.first().value(QStringLiteral("checked_map")).toLongLong();
    const Rows largest = e ? Rows() : db.query(QStringLiteral("SELECT MAX(map) AS m FROM ct WHERE pda = ?"), {pda}, &e);
    const qint64 newest = largest.isEmpty() ? 0 : largest.first().value(QStringLiteral("m")).toLongLong();
    const auto orphans = e ? QList<std::shared_ptr<Ct>>() : db.queryAs<Ct>(
        // Only a document's payments (from_document 1): a register's or the store's cash movement has no
        // document by nature and is never touched here.
        QStringLiteral("SELECT ct.* FROM ct WHERE ct.pda = ? AND ct.from_document = 1 AND ct.map > ? "
                       "AND NOT EXISTS (SELECT 1 FROM dt WHERE dt.map = ct.map AND dt.pda = ct.pda) "
                       "AND NOT EXISTS (SELECT 1 FROM pos_tran_detail d WHERE d.map_ct = ct.map AND d.pda_ct = ct.pda)"),
        {pda, checked}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    auto keepMark = [&](Error* me) {
        return newest <= checked
            || db.execute(QStringLiteral("INSERT OR REPLACE INTO payment_tidy_mark (pda, checked_map) VALUES (?, ?)"),
                          {pda, newest}, me) >= 0;
    };
    if (orphans.isEmpty())
        return keepMark(error);
    qWarning().noquote() << "start-up: moving" << orphans.size() << "payment rows without a finished document";
    return db.inTransaction(
        [&](Error* te) {
            if (!keepMark(te))
                return false;
            for (const auto& row : orphans) {
                const QVariantList key = {row->map() ? QVariant(*row->map()) : QVariant(), row->pda()};
                const Rows parked = db.query(QStringLiteral("SELECT 1 FROM dt_temp WHERE map = ? AND pda = ?"), key, te);
                const Rows kept = db.query(QStringLiteral("SELECT 1 FROM ct_temp WHERE map = ? AND pda = ? AND line = ?"),
                                           key + QVariantList{row->line() ? QVariant(*row->line()) : QVariant()}, te);
                if (te && *te)
                    return false;
                if (!parked.isEmpty() && kept.isEmpty() && !CtTemp::copyOf(*row)->saveOnConnection(db, te))
                    return false;
                if (!row->deleteOnConnection(db, te))
                    return false;
            }
            return true;
        },
        error);
}

// ---- Handwritten numbers

void SalesTransactionObject::checkDtAndDocumentHandwrittenSeqWithError(
    const std::shared_ptr<Dt>& header, const std::shared_ptr<PersistentRecord>& handwrittenSeq, Error* error)
{
    setError(error, Error());
    if (!handwrittenSeq || !header || header->isFinalized())
        return;
    const auto document = header->documentModel();
    if (!document || !document->isHandwritten())
        return;
    const QVariant check = handwrittenSeq->columnValue(QStringLiteral("check_exists"));
    const qint64 checkExists = check.isNull() ? 0 : check.toLongLong();
    if (checkExists == 0)
        return;
    // Unread, the number may be one already on paper: the check refuses rather than lets it pass.
    const Fetched<int> same = Dt::fetchDtCountWithSameSeqNrAndSeqForDt(header);
    if (!same.succeeded(error))
        return;
    if (same.value() <= 0)
        return;
    if (checkExists == 1) {
        setError(error, Error::errorWithTranslationKey(
                            QStringLiteral("alertMessageWarningTransactionExistsWithSeqAndSeqNr"), 0,
                            TRANSACTION_GENERAL_ERROR, Error::Warning));
    } else if (checkExists == 2) {
        setError(error, Error::errorWithTranslationKey(
                            QStringLiteral("alertMessageErrorTransactionExistsWithSeqAndSeqNr"), 0,
                            TRANSACTION_GENERAL_ERROR, Error::Blocking));
    }
}

void SalesTransactionObject::checkDocumentHandwrittenSeqWithError(
    const std::shared_ptr<PersistentRecord>& handwrittenSeq, Error* error)
{
    checkDtAndDocumentHandwrittenSeqWithError(dt(), handwrittenSeq, error);
}

// ---- Parked documents

bool SalesTransactionObject::deleteParkedTransactionsWithError(Error* error)
{
    setError(error, Error());
    Error e;
    const auto parked = DtTemp::fetchDtTempWithPayWay(&e);
    if (e) {
        setError(error, e);
        return false;
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    for (const auto& header : parked) {
        const bool ok = db.inTransaction(
            [&](Error* te) {
                // Payment rows kept at the payment screen (ct_temp) go with their document.
                return deleteTempTransactionWithError(header, te);
            },
            &e);
        if (!ok) {
            setError(error, e);
            return false;
        }
    }
    return true;
}
