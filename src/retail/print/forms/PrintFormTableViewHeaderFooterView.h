#pragma once

#include "retail/print/forms/PrintFormRow.h"

#include <memory>

class PrintForm;
class SalesTransactionObject;

// The base of every header and footer: the print form's header (or footer) template filled from the
// document, and its logo. A view is rebuilt only when it is given another print form or document, so a
// table that repeats its header above every voucher builds it once.
class PrintFormTableViewHeaderFooterView {
public:
    virtual ~PrintFormTableViewHeaderFooterView() = default;

    void loadPrintFormWithTransactionObject(const std::shared_ptr<PrintForm>& printForm,
                                            SalesTransactionObject* tranObject);

    std::shared_ptr<PrintForm> printForm() const { return m_printForm; }
    SalesTransactionObject* tranObject() const { return m_tranObject; }
    bool isHeaderView() const { return m_isHeaderView; }
    bool didLoadOnce() const { return m_didLoadOnce; }
    // How many times the content was built (a reused view is not built again).
    int refreshCount() const { return m_refreshCount; }

    // What the view prints, in order.
    const QList<PrintFormRow>& rows() const { return m_rows; }
    // The template's text and the logo's presence, as last built.
    QString templateText() const { return m_templateText; }
    bool hasLogo() const { return m_hasLogo; }

    // The logo's height on the page when the form names one.
    static constexpr qreal LogoHeight = 60;

protected:
    // Rebuilds the content: the base makes the template and logo rows; a layout calls it first, then adds
    // its own rows.
    virtual void shouldRefreshView();
    // The two halves of the base's refresh: a composite layout whose embedded blocks print the template
    // starts its refresh without building the template a second time.
    void beginRefresh();
    void buildTemplateRows();
    virtual void didLoadForFirstTime() { m_didLoadOnce = true; }
    void setIsHeaderView(bool header) { m_isHeaderView = header; }

    // The template and logo rows the base built, for a layout that places them itself.
    QList<PrintFormRow> templateRows() const { return m_templateRows; }

    QList<PrintFormRow> m_rows;

private:
    std::shared_ptr<PrintForm> m_printForm;
    SalesTransactionObject* m_tranObject = nullptr;
    bool m_isHeaderView = false;
    bool m_didLoadOnce = false;
    int m_refreshCount = 0;
    QList<PrintFormRow> m_templateRows;
    QString m_templateText;
    bool m_hasLogo = false;
};

// The plain footer: the print form's footer template and logo.
class PrintFormTableViewFooterView : public PrintFormTableViewHeaderFooterView {
};

// A logo by its name in the store's images: an empty image when the name is empty or unknown.
QImage printFormLogoImage(const QString& name, qreal height, QSizeF* size);
