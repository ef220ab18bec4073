#pragma once

#include "retail/print/forms/PrintFormTableViewCell.h"
#include "retail/print/forms/PrintFormTableViewFooterView.h"
#include "retail/print/forms/PrintFormTableViewHeaderView.h"

#include <QVariantList>

class Customer;

// The till receipt ("PrintReceipt"): a header with the header block, the customer and the column captions;
// a row per line (code, quantity, price, discount, VAT, value, then the description); a footer with the
// totals, the VAT analysis, the price analysis, the payments, the redeemed vouchers and the footer template.

class PrintReceiptTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    // The caption row of the same columns, with its underline.
    void loadAsHeader();
    // The total row: total quantity and the document's final value.
    void loadAsFooterWithTranObject(SalesTransactionObject* tranObject);
};

class PrintReceiptTableViewHeaderView : public PrintFormTableViewHeaderView {
public:
    const PrintFormTableViewHeaderView& headerView() const { return m_headerView; }

protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewHeaderView m_headerView;
};

class PrintReceiptTableViewFooterView : public PrintFormTableViewFooterView {
public:
    static constexpr qreal RowHeight = 20;

    // The three price entries, built on the first refresh and kept.
    QVariantList& priceInfoMutableArray() { return m_priceInfo; }
    void preparePriceInfoWithTranObject(SalesTransactionObject* tranObject);

    // The heights the layout gives its blocks: VAT analysis 20 a row + 50, the others 20 a row.
    qreal vatAnalysisViewHeight() const { return m_vatAnalysisViewHeight; }
    qreal paywayTableViewHeight() const { return m_paywayTableViewHeight; }
    qreal priceAnalysisTableViewHeight() const { return m_priceAnalysisTableViewHeight; }
    qreal voucherTranTableViewHeight() const { return m_voucherTranTableViewHeight; }
    bool showsVoucherTitle() const { return m_showsVoucherTitle; }

protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewFooterView m_footerView;
    QVariantList m_priceInfo;
    qreal m_vatAnalysisViewHeight = 0;
    qreal m_paywayTableViewHeight = 0;
    qreal m_priceAnalysisTableViewHeight = 0;
    qreal m_voucherTranTableViewHeight = 0;
    bool m_showsVoucherTitle = false;
};

// The address of a customer as one text: street and number, area, city, postal code, those present.
namespace CustParamAddress {
QString getFullDescriptionOfAddressForModel(const std::shared_ptr<Customer>& customer);
}
