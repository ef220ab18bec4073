/*
 * Keeps the payment rows of a document and works out what is left to pay. Adding, mirroring or
 * dropping rows leaves the remaining value as it was; checkBottomViewStatus derives it and the
 * Done state, so it has to run before the tiles, the footer or a row's maximum are asked for. The
 * payment type code must be set before rows are added or mirrored, because both look the type up
 * by it. shouldProceedDone sums the rows afresh instead of relying on the stored remaining value.
 */
#include "SalesPaymentRows.h"

#include "core/NumberMethods.h"
#include "records/Dt.h"
#include "retail/checkout/CardApproval.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "transaction/GiftCardPaywayTran.h"

#include <QSet>

#include <algorithm>

namespace {
// Both sides are rounded because sums of doubles seldom meet exactly: 0.1 + 0.2 and 0.3 differ as
// doubles but are equal here.
bool equalAmounts(double a, double b)
{
    return withRoundedDouble(a) == withRoundedDouble(b);
}
} // namespace

void SalesPaymentRows::setTotalPayValue(double value)
{
    m_totalPayValue = withRoundedDouble(value);
}

void SalesPaymentRows::setRemainingValue(double value)
{
    m_remainingValue = withRoundedDouble(value);
}

void SalesPaymentRows::setPendingValue(double value)
{
    m_pendingValue = withRoundedDouble(value);
}

double SalesPaymentRows::sumValue() const
{
    double sum = 0;
    // Rounding after each addition keeps binary errors from building up over a long list; a row
    // without a value counts as 0.
    for (const auto& row : m_rows)
        sum = withRoundedDouble(sum + row->value().value_or(0));
    return sum;
}

std::shared_ptr<Ct> SalesPaymentRows::createCtForPaywayDoctypeWithPaywayAndValue(
    const std::shared_ptr<PaywayDoctype>& doctype, const std::shared_ptr<Payway>& payway, double value) const
{
    auto row = Ct::initWithDefaultValues();
    if (m_header) {
        row->setMap(m_header->map());
        row->setPda(m_header->pda());
        row->setMap_tran_pos(m_header->map_tran_pos());
        row->setCustomer(m_header->customer());
        row->setInsdate(m_header->insdate());
    }
    row->setFrom_document(1);
    row->setPayway_doctype(doctype ? doctype->code() : QString());
    row->setPayway(payway ? payway->code() : QString());
    row->setSign(doctype ? doctype->sign() : std::nullopt);
    row->setValue(value);
    qint64 line = 0;
    for (const auto& other : m_rows)
        line = std::max(line, other->line().value_or(0));
    row->setLine(line + 1);
    if (payway) {
        row->setPaywayDescr(Payway::getDescrForPayway(payway));
        row->setPaywayType(payway->type());
    }
    row->setIsFromGiftCard(0);
    return row;
}

SalesPaymentRows::Added SalesPaymentRows::createCtAndAddToArrayForPaywayAndValue(std::shared_ptr<Payway> payway,
                                                                               std::optional<double> value)
{
    const double amount = value.value_or(m_remainingValue);
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(m_paywayDoctype);
    if (!payway && doctype)
        payway = Payway::cachedPaywayForCode(doctype->payway());
    if (!doctype || !payway)
        return {};
    Added added;
    added.row = createCtForPaywayDoctypeWithPaywayAndValue(doctype, payway, amount);
    const double remaining = withRoundedDouble(m_remainingValue);
    // With 30 remaining, an amount of 50 becomes a row of 30 and a change of 20. When nothing
    // remains, or the total is exceeded, the row keeps its whole amount and there is no change.
    if (withRoundedDouble(amount) > remaining && remaining > 0) {
        added.row->setValue(remaining);
        added.change = withRoundedDouble(amount - remaining);
    }
    m_rows.append(added.row);
    return added;
}

void SalesPaymentRows::checkBottomViewStatus()
{
    const double total = withRoundedDouble(m_totalPayValue);
    // Pending requests count as paid here: a total of 100 with rows of 60 and 40 pending leaves 0,
    // yet Done stays off because the 40 is not settled.
    m_remainingValue = withRoundedDouble(m_totalPayValue - sumValue() - m_pendingValue);
    const bool settled = equalAmounts(m_pendingValue, 0);
    if (!m_doneEnabled && total >= 0 && settled && equalAmounts(m_remainingValue, 0))
        m_doneEnabled = true;
    else if (m_doneEnabled && (!settled || !equalAmounts(m_remainingValue, 0)))
        m_doneEnabled = false;
}

bool SalesPaymentRows::areTilesDisabled() const
{
    // The last condition covers the case where pending requests bring the remaining value to 0:
    // Done is off and the rows are below the total, so neither of the first two would stop another
    // payment.
    return m_doneEnabled || sumValue() > withRoundedDouble(m_totalPayValue)
        || (m_pendingValue > 0 && withRoundedDouble(m_remainingValue) <= 0);
}

bool SalesPaymentRows::hasFooter() const
{
    return (!m_rows.isEmpty() || m_pendingValue > 0) && withRoundedDouble(m_remainingValue) != 0;
}

QString SalesPaymentRows::footerTranslationKey() const
{
    return withRoundedDouble(m_remainingValue) < 0 ? QStringLiteral("labelExceededValue")
                                                   : QStringLiteral("labelRemainingValue");
}

bool SalesPaymentRows::shouldProceedDone() const
{
    const double sum = sumValue();
    const double total = withRoundedDouble(m_totalPayValue);
    const qsizetype n = m_rows.size();
    if (!m_header || !equalAmounts(sum, total) || !equalAmounts(m_pendingValue, 0))
        return false;
    // A zero total passes only with an empty list, so rows of 10 and -10 do not pass although they
    // add up to it. A negative total does not pass at all.
    return (n > 0 && total > 0) || (n == 0 && total == 0);
}

double SalesPaymentRows::maxValueForRow(const Ct& row) const
{
    // The row's own value is already taken off the remaining value, so it is added back: 20
    // remaining and a row of 30 allow 50.
    return withRoundedDouble(m_remainingValue + row.value().value_or(0));
}

QList<std::shared_ptr<Ct>> SalesPaymentRows::removedRows(const QList<std::shared_ptr<Ct>>& initial,
                                                        const QList<std::shared_ptr<Ct>>& current)
{
    QList<std::shared_ptr<Ct>> removed;
    for (const auto& old : initial) {
        const bool kept = std::any_of(current.begin(), current.end(),
                                      [&](const std::shared_ptr<Ct>& row) { return row->isEqualToRecord(*old); });
        const bool listed = std::any_of(removed.begin(), removed.end(),
                                        [&](const std::shared_ptr<Ct>& row) { return row->isEqualToRecord(*old); });
        if (!kept && !listed)
            removed.append(old);
    }
    return removed;
}

bool SalesPaymentRows::mirrorGiftCardRedemptions(const QList<std::shared_ptr<GiftCardPaywayTran>>& entries)
{
    bool changed = false;
    // Every existing mirror starts as a candidate for removal. An entry linked to one takes it off
    // this list, and those left at the end are dropped.
    QList<std::shared_ptr<Ct>> candidates;
    for (const auto& row : m_rows) {
        if (row->isFromGiftCard().value_or(0) == 1)
            candidates.append(row);
    }
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(m_paywayDoctype);
    for (const auto& entry : entries) {
        // An entry skipped here claims nothing, so a mirror linked to it stays a candidate and
        // goes below.
        if (entry->ptModel() || entry->payway_redeem().isEmpty())
            continue;
        if (entry->ct_line()) {
            const auto linked = std::find_if(candidates.begin(), candidates.end(), [&](const std::shared_ptr<Ct>& row) {
                return row->line() == entry->ct_line();
            });
            if (linked != candidates.end()) {
                candidates.erase(linked);
                continue;
            }
            // Its row went (a change of payment type dropped it): mirror it again, or it is paid twice.
        }
        const auto payway = Payway::cachedPaywayForCode(entry->payway_redeem());
        if (!payway || !doctype)
            continue;
        // Mirrors about to be dropped are still in the list at this point, so the new line cannot
        // repeat one of theirs.
        auto row = createCtForPaywayDoctypeWithPaywayAndValue(doctype, payway, entry->value().value_or(0));
        row->setIsFromGiftCard(1);
        m_rows.prepend(row);
        // The next call finds the mirror by this link. Without it, each call would drop the mirror
        // and add another under a new line.
        entry->setCt_line(row->line());
        changed = true;
    }
    for (const auto& gone : candidates) {
        m_rows.removeAll(gone);
        changed = true;
    }
    return changed;
}

bool SalesPaymentRows::applyNewPaywayDoctype(const std::shared_ptr<PaywayDoctype>& doctype)
{
    if (!doctype)
        return false;
    const QStringList allowedCodes = doctype->paywaysAllowedArray();
    const QSet<QString> allowed(allowedCodes.begin(), allowedCodes.end());
    const qsizetype before = m_rows.size();
    // A type that allows no ways empties the list.
    m_rows.removeIf([&](const std::shared_ptr<Ct>& row) { return !allowed.contains(row->payway()); });
    // The rows take the new type whole: its sign without its code would leave a row saying one and doing the other.
    for (const auto& row : m_rows) {
        row->setPayway_doctype(doctype->code());
        row->setSign(doctype->sign());
    }
    m_paywayDoctype = doctype->code();
    // Reports dropped rows only: a new code or sign on the rows that stay gives false.
    return m_rows.size() != before;
}

std::shared_ptr<CardApproval> SalesPaymentRows::approvalOfRow(const Ct& row,
                                                            const QList<std::shared_ptr<CardApproval>>& approvals)
{
    for (const auto& approval : approvals) {
        if (approval->ct_line() && approval->ct_line() == row.line() && approval->payway() == row.payway()
            && equalAmounts(approval->amount().value_or(0), row.value().value_or(0)))
            return approval;
    }
    return nullptr;
}
