#include "SalesSummaryRows.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "transaction/TransactionsObject.h"
#include "ui/controls/NumPadButtonCodes.h"

namespace {
const QString kSubtotalColor = QStringLiteral("salesSummarySubtotalValuesTextColor");

std::shared_ptr<ModelDataPickerObject> row(const QString& key, std::optional<double> amount,
                                           const QString& color = {}, const QString& code = {})
{
    auto entry = ModelDataPickerObject::create();
    entry->setTranslationKey(key);
    entry->setCodeidValue(amount);
    entry->setLabelTextColorName(color);
    entry->setCode(code);
    return entry;
}

bool present(std::optional<double> value)
{
    return value && withRoundedDouble(*value) != 0;
}

QString percentText(std::optional<double> perc)
{
    return GlobalFormatters::numFormatter().stringFromNumber(perc.value_or(0));
}
} // namespace

ModelDataPickerObjectList SalesSummaryRows::getSubtotalSummaryObjectsArray(const TransactionsObject& tran)
{
    ModelDataPickerObjectList rows;
    if (present(tran.totalProductDiscValue()))
        rows << row(QStringLiteral("labelSalesSummaryProducts"), tran.totalProductDiscValue(), kSubtotalColor);
    const auto analysis = tran.valueAnalysis();
    if (analysis && present(analysis->disc_voucher()))
        rows << row(QStringLiteral("labelSalesSummaryVouchers"), analysis->disc_voucher(), kSubtotalColor);
    if (analysis && present(analysis->disc_loyal()))
        rows << row(QStringLiteral("labelSalesSummaryLoyalty"), analysis->disc_loyal(), kSubtotalColor);
    if (analysis && (present(analysis->disc_perc()) || present(analysis->disc_value())))
        rows << row(QStringLiteral("labelDiscount"), analysis->disc_value().value_or(0), kSubtotalColor,
                    // A discount given as an amount has no percentage to show ("0%" beside 3,33 € misleads).
                    present(analysis->disc_perc()) ? percentText(analysis->disc_perc()) : QString());
    else
        rows << row(QStringLiteral("buttonAddDiscount"), 0.0, kSubtotalColor);
    return rows;
}

ModelDataPickerObjectList SalesSummaryRows::getTotalSummaryArray(const TransactionsObject& tran)
{
    ModelDataPickerObjectList rows;
    rows << row(QStringLiteral("labelSalesSummaryTotalDiscounts"), tran.totalDiscValue());
    if (present(tran.giftCardPaywayTotalValue()))
        rows << row(QStringLiteral("labelGiftCardValue"), tran.giftCardPaywayTotalValue());
    return rows;
}

ModelDataPickerObjectList SalesSummaryRows::getTaxSummaryArray(const TransactionsObject& tran)
{
    ModelDataPickerObjectList rows;
    for (const auto& vat : tran.vatAnalysisArray()) {
        if (vat->vatvalue())
            rows << row(QStringLiteral("labelTax"), vat->vatvalue(), {}, percentText(vat->vat_perc()));
    }
    return rows;
}

std::shared_ptr<ModelDataPickerObject> SalesSummaryRows::headerRow(const TransactionsObject& tran)
{
    return row(QStringLiteral("labelInitialValue"), tran.totalInitialValue());
}

QString SalesSummaryRows::discountPadStartButtonCode(const TransactionsObject& tran)
{
    // A percent never given (a new sale's) or not 0: the percentage. A percent of 0 is a discount given
    // as an amount: that amount, or the final amount when it too is 0.
    const auto analysis = tran.valueAnalysis();
    const std::optional<double> perc = analysis ? analysis->disc_perc() : std::nullopt;
    if (!perc || withRoundedDouble(*perc) != 0)
        return NUMPAD_BUTTON_PERC;
    const std::optional<double> value = analysis->disc_value();
    if (!value || withRoundedDouble(*value) != 0)
        return NUMPAD_BUTTON_AMOUNT;
    return NUMPAD_BUTTON_CUSTOM;
}

double SalesSummaryRows::impliedDiscValueForPayValue(const TransactionsObject& tran, double payValue)
{
    return withRoundedDouble(tran.totalLineValue() + tran.otherModelsPayValue() - payValue);
}

double SalesSummaryRows::payValueForButtonCode(const TransactionsObject& tran, const QString& code, double number)
{
    if (code == NUMPAD_BUTTON_CUSTOM)
        return withRoundedDouble(number);
    const auto analysis = tran.valueAnalysis();
    // The discount typed replaces the one given: the amount to pay moves by their difference.
    const double given = analysis ? analysis->disc_value().value_or(0) : 0;
    const double typed = code == NUMPAD_BUTTON_PERC ? withRoundedDouble(tran.totalLineValue() * number / 100) : number;
    return withRoundedDouble(tran.totalPayValue() + given - typed);
}

bool SalesSummaryRows::shouldApplyNumberForButtonCode(const TransactionsObject& tran, const QString& code,
                                                      std::optional<double> number)
{
    const double value = getCheckedForNull(number);
    if (code == NUMPAD_BUTTON_PERC)
        return tran.shouldApplyDiscPerc(value);
    if (code == NUMPAD_BUTTON_AMOUNT)
        return tran.shouldApplyDiscValue(value);
    if (code == NUMPAD_BUTTON_CUSTOM)
        return tran.shouldApplyDiscValue(impliedDiscValueForPayValue(tran, value));
    return true;
}
