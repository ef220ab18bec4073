/*
 * Turns the totals of a sale into display rows and works out what a number typed on the discount
 * pad would mean. The row builders read the transaction and leave out most amounts that round to
 * 0, while the discount, total and tax rows follow rules of their own. The pad functions translate
 * between a discount and an amount to pay, and leave the verdict on a discount to the transaction.
 * The transaction is only read: applying a number is up to the caller.
 */
#include "SalesSummaryRows.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "transaction/TransactionsObject.h"

namespace {
const QString kSubtotalColor = QStringLiteral("salesSummarySubtotalValuesTextColor");

SalesSummaryRow row(const QString& key, std::optional<double> amount, const QString& color = {},
                   const QString& percent = {})
{
    return {key, amount, color, percent};
}

bool present(std::optional<double> value)
{
    // Rounds before comparing, so a residue of the arithmetic that rounds to 0 counts as absent,
    // just like a missing value.
    return value && withRoundedDouble(*value) != 0;
}

QString percentText(std::optional<double> perc)
{
    return GlobalFormatters::numFormatter().stringFromNumber(perc.value_or(0));
}
} // namespace

SalesSummaryRowList SalesSummaryRows::getSubtotalSummaryObjectsArray(const TransactionsObject& tran)
{
    SalesSummaryRowList rows;
    if (present(tran.totalProductDiscValue()))
        rows << row(QStringLiteral("labelSalesSummaryProducts"), tran.totalProductDiscValue(), kSubtotalColor);
    const auto analysis = tran.valueAnalysis();
    if (analysis && present(analysis->disc_voucher()))
        rows << row(QStringLiteral("labelSalesSummaryVouchers"), analysis->disc_voucher(), kSubtotalColor);
    if (analysis && present(analysis->disc_loyal()))
        rows << row(QStringLiteral("labelSalesSummaryLoyalty"), analysis->disc_loyal(), kSubtotalColor);
    // One of the two rows below always closes the list; a sale without an analysis gets the
    // add-discount row too.
    if (analysis && (present(analysis->disc_perc()) || present(analysis->disc_value())))
        rows << row(QStringLiteral("labelDiscount"), analysis->disc_value().value_or(0), kSubtotalColor,
                    // A discount given as an amount has no percentage to show ("0%" beside 3,33 € misleads).
                    present(analysis->disc_perc()) ? percentText(analysis->disc_perc()) : QString());
    else
        rows << row(QStringLiteral("buttonAddDiscount"), 0.0, kSubtotalColor);
    return rows;
}

SalesSummaryRowList SalesSummaryRows::getTotalSummaryArray(const TransactionsObject& tran)
{
    SalesSummaryRowList rows;
    // Added even when it is 0, so this list is never empty.
    rows << row(QStringLiteral("labelSalesSummaryTotalDiscounts"), tran.totalDiscValue());
    if (present(tran.giftCardPaywayTotalValue()))
        rows << row(QStringLiteral("labelGiftCardValue"), tran.giftCardPaywayTotalValue());
    return rows;
}

SalesSummaryRowList SalesSummaryRows::getTaxSummaryArray(const TransactionsObject& tran)
{
    SalesSummaryRowList rows;
    for (const auto& vat : tran.vatAnalysisArray()) {
        // Tests that a value exists, not that it differs from 0: a rate with a VAT of 0 keeps its
        // row.
        if (vat->vatvalue())
            rows << row(QStringLiteral("labelTax"), vat->vatvalue(), {}, percentText(vat->vat_perc()));
    }
    return rows;
}

SalesSummaryRow SalesSummaryRows::headerRow(const TransactionsObject& tran)
{
    return row(QStringLiteral("labelInitialValue"), tran.totalInitialValue());
}

SalesSummaryRows::DiscountMode SalesSummaryRows::discountPadStartMode(const TransactionsObject& tran)
{
    // A percent never given (a new sale's) or not 0: the percentage. A percent of 0 is a discount given
    // as an amount: that amount, or the final amount when it too is 0.
    const auto analysis = tran.valueAnalysis();
    const std::optional<double> perc = analysis ? analysis->disc_perc() : std::nullopt;
    // A missing analysis leaves perc empty and returns here, which is what makes reading analysis
    // below valid.
    if (!perc || withRoundedDouble(*perc) != 0)
        return DiscountMode::Percent;
    const std::optional<double> value = analysis->disc_value();
    // A missing amount also starts in Amount; only one that rounds to 0 goes on to the final
    // amount.
    if (!value || withRoundedDouble(*value) != 0)
        return DiscountMode::Amount;
    return DiscountMode::FinalAmount;
}

double SalesSummaryRows::impliedDiscValueForPayValue(const TransactionsObject& tran, double payValue)
{
    // With lines of 100, 20 from other models and 110 to pay, the discount is 10. Paying more than
    // 120 gives a negative discount, which is passed on as it is.
    return withRoundedDouble(tran.totalLineValue() + tran.otherModelsPayValue() - payValue);
}

double SalesSummaryRows::payValueForMode(const TransactionsObject& tran, DiscountMode mode, double number)
{
    if (mode == DiscountMode::FinalAmount)
        return withRoundedDouble(number);
    const auto analysis = tran.valueAnalysis();
    // The discount typed replaces the one given: the amount to pay moves by their difference.
    const double given = analysis ? analysis->disc_value().value_or(0) : 0;
    // With lines of 100, 90 to pay and a discount of 10 already given, typing 15 percent makes
    // typed 15 and the result 90 + 10 - 15 = 85. The percentage is rounded before it is
    // subtracted; a typed amount is rounded only with the result.
    const double typed = mode == DiscountMode::Percent ? withRoundedDouble(tran.totalLineValue() * number / 100) : number;
    return withRoundedDouble(tran.totalPayValue() + given - typed);
}

bool SalesSummaryRows::shouldApplyNumberForMode(const TransactionsObject& tran, DiscountMode mode,
                                                std::optional<double> number)
{
    const double value = getCheckedForNull(number);
    switch (mode) {
    case DiscountMode::Percent:
        return tran.shouldApplyDiscPerc(value);
    case DiscountMode::Amount:
        return tran.shouldApplyDiscValue(value);
    case DiscountMode::FinalAmount:
        return tran.shouldApplyDiscValue(impliedDiscValueForPayValue(tran, value));
    }
    // Reached only by a value outside the enum, since each of the three modes returns above.
    return true;
}
