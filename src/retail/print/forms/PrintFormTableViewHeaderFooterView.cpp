/*
 * Builds the rows a form's header or footer prints from its template and logo. Loading compares
 * the form and document with those held and refreshes only on a difference; the refresh clears the
 * old content, then fills the template from the document's records and sets the logo beside it.
 * Logo images are rendered once per name and height and shared by all views through a static map.
 */
#include "retail/print/forms/PrintFormTableViewHeaderFooterView.h"

#include "core/Theme.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/Store.h"
#include "retail/print/PrintForm.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QTextDocument>

void PrintFormTableViewHeaderFooterView::loadPrintFormWithTransactionObject(const std::shared_ptr<PrintForm>& printForm,
                                                                           SalesTransactionObject* tranObject)
{
    // Only the pointers are compared, so changes inside the same form or document do not cause a
    // rebuild. While either is null, every load rebuilds.
    const bool refresh = !m_printForm || !m_tranObject || printForm != m_printForm || tranObject != m_tranObject;
    m_printForm = printForm;
    m_tranObject = tranObject;
    if (refresh)
        shouldRefreshView();
    // Runs after the first refresh, so the rows already exist. An override has to call the base
    // version, which sets the flag, or it runs again on each load.
    if (!m_didLoadOnce)
        didLoadForFirstTime();
}

// The order matters: clearing comes first, and buildTemplateRows then assigns the whole row list,
// so a layout adds its own rows only after both.
void PrintFormTableViewHeaderFooterView::shouldRefreshView()
{
    beginRefresh();
    buildTemplateRows();
}

void PrintFormTableViewHeaderFooterView::beginRefresh()
{
    ++m_refreshCount;
    m_rows.clear();
    m_templateRows.clear();
    m_templateText.clear();
    m_hasLogo = false;
}

void PrintFormTableViewHeaderFooterView::buildTemplateRows()
{
    if (!m_printForm)
        return;
    // The header flag picks the form's fields here, so a view has to set it before its first load.
    const QString code = m_isHeaderView ? m_printForm->header_code() : m_printForm->footer_code();
    const QString logo = m_isHeaderView ? m_printForm->header_logo() : m_printForm->footer_logo();

    // The logo stands above a header's text and below a footer's.
    QSizeF logoSize;
    const QImage logoImage = printFormLogoImage(logo, LogoHeight, &logoSize);
    const PrintFormRow logoRow = PrintFormRow::imageRow(logoImage, logoSize, Qt::AlignHCenter, QStringLiteral("logo"));
    m_hasLogo = !logoImage.isNull();

    std::shared_ptr<QTextDocument> text;
    if (!code.isEmpty()) {
        // Without a document the list stays empty, and the template is still processed with no
        // models.
        TemplateModels models;
        if (m_tranObject && m_tranObject->dt()) {
            const auto dt = m_tranObject->dt();
            models << TemplateModel(dt);
            if (const auto customer = printedCustomerModel(dt))
                models << TemplateModel(customer);
            if (const auto document = dt->documentModel())
                models << TemplateModel(document);
            if (const auto store = Store::getCachedCurrentLoggedInStore())
                models << TemplateModel(store);
        }
        text = std::shared_ptr<QTextDocument>(PrintFormSetupDetail::getAttributedStringForPrintFormSetup(code, models));
    }
    if (text)
        m_templateText = text->toPlainText();

    if (m_isHeaderView && m_hasLogo)
        m_templateRows << logoRow;
    // A template that comes out as nothing but white space gets no row, so it leaves no gap on the
    // page; templateText still returns it.
    if (text && !m_templateText.trimmed().isEmpty())
        m_templateRows << PrintFormRow::richText(text, QStringLiteral("template"));
    if (!m_isHeaderView && m_hasLogo)
        m_templateRows << logoRow;
    // The separate copy stays as the base built it when a layout changes m_rows, so templateRows
    // can still hand it out.
    m_rows = m_templateRows;
}

QImage printFormLogoImage(const QString& name, qreal height, QSizeF* size)
{
    // The size is reset first, so a caller gets an empty one on each failing path. The pointer may
    // be null.
    if (size)
        *size = {};
    const QString path = name.isEmpty() ? QString() : Theme::imagePath(name);
    if (path.isEmpty())
        return {};
    // A logo is drawn from its vector file once per size and kept: every receipt prints it.
    struct CachedLogo {
        QImage image;
        QSizeF size;
    };
    static QHash<QString, CachedLogo> logos;
    // The height is part of the key, so one logo at two heights has two entries.
    const QString key = name + QLatin1Char('@') + QString::number(height);
    if (const auto found = logos.constFind(key); found != logos.constEnd()) {
        if (size)
            *size = found->size;
        return found->image;
    }
    const QIcon icon(path);
    // An icon that reports no sizes is taken as 240 by 80. The second check also keeps a zero
    // height out of the division below.
    QSize natural = icon.availableSizes().value(0, QSize(240, 80));
    if (natural.isEmpty())
        natural = QSize(240, 80);
    // The width follows the proportions: 240 by 80 at height 60 is shown at 180 by 60 and rendered
    // at 360 by 120.
    const QSizeF shown(height * natural.width() / natural.height(), height);
    // Rendered at twice the page's units so that a 203 dpi printer gets a crisp logo.
    const QImage image = icon.pixmap((shown * 2).toSize()).toImage();
    // A failed rendering is not stored, so the next call tries again.
    if (image.isNull())
        return {};
    logos.insert(key, {image, shown});
    if (size)
        *size = shown;
    return image;
}
