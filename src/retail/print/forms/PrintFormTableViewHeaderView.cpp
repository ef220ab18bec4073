/*
 * Builds the block of rows that heads a printed form out of the header template, the logged-in
 * store, its company and the transaction's document. A refresh first lets the base class prepare
 * its template rows, then reads the records once into a table of texts keyed by label name. The
 * row builders take their texts from that table, so filling it has to come first; only the
 * company's free texts are read straight from the record. Rows collect in a local list that
 * replaces m_rows at the end, so repeated refreshes do not pile up. The invoice flag decides
 * fonts, logo side and whether document rows appear, so it must be set before the refresh.
 */
#include "retail/print/forms/PrintFormTableViewHeaderView.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Company.h"
#include "records/Document.h"
#include "records/Doy.h"
#include "records/Dt.h"
#include "records/Store.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QTextDocument>

#include <algorithm>
#include <utility>

// The base refresh has to come first, because setupHeaderView reads templateRows() and then
// overwrites m_rows with its own list.
void PrintFormTableViewHeaderView::shouldRefreshView()
{
    PrintFormTableViewHeaderFooterView::shouldRefreshView();
    setupHeaderView();
}

void PrintFormTableViewHeaderView::setupHeaderView()
{
    // The same flag picks both font names, and they are handed down as parameters so that the row
    // builders need not know which form is being printed.
    const QString regular = PrintFormFonts::regularFontName(m_isInvoice);
    const QString bold = PrintFormFonts::boldFontName(m_isInvoice);
    // The invoice header prints the document's details in its own block.
    if (m_isInvoice)
        m_showsDocumentDetails = false;
    const Qt::Alignment logoAlignment = m_isInvoice ? Qt::AlignLeft : Qt::AlignHCenter;

    // The company is found through the store's company code. Without a store there is no code to
    // look up, so both stay null and their rows drop out.
    const auto store = Store::getCachedCurrentLoggedInStore();
    const auto company = store ? Company::cachedCompanyForCode(store->company()) : nullptr;
    const auto dt = tranObject() ? tranObject()->dt() : nullptr;
    fillLabels(company, store, dt);

    QList<PrintFormRow> rows = templateRowsWithLogo(logoAlignment);
    appendCompanyAndStoreRows(rows, company, regular, bold);
    // Both conditions are needed: appendDocumentRows adds its rows whether or not the labels hold
    // text, so without a document record it would print an empty block.
    if (m_showsDocumentDetails && dt)
        appendDocumentRows(rows, bold);
    m_rows = rows;
}

// A null record leaves its keys out of the table altogether. Readers use value(), which gives an
// empty string for a missing key, so an absent record and an empty field look the same to them.
// Clearing first keeps the texts of a previously shown transaction from surviving.
void PrintFormTableViewHeaderView::fillLabels(const std::shared_ptr<Company>& company,
                                              const std::shared_ptr<Store>& store, const std::shared_ptr<Dt>& dt)
{
    m_labels.clear();
    if (company) {
        m_labels.insert(QStringLiteral("companyDescrLabel"), company->descr());
        m_labels.insert(QStringLiteral("companyFullDescrLabel"), company->fulldescr());
        m_labels.insert(QStringLiteral("companyAddressLabel"), company->getFullAddress());
        m_labels.insert(QStringLiteral("companyAfmLabel"), company->afm());
        m_labels.insert(QStringLiteral("companyDoyLabel"), Doy::getDescrForDoyCode(company->doy()));
        m_labels.insert(QStringLiteral("companyPhoneLabel"), company->phone1());
    }
    if (store) {
        m_labels.insert(QStringLiteral("storeDescrLabel"), store->descr());
        m_labels.insert(QStringLiteral("storePhoneLabel"), store->phone());
    }
    if (dt) {
        // The document model can be missing even when the transaction record exists; its
        // description is then stored as an empty text.
        const auto document = dt->documentModel();
        m_labels.insert(QStringLiteral("documentDescrLabel"), document ? document->getDocumentDescrForPrint() : QString());
        m_labels.insert(QStringLiteral("documentSeqLabel"), dt->seq());
        // The test is whether a number is present, not whether it is nonzero, so a number of 0
        // would still be printed.
        m_labels.insert(QStringLiteral("documentSeqNrLabel"),
                        dt->seq_nr() ? PrintFormFormatters::current().number.stringFromNumber(double(*dt->seq_nr()))
                                     : QString());
        // The customer reads the date and time as every other printed date, not the stored text.
        m_labels.insert(QStringLiteral("dateLabel"),
                        dt->curdate().isValid()
                            ? GlobalFormatters::displayDateTimeFormatter().stringFromDate(dt->curdate())
                            : QString());
    }
}

// The template rows the base built; the logo moves to the left in the invoice form.
QList<PrintFormRow> PrintFormTableViewHeaderView::templateRowsWithLogo(Qt::Alignment logoAlignment) const
{
    QList<PrintFormRow> rows;
    // Each row is copied, so the new alignment affects only the returned list and not the base's
    // rows. Every image row gets it, whatever alignment the template gave.
    for (PrintFormRow row : templateRows()) {
        if (row.kind == PrintFormRow::Image)
            row.imageAlignment = logoAlignment;
        rows << row;
    }
    return rows;
}

// Adds the company rows, then the free texts, then the store rows, and leaves out a row whose text
// is empty. The company record is passed only for its free texts; the other texts come from
// m_labels.
void PrintFormTableViewHeaderView::appendCompanyAndStoreRows(QList<PrintFormRow>& rows,
                                                             const std::shared_ptr<Company>& company,
                                                             const QString& regular, const QString& bold) const
{
    const auto centred = [&](const QString& name, const QString& font) {
        const QString text = m_labels.value(name);
        if (!text.isEmpty())
            rows << PrintFormRow::columnsRow({{text, 1, Qt::AlignHCenter, font}}, 0, QStringLiteral("company"));
    };
    // Every caption stands on one line (a caption broken around its value reads as two), all as wide as the
    // widest shown so that the values start under each other.
    const QList<std::pair<QString, QString>> captions{
        {QStringLiteral("labelFormAddress"), QStringLiteral("companyAddressLabel")},
        {QStringLiteral("labelFormAfm"), QStringLiteral("companyAfmLabel")},
        {QStringLiteral("labelFormDoy"), QStringLiteral("companyDoyLabel")},
        {QStringLiteral("labelFormPhone"), QStringLiteral("companyPhoneLabel")},
        {QStringLiteral("labelFormStoreDescr"), QStringLiteral("storeDescrLabel")},
        {QStringLiteral("labelFormStorePhone"), QStringLiteral("storePhoneLabel")}};
    // Captions are measured in the bold font because they are printed in it. One whose value is
    // empty does not count, so a long caption that is not shown cannot push the values to the
    // right. With shown captions 40 and 25 wide, both get 40. A caption printed below but absent
    // from the list would not be measured.
    qreal captionWidth = 0;
    for (const auto& [captionKey, name] : captions)
        if (!m_labels.value(name).isEmpty())
            captionWidth = std::max(captionWidth, PrintFormRow::oneLineWidth(Language::translate(captionKey), bold));
    // The caption carries the common width worked out above, so this lambda must stay after the
    // measuring loop.
    const auto captioned = [&](const QString& captionKey, const QString& name, const QString& block) {
        const QString text = m_labels.value(name);
        if (!text.isEmpty())
            rows << PrintFormRow::columnsRow({{Language::translate(captionKey), 1, Qt::AlignLeft, bold, captionWidth},
                                              {text, 2.4, Qt::AlignLeft, regular}},
                                             0, block);
    };
    centred(QStringLiteral("companyDescrLabel"), bold);
    centred(QStringLiteral("companyFullDescrLabel"), regular);
    captioned(QStringLiteral("labelFormAddress"), QStringLiteral("companyAddressLabel"), QStringLiteral("company"));
    captioned(QStringLiteral("labelFormAfm"), QStringLiteral("companyAfmLabel"), QStringLiteral("company"));
    captioned(QStringLiteral("labelFormDoy"), QStringLiteral("companyDoyLabel"), QStringLiteral("company"));
    captioned(QStringLiteral("labelFormPhone"), QStringLiteral("companyPhoneLabel"), QStringLiteral("company"));
    if (company) {
        const QString freeTexts = company->getCombinedFreeTexts();
        // Text made up only of blanks or line breaks counts as empty; otherwise it would print as
        // a blank gap between company and store.
        if (!freeTexts.trimmed().isEmpty()) {
            // HTML treats a plain line break as a space, so each one becomes a br tag to keep the
            // lines apart. The replacement works on a copy because replace() changes the string in
            // place.
            std::shared_ptr<QTextDocument> doc(PrintFormSetupDetail::getAttributedStringFromHTMLString(
                QString(freeTexts).replace(u'\n', QStringLiteral("<br>")), regular));
            if (doc) {
                // The default font covers the parts of the text whose markup names no font of its
                // own.
                doc->setDefaultFont(PrintFormFonts::font(regular));
                rows << PrintFormRow::richText(doc, QStringLiteral("company"));
            }
        }
    }
    captioned(QStringLiteral("labelFormStoreDescr"), QStringLiteral("storeDescrLabel"), QStringLiteral("store"));
    captioned(QStringLiteral("labelFormStorePhone"), QStringLiteral("storePhoneLabel"), QStringLiteral("store"));
}

// Unlike the company rows, these are added even when a text is empty, so the block keeps its shape
// for a document without a number or a valid date.
void PrintFormTableViewHeaderView::appendDocumentRows(QList<PrintFormRow>& rows, const QString& bold) const
{
    rows << PrintFormRow::space(4, QStringLiteral("document"));
    rows << PrintFormRow::columnsRow({{m_labels.value(QStringLiteral("documentDescrLabel")), 1, Qt::AlignHCenter, bold}},
                                     0, QStringLiteral("document"));
    // The shares add up to 4.4, so the date gets 2.4 of them, a little over half the row, and
    // series and number split the rest evenly.
    rows << PrintFormRow::columnsRow({{m_labels.value(QStringLiteral("documentSeqLabel")), 1, Qt::AlignLeft, bold},
                                      {m_labels.value(QStringLiteral("documentSeqNrLabel")), 1, Qt::AlignLeft, bold},
                                      {m_labels.value(QStringLiteral("dateLabel")), 2.4, Qt::AlignRight, bold}},
                                     0, QStringLiteral("document"));
}
