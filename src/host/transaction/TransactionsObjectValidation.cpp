// Validation of a document: the header's required columns, its lines, its discount; the scenario and
// view policies of its document code.

#include "transaction/TransactionsObject.h"

#include "records/Customer.h"
#include "records/Document.h"
#include "records/DocumentViewPolicy.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/TranScenarioPerDoc.h"
#include "transaction/ReqTranScenarioPerDocMethods.h"

using namespace TransactionPricing;

namespace {

// Attaches the column name, so whoever shows the error can find the field it belongs to.
Error headerError(const QString& key, const QString& column, const QStringList& arguments = {})
{
    Error e = Error::errorWithTranslationKey(key, 0, TRANSACTION_DT_ERROR);
    e.withArguments(arguments);
    e.applyCustomInfoObject(column, TRANSACTION_CHECK_COLUMN_NAME);
    return e;
}

// Blocks completion unless the caller passes another type. The line number is attached when the
// line has one. The line must not be null, as it is read here unchecked.
Error lineError(const QString& key, const std::shared_ptr<Pt>& pt, int type = Error::Blocking,
                const QStringList& arguments = {})
{
    Error e = Error::errorWithTranslationKey(key, 0, TRANSACTION_PT_ERROR, type);
    e.withArguments(arguments);
    if (pt->line())
        e.applyCustomInfoObject(*pt->line(), TRANSACTION_PT_LINE);
    return e;
}

// Text of spaces counts as empty, while a number 0 does not, since its text is "0".
bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// Twelve significant digits without trailing zeros: 2.50 becomes "2.5", and 0.1 + 0.2 becomes
// "0.3".
QString numberText(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

// headerErrors looks these up through columnValue, so they must be column names of the header
// record. Their order is the order of the errors.
QStringList TransactionsObject::requiredTransactionColumns() const
{
    return {QStringLiteral("doccode"), QStringLiteral("customer"), QStringLiteral("insdate")};
}

// An empty list sets no restriction. A module is compared with the error's domain. A null error is
// refused whatever the filters say.
bool TransactionsObject::shouldAddErrorForModulesAndErrorTypes(const Error& error, const QStringList& modules,
                                                               const QList<int>& errorTypes)
{
    if (error.isNull())
        return false;
    if (!modules.isEmpty() && !modules.contains(error.domain()))
        return false;
    return errorTypes.isEmpty() || errorTypes.contains(error.errorType());
}

// Runs the full set of checks and filters afterwards, so a narrow filter does not make it cheaper.
// It returns the errors without storing them in m_errors; validateTransaction does that. While
// calculation is inactive the result is empty.
QList<Error> TransactionsObject::validateTransactionForModulesAndErrorTypes(const QStringList& modules,
                                                                           const QList<int>& errorTypes)
{
    QList<Error> out;
    if (!isCalculationActive())
        return out;
    QList<Error> all = headerErrors();
    all += lineErrors();
    all += discountErrors();
    all += variableLineErrors();
    all += discLimitMethods().validateDiscLimit();
    for (const Error& e : all) {
        if (shouldAddErrorForModulesAndErrorTypes(e, modules, errorTypes))
            out.append(e);
    }
    return out;
}

// Stores the errors and the verdict, then tells the delegates. Warnings are kept in m_errors but
// do not block. A document without errors is still not valid when shouldCompleteTransaction says
// no.
bool TransactionsObject::validateTransaction()
{
    m_errors = validateTransactionForModulesAndErrorTypes({}, {});
    bool blocked = false;
    for (const Error& e : m_errors)
        blocked = blocked || !e.isWarning();
    m_isValid = shouldCompleteTransaction() && !blocked;
    announceValidation();
    return m_isValid;
}

void TransactionsObject::announceValidation()
{
    const bool changed = m_isValid != m_lastCompletable;
    // Updated before the delegates run, so a delegate that validates again compares with the new
    // state. The result of the comparison was taken beforehand and is the same for the whole
    // round.
    m_lastCompletable = m_isValid;
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
        if (changed)
            d->transactionsObjectModuleStatusChangedFor(this, TransactionModuleCompletion);
        d->transactionsObjectDidValidated(this, m_isValid);
    });
}

// Reads the errors of the last validateTransaction and does not check anew, so a change made since
// then does not show here.
QList<Error> TransactionsObject::getValidationErrorsForModule(const QString& module) const
{
    QList<Error> out;
    for (const Error& e : m_errors) {
        if (e.domain() == module)
            out.append(e);
    }
    return out;
}

QList<Error> TransactionsObject::headerErrors()
{
    QList<Error> out;
    const auto& dt = m_state.dt;
    for (const QString& column : requiredTransactionColumns()) {
        if (isEmptyValue(dt->columnValue(column)))
            out.append(headerError(QStringLiteral("alertMessageTransactionRequiredColumn"), column, {column}));
    }
    // An empty code is reported above as a missing column, so it does not also count as not found.
    // The customer is treated the same way.
    if (!dt->doccode().isEmpty() && !dt->documentModel())
        out.append(headerError(QStringLiteral("alertMessageTransactionDocumentNotFound"), QStringLiteral("doccode"),
                               {dt->doccode()}));
    if (!dt->customer().isEmpty() && !dt->customerModel())
        out.append(headerError(QStringLiteral("alertMessageTransactionCustomerNotFound"), QStringLiteral("customer"),
                               {dt->customer()}));
    return out;
}

QList<Error> TransactionsObject::lineErrors()
{
    QList<Error> out;
    bool blocked = false;
    // A line's checks depend on its values and the document code only: a line unchanged since it was last
    // checked keeps its answer, so that a scan into a long sale checks the new line alone.
    const QString doccode = m_state.dt ? m_state.dt->doccode() : QString();
    QHash<const Pt*, CheckedLine> checked;
    checked.reserve(m_state.lines.size());
    for (const auto& line : m_state.lines) {
        CheckedLine c = m_checkedLines.value(line.get());
        // Revision 0 is what a line without a stored answer gets from the map, so it means not
        // checked yet. A changed line or another document code also forces a new check, because
        // the quantity bounds come from the code.
        if (c.revision == 0 || c.revision != line->revision() || c.doccode != doccode) {
            c.errors = validatePtModel(line);
            c.revision = line->revision();
            c.doccode = doccode;
        }
        // Stored errors are added again on each run, so an unchanged bad line keeps blocking.
        for (const Error& e : std::as_const(c.errors)) {
            blocked = blocked || !e.isWarning();
            out.append(e);
        }
        checked.insert(line.get(), c);
    }
    // Replaces the old map, which drops the answers of lines no longer in the document.
    m_checkedLines = checked;
    // The general module says why the document cannot be completed; the lines carry the details.
    if (blocked)
        out.prepend(Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionHasInvalidLines"), 0,
                                                   TRANSACTION_GENERAL_ERROR));
    return out;
}

QList<Error> TransactionsObject::validatePtModel(const std::shared_ptr<Pt>& pt)
{
    QList<Error> out;
    if (!pt)
        return out;
    // Compared as whole thousandths to avoid rounding noise: 1.5 becomes 1500, and 0.0001 counts
    // as zero quantity.
    const qint64 qty = toScaled(pt->qty().value_or(0), 3);
    if (qty == 0) {
        out.append(lineError(QStringLiteral("alertMessageTransactionLineZeroQuantity"), pt));
    } else if (m_state.dt) {
        const QString doccode = m_state.dt->doccode();
        const auto min = ReqTranScenarioPerDocMethods::getMinValueForDoccodeAndColumnNameAndTransactionsObject(
            doccode, QStringLiteral("qty"), this);
        const auto max = ReqTranScenarioPerDocMethods::getMaxValueForDoccodeAndColumnNameAndTransactionsObject(
            doccode, QStringLiteral("qty"), this);
        // Bounds hold for the quantity's size, so a return line is bounded like a sale line.
        if (min && toScaled(*min, 3) != 0 && std::llabs(qty) < toScaled(*min, 3))
            out.append(lineError(QStringLiteral("alertMessageTransactionLineQuantityBelowMinimum"), pt, Error::Blocking,
                                 {numberText(*min)}));
        if (max && toScaled(*max, 3) != 0 && std::llabs(qty) > toScaled(*max, 3))
            out.append(lineError(QStringLiteral("alertMessageTransactionLineQuantityAboveMaximum"), pt, Error::Blocking,
                                 {numberText(*max)}));
    }
    const qint64 price = toCents(pt->price().value_or(0));
    // A negative price blocks; a zero price is a warning, so a free line can still be completed.
    if (price < 0)
        out.append(lineError(QStringLiteral("alertMessageTransactionLineNegativePrice"), pt));
    else if (price == 0)
        out.append(lineError(QStringLiteral("alertMessageTransactionLineZeroPrice"), pt, Error::Warning));
    if (!pt->vat())
        out.append(lineError(QStringLiteral("alertMessageTransactionLineWithoutVat"), pt));
    const auto perc = pt->disc_perc();
    const qint64 disc = std::llabs(toCents(pt->disc_value().value_or(0)));
    // Percentages are compared in hundredths, so 10000 is 100 percent.
    const bool badPerc = perc && (toScaled(*perc, 2) < 0 || toScaled(*perc, 2) > 10000);
    const qint64 signedDisc = toCents(pt->disc_value().value_or(0));
    // The discount value has to carry the sign of the quantity: with quantity -2, a discount of
    // -3.00 fits and 3.00 does not.
    const bool wrongSign = (signedDisc > 0 && qty < 0) || (signedDisc < 0 && qty > 0);
    // The value is judged when no percentage is set. It may not exceed the line value in size:
    // 12.00 on a line of 10.00 gives 1200 > 1000 and is refused.
    const bool badValue = !isSetPercent(perc) && pt->disc_value()
        && (disc > std::llabs(toCents(pt->linevalue().value_or(0))) || wrongSign);
    if (badPerc || badValue)
        out.append(lineError(QStringLiteral("alertMessageTransactionLineInvalidDiscount"), pt));
    return out;
}

QList<Error> TransactionsObject::discountErrors() const
{
    QList<Error> out;
    const auto& dt = m_state.dt;
    const auto perc = dt->disc_perc();
    const auto value = dt->disc_value();
    bool bad = false;
    if (perc)
        bad = toScaled(*perc, 2) < 0 || toScaled(*perc, 2) > 10000;
    // Unlike on a line, the document's discount value may not be negative, even when the total is.
    // It is held against the total's size: on a total of -50.00, 60.00 gives 6000 > 5000 and is
    // refused.
    if (!isSetPercent(perc) && value)
        bad = bad || toCents(*value) < 0 || toCents(*value) > std::llabs(m_state.amounts.totalLineValue);
    if (bad) {
        Error e = Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionInvalidDiscount"), 0,
                                                 TRANSACTION_DISC_ERROR);
        e.applyCustomInfoObject(perc ? QStringLiteral("disc_perc") : QStringLiteral("disc_value"),
                                TRANSACTION_CHECK_COLUMN_NAME);
        out.append(e);
    }
    return out;
}

// ---- Scenario and view policies of the document code

QList<std::shared_ptr<TranScenarioPerDoc>> TransactionsObject::viewTranScenarioPerDocArray()
{
    const QString doccode = m_state.dt ? m_state.dt->doccode() : QString();
    // The list is kept for as long as the document code stays the same, including an empty result.
    // Without a code it is emptied.
    if (doccode != m_scenarioDoccode || doccode.isEmpty()) {
        m_scenarioDoccode = doccode;
        m_scenario = doccode.isEmpty() ? QList<std::shared_ptr<TranScenarioPerDoc>>()
                                       : TranScenarioPerDoc::fetchForDoccode(doccode);
    }
    return m_scenario;
}

std::shared_ptr<DocumentViewPolicy> TransactionsObject::getDocumentViewPolicyForColumn(const QString& column)
{
    if (!m_state.dt)
        return nullptr;
    // The policies are read together on the first request and then served by column name. A column
    // without a policy gives null, and an empty result is not read again.
    if (!m_policiesLoaded) {
        m_policies.clear();
        for (const auto& p : DocumentViewPolicy::fetchForDoccode(m_state.dt->doccode()))
            m_policies.insert(p->column_name(), p);
        m_policiesLoaded = true;
    }
    return m_policies.value(column);
}
