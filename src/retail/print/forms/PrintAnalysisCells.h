#pragma once

#include "retail/print/forms/PrintFormRow.h"

#include <QVariantMap>

#include <memory>

class DtVatAnalysis;
class PersistentRecord;
class SalesTransactionObject;

// Under the payments of a cancellation paid back to cards: the refund the cashier makes on the card
// terminal by hand (the terminal takes sales only). Nothing for any other document.
QList<PrintFormRow> printCardRefundByHandRows(SalesTransactionObject* tran, bool isInvoice);

// The rows of the inner tables of the receipt and invoice footers, each 20 units high: the VAT analysis
// (rate, VAT amount, net amount), the price analysis (caption, amount) and the payments and redeemed
// vouchers (description, amount). `isInvoice` switches them to the invoice fonts.
class PrintVatAnalysisTableViewCell {
public:
    static constexpr qreal RowHeight = 20;
    void setIsInvoice(bool invoice) { m_isInvoice = invoice; }
    PrintFormRow loadAsHeader() const;
    PrintFormRow rowForDtVatAnalysis(const std::shared_ptr<DtVatAnalysis>& vat) const;

private:
    bool m_isInvoice = false;
};

class PrintPriceAnalysisTableViewCell {
public:
    // A price entry: "column" the caption's translation key, "value" the amount.
    void setIsInvoice(bool invoice) { m_isInvoice = invoice; }
    PrintFormRow rowForPriceInfoDictionary(const QVariantMap& priceInfo) const;

private:
    bool m_isInvoice = false;
};

class PrintSimpleTableViewCell {
public:
    void setIsInvoice(bool invoice) { m_isInvoice = invoice; }
    // A payment row (Ct): its payment way and amount; a redeemed voucher: its code and its amount or
    // percentage; anything else prints two empty texts.
    PrintFormRow rowForObject(const std::shared_ptr<PersistentRecord>& object) const;

private:
    bool m_isInvoice = false;
};
