/*
 * Turns VAT rows, price entries, payments and redeemed vouchers into finished print rows for the
 * small tables in receipt and invoice footers. The cells build a row from the argument alone; the
 * one thing they hold is the invoice flag, which has to be set before a row is asked for because
 * it picks the fonts. Numbers go through PrintFormFormatters::current(), so inside a Scope they
 * share the formatters of the whole build. The card refund note at the end uses no cell and is
 * worked out from the document and its payments.
 */
#include "retail/print/forms/PrintAnalysisCells.h"

#include "core/Language.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/DtVatAnalysis.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

namespace {
constexpr qreal kAnalysisRowHeight = PrintVatAnalysisTableViewCell::RowHeight;
}

// The order and the equal widths of the columns must match rowForDtVatAnalysis(), or the captions
// no longer stand over their values.
PrintFormRow PrintVatAnalysisTableViewCell::loadAsHeader() const
{
    const QString bold = PrintFormFonts::boldFontName(m_isInvoice);
    return PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelPercentage")), 1, Qt::AlignLeft, bold},
                                     {Language::translate(QStringLiteral("labelFormVatValue")), 1, Qt::AlignRight, bold},
                                     {Language::translate(QStringLiteral("labelFormNetValue")), 1, Qt::AlignRight, bold}},
                                    25);
}

PrintFormRow PrintVatAnalysisTableViewCell::rowForDtVatAnalysis(const std::shared_ptr<DtVatAnalysis>& vat) const
{
    const QString regular = PrintFormFonts::regularFontName(m_isInvoice);
    QString rate, vatValue, netValue;
    if (vat) {
        // The rate is stored in percent while the formatter expects a fraction: 24 becomes 0.24
        // and prints as "24%". A missing rate counts as 0, whereas a null row leaves all three
        // texts blank.
        rate = PrintFormFormatters::current().percent.stringFromNumber(vat->vat_perc().value_or(0) / 100.0);
        // Amounts on a page always show their cents ("1,60", not "1,6").
        const NumberFormatter numbers = PrintFormFormatters::current().decimal;
        vatValue = numbers.stringFromNumber(vat->vatvalue().value_or(0));
        netValue = numbers.stringFromNumber(vat->netvalue().value_or(0));
    }
    return PrintFormRow::columnsRow({{rate, 1, Qt::AlignLeft, regular},
                                     {vatValue, 1, Qt::AlignRight, regular},
                                     {netValue, 1, Qt::AlignRight, regular}},
                                    kAnalysisRowHeight);
}

PrintFormRow PrintPriceAnalysisTableViewCell::rowForPriceInfoDictionary(const QVariantMap& priceInfo) const
{
    const QString prefix = m_isInvoice ? QStringLiteral("invoice") : QStringLiteral("receipt");
    const QString key = priceInfo.value(QStringLiteral("column")).toString();
    return PrintFormRow::columnsRow(
        {{key.isEmpty() ? QString() : Language::translate(key), 2, Qt::AlignLeft, prefix + QStringLiteral("BoldTextLabel")},
         {PrintFormFormatters::current().decimal.stringFromNumber(priceInfo.value(QStringLiteral("value")).toDouble()), 1,
          Qt::AlignRight, prefix + QStringLiteral("RegularTextLabel")}},
        kAnalysisRowHeight);
}

PrintFormRow PrintSimpleTableViewCell::rowForObject(const std::shared_ptr<PersistentRecord>& object) const
{
    QString descr, value;
    if (const auto ct = std::dynamic_pointer_cast<Ct>(object)) {
        descr = ct->paywayDescr();
        value = PrintFormFormatters::current().decimal.stringFromNumber(ct->value().value_or(0));
    } else if (const auto voucher = std::dynamic_pointer_cast<VoucherTran>(object)) {
        // Calculation type 1 prints the amount and type 2 the percentage; with another type the
        // code still prints, beside a blank value.
        descr = voucher->code2();
        if (voucher->type_of_calc() == 1)
            value = PrintFormFormatters::current().decimal.stringFromNumber(voucher->value().value_or(0));
        else if (voucher->type_of_calc() == 2)
            value = PrintFormFormatters::current().percent.stringFromNumber(voucher->pcnt_value().value_or(0) / 100.0);
    }
    const QString regular = PrintFormFonts::regularFontName(m_isInvoice);
    return PrintFormRow::columnsRow({{descr, 2, Qt::AlignLeft, regular}, {value, 1, Qt::AlignRight, regular}},
                                    kAnalysisRowHeight);
}

QList<PrintFormRow> printCardRefundByHandRows(SalesTransactionObject* tran, bool isInvoice)
{
    const auto dt = tran ? tran->dt() : nullptr;
    const auto document = dt ? dt->documentModel() : nullptr;
    if (!document || !document->isOpposite())
        return {};
    // A document was found, so tran cannot be null from here on. A zero card sum means there is
    // nothing to pay back by hand.
    const double card = Ct::cardValueOfRows(tran->ctModelsArray());
    if (card == 0)
        return {};
    // The translated text needs a %1 placeholder, which is where the amount goes.
    const QString text = Language::translate(QStringLiteral("labelFormCardRefundByHand"))
                             .arg(PrintFormFormatters::current().decimal.stringFromNumber(card));
    return {PrintFormRow::space(4),
            PrintFormRow::columnsRow({{text, 1, Qt::AlignLeft, PrintFormFonts::boldFontName(isInvoice)}}, 0,
                                     QStringLiteral("cardRefund"))};
}
