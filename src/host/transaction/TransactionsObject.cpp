/*
 * Holds one document in `m_state`, computes its totals and brings new or stored documents into it.
 * Creating and loading both fill a separate `State` first and hand it to `applyDocument`, which
 * swaps it in, runs the hooks, gets the amounts, writes the temporary copy and validates. A
 * failure before the swap therefore leaves the current document untouched, and a failed write puts
 * the previous state back. The totals are mostly read from `m_state.amounts` in whole cents, so
 * they are only as fresh as the last computation.
 */
#include "transaction/TransactionsObject.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "records/Customer.h"
#include "records/DiscLimit.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/PaywayDoctype.h"
#include "records/Pt.h"
#include "transaction/TransactionErrors.h"

using namespace TransactionPricing;

TransactionsObject::TransactionsObject() = default;
TransactionsObject::~TransactionsObject() = default;

std::shared_ptr<TransactionsObject> TransactionsObject::newTransactionObject() const
{
    return std::make_shared<TransactionsObject>();
}

// ---- Totals

QList<std::shared_ptr<Pt>> TransactionsObject::getEditableItemsArray() const
{
    QList<std::shared_ptr<Pt>> out;
    for (const auto& line : m_state.lines) {
        if (line && !line->isProtectedItem())
            out << line;
    }
    return out;
}

double TransactionsObject::totalQty() const
{
    // Quantities are added as whole thousandths so that binary fractions don't pile up: 0.1 and
    // 0.2 become 100 + 200 = 300, which gives 0.3. A line without a quantity counts as 0.
    qint64 thousandths = 0;
    for (const auto& line : m_state.lines)
        thousandths += toScaled(line->qty().value_or(0), 3);
    return double(thousandths) / 1000.0;
}

double TransactionsObject::totalInitialValue() const
{
    return fromCents(m_state.amounts.totalInitial);
}

double TransactionsObject::totalProductDiscValue() const
{
    return fromCents(m_state.amounts.totalLineDisc);
}

double TransactionsObject::totalLineValue() const
{
    return fromCents(m_state.amounts.totalLineValue);
}

double TransactionsObject::totalDiscValue() const
{
    // The redeemed vouchers are spread over the lines with the document discount (`docDisc`).
    qint64 cents = m_state.amounts.totalLineDisc + m_state.amounts.docDisc;
    // Loyalty is not part of `amounts`; it is known only from the totals record, which may be
    // absent.
    if (m_state.valueAnalysis) {
        cents += toCents(m_state.valueAnalysis->disc_loyal().value_or(0));
    }
    return fromCents(cents);
}

double TransactionsObject::totalPayValueFromAllPtItems() const
{
    return fromCents(m_state.amounts.total());
}

double TransactionsObject::totalPayValue() const
{
    // The other records' value is rounded to cents before the sum: lines of 40.00 and gift cards
    // of 10.00 give 4000 + 1000 = 5000 cents, 50.00.
    return fromCents(m_state.amounts.total() + toCents(otherModelsPayValue()));
}

int TransactionsObject::paySign() const
{
    const auto document = m_state.dt ? m_state.dt->documentModel() : nullptr;
    if (!document || document->payway_doctype().isEmpty())
        return 0;
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(document->payway_doctype());
    const qint64 sign = doctype ? doctype->sign().value_or(0) : 0;
    // Reduced to 1, 0 or -1 because `payValueTakenIn` multiplies by it: a larger stored sign would
    // scale the amount.
    return sign > 0 ? 1 : sign < 0 ? -1 : 0;
}

double TransactionsObject::payValueTakenIn() const
{
    // With 25.00 to pay and a sign of -1 this is 2500 * -1 = -2500 cents, so -25.00. A document
    // without a payment step gives 0.
    return fromCents(toCents(totalPayValue()) * paySign());
}

double TransactionsObject::giftCardPaywayTotalValue() const
{
    double sum = 0;
    // Rounded after each addition, so the error of one step is not carried into the next.
    for (const auto& entry : m_giftCardPaywayTrans)
        sum = withRoundedDouble(sum + entry->value().value_or(0));
    return sum;
}

double TransactionsObject::maxDtDiscValue() const
{
    // The limit has no sign: lines worth -40.00 in total allow a discount of up to 40.00.
    return fromCents(std::llabs(m_state.amounts.totalLineValue));
}

const Fetched<DiscLimitsInForce>& TransactionsObject::discLimitsInForce() const
{
    // The result is kept even when the read failed, so callers must check it. The returned
    // reference points into this cache and must not be held past a reset, such as the one in
    // `applyDocument`.
    if (!m_discLimits)
        m_discLimits = DiscLimitsInForce::fetch();
    return *m_discLimits;
}

// ---- State

bool TransactionsObject::isFinalized() const
{
    return m_state.dt && m_state.dt->isFinalized();
}

bool TransactionsObject::checkAndRefreshFinalizedDt(Error* error)
{
    // With no document or an unfinished one nothing is read and the answer is true; the header is
    // known to exist when `load` is reached.
    return !isFinalized() || m_state.dt->load(error);
}

bool TransactionsObject::isCalculationActive() const
{
    return m_state.dt && !m_state.dt->isFinalized();
}

bool TransactionsObject::shouldCompleteTransaction() const
{
    // Gift-card rows count only on a gift-card document. On a sale they are means of payment, so a
    // redemption without lines leaves nothing to complete.
    return isCalculationActive()
        && (!m_state.lines.isEmpty() || !m_state.others.isEmpty()
            || (isGiftCardTransaction() && !m_state.giftcards.isEmpty()));
}

bool TransactionsObject::isGiftCardTransaction() const
{
    return m_state.dt && DocumentSetup::isGiftCardTransactionDoccode(m_state.dt->doccode());
}

bool TransactionsObject::isVariableTransaction() const
{
    return m_state.dt && DocumentSetup::isVariableTransactionDoccode(m_state.dt->doccode());
}

bool TransactionsObject::isCustomerTransaction() const
{
    return m_state.dt && DocumentSetup::isCustomerTransactionDoccode(m_state.dt->doccode());
}

// ---- Creating and loading

bool TransactionsObject::createTransactionWithDocCode(const QString& doccode, Error* error)
{
    return createTransactionWithDocCodeForCustomerCode(doccode, QString(), error);
}

bool TransactionsObject::createTransactionWithDocCodeForCustomer(const QString& doccode,
                                                                 const std::shared_ptr<Customer>& customer,
                                                                 Error* error)
{
    return createTransactionWithDocCodeForCustomerCode(doccode, customer ? customer->code() : QString(), error);
}

bool TransactionsObject::createTransactionWithDocCodeForCustomerCode(const QString& doccode,
                                                                     const QString& customerCode, Error* error)
{
    // Checked before anything is built, so an unknown code leaves the current document in place.
    const auto document = Document::cachedDocument(doccode);
    if (!document) {
        setError(error, TransactionErrors::documentNotFound(doccode));
        return false;
    }
    State state;
    state.useTemp = m_shouldCreateTemp;
    std::shared_ptr<Dt> header = state.useTemp ? std::shared_ptr<Dt>(DtTemp::initWithDefaultValues())
                                               : Dt::initWithDefaultValues();
    header->setMap(GlobalMethods::keydate());
    header->setInsdate(GlobalsDelegateObject::activeStartDate());
    header->setDoccode(doccode);
    // A null customer arrives here as an empty code and also gets the default customer.
    header->setCustomer(customerCode.isEmpty() ? Customer::defCustomerCode() : customerCode);
    header->setStatus(0);
    header->setCanceled(0);
    header->setPrinted(0);
    header->applyDocumentType(*document);
    state.dt = header;
    // A new document has no stored links, so there is nothing to look up later.
    state.originsLoaded = true;
    return applyDocument(std::move(state), true, false, error);
}

bool TransactionsObject::editTransaction(const std::shared_ptr<Dt>& dt, Error* error)
{
    State state;
    if (!loadState(dt, state, error))
        return false;
    // Only a temporary header counts as restored; this flag is the one difference from
    // `loadTransaction`, which never sets it.
    return applyDocument(std::move(state), false, dt->isTemporary(), error);
}

bool TransactionsObject::loadTransaction(const std::shared_ptr<Dt>& dt, Error* error)
{
    State state;
    if (!loadState(dt, state, error))
        return false;
    return applyDocument(std::move(state), false, false, error);
}

bool TransactionsObject::loadState(const std::shared_ptr<Dt>& dt, State& state, Error* error)
{
    // `map` and `pda` together are the key of the reads below, so a header without `map` can't be
    // loaded.
    if (!dt || !dt->map()) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    if (!loadStoredLines(dt, &state.lines, error))
        return false;
    Error e;
    // An unfinished document skips these reads, as `applyDocument` recomputes it.
    if (dt->isFinalized()) {
        // A document's analyses go with it into a cancellation or a deletion: unread, they would be left behind.
        const auto values = DtValuesAnalysis::fetchWithKey({*dt->map(), dt->pda()});
        if (!values.succeeded(error))
            return false;
        state.valueAnalysis = values.value();
        state.vatAnalysis = DtVatAnalysis::fetchForMapAndPda(*dt->map(), dt->pda(), &e);
        // The list alone can't show a failed read, so the error is tested separately.
        if (e) {
            setError(error, e);
            return false;
        }
    }
    if (!loadGiftcardRows(dt, state, error) || !loadVariableRows(dt, state, error))
        return false;
    state.dt = dt;
    state.useTemp = dt->isTemporary();
    return true;
}

bool TransactionsObject::loadStoredLines(const std::shared_ptr<Dt>& dt, QList<std::shared_ptr<Pt>>* lines, Error* error)
{
    if (!dt || !dt->map()) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    Error e;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QVariantList key = {*dt->map(), dt->pda()};
    // Temporary and finished lines have their own tables and record types; both end up in one list
    // of `Pt`, ordered by line number.
    if (dt->isTemporary()) {
        for (const auto& line :
             db.queryAs<PtTemp>(QStringLiteral("SELECT * FROM pt_temp WHERE map = ? AND pda = ? ORDER BY line"), key, &e))
            lines->append(line);
    } else {
        for (const auto& line :
             db.queryAs<Pt>(QStringLiteral("SELECT * FROM pt WHERE map = ? AND pda = ? ORDER BY line"), key, &e))
            lines->append(line);
    }
    // Tested after both branches, since a failed query may just look like a document without
    // lines. On false the list must not be used.
    if (e) {
        setError(error, e);
        return false;
    }
    for (const auto& line : *lines)
        line->refreshDerivedValues();
    return true;
}

bool TransactionsObject::applyDocument(State state, bool created, bool restored, Error* error)
{
    // A copy of the lists and pointers, not of the records: it can bring back the old document,
    // but not undo edits made to a record itself.
    State previous = m_state;
    m_state = std::move(state);
    // These caches were filled for the old document and its code; kept, they would answer for the
    // new one.
    m_discLimits.reset();
    m_state.restored = restored;
    m_scenarioDoccode.clear();
    m_scenario.clear();
    m_policies.clear();
    m_policiesLoaded = false;
    m_giftCardPaywayTrans.clear();
    syncGiftCardPaywayTrans();

    // The hooks run with the new document in place but before the amounts are computed, so what a
    // subclass changes in them is included in the totals and in the temporary copy.
    didApplyTransaction();
    if (created)
        didCreateNewTransaction();
    else if (restored)
        willLoadRestoredTransaction();

    // A finished document keeps the amounts it was saved with; recomputing could change them.
    if (isCalculationActive())
        recalculate();
    else
        amountsFromStoredValues();
    Error e;
    if (!writeTemporary(&e)) {
        // The redemption entries are derived from `m_state`, so they are synced again once the old
        // state is back.
        m_state = previous;
        syncGiftCardPaywayTrans();
        setError(error, e);
        return false;
    }
    // The answer is not passed on: a document with errors still loads, and its errors can be read
    // from `validationErrorsArray`.
    validateTransaction();
    return true;
}

// ---- Listeners

void TransactionsObject::logErrorMessageWithTitle(const Error& error, const QString& titleKey)
{
    // The key is preferred because listeners can translate it; the plain text serves errors
    // without one.
    const QString message = error.messageTranslationKey().isEmpty() ? error.errorMessage() : error.messageTranslationKey();
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
        d->transactionsObjectLogErrorWithTitleAndErrorMessageWithType(this, titleKey, message, 1);
    });
}
