// The finalisation's gate on payments: the payment screen's Done is not the only road that finishes a
// document (batch work, any other caller of the document object).
#include "retail/sale/SalesTransactionObject.h"

#include "core/GlobalFormatters.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "retail/shared/Ct.h"

#include <cmath>

namespace {

qint64 paidCents(double value)
{
    return qint64(std::llround(value * 100.0));
}

QString paidAmountText(qint64 cents)
{
    return GlobalFormatters::currencyFormatter().stringFromNumber(double(cents) / 100.0);
}

} // namespace

bool SalesTransactionObject::checkPaidInFullWithError(Error* error)
{
    const auto header = dt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || document->payway_doctype().isEmpty() || header->canceled().value_or(0) != 0)
        return true;
    // A gift card is money handed out: it is never issued (or paid back) against less than its value. Other
    // documents keep finishing as they always did (a sale's rows may be handed over by a caller of its own).
    if (!isGiftCardTransaction())
        return true;
    const auto rows = ctModelsArray();
    qint64 paid = 0;
    for (const auto& row : rows)
        paid += paidCents(std::fabs(row->value().value_or(0)));
    const qint64 due = paidCents(std::fabs(totalPayValue()));
    if (paid >= due)
        return true;
    setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDocumentNotFullyPaid"))
                        .withArguments({paidAmountText(paid), paidAmountText(due), paidAmountText(due - paid)}));
    return false;
}
