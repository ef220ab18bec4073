#pragma once

#include "retail/print/forms/PrintFormTableViewHeaderFooterView.h"

#include <QHash>

#include <memory>

class Company;
class Dt;
class Store;

// The block at the top of every printed page: the header template and logo, the company (name, full name,
// address, VAT number, tax office, phone, free texts), the store (name, phone) and the document (type,
// series, number, date). The invoice form uses the invoice fonts, does not centre the logo and leaves the
// document's details to the invoice header.
class PrintFormTableViewHeaderView : public PrintFormTableViewHeaderFooterView {
public:
    PrintFormTableViewHeaderView() { setIsHeaderView(true); }

    bool isInvoice() const { return m_isInvoice; }
    void setIsInvoice(bool invoice) { m_isInvoice = invoice; }

    // The texts of the data labels, by outlet name ("companyDoyLabel" ...), as last filled.
    QString labelText(const QString& name) const { return m_labels.value(name); }
    bool showsDocumentDetails() const { return m_showsDocumentDetails; }

protected:
    void shouldRefreshView() override;
    void setupHeaderView();

private:
    void fillLabels(const std::shared_ptr<Company>& company, const std::shared_ptr<Store>& store,
                    const std::shared_ptr<Dt>& dt);
    QList<PrintFormRow> templateRowsWithLogo(Qt::Alignment logoAlignment) const;
    void appendCompanyAndStoreRows(QList<PrintFormRow>& rows, const std::shared_ptr<Company>& company,
                                   const QString& regular, const QString& bold) const;
    void appendDocumentRows(QList<PrintFormRow>& rows, const QString& bold) const;

    bool m_isInvoice = false;
    bool m_showsDocumentDetails = true;
    QHash<QString, QString> m_labels;
};
