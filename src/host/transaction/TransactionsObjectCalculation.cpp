// Recomputing a document, writing it to the temporary tables and undoing a change that failed.

#include "transaction/TransactionsObject.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Pt.h"
#include "transaction/TransactionErrors.h"

#include <QMap>

using namespace TransactionPricing;

namespace {

// Keeps a document's amounts, its records and its temporary rows in step while it is edited. A
// change runs through applyChange, which takes a snapshot, runs the change, reprices the document,
// checks the result and writes the temporary tables, or restores the snapshot if a step fails.
// Pricing works in whole cents held in m_state.amounts, and the header, lines and analysis rows
// are filled from there. For a document read back from storage, amountsFromStoredValues goes the
// other way and rebuilds those amounts from the line columns.
const QString kCalculationDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString asText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(kCalculationDateFormat);
    return v.toString();
}

// Whether two values store the same: a double and the integer the database gave back are equal, and so
// are a date and its stored text.
bool sameStoredValue(const QVariant& a, const QVariant& b)
{
    // A missing value and a null one count as the same, but null and 0 differ, so clearing a
    // column that held 0 is still a change.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    return asText(a) == asText(b);
}

// Decides by the table's real columns: a dictionary entry without a column never causes a write,
// and a column missing from either dictionary reads as null.
bool needsWrite(DatabaseConnection& db, const PersistentRecord& record)
{
    if (record.isNew())
        return true;
    // Most lines of a long sale are as they were stored: no column to compare.
    if (record.isUnchangedSinceStored())
        return false;
    const QVariantMap now = record.recordDictionary();
    const QVariantMap before = record.originalRecordDictionary();
    for (const QString& column : db.columnsOfTable(record.recordClass().table)) {
        if (!sameStoredValue(now.value(column), before.value(column)))
            return true;
    }
    return false;
}

// Puts a record's columns back in two passes. Columns that are not in the saved values are set to
// null first, otherwise a column first filled by the failed change would keep its new value.
void restoreValues(PersistentRecord& record, const QVariantMap& values)
{
    const QVariantMap now = record.recordDictionary();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!values.contains(it.key()))
            record.setColumnValue(it.key(), QVariant());
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        record.setColumnValue(it.key(), it.value());
}

std::optional<double> cents(qint64 value)
{
    return fromCents(value);
}

bool sameAmounts(const LineAmounts& a, const LineAmounts& b)
{
    return a.initial == b.initial && a.disc == b.disc && a.finalValue == b.finalValue && a.dtDisc == b.dtDisc
        && a.net == b.net && a.vat == b.vat;
}

} // namespace

// Reprices the whole document and copies the results into its records. The order matters: line
// amounts, then header totals, then the analysis rows built from them, and last the variable lines
// and gift cards that build on those totals.
void TransactionsObject::recalculate()
{
    const auto& dt = m_state.dt;
    if (!dt)
        return;
    // The amounts are worked out again from every line (whole cents, cheap), but a line's columns are read
    // only when it changed since the last pass, and set only when its amounts moved: the other lines stay
    // untouched, so they are neither written nor drawn again.
    QHash<const Pt*, PricedLine> priced;
    priced.reserve(m_state.lines.size());
    QList<LineInput> inputs;
    inputs.reserve(m_state.lines.size());
    for (const auto& line : m_state.lines) {
        // A line not seen before gets a default entry. Revision 0 marks inputs that were just
        // read, which also makes the write loop below set the line's columns whatever its old
        // amounts were.
        PricedLine p = m_pricedLines.value(line.get());
        if (p.revision == 0 || p.revision != line->revision()) {
            p.revision = 0;
            p.input.qty = line->qty().value_or(0);
            p.input.price = line->price().value_or(0);
            p.input.vatPerc = line->vat().value_or(0);
            // Both discounts stay optional, unlike the values above, so pricing can tell a
            // discount that was not given from one of 0.
            p.input.discPerc = line->disc_perc();
            p.input.discValue = line->disc_value();
        }
        inputs.append(p.input);
        priced.insert(line.get(), p);
    }
    DocumentAmounts amounts = priceDocument(inputs, dt->disc_perc(), dt->disc_value());
    // Redeemed vouchers are spread over the lines like the document discount, after it.
    const qint64 voucher = voucherDiscountCents(amounts.totalLineValue, amounts.docDisc);
    if (voucher != 0) {
        // The second pass takes discount and vouchers as one fixed value, with no percentage. With
        // a document discount of 500 cents and vouchers of 300, it prices with 8.00. The voucher
        // part is then kept apart in voucherDisc, negative when the lines total below zero, so it
        // can be subtracted again.
        const qint64 combined = std::llabs(amounts.docDisc) + voucher;
        amounts = priceDocument(inputs, std::nullopt, fromCents(combined));
        amounts.voucherDisc = voucher * (amounts.totalLineValue < 0 ? -1 : 1);
    }
    // Each line under the limit that covers it now (the header's limit may have changed).
    const DiscLimitMethods limits = discLimitMethods();
    for (const auto& line : m_state.lines)
        limits.checkAndApplyDiscLimitForPt(line);
    for (int i = 0; i < m_state.lines.size(); ++i) {
        const auto& line = m_state.lines.at(i);
        const LineAmounts& a = amounts.lines.at(i);
        PricedLine& p = priced[line.get()];
        // Skipped only if the line is unchanged since the last pass and its new amounts equal
        // those applied then. A header discount can move the amounts of a line nobody edited, so
        // the revision alone is not enough.
        if (p.revision != 0 && p.revision == line->revision() && sameAmounts(p.applied, a))
            continue;
        line->updateColumnValue(QStringLiteral("linevalue"), fromCents(a.initial));
        // A line without any discount keeps its column empty instead of getting 0.00, while a
        // discount that has dropped to 0 is still written over the old amount.
        if (line->disc_value() || a.disc != 0)
            line->updateColumnValue(QStringLiteral("disc_value"), fromCents(a.disc));
        line->updateColumnValue(QStringLiteral("dt_disc_value"), fromCents(a.dtDisc));
        line->updateColumnValue(QStringLiteral("netvalue"), fromCents(a.net));
        line->updateColumnValue(QStringLiteral("vat_value"), fromCents(a.vat));
        line->refreshDerivedValues();
        // The line's inputs as it now holds them (setting the discount amount may have changed one).
        p.input.discValue = line->disc_value();
        p.applied = a;
        // Read after all the column updates above. Taken earlier, this pass's own writes would
        // look like an edit and the line would be read and set again next time.
        p.revision = line->revision();
    }
    // Replacing the whole cache drops the entries of lines that have left the document, whose raw
    // pointer keys must not outlive them.
    m_pricedLines = priced;
    // A percentage discount keeps its amount beside it, for lists and print forms.
    if (isSetPercent(dt->disc_perc()))
        dt->setDisc_value(fromCents(std::llabs(amounts.docDisc - amounts.voucherDisc)));
    dt->setNetvalue(fromCents(amounts.net));
    dt->setVatvalue(fromCents(amounts.vat));
    dt->setTotalvalue(fromCents(amounts.total()));
    // Must be set before fillAnalysis, which reads its totals from here and not from the header.
    m_state.amounts = amounts;
    fillAnalysis();
    // After the item lines' totals: the variable lines' values and their share of the totals.
    calculateVariableLines();
    // A gift-card document is worth the cards it issues (stored value: no VAT); its total is what is paid.
    if (const qint64 cards = toCents(giftCardDocumentValue()); cards != 0) {
        // Added to totals that were set afresh above, so repeated passes do not add the cards
        // twice. With 5000 cents of cards and a net value of 0.00, net and total both become 50.00
        // and VAT stays as it was. The value analysis gets the same addition because fillAnalysis
        // wrote it without the cards.
        const auto plus = [cards](std::optional<double> value) { return fromCents(toCents(value.value_or(0)) + cards); };
        dt->setNetvalue(plus(dt->netvalue()));
        dt->setTotalvalue(plus(dt->totalvalue()));
        if (const auto& va = m_state.valueAnalysis) {
            va->setNetvalue(plus(va->netvalue()));
            va->setTotalvalue(plus(va->totalvalue()));
        }
    }
}

// Compares in hundredths of a percent, so a missing percentage, 0 and a trace such as 0.001 all
// count as not set.
bool TransactionsObject::isSetPercent(const std::optional<double>& perc)
{
    return perc && toScaled(*perc, 2) != 0;
}

// Adds up what the lines hold without pricing them again, and leaves their columns alone. Only the
// value after line discount is derived: a linevalue of 10.00 with a disc_value of 1.00 gives 900
// cents.
void TransactionsObject::amountsFromStoredValues()
{
    DocumentAmounts a;
    QMap<qint64, VatAmounts> byRate;
    for (const auto& line : m_state.lines) {
        LineAmounts la;
        la.initial = toCents(line->linevalue().value_or(0));
        la.disc = toCents(line->disc_value().value_or(0));
        la.finalValue = la.initial - la.disc;
        la.dtDisc = toCents(line->dt_disc_value().value_or(0));
        la.net = toCents(line->netvalue().value_or(0));
        la.vat = toCents(line->vat_value().value_or(0));
        a.lines.append(la);
        a.totalInitial += la.initial;
        a.totalLineDisc += la.disc;
        a.totalLineValue += la.finalValue;
        a.docDisc += la.dtDisc;
        a.net += la.net;
        a.vat += la.vat;
        const qint64 rate = toScaled(line->vat().value_or(0), 2);
        // Whole hundredths make equal rates share one entry, and the minus sign makes the
        // ascending map list the highest rate first: 24% has key -2400 and comes before 13% with
        // -1300.
        VatAmounts& v = byRate[-rate];
        v.vatPerc = double(rate) / 100.0;
        v.net += la.net;
        v.vat += la.vat;
    }
    for (const VatAmounts& v : byRate)
        a.vatAnalysis.append(v);
    // The lines cannot give this figure, since their dt_disc_value holds document discount and
    // vouchers together.
    if (m_state.valueAnalysis)
        a.voucherDisc = toCents(m_state.valueAnalysis->disc_voucher().value_or(0));
    m_state.amounts = a;
    // A document stored without its totals rows still shows them, computed from its lines.
    if (!m_state.valueAnalysis || m_state.vatAnalysis.isEmpty()) {
        const auto stored = m_state.valueAnalysis;
        const auto storedVat = m_state.vatAnalysis;
        fillAnalysis();
        if (stored)
            m_state.valueAnalysis = stored;
        if (!storedVat.isEmpty())
            m_state.vatAnalysis = storedVat;
    }
}

// Needs the header and m_state.amounts to be set. An existing value analysis is updated in place,
// while the VAT rows are built new each time, one for each rate.
void TransactionsObject::fillAnalysis()
{
    const auto& dt = m_state.dt;
    const DocumentAmounts& a = m_state.amounts;
    if (!m_state.valueAnalysis) {
        m_state.valueAnalysis = DtValuesAnalysis::initWithDefaultValues();
        m_state.valueAnalysis->setDisc_voucher(0.0);
        m_state.valueAnalysis->setDisc_loyal(0.0);
    }
    auto& va = *m_state.valueAnalysis;
    va.setMap(dt->map());
    va.setPda(dt->pda());
    va.setTotal_qty(totalQty());
    va.setInitial_value(cents(a.totalInitial));
    va.setProduct_disc_value(cents(a.totalLineDisc));
    va.setLine_value(cents(a.totalLineValue));
    va.setDisc_perc(dt->disc_perc());
    // Without the voucher part, which has its own column: a docDisc of 800 cents with 300 of
    // vouchers is stored as 5.00 and 3.00.
    va.setDisc_value(cents(a.docDisc - a.voucherDisc));
    va.setDisc_voucher(cents(a.voucherDisc));
    va.setTotal_disc_value(totalDiscValue());
    va.setNetvalue(cents(a.net));
    va.setVatvalue(cents(a.vat));
    va.setTotalvalue(cents(a.total()));

    QList<std::shared_ptr<DtVatAnalysis>> rows;
    for (const VatAmounts& v : a.vatAnalysis) {
        auto row = DtVatAnalysis::create();
        row->setStore(dt->store());
        row->setCurdate(dt->curdate());
        row->setMap(dt->map());
        row->setPda(dt->pda());
        row->setVat_perc(v.vatPerc);
        row->setNetvalue(cents(v.net));
        row->setVatvalue(cents(v.vat));
        row->setTotalvalue(cents(v.net + v.vat));
        rows.append(row);
    }
    m_state.vatAnalysis = rows;
}

// Writes only the records that differ from what was stored. Without temporary tables or a document
// there is nothing to do, and that counts as success.
bool TransactionsObject::writeTemporary(Error* error)
{
    if (!m_state.useTemp || !m_state.dt)
        return true;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const bool ok = db.inTransaction(
        [&](Error* e) {
            if (needsWrite(db, *m_state.dt) && !m_state.dt->saveOnConnection(db, e))
                return false;
            // Removed lines go first: a new line may take a freed number.
            for (const auto& line : m_state.removedLines) {
                // A line that was added and removed before it was ever stored has no row to
                // delete.
                if (!line->isNew() && !line->deleteOnConnection(db, e))
                    return false;
            }
            for (const auto& line : m_state.lines) {
                if (needsWrite(db, *line) && !line->saveOnConnection(db, e))
                    return false;
            }
            return writeTemporaryGiftcardRows(db, e) && writeTemporaryVariableRows(db, e);
        },
        error);
    if (ok) {
        // Cleared only once the transaction has succeeded, so after a failure the pending
        // deletions and dirty marks are still there.
        m_state.removedLines.clear();
        m_state.giftcardRowsDirty = false;
        m_state.variableRowsDirty = false;
    }
    return ok;
}

// Copying the state copies pointers to the same records, so their column values are saved
// separately. The VAT rows need no such copy, because fillAnalysis replaces the list and does not
// alter the old rows.
TransactionsObject::Snapshot TransactionsObject::takeSnapshot() const
{
    Snapshot s;
    s.state = m_state;
    auto keep = [&s](const std::shared_ptr<PersistentRecord>& r) {
        if (r)
            s.values.append({r, r->recordDictionary()});
    };
    keep(m_state.dt);
    keep(m_state.valueAnalysis);
    for (const auto& line : m_state.lines)
        keep(line);
    for (const auto& line : m_state.removedLines)
        keep(line);
    for (const auto& other : m_state.others)
        keep(other);
    return s;
}

void TransactionsObject::restoreSnapshot(const Snapshot& snapshot)
{
    // The state comes first, bringing back the old lists: added lines drop out and removed ones
    // return. The values follow, and the gift card sync runs last so that it works on restored
    // data.
    m_state = snapshot.state;
    for (const auto& [record, values] : snapshot.values)
        restoreValues(*record, values);
    syncGiftCardPaywayTrans();
}

bool TransactionsObject::requireEditable(Error* error) const
{
    if (!m_state.dt) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    if (m_state.dt->isFinalized()) {
        setError(error, TransactionErrors::isFinalized());
        return false;
    }
    return true;
}

// Runs one edit as a unit. The change reports failure by returning false, and any failure here or
// in a later step leads to the same restore. The check on the taken-in amount runs only when
// values are recalculated.
bool TransactionsObject::applyChange(const std::function<bool(Error*)>& change, Error* error, bool recalculateValues)
{
    if (!requireEditable(error))
        return false;
    // The discount limits as they are now, read again for this change.
    m_discLimits.reset();
    const DiscLimitMethods limits = discLimitMethods();
    // The line discounts, the taken-in amount and the pay sign must all be read before the change
    // runs, since the checks after it compare against them.
    const auto discountsBefore = limits.limitsUnread() ? std::optional(limits.lineDiscounts()) : std::nullopt;
    const Snapshot snapshot = takeSnapshot();
    const double takenInBefore = payValueTakenIn();
    const int paySignBefore = paySign();
    Error e;
    bool ok = change(&e);
    if (ok && recalculateValues) {
        recalculate();
        ok = shouldAcceptTakenInChangedFrom(takenInBefore, paySignBefore, &e);
    }
    if (ok)
        ok = limits.acceptDiscountsSince(discountsBefore, &e);
    // Last of the steps, so a change that one of the checks rejects never reaches the temporary
    // tables.
    if (ok)
        ok = writeTemporary(&e);
    if (!ok) {
        restoreSnapshot(snapshot);
        didUndoChange();
        // A step may fail without giving a reason, and the caller should still get an error to
        // show.
        if (e.isNull())
            e = Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"));
        setError(error, e);
        return false;
    }
    return true;
}

qint64 TransactionsObject::nextLineNumber() const
{
    qint64 last = 0;
    for (const auto& line : m_state.lines)
        last = std::max(last, line->line().value_or(0));
    for (const auto& line : m_state.removedLines)
        last = std::max(last, line->line().value_or(0));
    return last + 1;
}
