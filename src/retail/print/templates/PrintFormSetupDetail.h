#pragma once

#include "db/PersistentRecord.h"
#include "retail/print/templates/RecordValueLookup.h"

#include <QMap>
#include <QStringList>

#include <memory>

class QTextDocument;

// One line of a header or footer template (synchronised, read only), and the engine that fills the
// template's column tags with values of the document being printed:
//   <column table=dt; name=b format=...>seq_nr</column>   or   <column name=x>customer.lname</column>
// The tag is replaced by <name>value</name>; a `table=custom` tag keeps its inner HTML as the value.
// A tag that finds no value becomes <name></name>: an empty value, never the reference as written.
// Replaced text is never scanned again.
class PrintFormSetupDetail : public PersistentRecord {
    TAMEIO_RECORD(PrintFormSetupDetail)
public:
    TAMEIO_TEXT(print_form_setup, setPrint_form_setup)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(note, setNote)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // Output name -> the texts found for it, in the order of the tags.
    using ColumnsDictionary = QMap<QString, QStringList>;

    // The rows of a template ordered by line; none for an empty code.
    static QList<std::shared_ptr<PrintFormSetupDetail>> fetchPrintFormSetupForPrintForm(const QString& code,
                                                                                        Error* error = nullptr);
    // The same, read once per code and then kept in the record cache.
    static QList<std::shared_ptr<PrintFormSetupDetail>> cachedPrintFormSetupForPrintForm(const QString& code);

    // The template's lines joined into one HTML text; empty when it has none.
    static QString getJoinedHtmlForPrintFormSetup(const QString& code);
    // The rendered template. Each element of `renderings` is one rendering's models (none: one rendering
    // without models); the non-empty renderings are joined with a line feed. Empty when the template has no text. `columns` gets the
    // columns dictionary of the last rendering (empty when no tag was used).
    static QString getHtmlStringForPrintFormSetup(const QString& code, const QList<TemplateModels>& renderings,
                                                  ColumnsDictionary* columns = nullptr);
    static QString getHtmlStringFrom(const QString& html, const TemplateModels& models,
                                     ColumnsDictionary* columns = nullptr);

    // A value as a template writes it, by the tag's format (decimal, percent, currency, number, date,
    // time, datetime); a date held as the database's text counts as a date.
    static QString textForValue(const QVariant& value, const QString& format);

    // HTML as a text document in a theme font ("receiptRegularTextLabel" when none is named). The
    // document loads nothing from outside (no files, no network, no images). nullptr for empty HTML.
    static std::unique_ptr<QTextDocument> getAttributedStringFromHTMLString(const QString& html,
                                                                           const QString& fontName = QString());
    static std::unique_ptr<QTextDocument> getAttributedStringForPrintFormSetup(const QString& code,
                                                                              const TemplateModels& models);
    // Templates i rendered with models i, joined; nullptr when the lists differ in length or are empty.
    static std::unique_ptr<QTextDocument> getAttributedStringForPrintFormSetupCodes(
        const QStringList& codes, const QList<TemplateModels>& models);

private:
    QList<std::shared_ptr<PrintFormSetupDetail>> m_cachedLines; // on the cache's entry of a code only
};
