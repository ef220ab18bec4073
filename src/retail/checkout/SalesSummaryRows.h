#pragma once

#include <QList>
#include <QString>

#include <optional>

class TransactionsObject;

// One row of the summary: its kind (a translation key), its amount, the theme colour of its text (empty: the
// panel's own) and a percentage to show beside it (empty: none).
struct SalesSummaryRow {
    QString translationKey;
    std::optional<double> amount;
    QString textColorName;
    QString percent;
};
using SalesSummaryRowList = QList<SalesSummaryRow>;

// The rows of the sale's summary panel: subtotals (line, voucher, loyalty and document discounts, or the
// add-discount row), totals (all discounts, gift cards) and one row per VAT rate, with the initial value as
// header; and the rules of the document discount's pad. The screen shows them as it draws its rows and pad.
class SalesSummaryRows {
public:
    static SalesSummaryRowList getSubtotalSummaryObjectsArray(const TransactionsObject& tran);
    static SalesSummaryRowList getTotalSummaryArray(const TransactionsObject& tran);
    static SalesSummaryRowList getTaxSummaryArray(const TransactionsObject& tran);
    static SalesSummaryRow headerRow(const TransactionsObject& tran);

    // How the document discount is typed: a percentage of the lines' total, an amount, or the final amount to pay.
    enum class DiscountMode { Percent, Amount, FinalAmount };
    // The pad's first mode for the document discount: percentage when one is set, else amount when one is
    // set, else the final amount to pay.
    static DiscountMode discountPadStartMode(const TransactionsObject& tran);
    // Whether the number typed in a mode may be applied. For the final amount the check is made on the
    // discount that amount implies.
    static bool shouldApplyNumberForMode(const TransactionsObject& tran, DiscountMode mode,
                                         std::optional<double> number);
    // The amount to pay once the number typed in a mode is applied (for a percentage, of the lines' total).
    static double payValueForMode(const TransactionsObject& tran, DiscountMode mode, double number);
    // The document discount a final amount to pay implies.
    static double impliedDiscValueForPayValue(const TransactionsObject& tran, double payValue);
};
