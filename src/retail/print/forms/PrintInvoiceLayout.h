#pragma once

#include "retail/print/forms/PrintFormTableViewCell.h"
#include "retail/print/forms/PrintFormTableViewFooterView.h"
#include "retail/print/forms/PrintFormTableViewHeaderView.h"

#include <QHash>
#include <QVariantList>

// The invoice page ("PrintInvoice"): the header block in its invoice form, the document's information row,
// the customer with its tax data and the column captions; a row per line with the description in a column of
// its own; a footer with the total quantity, the VAT analysis, five price rows, the payments, the redeemed
// vouchers, the notes, the justification and the footer template.

class PrintInvoiceTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    void loadAsHeader();
    // The total row: the total quantity only; the amounts are in the price analysis.
    void loadAsFooterWithTranObject(SalesTransactionObject* tranObject);
};

// The document's type, series, number and date, under their captions.
class PrintInvoiceInfoTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
    void loadAsHeader();
};

class PrintInvoiceTableViewHeaderView : public PrintFormTableViewHeaderView {
public:
    PrintInvoiceTableViewHeaderView() { m_headerView.setIsInvoice(true); }
    const PrintFormTableViewHeaderView& headerView() const { return m_headerView; }
    // The customer block's texts by outlet name ("customerAddressLabel" ...), as last filled.
    QString customerText(const QString& name) const { return m_customer.value(name); }
    // The default customer prints its title and description only.
    bool showsCustomerTaxData() const { return m_showsCustomerTaxData; }

protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewHeaderView m_headerView;
    QHash<QString, QString> m_customer;
    bool m_showsCustomerTaxData = false;
};

class PrintInvoiceTableViewFooterView : public PrintFormTableViewFooterView {
public:
    static constexpr qreal RowHeight = 20;
    QVariantList& priceInfoMutableArray() { return m_priceInfo; }
    void preparePriceInfoWithTranObject(SalesTransactionObject* tranObject);
    qreal vatAnalysisViewHeight() const { return m_vatAnalysisViewHeight; }
    bool showsVoucherTitle() const { return m_showsVoucherTitle; }

protected:
    void shouldRefreshView() override;

private:
    PrintFormTableViewFooterView m_footerView;
    QVariantList m_priceInfo;
    qreal m_vatAnalysisViewHeight = 0;
    bool m_showsVoucherTitle = false;
};

// The invoice's address line: street, " number" when there is one, ", city" when there is one; empty
// without a street.
QString printInvoiceAddressLine(const QString& street, const QString& number, const QString& city);
