#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QString>

#include <optional>

class TransactionsObject;

// The rows of the sale's summary panel: subtotals (line, voucher, loyalty and document discounts, or the
// add-discount row), totals (all discounts, gift cards) and one row per VAT rate, with the initial value as
// header. A row's `translationKey` is its kind, `codeid` its amount, `code` a percentage.
class SalesSummaryRows {
public:
    static ModelDataPickerObjectList getSubtotalSummaryObjectsArray(const TransactionsObject& tran);
    static ModelDataPickerObjectList getTotalSummaryArray(const TransactionsObject& tran);
    static ModelDataPickerObjectList getTaxSummaryArray(const TransactionsObject& tran);
    static std::shared_ptr<ModelDataPickerObject> headerRow(const TransactionsObject& tran);

    // The pad's first mode for the document discount: percentage when one is set, else amount when one is
    // set, else the final amount to pay.
    static QString discountPadStartButtonCode(const TransactionsObject& tran);
    // Whether the number typed in a mode may be applied. For the final amount the check is made on the
    // discount that amount implies.
    static bool shouldApplyNumberForButtonCode(const TransactionsObject& tran, const QString& code,
                                               std::optional<double> number);
    // The amount to pay once the number typed in a mode is applied (for a percentage, of the lines' total).
    static double payValueForButtonCode(const TransactionsObject& tran, const QString& code, double number);
    // The document discount a final amount to pay implies.
    static double impliedDiscValueForPayValue(const TransactionsObject& tran, double payValue);
};
