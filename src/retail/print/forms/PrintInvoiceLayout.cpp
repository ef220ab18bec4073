/*
 * Lays out the invoice page as lists of rows: a header, one row for each sold line and a footer.
 * The header and footer views each load an embedded template view first, take over its rows and
 * add their own around them, borrowing small cell objects for captions, totals and analyses. Cells
 * that must line up under each other share the same column shares. Every section reads from the
 * transaction object, which may be null; most captions then still print beside empty or zero
 * values. Each view builds a local list and assigns it to m_rows last, and rows carry a block name
 * that tells which section they belong to.
 */
#include "retail/print/forms/PrintInvoiceLayout.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Doy.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Justification.h"
#include "records/Pt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintAnalysisCells.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

namespace {

// Column shares of the invoice lines: code, description, quantity, price, discount, VAT, value.
constexpr qreal kInvoiceCodeShare = 1.4;
// All shares together make 10.6, so the description takes 4 of 10.6, about 38 percent of the
// width. Captions, lines and the total row use the same constants; a change here moves all three
// together.
constexpr qreal kInvoiceDescrShare = 4;
constexpr qreal kInvoiceQtyShare = 0.9;
constexpr qreal kInvoicePriceShare = 1.2;
constexpr qreal kInvoiceDiscShare = 0.9;
constexpr qreal kInvoiceVatShare = 0.9;
constexpr qreal kInvoiceValueShare = 1.3;

QString invoicePercentText(const std::optional<double>& percent)
{
    return PrintFormFormatters::current().percent.stringFromNumber(percent.value_or(0) / 100.0);
}

// Takes the list by value and names the block on that copy, so the cell that produced the rows
// keeps its own unchanged. A block name already set on a row is overwritten.
QList<PrintFormRow> invoiceBlock(QList<PrintFormRow> rows, const QString& block)
{
    for (auto& row : rows)
        row.block = block;
    return rows;
}

} // namespace

// Street "High Street", number "5" and city "Oldtown" give "High Street 5, Oldtown"; without the
// number, "High Street, Oldtown". With an empty street the number and city are dropped too.
QString printInvoiceAddressLine(const QString& street, const QString& number, const QString& city)
{
    if (street.isEmpty())
        return {};
    QString line = street;
    // arg() is applied to the short literal and not to the whole line, so a percent sign inside
    // the street is not mistaken for a placeholder.
    if (!number.isEmpty())
        line += QStringLiteral(" %1").arg(number);
    if (!city.isEmpty())
        line += QStringLiteral(", %1").arg(city);
    return line;
}

// Adds one row for a sold line, after the base class has done its own loading. All the texts come
// ready from lineTexts except the VAT rate, which arrives as an optional number and is formatted
// here.
void PrintInvoiceTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                 SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const QString font = QStringLiteral("invoiceRegularTextLabel");
    // The names are bound by position, and lineTexts delivers the value before the discount, while
    // the row below prints the discount first. Reordering the names to match the columns would
    // swap the two amounts.
    const auto [code, descr, qty, price, value, disc, vatRate] = PrintFormFormatters::current().lineTexts(printObject);
    m_rows << PrintFormRow::columnsRow(
        {{code, kInvoiceCodeShare, Qt::AlignLeft, font},
         {descr, kInvoiceDescrShare, Qt::AlignLeft, font},
         {qty, kInvoiceQtyShare, Qt::AlignRight, font},
         {price, kInvoicePriceShare, Qt::AlignRight, font},
         {disc, kInvoiceDiscShare, Qt::AlignRight, font},
         {invoicePercentText(vatRate), kInvoiceVatShare, Qt::AlignRight, font},
         {value, kInvoiceValueShare, Qt::AlignRight, font}});
}

// Does not go through the base load, so it empties m_rows itself; a second call then does not
// double the captions. The shares and alignments must match those of the line rows for each
// caption to stand over its column.
void PrintInvoiceTableViewCell::loadAsHeader()
{
    m_rows.clear();
    const QString bold = QStringLiteral("invoiceBoldTextLabel");
    m_rows << PrintFormRow::columnsRow(
        {{Language::translate(QStringLiteral("labelFormItem")), kInvoiceCodeShare, Qt::AlignLeft, bold},
         {Language::translate(QStringLiteral("labelDescription")), kInvoiceDescrShare, Qt::AlignLeft, bold},
         {Language::translate(QStringLiteral("labelFormQty")), kInvoiceQtyShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormPrice")), kInvoicePriceShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormDisc")), kInvoiceDiscShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormVAT")), kInvoiceVatShare, Qt::AlignRight, bold},
         {Language::translate(QStringLiteral("labelFormValue")), kInvoiceValueShare, Qt::AlignRight, bold}});
    m_rows << PrintFormRow::line(5);
}

// Passes a null print object to the base, since the total belongs to the whole transaction and not
// to one line.
void PrintInvoiceTableViewCell::loadAsFooterWithTranObject(SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(nullptr, tranObject);
    m_rows << PrintFormRow::line(5);
    // Without a transaction the quantity stays blank instead of showing 0.
    const QString qty = tranObject ? PrintFormFormatters::current().number.stringFromNumber(tranObject->totalQty()) : QString();
    // The caption sits in the description column and the quantity under the quantities. The last,
    // empty column takes the four remaining shares, 1.2 + 0.9 + 0.9 + 1.3 = 4.3, so the row still
    // adds up to 10.6. Leaving it out would stretch the others and shift the total out of line.
    m_rows << PrintFormRow::columnsRow(
        {{QString(), kInvoiceCodeShare},
         {Language::translate(QStringLiteral("labelFormTotalQty")), kInvoiceDescrShare, Qt::AlignRight,
          QStringLiteral("invoiceBoldTextLabel")},
         {qty, kInvoiceQtyShare, Qt::AlignRight, QStringLiteral("invoiceTotalTextLabel")},
         {QString(), kInvoicePriceShare + kInvoiceDiscShare + kInvoiceVatShare + kInvoiceValueShare}});
}

// The print object is only handed on to the base; the texts shown come from the transaction's
// document record, which is why the header view can pass null for it.
void PrintInvoiceInfoTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                     SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const QString font = QStringLiteral("invoiceRegularTextLabel");
    const auto dt = tranObject ? tranObject->dt() : nullptr;
    // These stay empty when there is no document record, and the row is added all the same, so the
    // captions above always have a row beneath them.
    QString type, seq, number, date;
    if (dt) {
        const auto document = dt->documentModel();
        type = document ? document->getDocumentDescrForPrint() : QString();
        seq = dt->seq();
        number = dt->seq_nr() ? PrintFormFormatters::current().number.stringFromNumber(double(*dt->seq_nr())) : QString();
        date = GlobalFormatters::displayDateTimeFormatter().stringFromDate(dt->curdate());
    }
    m_rows << PrintFormRow::columnsRow(
        {{type, 2, Qt::AlignLeft, font}, {seq, 1, Qt::AlignLeft, font}, {number, 1, Qt::AlignLeft, font},
         {date, 2, Qt::AlignLeft, font}});
}

// The shares 2, 1, 1, 2 repeat those of the value row above and have to be changed in both places.
// As the base load is not called, the rows are cleared here.
void PrintInvoiceInfoTableViewCell::loadAsHeader()
{
    m_rows.clear();
    const QString bold = QStringLiteral("invoiceBoldTextLabel");
    m_rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelDocType")), 2, Qt::AlignLeft, bold},
                                        {Language::translate(QStringLiteral("labelSequence")), 1, Qt::AlignLeft, bold},
                                        {Language::translate(QStringLiteral("labelSequenceNumber")), 1, Qt::AlignLeft, bold},
                                        {Language::translate(QStringLiteral("labelDate")), 2, Qt::AlignLeft, bold}});
}

// Calls beginRefresh and not the parent's shouldRefreshView, which would build company and store
// rows for this object. That work belongs to the embedded view, whose invoice flag the constructor
// sets. The order of the page is the order of the appends: template and company, document
// information, customer, line captions.
void PrintInvoiceTableViewHeaderView::shouldRefreshView()
{
    beginRefresh();
    // The embedded view must be loaded before its rows are read on the next line, or they would be
    // missing or belong to an earlier load.
    m_headerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    QList<PrintFormRow> rows = m_headerView.rows();
    rows << PrintFormRow::line(5);

    PrintInvoiceInfoTableViewCell infoCaptions;
    infoCaptions.loadAsHeader();
    rows << invoiceBlock(infoCaptions.rows(), QStringLiteral("info"));
    // Captions and values come from two separate cells because loadAsHeader clears the rows of the
    // cell it is called on.
    PrintInvoiceInfoTableViewCell info;
    info.loadWithPrintObjectForTranObject(nullptr, tranObject());
    rows << invoiceBlock(info.rows(), QStringLiteral("info"));
    rows << PrintFormRow::space(6);

    const QString bold = QStringLiteral("invoiceBoldTextLabel");
    const QString regular = QStringLiteral("invoiceRegularTextLabel");
    const auto dt = tranObject() ? tranObject()->dt() : nullptr;
    const auto customer = printedCustomerModel(dt);
    // Emptied on each refresh so that customerText() cannot return details of a customer shown
    // before.
    m_customer.clear();
    // False both without a customer and for the default customer. In either case the tax fields
    // stay out of m_customer, and the rows that would print them are skipped below.
    m_showsCustomerTaxData = customer && customer->code() != Customer::defCustomerCode();
    if (customer) {
        m_customer.insert(QStringLiteral("customerNameLabel"), customer->getCustomerDescr());
        if (m_showsCustomerTaxData) {
            m_customer.insert(QStringLiteral("customerAddressLabel"),
                              printInvoiceAddressLine(customer->address(), customer->address_nr(), customer->city()));
            m_customer.insert(QStringLiteral("customerZipLabel"), customer->zip());
            m_customer.insert(QStringLiteral("customerPhoneLabel"), customer->mobile());
            m_customer.insert(QStringLiteral("customerDoyLabel"), Doy::getDescrForDoyCode(customer->doy()));
            m_customer.insert(QStringLiteral("customerAfmLabel"), customer->afm());
            m_customer.insert(QStringLiteral("customerOccupationLabel"), customer->occupation());
        }
    }
    const QString block = QStringLiteral("customer");
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelCustomerInfo")), 1, Qt::AlignLeft, bold}},
                                     0, block);
    // The title and this name row are added even without a customer, in which case the name is
    // blank.
    rows << PrintFormRow::columnsRow({{m_customer.value(QStringLiteral("customerNameLabel")), 1, Qt::AlignLeft, regular}},
                                     0, block);
    if (m_showsCustomerTaxData) {
        rows << PrintFormRow::columnsRow({{m_customer.value(QStringLiteral("customerAddressLabel")), 1, Qt::AlignLeft, regular}},
                                         0, block);
        // Returns a caption and value pair as two columns with shares 1 and 2. Two pairs are
        // joined into one row of 1, 2, 1, 2, so each caption gets a sixth of the width and each
        // value a third, and both rows built this way line up.
        const auto captioned = [&](const QString& key, const QString& name) {
            return QList<PrintFormColumn>{{Language::translate(key), 1, Qt::AlignLeft, bold},
                                          {m_customer.value(name), 2, Qt::AlignLeft, regular}};
        };
        rows << PrintFormRow::columnsRow(captioned(QStringLiteral("labelFormZip"), QStringLiteral("customerZipLabel"))
                                             + captioned(QStringLiteral("labelFormPhone"), QStringLiteral("customerPhoneLabel")),
                                         0, block);
        rows << PrintFormRow::columnsRow(captioned(QStringLiteral("labelFormDoy"), QStringLiteral("customerDoyLabel"))
                                             + captioned(QStringLiteral("labelFormAfm"), QStringLiteral("customerAfmLabel")),
                                         0, block);
        rows << PrintFormRow::columnsRow({{m_customer.value(QStringLiteral("customerOccupationLabel")), 1, Qt::AlignLeft, regular}},
                                         0, block);
    }
    rows << PrintFormRow::space(6);
    // The line captions go last so that they stand directly above the first sold line, which is
    // printed by the same cell class.
    PrintInvoiceTableViewCell captions;
    captions.loadAsHeader();
    rows << captions.rows();
    m_rows = rows;
}

// Appends to m_priceInfo without clearing it, so the list should be empty before the call; a
// second call would give ten entries instead of five. All five are added in any case, with 0 for
// an amount that is missing or when there is no transaction.
void PrintInvoiceTableViewFooterView::preparePriceInfoWithTranObject(SalesTransactionObject* tranObject)
{
    const auto values = tranObject ? tranObject->valueAnalysis() : nullptr;
    // Packs one amount into the map that rowForPriceInfoDictionary is given in the refresh; the
    // two key names must stay in step with what that cell reads.
    const auto entry = [](const char* column, double value) {
        return QVariantMap{{QStringLiteral("column"), QString::fromLatin1(column)}, {QStringLiteral("value"), value}};
    };
    // A register document's variable lines count as lines.
    const double initial = tranObject ? tranObject->totalInitialValue() + tranObject->variableLinesValue() : 0.0;
    // With lines worth 100 and variable lines worth 20, the first entry shows 120.
    m_priceInfo << entry("labelInitialValue", initial)
                << entry("labelDiscounts", tranObject ? tranObject->totalDiscValue() : 0.0)
                << entry("labelFormNetValue", values ? values->netvalue().value_or(0) : 0.0)
                << entry("labelFormVatValue", values ? values->vatvalue().value_or(0) : 0.0)
                << entry("labelFormTotal", values ? values->totalvalue().value_or(0) : 0.0);
}

// Builds the footer from top to bottom: total quantity, VAT analysis, prices, payments, vouchers,
// notes, justification and finally the footer template.
void PrintInvoiceTableViewFooterView::shouldRefreshView()
{
    beginRefresh();
    m_footerView.loadPrintFormWithTransactionObject(printForm(), tranObject());
    // Filled only when empty, so a caller can put its own entries in through
    // priceInfoMutableArray() beforehand. Amounts already in the list are kept until someone
    // empties it.
    if (m_priceInfo.isEmpty())
        preparePriceInfoWithTranObject(tranObject());
    SalesTransactionObject* tran = tranObject();
    const QString bold = QStringLiteral("invoiceBoldTextLabel");
    const QString regular = QStringLiteral("invoiceRegularTextLabel");
    QList<PrintFormRow> rows;

    PrintInvoiceTableViewCell total;
    total.loadAsFooterWithTranObject(tran);
    rows << invoiceBlock(total.rows(), QStringLiteral("total"));

    // A null transaction gives an empty list, so the title, underline and captions of the analysis
    // still print, with no rate rows under them.
    const auto vats = tran ? tran->vatAnalysisArray() : QList<std::shared_ptr<DtVatAnalysis>>();
    const QString vatBlock = QStringLiteral("vatAnalysis");
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormVatAnalysis")), 1, Qt::AlignLeft, bold}},
                                     22, vatBlock);
    rows << PrintFormRow::line(3, vatBlock);
    PrintVatAnalysisTableViewCell vatCell;
    vatCell.setIsInvoice(true);
    rows << vatCell.loadAsHeader();
    // The block is set on the row just appended, so this has to follow its append directly; a row
    // added in between would get the name instead.
    rows.last().block = vatBlock;
    for (const auto& vat : vats) {
        rows << vatCell.rowForDtVatAnalysis(vat);
        rows.last().block = vatBlock;
    }
    // The 50 covers the title, its underline and the caption row. Three rates give 20 * 3 + 50 =
    // 110. The figure is kept for vatAnalysisViewHeight() and does not affect the rows.
    m_vatAnalysisViewHeight = RowHeight * vats.size() + 50;

    rows << PrintFormRow::space(6);
    PrintPriceAnalysisTableViewCell priceCell;
    priceCell.setIsInvoice(true);
    for (const QVariant& entry : m_priceInfo) {
        rows << priceCell.rowForPriceInfoDictionary(entry.toMap());
        rows.last().block = QStringLiteral("priceAnalysis");
    }

    PrintSimpleTableViewCell simpleCell;
    simpleCell.setIsInvoice(true);
    // The payment title is printed even when there are no payments, unlike the voucher title
    // further down.
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormPaymentMethod")), 1, Qt::AlignLeft, bold}},
                                     22);
    const auto payments = tran ? tran->ctModelsArray() : QList<std::shared_ptr<Ct>>();
    for (const auto& ct : payments) {
        rows << simpleCell.rowForObject(ct);
        rows.last().block = QStringLiteral("payway");
    }
    rows << printCardRefundByHandRows(tran, true);

    const auto vouchers = tran ? tran->redeemVoucherTranArray() : QList<std::shared_ptr<VoucherTran>>();
    // The flag is set on each refresh, so showsVoucherTitle() follows the vouchers of the
    // transaction loaded last.
    m_showsVoucherTitle = !vouchers.isEmpty();
    if (m_showsVoucherTitle)
        rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelFormVoucher")), 1, Qt::AlignLeft, bold}},
                                         22);
    for (const auto& voucher : vouchers) {
        rows << simpleCell.rowForObject(voucher);
        rows.last().block = QStringLiteral("voucherTran");
    }

    const auto dt = tran ? tran->dt() : nullptr;
    // The justification code is read from the document record, so without one the lookup is
    // skipped and the text stays empty.
    const QString justification =
        dt ? Justification::getDescrForJustification(Justification::cachedJustification(dt->justification())) : QString();
    rows << PrintFormRow::space(6);
    // Notes and justification keep their captions when the text is empty, which leaves the two
    // rows in the same place on each invoice.
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelNotes")), 1, Qt::AlignLeft, bold},
                                      {dt ? dt->notes() : QString(), 3, Qt::AlignLeft, regular}},
                                     0, QStringLiteral("notes"));
    rows << PrintFormRow::columnsRow({{Language::translate(QStringLiteral("labelJustification")), 1, Qt::AlignLeft, bold},
                                      {justification, 3, Qt::AlignLeft, regular}},
                                     0, QStringLiteral("justification"));
    // The gap is added only together with template rows, so an empty footer template does not
    // leave blank space at the end.
    if (!m_footerView.rows().isEmpty()) {
        rows << PrintFormRow::space(6);
        rows << m_footerView.rows();
    }
    m_rows = rows;
}
