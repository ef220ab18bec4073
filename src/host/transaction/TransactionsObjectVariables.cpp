// Variable lines of a register document: held among the document's other records, recomputed with it,
// written to variable_tran_temp on every change while the document is entered or parked, saved with its
// finalisation, marked cancelled with a cancellation and copied into the opposite document.

#include "transaction/TransactionsObject.h"

#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "transaction/TransactionErrors.h"

#include <QMap>

#include <algorithm>

using namespace TransactionPricing;

namespace {

// The constant exists for its initializer, which registers the table during static initialization,
// without a call from the methods below.
[[maybe_unused]] const bool kVariableTempRegistered = [] {
    TransactionsObject::registerTemporaryCompanionTable(QStringLiteral("variable_tran_temp"));
    return true;
}();

Error variableLineError(const QString& key, const std::shared_ptr<VariableTran>& line)
{
    Error e = Error::errorWithTranslationKey(key, 0, TRANSACTION_VARIABLE_ERROR);
    if (line->line())
        e.applyCustomInfoObject(*line->line(), TRANSACTION_PT_LINE);
    return e;
}

} // namespace

// Picks the variable lines out of the document's mixed list of other records. The result is a new
// list of the same objects, so changing a line through it changes the document.
QList<std::shared_ptr<VariableTran>> TransactionsObject::variableTranModelsArray() const
{
    QList<std::shared_ptr<VariableTran>> out;
    for (const auto& other : m_state.others) {
        if (auto line = std::dynamic_pointer_cast<VariableTran>(other))
            out.append(line);
    }
    return out;
}

// Adds whole cents, so many small amounts do not gather rounding errors: 0.10 and 0.20 are summed
// as 10 + 20.
double TransactionsObject::variableLinesValue() const
{
    qint64 total = 0;
    for (const auto& line : variableTranModelsArray())
        total += toCents(line->linevalue().value_or(0));
    return fromCents(total);
}

bool TransactionsObject::addVariableModels(const QList<std::shared_ptr<Variable>>& variables, Error* error)
{
    RecordList added;
    const bool ok = applyChange(
        [&](Error*) {
            qint64 next = 1;
            for (const auto& line : variableTranModelsArray())
                next = std::max(next, line->line().value_or(0) + 1);
            next = std::max(next, m_state.nextVariableLine);
            const auto& dt = m_state.dt;
            for (const auto& variable : variables) {
                if (!variable)
                    continue;
                auto line = VariableTran::initWithDefaultValues();
                line->setMap(dt->map());
                line->setPda(dt->pda());
                line->setStore(dt->store());
                line->setLine(next++);
                line->setVariable(variable->code());
                line->setSalesman(dt->salesman());
                line->setCanceled(0);
                m_state.others.append(line);
                added.append(line);
            }
            m_state.nextVariableLine = next;
            m_state.variableRowsDirty = true;
            return true;
        },
        error);
    if (!ok)
        return false;
    // Told after applyChange has succeeded, and just when a line was really added; a list of null
    // variables adds none.
    if (!added.isEmpty())
        otherTransactionModelsDidChange(added);
    return true;
}

// Reports at most one error about the variable and one about the value. A null line gives no
// errors.
QList<Error> TransactionsObject::validateVariableTranModel(const std::shared_ptr<VariableTran>& line) const
{
    QList<Error> out;
    if (!line)
        return out;
    if (line->variable().isEmpty())
        out.append(variableLineError(QStringLiteral("alertMessageVariableLineWithoutVariable"), line));
    else if (!line->variableModel())
        out.append(variableLineError(QStringLiteral("alertMessageVariableLineUnknownVariable"), line));
    // The document type gives the direction; a negative value would reverse it. The bound is said in money.
    const QString zero = GlobalFormatters::currencyFormatter().stringFromNumber(0.0);
    // Judged in cents, so 0.004 counts as no value. The negative case is tested second and gets
    // its own message.
    if (!line->linevalue() || toCents(*line->linevalue()) == 0)
        out.append(variableLineError(QStringLiteral("alertMessageVariableLineWithoutValue"), line).withArguments({zero}));
    else if (toCents(*line->linevalue()) < 0)
        out.append(
            variableLineError(QStringLiteral("alertMessageVariableLineValueMustBePositive"), line).withArguments({zero}));
    return out;
}

QList<Error> TransactionsObject::variableLineErrors() const
{
    QList<Error> out;
    for (const auto& line : variableTranModelsArray())
        out += validateVariableTranModel(line);
    return out;
}

// Adds the variable lines on top of the totals already in the document, so those must have been
// freshly computed from the item lines. A second run without that would count the variable lines
// twice.
void TransactionsObject::calculateVariableLines()
{
    const auto lines = variableTranModelsArray();
    const auto& dt = m_state.dt;
    if (lines.isEmpty() || !dt)
        return;
    for (const auto& line : lines)
        line->calculateValues();
    // The document's totals and analyses count the variable lines as they count item lines (the amount to
    // pay already does, through `otherModelsPayValue`).
    qint64 net = 0;
    qint64 vat = 0;
    QMap<qint64, QPair<qint64, qint64>> byRate; // rate in hundredths -> net, VAT
    for (const auto& line : lines) {
        const qint64 lineVat = toCents(line->vat_value().value_or(0));
        // The line value includes VAT: 12.40 with 2.40 VAT gives a net of 10.00.
        const qint64 lineNet = toCents(line->linevalue().value_or(0)) - lineVat;
        const auto variable = line->variableModel();
        // Keyed by whole hundredths, so equal rates meet in one entry: 24 percent becomes 2400. A
        // line whose variable is not found goes under rate 0.
        auto& entry = byRate[toScaled(variable ? variable->vatPerc() : 0, 2)];
        entry.first += lineNet;
        entry.second += lineVat;
        net += lineNet;
        vat += lineVat;
    }
    // A missing amount counts as zero, and the sum is made in cents.
    auto plus = [](std::optional<double> value, qint64 cents) { return fromCents(toCents(value.value_or(0)) + cents); };
    dt->setNetvalue(plus(dt->netvalue(), net));
    dt->setVatvalue(plus(dt->vatvalue(), vat));
    dt->setTotalvalue(plus(dt->totalvalue(), net + vat));
    if (const auto& va = m_state.valueAnalysis) {
        va->setNetvalue(plus(va->netvalue(), net));
        va->setVatvalue(plus(va->vatvalue(), vat));
        va->setTotalvalue(plus(va->totalvalue(), net + vat));
    }
    for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
        std::shared_ptr<DtVatAnalysis> row;
        for (const auto& existing : m_state.vatAnalysis) {
            // Matches in hundredths, as the keys are, so item and variable lines of one rate share
            // a row.
            if (toScaled(existing->vat_perc().value_or(0), 2) == it.key())
                row = existing;
        }
        // No item line had this rate, so the variable lines bring their own row. The key 2400
        // turns back into 24.0.
        if (!row) {
            row = DtVatAnalysis::create();
            row->setStore(dt->store());
            row->setCurdate(dt->curdate());
            row->setMap(dt->map());
            row->setPda(dt->pda());
            row->setVat_perc(double(it.key()) / 100.0);
            m_state.vatAnalysis.append(row);
        }
        row->setNetvalue(plus(row->netvalue(), it.value().first));
        row->setVatvalue(plus(row->vatvalue(), it.value().second));
        row->setTotalvalue(plus(row->totalvalue(), it.value().first + it.value().second));
    }
    // New rows were appended at the end, so the list is put back in order of falling rate. Rows
    // with equal rates keep their order.
    std::stable_sort(m_state.vatAnalysis.begin(), m_state.vatAnalysis.end(),
                     [](const std::shared_ptr<DtVatAnalysis>& a, const std::shared_ptr<DtVatAnalysis>& b) {
                         return a->vat_perc().value_or(0) > b->vat_perc().value_or(0);
                     });
}

// Adds to the State passed in, not to m_state. The document must have a map, which is read here
// unchecked. If the query fails, the state is left as it was.
bool TransactionsObject::loadVariableRows(const std::shared_ptr<Dt>& dt, State& state, Error* error)
{
    const bool temp = dt->isTemporary();
    Error e;
    const auto rows = DatabaseConnection::forCurrentThread().queryAs<VariableTran>(
        QStringLiteral("SELECT * FROM %1 WHERE map = ? AND pda = ? ORDER BY line")
            .arg(temp ? QStringLiteral("variable_tran_temp") : QStringLiteral("variable_tran")),
        {*dt->map(), dt->pda()}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    // A parked document's lines are held as new rows of the finished table: the finalisation inserts them.
    for (const auto& row : rows) {
        state.others.append(temp ? row->copyAs(VariableTran::staticRecordClass()) : row);
        // Raises the counter past the highest number read, so a line added after loading does not
        // take a number in use.
        state.nextVariableLine = std::max(state.nextVariableLine, row->line().value_or(0) + 1);
    }
    return true;
}

// Replaces the stored rows as a whole: it deletes those of this document, then writes the current
// lines. It opens no transaction itself, so undoing a failure halfway is up to the caller that
// owns the connection.
bool TransactionsObject::writeTemporaryVariableRows(DatabaseConnection& db, Error* error)
{
    if (!m_state.useTemp)
        return true;
    const auto lines = variableTranModelsArray();
    // With no lines there may still be rows to delete. The dirty flag tells a document whose last
    // line was removed from one that had no variable lines.
    if (lines.isEmpty() && !m_state.variableRowsDirty)
        return true;
    const QVariantList key = {*m_state.dt->map(), m_state.dt->pda()};
    if (db.execute(QStringLiteral("DELETE FROM variable_tran_temp WHERE map = ? AND pda = ?"), key, error) < 0)
        return false;
    for (const auto& line : lines) {
        if (!line->copyAs(VariableTranTemp::staticRecordClass())->saveOnConnection(db, error))
            return false;
    }
    return true;
}

// Gives the rows to delete, or those to update as cancelled, and leaves the writing to the caller.
// An unfinished document has nothing to mark, so without forDelete its list is empty.
RecordList TransactionsObject::variableRowsForCancelation(bool forDelete)
{
    RecordList out;
    const auto lines = variableTranModelsArray();
    if (!m_state.dt->isFinalized()) {
        // Only the temporary copy exists; the finished table is never touched for an unfinished document.
        if (forDelete && m_state.useTemp) {
            for (const auto& line : lines)
                out.append(line->copyAs(VariableTranTemp::staticRecordClass()));
        }
        return out;
    }
    for (const auto& line : lines) {
        if (!forDelete) {
            // Marks the lines the document itself holds, not copies, so they show as cancelled
            // before the caller has written them.
            line->setCanceled(1);
            line->prepareUpdate();
        }
        out.append(line);
    }
    return out;
}

void TransactionsObject::copyVariableLinesFrom(const TransactionsObject& source)
{
    const auto& dt = m_state.dt;
    for (const auto& line : source.variableTranModelsArray()) {
        auto copy = line->copyAs(VariableTran::staticRecordClass());
        copy->setMap(dt->map());
        copy->setPda(dt->pda());
        copy->setStore(dt->store());
        copy->setCanceled(0);
        // Cleared before applyDefaultValues, so the copy does not keep the source's stamps.
        copy->setColumnValue(QStringLiteral("iuser"), QVariant());
        copy->setColumnValue(QStringLiteral("curdate"), QVariant());
        copy->applyDefaultValues();
        // Set again so that the document's own key stands whatever the defaults put there.
        copy->setMap(dt->map());
        copy->setPda(dt->pda());
        m_state.others.append(copy);
        m_state.nextVariableLine = std::max(m_state.nextVariableLine, line->line().value_or(0) + 1);
    }
    m_state.variableRowsDirty = true;
}
