// Finishing, cancelling and deleting a document. Each writes in one SQLite transaction; the object takes
// its new state only after the commit.

#include "transaction/TransactionsObject.h"

#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "records/DtRelative.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/GiftcardTran.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "transaction/TransactionErrors.h"

#include <QMutex>

namespace {

// A handwritten document carries the date of its paper, not the clock's: its records are not asked.
bool datedByHand(const std::shared_ptr<Dt>& header)
{
    // A missing header or an unknown document type counts as not handwritten.
    const auto document = header ? header->documentModel() : nullptr;
    return document && document->isHandwritten();
}

QMutex& companionMutex()
{
    // Built on first use, so a registration made while the program's static objects are still
    // being set up finds a ready mutex; the list below works the same way.
    static QMutex m;
    return m;
}

QStringList& companionTables()
{
    // To be touched only while `companionMutex` is held, as both functions that use it do.
    static QStringList tables;
    return tables;
}

// The temporary copy of a document: its lines, header and companion rows, inside the caller's transaction.
bool deleteTemporaryRows(DatabaseConnection& db, const QVariantList& key, Error* error)
{
    // Works on a copy of the list, so the mutex is not held while SQL runs. The key must hold map,
    // then pda, in the order of the placeholders. A table name cannot be bound as a parameter and
    // is put into the text.
    for (const QString& table : TransactionsObject::temporaryCompanionTables()) {
        if (db.execute(QStringLiteral("DELETE FROM \"%1\" WHERE map = ? AND pda = ?").arg(table), key, error) < 0)
            return false;
    }
    // Only a negative result is a failure; deleting no rows is fine, as a document may have no
    // lines. The header goes last, and the first failure stops the chain.
    return db.execute(QStringLiteral("DELETE FROM pt_temp WHERE map = ? AND pda = ?"), key, error) >= 0
        && db.execute(QStringLiteral("DELETE FROM dt_temp WHERE map = ? AND pda = ?"), key, error) >= 0;
}

} // namespace

void TransactionsObject::registerTemporaryCompanionTable(const QString& table)
{
    // Registering a table twice changes nothing. The table must have map and pda columns, because
    // the temporary rows are deleted by these.
    QMutexLocker lock(&companionMutex());
    if (!companionTables().contains(table))
        companionTables().append(table);
}

QStringList TransactionsObject::temporaryCompanionTables()
{
    QMutexLocker lock(&companionMutex());
    return companionTables();
}

// The plain form passes the other records through. An override may return a different list or set
// the error, which stops the finalisation; what it returns is saved after the document's own rows.
RecordList TransactionsObject::prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels)
{
    Q_UNUSED(error)
    return otherModels;
}

RecordList TransactionsObject::prepareFinalizationWithError(Error* error)
{
    if (!requireEditable(error))
        return {};
    // Asked first: a subclass may still change the header (its number, its reference) here.
    Error e;
    const RecordList others = prepareFinalizationWithErrorAndOtherModels(&e, m_state.others);
    // The error decides, not the list: a document without other records returns an empty one and
    // is still in order.
    if (e) {
        setError(error, e);
        return {};
    }
    const auto& dt = m_state.dt;
    // Without temporary rows the finished header is the document's own record, so the status set
    // below changes the live document. This is why callers take a snapshot first.
    std::shared_ptr<Dt> header = dt;
    QList<std::shared_ptr<Pt>> lines = m_state.lines;
    if (m_state.useTemp) {
        // The finished document is a new row of dt / pt under the same key; the temporary rows stay
        // untouched until the save that writes these commits.
        header = Dt::create();
        header->copyAllFromModel(*dt);
        lines.clear();
        for (const auto& line : m_state.lines)
            lines.append(line->copyAs(Pt::staticRecordClass()));
    }
    header->setStatus(1);

    // The order is a contract: the header first, then the lines in the order of `m_state.lines`.
    // `saveFinalizationOnConnection` picks them out by position, so a record put in between would
    // be cast to the wrong type.
    RecordList records = {header};
    for (const auto& line : lines)
        records.append(line);
    if (m_state.valueAnalysis)
        records.append(m_state.valueAnalysis);
    for (const auto& row : m_state.vatAnalysis)
        records.append(row);
    records += relativesToSave();

    records += others;
    // Gift cards and vouchers are checked again here: a parked sale may have held a card or a voucher
    // another document has used since.
    if (!checkGiftcardRowsForFinalization(error))
        return {};
    // Added only after the check has passed; a failed check returns an empty list with its error
    // set, and nothing is saved.
    records += finalGiftcardRows();
    return records;
}

bool TransactionsObject::finalizeTransactionWithError(Error* error)
{
    // Comes before the snapshot, so a later failure restores the document as recalculated here,
    // not an older state.
    if (!checkFinalizable(error))
        return false;

    const Snapshot snapshot = takeSnapshot();
    Error e;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // A named local, so it lasts until the function returns and covers the whole transaction
    // below.
    const DatedRecords::ByHand paper(datedByHand(m_state.dt));
    // The records are prepared inside the transaction: what they read (a document sequence another
    // document may just have moved on) cannot change before they are written.
    const bool ok = db.inTransaction([&](Error* te) { return saveFinalizationOnConnection(db, te); }, &e);
    // The database undoes its own writes, but the preparation has also changed records in memory,
    // such as the status, and the snapshot takes those back. On success the new state was already
    // adopted by the after-commit step.
    if (!ok) {
        restoreSnapshot(snapshot);
        setError(error, e);
        return false;
    }
    return true;
}

bool TransactionsObject::checkFinalizable(Error* error)
{
    if (!requireEditable(error))
        return false;
    // Calculated, then validated, so that `m_errors` describes the document as it is now and not
    // as it was after the last edit.
    recalculate();
    validateTransaction();
    for (const Error& e : m_errors) {
        // Warnings do not stop a document. The first real error is the one reported, ahead of the
        // general "no lines" below.
        if (!e.isWarning()) {
            setError(error, e);
            return false;
        }
    }
    if (!shouldCompleteTransaction()) {
        setError(error, TransactionErrors::hasNoLines());
        return false;
    }
    return true;
}

bool TransactionsObject::saveFinalizationOnConnection(DatabaseConnection& db, Error* error)
{
    // Read before the preparation, where a subclass may still change the header: the temporary
    // rows to delete are those under the present key. The map must be set, since it is
    // dereferenced.
    const bool temp = m_state.useTemp;
    const QVariantList key = {*m_state.dt->map(), m_state.dt->pda()};
    Error pe;
    const RecordList records = prepareFinalizationWithError(&pe);
    // A prepared list holds at least the header, so an empty one means failure even without an
    // error, and then gets a general message.
    if (pe || records.isEmpty()) {
        setError(error, pe ? pe : Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed")));
        return false;
    }
    const auto finalDt = std::static_pointer_cast<Dt>(records.first());
    QList<std::shared_ptr<Pt>> finalLines;
    // Starts at 1 because position 0 is the header: with three lines, positions 1 to 3 are taken
    // and whatever follows is left out.
    for (int i = 1; i <= m_state.lines.size(); ++i)
        finalLines.append(std::static_pointer_cast<Pt>(records.at(i)));
    for (const auto& r : records) {
        if (!r->saveOnConnection(db, error))
            return false;
    }
    // Deleted in the same transaction as the finished rows are written, so a failure leaves the
    // temporary copy as it was and a success leaves no second one.
    if (temp && !deleteTemporaryRows(db, key, error))
        return false;
    // The finished records are captured by value to outlive this function. The state is adopted
    // before the hook runs, so the hook sees a finished document.
    db.afterCommit([this, finalDt, finalLines] {
        adoptFinalized(finalDt, finalLines);
        didFinalizeTransaction();
    });
    return true;
}

void TransactionsObject::adoptFinalized(const std::shared_ptr<Dt>& finalDt, const QList<std::shared_ptr<Pt>>& finalLines)
{
    m_state.dt = finalDt;
    m_state.lines = finalLines;
    // The removed lines belonged to the temporary copy, which is gone after the commit; keeping
    // them would name rows that no longer exist.
    m_state.removedLines.clear();
    m_state.useTemp = false;
    m_state.restored = false;
    // With no pending rows the present lists stay. Otherwise the pending ones replace all three
    // lists, since adding them would leave the old records beside the saved ones.
    if (!m_pendingGiftcardRows.isEmpty()) {
        m_state.giftcards.clear();
        m_state.redeemVouchers.clear();
        m_state.issuedVouchers.clear();
        // A voucher with a sign above 0 was issued; 0, a negative or an empty sign puts it among
        // the redeemed. The payments are brought in line after the lists are complete.
        for (const auto& r : m_pendingGiftcardRows) {
            if (auto card = std::dynamic_pointer_cast<GiftcardTran>(r))
                m_state.giftcards.append(card);
            else if (auto voucher = std::dynamic_pointer_cast<VoucherTran>(r))
                (voucher->sign().value_or(0) > 0 ? m_state.issuedVouchers : m_state.redeemVouchers).append(voucher);
        }
        m_pendingGiftcardRows.clear();
        syncGiftCardPaywayTrans();
    }
    for (const auto& line : m_state.lines)
        line->refreshDerivedValues();
    validateTransaction();
}

RecordList TransactionsObject::relativesToSave() const
{
    RecordList out;
    const auto& dt = m_state.dt;
    // The origins are loaded on demand, even from this const method; without this call a document
    // whose origins nobody asked for would save no links.
    const_cast<TransactionsObject*>(this)->loadOrigins();
    // Each link runs from the origin to this document. A cancelled origin gets none, because
    // `mapcancel` ties those two together. A type other than linked counts as transformed, and the
    // origin's doccode is set only if its header is at hand.
    for (const Origin& o : m_state.origins) {
        if (o.type == OriginCancelled)
            continue;
        auto r = DtRelative::initWithDefaultValues();
        r->setFrom_map(o.map);
        r->setFrom_pda(o.pda);
        r->setTo_map(dt->map());
        r->setTo_pda(dt->pda());
        r->setType_of_relative(o.type == OriginLinked ? DtRelative::Linked : DtRelative::Transformed);
        if (o.dt)
            r->setFrom_doccode(o.dt->doccode());
        r->setTo_doccode(dt->doccode());
        r->setColumn_name(o.column);
        out.append(r);
    }
    return out;
}

// ---- Cancellation

RecordList TransactionsObject::prepareCancelationForDelete(bool forDelete)
{
    RecordList out;
    const auto& dt = m_state.dt;
    if (!dt)
        return out;
    // Cancelling marks the live header in place, so the caller must hold a snapshot. The lines are
    // not touched: they stay as they were sold.
    if (!forDelete) {
        dt->setCanceled(1);
        dt->prepareUpdate();
        out.append(dt);
        out += giftcardRowsForCancelation(false);
        out += variableRowsForCancelation(false);
        return out;
    }
    out.append(dt);
    for (const auto& line : m_state.lines)
        out.append(line);
    // Lines taken out of the document may still have a stored row, so they are deleted with it.
    for (const auto& line : m_state.removedLines)
        out.append(line);
    // The analysis rows and links are written when a document is finished; an unfinished one has
    // none to collect.
    if (dt->isFinalized()) {
        if (m_state.valueAnalysis)
            out.append(m_state.valueAnalysis);
        for (const auto& row : m_state.vatAnalysis)
            out.append(row);
        // Read before a deletion that decides (`readForDeletionWithError`); quiet only for a caller that did not.
        const auto links = m_state.storedLinks ? *m_state.storedLinks : DtRelative::fetchDtRelativesForDt(dt).valueOrEmpty();
        for (const auto& link : links)
            out.append(link);
    }
    out += giftcardRowsForCancelation(true);
    out += variableRowsForCancelation(true);
    return out;
}

bool TransactionsObject::cancelTransactionWithErrorAndOppositeTransaction(Error* error,
                                                                         std::shared_ptr<TransactionsObject>* opposite)
{
    // Emptied first, so after any failure the caller holds no opposite document left from an
    // earlier call.
    if (opposite)
        opposite->reset();
    const auto dt = m_state.dt;
    if (!dt) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    if (!dt->canBeCanceled()) {
        setError(error, TransactionErrors::cannotBeCanceled());
        return false;
    }
    // Whatever must be read is read before anything is marked, so a failure here needs no undoing.
    if (!readForCancelationWithError(error))
        return false;
    Error e;
    const QString oppositeCode = DocumentRelative::getOppositeDoccodeForDoccode(dt->doccode(), &e);
    // A failed read and a type without an opposite are told apart: only the second is reported as
    // a missing cancellation document.
    if (e || oppositeCode.isEmpty()) {
        setError(error, e ? e : TransactionErrors::noCancelationDocument(dt->doccode()));
        return false;
    }
    auto other = newTransactionObject();
    // Set before the creation, which decides the kind of document. Without temporary rows its own
    // header and lines are the ones saved, and `saveWithOppositeTransaction` relies on that when
    // it adopts them.
    other->setShouldCreateTempTransaction(false);
    if (!other->createTransactionWithDocCodeForCustomerCode(oppositeCode, dt->customer(), &e)) {
        setError(error, e);
        return false;
    }

    // The document's own records are marked cancelled first, so that the opposite document copies
    // them in that state (a cancelled payment must not count again through its copy).
    const Snapshot snapshot = takeSnapshot();
    const RecordList originRecords = prepareCancelationForDelete(false);
    // The two documents point at each other; the opposite direction is set in
    // `fillOppositeTransaction`.
    dt->setMapcancel(other->dt()->map());

    bool owned = false;
    const std::shared_ptr<TransactionsObject> self = makeCancelledOriginOf(*other, &owned);
    // The opposite document is filled first and saved second; a failure in either ends in the same
    // undoing.
    if (!fillOppositeTransaction(*other, self, &e) || !saveWithOppositeTransaction(other, originRecords, &e)) {
        restoreSnapshot(snapshot);
        // The other records were marked in place, so each stored one returns to its saved values.
        // The header is left to the snapshot, and a new record has no saved values to return to.
        for (const auto& r : originRecords) {
            if (r != dt && !r->isNew())
                r->resetToOriginalRecord();
        }
        setError(error, e);
        return false;
    }
    // A borrowed origin must not outlive this call inside the opposite document.
    if (!owned)
        other->m_state.origins.first().object.reset();
    // Handed over only after both documents are saved.
    if (opposite)
        *opposite = other;
    validateTransaction();
    return true;
}

std::shared_ptr<TransactionsObject> TransactionsObject::makeCancelledOriginOf(TransactionsObject& other, bool* owned)
{
    // Gives nothing when the object is not held by a shared pointer, for example when it lives on
    // the stack.
    std::shared_ptr<TransactionsObject> self = weak_from_this().lock();
    *owned = bool(self);
    // This constructor makes a pointer that is not null but owns nothing, so releasing it never
    // deletes the object. It is valid only while the object lives, which is why the caller must
    // know about `owned`.
    if (!*owned)
        self = std::shared_ptr<TransactionsObject>(std::shared_ptr<TransactionsObject>(), this);
    const auto& dt = m_state.dt;
    Origin origin;
    origin.map = *dt->map();
    origin.pda = dt->pda();
    origin.type = OriginCancelled;
    origin.dt = dt;
    origin.object = self;
    // Replaces the whole list and marks it as loaded, so that a later `loadOrigins` has no reason
    // to fetch others in its place.
    other.m_state.origins = {origin};
    other.m_state.originsLoaded = true;
    return self;
}

bool TransactionsObject::fillOppositeTransaction(TransactionsObject& other, const std::shared_ptr<TransactionsObject>& self,
                                                 Error* error)
{
    // The opposite document repeats the cancelled one; its document type gives it the other sign.
    const auto& dt = m_state.dt;
    // The discount goes into the header before the lines are added, so it is there when that
    // change is carried out. Both columns are copied as they stand, which keeps an empty percent
    // apart from a 0.
    const auto otherDt = other.m_state.dt;
    otherDt->setMapcancel(dt->map());
    otherDt->setDisc_perc(dt->disc_perc());
    otherDt->setDisc_value(dt->disc_value());
    if (!other.addPtModels(other.copiedLinesFrom({dt, m_state.lines, self}), error, false))
        return false;
    // The vouchers, variable lines and opposite items follow once the copied lines are in place; a
    // refusal of the lines stops before them.
    other.copyVariableLinesFrom(*this);
    other.copyRedeemedVouchersFrom(*this);
    other.createOppositeTransactionItems();
    return true;
}

bool TransactionsObject::saveWithOppositeTransaction(const std::shared_ptr<TransactionsObject>& other,
                                                     const RecordList& originRecords, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Asked of the cancelled document, and covers the records of both.
    const DatedRecords::ByHand paper(datedByHand(m_state.dt));
    return db.inTransaction(
        [&](Error* te) {
            // Prepared inside the transaction, like a finalisation (the opposite document is numbered).
            Error pe;
            const RecordList oppositeRecords = other->prepareFinalizationWithError(&pe);
            if (pe || oppositeRecords.isEmpty()) {
                setError(te, pe ? pe : Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed")));
                return false;
            }
            // The cancelled document's records go first, then the opposite one's. Both are in one
            // transaction, so a document is never stored as cancelled without its opposite.
            for (const auto& r : originRecords + oppositeRecords) {
                if (!r->saveOnConnection(db, te))
                    return false;
            }
            // Capturing the shared pointer keeps the opposite document alive until the commit.
            db.afterCommit([other] {
                other->adoptFinalized(other->m_state.dt, other->m_state.lines);
                other->didFinalizeTransaction();
            });
            return true;
        },
        error);
}

// ---- Deletion

bool TransactionsObject::deleteTransactionWithError(Error* error)
{
    const auto dt = m_state.dt;
    if (!dt) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    if (dt->isFinalized()) {
        // A finished fiscal document is cancelled, never deleted; only handwritten ones may go.
        const auto document = dt->documentModel();
        if (!document || !document->isHandwritten()) {
            setError(error, TransactionErrors::cannotBeDeleted());
            return false;
        }
    }
    // A document kept in memory wrote nothing: deleting its records by key would hit a finished document
    // that happens to share the key.
    const bool stored = dt->isFinalized() || m_state.useTemp;
    // The links are read before anything is deleted, and a failed read stops the deletion.
    if (stored && !readForDeletionWithError(error))
        return false;
    // For a document held only in memory the list is empty: no database call is made and only the
    // state below is cleared.
    const RecordList records = stored ? prepareCancelationForDelete(true) : RecordList();
    if (!records.isEmpty() && !PersistentRecord::deleteModelsArray(records, error))
        return false;
    // The gift card payments and the errors live outside `State` and must be cleared apart, or
    // they would show on the empty document.
    m_state = State();
    m_giftCardPaywayTrans.clear();
    m_errors.clear();
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    validateTransaction();
    return true;
}

bool TransactionsObject::readForDeletionWithError(Error* error)
{
    const auto& dt = m_state.dt;
    // Only a finished document has links to read. Once read they are kept, and an empty list
    // counts as read, because the optional tells it from "not asked yet".
    if (!dt || !dt->isFinalized() || m_state.storedLinks)
        return true;
    const auto links = DtRelative::fetchDtRelativesForDt(dt);
    // A failed read must not pass for "no links": the document would go and its link rows would
    // stay behind.
    if (links.failed()) {
        setError(error, links.failureAs(QStringLiteral("alertMessageDocumentLinksUnread")));
        return false;
    }
    m_state.storedLinks = links.value();
    return true;
}

bool TransactionsObject::deleteTempTransactionWithError(const std::shared_ptr<Dt>& dt, Error* error)
{
    // Works on the header it is given and leaves this object's own document alone. The map is
    // tested before the key is built from it, and a header that is not temporary is refused.
    if (!dt || !dt->map() || !dt->isTemporary()) {
        setError(error, TransactionErrors::cannotBeDeleted());
        return false;
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QVariantList key = {*dt->map(), dt->pda()};
    // One transaction for all the tables, so a failure halfway does not leave a header without its
    // lines or companion rows.
    return db.inTransaction([&](Error* e) { return deleteTemporaryRows(db, key, e); }, error);
}
