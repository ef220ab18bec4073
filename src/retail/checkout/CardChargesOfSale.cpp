/*
 * Tells what card money a sale still has tied up, and turns that into the answers and texts the
 * cashier gets. One query joins waiting approvals and unanswered requests into a list of charges;
 * the yes/no checks, the held total and the delete question are built on that list, read afresh at
 * each call. A failed read is kept apart from an empty result throughout, so that an unreadable
 * sale is never treated as one that holds nothing. The parked sales are found by a query of their
 * own, which looks for the same two states.
 */
#include "retail/checkout/CardChargesOfSale.h"

#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "db/StoredMomentOrder.h"
#include "records/Payway.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

namespace {

// Approvals waiting for their sale and requests without an answer, in the order they were made.
const QString kChargesOfSaleSql =
    QStringLiteral("SELECT amount, payway, 1, %1 FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ? "
                   "UNION ALL SELECT amount, payway, 0, %1 FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state = ? "
                   "ORDER BY 4")
        .arg(StoredMomentOrder::of(QStringLiteral("curdate")));

} // namespace

// The two halves of the query bind the same sale key but different states, hence six values for
// six placeholders. The constant third column tells the halves apart afterwards, 1 for an approval
// and 0 for a request; the fourth serves the ordering alone and is not read.
Fetched<QList<CardChargesOfSale::Charge>> CardChargesOfSale::of(std::optional<qint64> saleMap, const QString& salePda)
{
    QList<Charge> out;
    // A sale without a full key can have no charge stored under it, so this is a successful empty
    // answer and not a failure.
    if (!saleMap || salePda.isEmpty())
        return Fetched<QList<Charge>>::found(out);
    Error error;
    const bool read = DatabaseConnection::forCurrentThread().forEachRow(
        kChargesOfSaleSql,
        {*saleMap, salePda, int(CardApproval::Waiting), *saleMap, salePda, int(CardRequest::Sent)},
        [&](const QVariantList& row) {
            out.append({withRoundedDouble(row.value(0).toDouble()), row.value(1).toString(), row.value(2).toInt() == 1});
        },
        &error);
    // Rows gathered before a failure are dropped with it: a partial list would give too low a held
    // amount.
    return read ? Fetched<QList<Charge>>::found(out) : Fetched<QList<Charge>>::failure(error);
}

bool CardChargesOfSale::holdsAny(std::optional<qint64> saleMap, const QString& salePda)
{
    const auto charges = of(saleMap, salePda);
    // The failure is tested first, so the value is looked at only after a read that worked.
    return charges.failed() || !charges.value().isEmpty();
}

Fetched<double> CardChargesOfSale::heldAmount(std::optional<qint64> saleMap, const QString& salePda)
{
    const auto charges = of(saleMap, salePda);
    if (charges.failed())
        return Fetched<double>::failure(charges.error());
    // Approvals and unanswered requests count alike: an approval of 20.00 and a request of 5.00
    // without an answer hold 25.00. With no charges the sum stays 0, which the callers take as
    // nothing held.
    double held = 0;
    for (const Charge& charge : charges.value())
        held += charge.amount;
    return Fetched<double>::found(withRoundedDouble(held));
}

bool CardChargesOfSale::coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue,
                                         Error* error, bool takesMoneyIn)
{
    const auto read = heldAmount(saleMap, salePda);
    if (!read.succeeded(error))
        return false;
    const double held = read.value();
    // In whole cents: a sum of rounded amounts may differ from the same total by a trailing bit.
    if (held <= 0 || (takesMoneyIn && qRound64(payValue * 100) >= qRound64(held * 100)))
        return true;
    // Two refusals need two texts: either the total fell below the held amount, or the document
    // would pay money out while charges are held. Both texts take the held amount as their
    // argument.
    const QString key = takesMoneyIn ? QStringLiteral("alertMessageTotalBelowCardCharges")
                                     : QStringLiteral("alertMessageDocumentPaysOutCardCharges");
    setError(error, Error::errorWithText(Language::translate(key).arg(
                        GlobalFormatters::currencyFormatter().stringFromNumber(held))));
    return false;
}

// Stricter than `coversHeldAmount`: no amount to pay is weighed here, so one held cent is enough
// to keep the sale on screen.
bool CardChargesOfSale::mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error)
{
    const auto read = heldAmount(saleMap, salePda);
    if (!read.succeeded(error))
        return false;
    const double held = read.value();
    if (held <= 0)
        return true;
    setError(error, Error::errorWithText(Language::translate(QStringLiteral("alertMessageCardChargesKeepTheSaleOnScreen"))
                                             .arg(GlobalFormatters::currencyFormatter().stringFromNumber(held))));
    return false;
}

// Works on a list already read, so `deleteQuestion` names exactly the charges it has just tested,
// without a second query that might answer differently.
QString CardChargesOfSale::describe(const QList<Charge>& charges)
{
    QStringList lines;
    for (const Charge& charge : charges) {
        // A way of payment missing from the cache is shown by its stored code, so that the charge
        // still gets its line.
        const auto payway = Payway::cachedPaywayForCode(charge.payway);
        lines << Language::translate(QStringLiteral("messageCardChargeOfSaleLine"))
                     .arg(GlobalFormatters::currencyFormatter().stringFromNumber(charge.amount),
                          payway ? Payway::getDescrForPayway(payway) : charge.payway,
                          Language::translate(charge.approved ? QStringLiteral("labelCardChargeApproved")
                                                              : QStringLiteral("labelCardChargeUnanswered")));
    }
    return lines.join(QLatin1Char('\n'));
}

QString CardChargesOfSale::deleteQuestion(const QString& message, std::optional<qint64> saleMap, const QString& salePda)
{
    const QString text = Language::translate(message);
    const auto charges = of(saleMap, salePda);
    // Not knowing what it holds, the question says so rather than that it holds nothing.
    if (charges.failed())
        return text + QStringLiteral("\n\n") + charges.error().errorMessage();
    if (charges.value().isEmpty())
        return text;
    return text + QStringLiteral("\n\n")
        + Language::translate(QStringLiteral("alertMessageDeleteSaleWithCardCharges")).arg(describe(charges.value()));
}

// EXISTS is used instead of a join so that a sale with, say, one approval and two requests comes
// back once and not three times. `t.map` settles the order of sales stored at the same moment. The
// read's own result is discarded, so an empty list means "none" only when the caller has also
// looked at `error`.
QList<QPair<qint64, QString>> CardChargesOfSale::parkedSalesHoldingCharges(Error* error)
{
    QList<QPair<qint64, QString>> out;
    (void)DatabaseConnection::forCurrentThread().forEachRow(
        QStringLiteral("SELECT t.map, t.pda FROM dt_temp t WHERE t.pda = ? AND ("
                       "EXISTS (SELECT 1 FROM card_approval a WHERE a.dt_map = t.map AND a.dt_pda = t.pda AND a.state = ?) "
                       "OR EXISTS (SELECT 1 FROM card_request r WHERE r.dt_map = t.map AND r.dt_pda = t.pda AND r.state = ?)) "
                       "ORDER BY %1, t.map")
            .arg(StoredMomentOrder::of(QStringLiteral("t.insdate"))),
        {Globals::sharedSingletonInstance().pda(), int(CardApproval::Waiting), int(CardRequest::Sent)},
        [&](const QVariantList& row) { out.append({row.value(0).toLongLong(), row.value(1).toString()}); }, error);
    return out;
}
