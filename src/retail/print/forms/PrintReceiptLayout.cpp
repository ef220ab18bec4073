/*
 * Lays out the receipt as lists of rows: a header with customer and cancelled documents, one or
 * two rows for each sold line and a footer with totals, VAT, prices, payments and vouchers. The
 * header and footer views load an embedded template view, then add their own rows and replace
 * m_rows in one step at the end. Captions, lines and the total row share one set of column shares
 * so that they line up. The footer also keeps the heights of its tables, worked out from the
 * number of entries. The transaction may be null, in which case lists are empty and amounts are
 * blank or zero.
 */
#include "retail/print/forms/PrintReceiptLayout.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Pt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintAnalysisCells.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QRegularExpression>

namespace {

// Column shares of the line rows: code, quantity, price, discount, VAT, value.
constexpr qreal kReceiptCodeShare = 2.2;
// The shares make 8.4 together. The description has none, since it is printed on a row of its own
// below the amounts.
constexpr qreal kReceiptQtyShare = 1;
constexpr qreal kReceiptPriceShare = 1.4;
constexpr qreal kReceiptDiscShare = 1.1;
constexpr qreal kReceiptVatShare = 1.1;
constexpr qreal kReceiptValueShare = 1.6;

// Turns a stored percentage into the fraction the formatter is given, so 13 becomes 0.13; a
// missing one is formatted as 0.
QString receiptPercentText(const std::optional<double>& percent)
{
    return PrintFormFormatters::current().percent.stringFromNumber(percent.value_or(0) / 100.0);
}

// A cancellation names each document it cancels, with that document's number and day: the customer's two
// slips may carry different days.
QStringList receiptCancelledOrigins(SalesTransactionObject& tran)
{
    const auto dt = tran.dt();
    const auto document = dt ? dt->documentModel() : nullptr;
    // Only a document whose type is marked as opposite lists origins; any other, or one without a
    // document model, gives an empty list and the header then leaves the section out.
    if (!document || !document->isOpposite())
        return {};
    QStringList texts;
    for (const auto& origin : tran.getOriginDtModelsArray()) {
        if (!origin)
            continue;
        // Code "A1", series "B" and number 1057 are joined as "A1 B 1057". The number is written
        // with QString::number, which puts in no thousands separators.
        QStringList number{origin->doccode(), origin->seq()};
        if (origin->seq_nr())
            number << QString::number(*origin->seq_nr());
        // QString treats null and empty strings as equal, so this drops every empty part. Without
        // it, an empty series would leave two spaces in the middle of the text.
        number.removeAll(QString());
        QString text = Language::translate(QStringLiteral("labelCancelationDocument")) + u' ' + number.join(u' ');
        // When the origin has no valid date the text simply ends after the number, without a
        // trailing comma.
        if (origin->insdate().isValid())
            text += QStringLiteral(", ") + GlobalFormatters::displayDateFormatter().stringFromDate(origin->insdate());
        texts << text;
    }
    return texts;
}

} // namespace

// Adds the amounts as one row and the description, if any, as a second, full-width row, so a sold
// line takes up one or two rows.
void PrintReceiptTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                 SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const QString font = QStringLiteral("receiptRegularTextLabel");
    // Bound by position in the order lineTexts delivers, with value before discount; the row below
    // places them the other way round.
    const auto [code, descr, qty, price, value, disc, vatRate] = PrintFormFormatters::current().lineTexts(printObject);
    m_rows << PrintFormRow::columnsRow({{code, kReceiptCodeShare, Qt::AlignLeft, font},
                                        {qty, kReceiptQtyShare, Qt::AlignRight, font},
                                        {price, kReceiptPriceShare, Qt::AlignRight, font},
                                        {disc, kReceiptDiscShare,
                                         Qt::AlignRight, font},
                                        {receiptPercentText(vatRate), kReceiptVatShare,
                                         Qt::AlignRight, font},
                                        {value, kReceiptValueShare, Qt::AlignRight, font}});
    if (!descr.isEmpty())
        m_rows << PrintFormRow::columnsRow({{descr, 1, Qt::AlignLeft, font}});
}

// Clears the rows itself because the base load is not called. The captions name no description
// column, as that text has its own row under each line.
void PrintReceiptTableViewCell::loadAsHeader()
{
    m_rows.clear();
    const QString bold = QStringLiteral("receiptBoldTextLabel");
    m_rows << PrintFormRow::columnsRow(
        {{Language::translate(QStringLiteral("labelFormItem")), kReceiptCodeShare, Qt::AlignLeft, bold},
         {Language::translate(QStringLiteral("labelFormQty")), kReceiptQtyShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormPrice")), kReceiptPriceShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormDisc")), kReceiptDiscShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormVAT")), kReceiptVatShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormValue")), kReceiptValueShare, Qt::AlignRight, bold}});
    m_rows << PrintFormRow::line(5);
}

// The base gets a null print object because the row sums up the whole transaction. Without a
// transaction both figures stay blank; with one that has no value analysis the total is formatted
// as 0.
void PrintReceiptTableViewCell::loadAsFooterWithTranObject(SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(nullptr, tranObject);
    const QString bold = QStringLiteral("receiptBoldTextLabel");
    const QString regular = QStringLiteral("receiptRegularTextLabel");
    QString qty, value;
    if (tranObject) {
        // A register document's variable lines print as one unit each.
        qty = PrintFormFormatters::current().number.stringFromNumber(
            tranObject->totalQty() + double(tranObject->variableTranModelsArray().size()));
        const auto values = tranObject->valueAnalysis();
        value = PrintFormFormatters::current().decimal.stringFromNumber(values ? values->totalvalue().value_or(0) : 0.0);
    }
    // The total's caption spans the price, discount and VAT columns, 1.4 + 1.1 + 1.1 = 3.6, which
    // keeps the row at 8.4 and puts the amount under the values.
    m_rows << PrintFormRow::columnsRow(
        {{Language::translate(QStringLiteral("labelFormTotalQty")), kReceiptCodeShare, Qt::AlignRight, bold},
         {qty, kReceiptQtyShare, Qt::AlignRight, regular},
         {Language::translate(QStringLiteral("labelFormFinalValue")),
          kReceiptPriceShare + kReceiptDiscShare + kReceiptVatShare, Qt::AlignRight, bold},
         {value, kReceiptValueShare, Qt::AlignRight, bold}});
}

// Appends in page order: the embedded block, the customer, any cancelled documents and finally the
// line captions, which have to end up directly above the first line.
void PrintReceiptTableViewHeaderView::shouldRefreshView()
{
    // The embedded block prints the template, the company, the store and the document.
    beginRefresh();
    // Must run before rows() is read, since the embedded view fills its rows during this load.
    m_headerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    QList<PrintFormRow> rows = m_headerView.rows();

    const QString regular = QStringLiteral("receiptRegularTextLabel");
    const auto dt = tranObject() ? tranObject()->dt() : nullptr;
    const auto customer = printedCustomerModel(dt);
    // The spacer belongs to the customer block, so a receipt without a customer has neither the
    // rows nor the gap.
    if (customer) {
        rows << PrintFormRow::space(4, QStringLiteral("customer"));
        // Description, address and mobile number each get a row only when they hold text, so a
        // customer with just a name takes a single row.
        for (const QString& text : {customer->getCustomerDescr(),
                                    CustParamAddress::getFullDescriptionOfAddressForModel(customer), customer->mobile()})
            if (!text.isEmpty())
                rows << PrintFormRow::columnsRow({{text, 1, Qt::AlignLeft, regular}}, 0, QStringLiteral("customer"));
    }
    // receiptCancelledOrigins takes a reference, so the null check has to be made here, before the
    // pointer is dereferenced.
    const QStringList cancelled = tranObject() ? receiptCancelledOrigins(*tranObject()) : QStringList();
    if (!cancelled.isEmpty())
        rows << PrintFormRow::space(4, QStringLiteral("cancels"));
    for (const QString& text : cancelled)
        rows << PrintFormRow::columnsRow({{text, 1, Qt::AlignLeft, QStringLiteral("receiptBoldTextLabel")}}, 0,
                                         QStringLiteral("cancels"));
    rows << PrintFormRow::space(4);
    PrintReceiptTableViewCell captions;
    captions.loadAsHeader();
    rows << captions.rows();
    m_rows = rows;
}

// Adds three entries, or four when there are line discounts, and does not clear the list first. It
// should therefore be called on an empty list, as the refresh does.
void PrintReceiptTableViewFooterView::preparePriceInfoWithTranObject(SalesTransactionObject* tranObject)
{
    const auto values = tranObject ? tranObject->valueAnalysis() : nullptr;
    // The lines print their own discounts; their sum stands above the total they were taken from.
    const double lineDiscounts = values ? values->product_disc_value().value_or(0) : 0.0;
    // Only a sum of exactly 0 hides this entry; a negative sum is shown as well. The entries below
    // are added even when they are 0.
    if (lineDiscounts != 0)
        m_priceInfo << QVariantMap{{QStringLiteral("column"), QStringLiteral("labelFormLineDiscounts")},
                                   {QStringLiteral("value"), lineDiscounts}};
    // A register document's variable lines count as lines.
    const double lines = tranObject ? tranObject->totalLineValue() + tranObject->variableLinesValue() : 0.0;
    // The total is the line values plus the variable lines, before the voucher and total discounts
    // that are listed after it: lines of 80 and variable lines of 10 show 90.
    m_priceInfo << QVariantMap{{QStringLiteral("column"), QStringLiteral("labelFormTotal")}, {QStringLiteral("value"), lines}}
                << QVariantMap{{QStringLiteral("column"), QStringLiteral("labelFormVoucherDiscounts")},
                               {QStringLiteral("value"), values ? values->disc_voucher().value_or(0) : 0.0}}
                << QVariantMap{{QStringLiteral("column"), QStringLiteral("labelFormDiscountOnTotal")},
                               {QStringLiteral("value"), values ? values->disc_value().value_or(0) : 0.0}};
}

// Collects the sections from top to bottom and records the height of each table as it goes. The
// embedded footer view is loaded at the start, but its rows are added last.
void PrintReceiptTableViewFooterView::shouldRefreshView()
{
    beginRefresh();
    m_footerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    // Entries that are already there are left alone, so the list can be filled in advance and
    // keeps its amounts until it is emptied.
    if (m_priceInfo.isEmpty())
        preparePriceInfoWithTranObject(tranObject());

    SalesTransactionObject* tran = tranObject();
    const QString bold = QStringLiteral("receiptBoldTextLabel");
    QList<PrintFormRow> rows;

    rows << PrintFormRow::line(5, QStringLiteral("total"));
    PrintReceiptTableViewCell total;
    total.loadAsFooterWithTranObject(tran);
    // Each row is copied before its block is set, which leaves the rows inside the total cell as
    // they were.
    for (PrintFormRow row : total.rows()) {
        row.block = QStringLiteral("total");
        rows << row;
    }

    // VAT analysis: title and its underline, the caption row (50 together), then a row per rate.
    const auto vats = tran ? tran->vatAnalysisArray() : QList<std::shared_ptr<DtVatAnalysis>>();
    const QString vatBlock = QStringLiteral("vatAnalysis");
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormVatAnalysis")), 1, Qt::AlignLeft, bold}},
                                     22, vatBlock);
    rows << PrintFormRow::line(3, vatBlock);
    PrintVatAnalysisTableViewCell vatCell;
    rows << vatCell.loadAsHeader();
    // Names the block of the row appended just before, so nothing may be added between the two
    // statements.
    rows.last().block = vatBlock;
    for (const auto& vat : vats) {
        rows << vatCell.rowForDtVatAnalysis(vat);
        rows.last().block = vatBlock;
    }
    // With two rates this is RowHeight * 2 + 50; with none, the 50 for title, underline and
    // captions remains.
    m_vatAnalysisViewHeight = RowHeight * vats.size() + 50;

    rows << PrintFormRow::line(5);
    PrintPriceAnalysisTableViewCell priceCell;
    for (const QVariant& entry : m_priceInfo) {
        rows << priceCell.rowForPriceInfoDictionary(entry.toMap());
        rows.last().block = QStringLiteral("priceAnalysis");
    }
    // Follows the entries actually in the list, three or four when it was filled here, or however
    // many a caller put in.
    m_priceAnalysisTableViewHeight = RowHeight * m_priceInfo.size();

    PrintSimpleTableViewCell simpleCell;
    // This title has no condition, so it is printed even when the transaction has no payments.
    rows << PrintFormRow::columnsRow(
        {{Language::translate(QStringLiteral("labelFormPaymentMethod")), 1, Qt::AlignLeft, bold}}, 22);
    const auto payments = tran ? tran->ctModelsArray() : QList<std::shared_ptr<Ct>>();
    for (const auto& ct : payments) {
        rows << simpleCell.rowForObject(ct);
        rows.last().block = QStringLiteral("payway");
    }
    // Counts the payment rows only; the title and the card refund rows added next are not part of
    // this height.
    m_paywayTableViewHeight = RowHeight * payments.size();

    rows << printCardRefundByHandRows(tran, false);

    const auto vouchers = tran ? tran->redeemVoucherTranArray() : QList<std::shared_ptr<VoucherTran>>();
    // Set afresh on each refresh. Without vouchers there is no title, the loop adds nothing and
    // the voucher height becomes 0.
    m_showsVoucherTitle = !vouchers.isEmpty();
    if (m_showsVoucherTitle)
        rows << PrintFormRow::columnsRow(
            {{Language::translate(QStringLiteral("labelFormVoucher")), 1, Qt::AlignLeft, bold}}, 22);
    for (const auto& voucher : vouchers) {
        rows << simpleCell.rowForObject(voucher);
        rows.last().block = QStringLiteral("voucherTran");
    }
    m_voucherTranTableViewHeight = RowHeight * vouchers.size();

    // The space separates the template from the rows above, so it is added only when the template
    // has rows of its own.
    if (!m_footerView.rows().isEmpty()) {
        rows << PrintFormRow::space(6);
        rows << m_footerView.rows();
    }
    m_rows = rows;
}

namespace CustParamAddress {

// Joins whatever parts are filled in. Street "High Street", number "5", no area, city "Oldtown"
// and zip "12345" give "High Street 5, Oldtown, 12345". Unlike the invoice's address line, the
// city is kept when the street is missing. A null customer gives an empty text.
QString getFullDescriptionOfAddressForModel(const std::shared_ptr<Customer>& customer)
{
    if (!customer)
        return {};
    // The pattern keeps only entries with a visible character, so a street without a number gets
    // no trailing space and a missing street and number give an empty string, which the loop below
    // leaves out.
    const QString street = QStringList{customer->address().trimmed(), customer->address_nr().trimmed()}
                               .filter(QRegularExpression(QStringLiteral("\\S")))
                               .join(u' ');
    QStringList parts;
    for (const QString& part : {street, customer->area().trimmed(), customer->city().trimmed(), customer->zip().trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

} // namespace CustParamAddress
