/*
 * Turns the stored lines of a print template into a filled page, either as HTML text or as a text
 * document ready to lay out. Rows are read per template code and kept in the record cache, joined
 * into one HTML text, then scanned once from left to right while each column tag is swapped for a
 * value. The models passed in supply those values through RecordValueLookup, and the tag's format
 * decides how they are written. The same scan fills a dictionary of the texts found per output
 * name. The document builders wrap the finished HTML in a themed page and strip its images.
 */
#include "retail/print/templates/PrintFormSetupDetail.h"

#include "core/DateFormatter.h"
#include "core/GlobalFormatters.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "core/TextMethods.h"
#include "core/Theme.h"
#include "db/DatabaseConnection.h"

#include <QFontInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TAMEIO_DEFINE_RECORD(PrintFormSetupDetail, {.table = "print_form_setup_detail",
                                            .primaryKey = {"print_form_setup", "line"},
                                            .notNull = {"print_form_setup", "line", "note"}})

namespace {

// Kept without the closing bracket because attributes may follow; the scan looks for that bracket
// separately.
const QString kColumnOpen = QStringLiteral("<column");
const QString kColumnClose = QStringLiteral("</column>");

struct ColumnTagAttributes {
    QString table;
    QString name;
    QString format;
};

// "table=dt; name = \"b\"; format=decimal": pairs split at their first "=", blanks around keys and values
// ignored, double quotes removed from values; unknown keys and pairs without "=" ignored.
ColumnTagAttributes parseColumnTagAttributes(const QString& text)
{
    ColumnTagAttributes out;
    for (const QString& pair : text.split(QLatin1Char(';'))) {
        // Only the first equals sign splits the pair, so a value may hold further ones.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = pair.left(eq).trimmed();
        // Quotes go before the trim, so blanks just inside the quotes are dropped too. Table and
        // format are lowered afterwards, while the name keeps its case because it becomes the
        // output name and the dictionary key.
        const QString value = pair.mid(eq + 1).remove(QLatin1Char('"')).trimmed();
        if (key == QLatin1String("table"))
            out.table = value.toLower();
        else if (key == QLatin1String("name"))
            out.name = value;
        else if (key == QLatin1String("format"))
            out.format = value.toLower();
    }
    return out;
}

// The name a model is asked for: after "<its table>." for a record when the reference has a point;
// the whole reference for a plain model, or for the record of the tag's table.
QString lookupNameForModel(const TemplateModel& model, const QString& inner, const QString& tagTable)
{
    // With a record of table customer, the reference customer.lname has the prefix "customer." at
    // 0 and gives lname. A record of another table gives an empty name, which the caller takes as
    // "not this model".
    if (inner.contains(QLatin1Char('.')) && model.isRecord()) {
        const QString prefix = RecordValueLookup::tableNameForRecord(*model.record) + QLatin1Char('.');
        const qsizetype at = inner.indexOf(prefix);
        return at < 0 ? QString() : inner.mid(at + prefix.size());
    }
    // A plain model is asked for the whole reference, point included, and the tag's table is not
    // compared.
    if (!model.isRecord())
        return inner;
    // Without a point the reference does not say whose column it is, so a record answers only when
    // the tag names its table. The tag's table was lowered when parsed, hence the lowering here.
    return !tagTable.isEmpty() && tagTable == RecordValueLookup::tableNameForRecord(*model.record).toLower() ? inner
                                                                                                        : QString();
}

// A line that holds table markup gets no "<br>" before it.
bool noteHoldsTableMarkup(const QString& note)
{
    static const QStringList marks = {QStringLiteral("<br>"), QStringLiteral("<table"), QStringLiteral("</table>"),
                                      QStringLiteral("<td"),  QStringLiteral("</td>"),   QStringLiteral("<tr"),
                                      QStringLiteral("</tr>")};
    const QString lower = note.toLower();
    for (const QString& mark : marks)
        if (lower.contains(mark))
            return true;
    return false;
}

// A text document that never fetches what the HTML points at: a template or a free text holding
// <img src="http://..."> or a file path must not reach the network or the disk.
class OfflineTextDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Nothing is fetched, so no image of the HTML can be had: each prints nothing, never a "missing image" mark
// in its place.
void removeImages(QTextDocument& document)
{
    // Positions are gathered first and the text is cut afterwards, because editing the document
    // while walking its blocks and fragments would upset the iterators.
    QList<QPair<int, int>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.length()});
        }
    }
    QTextCursor cursor(&document);
    // Removal runs from the last image to the first so that the positions still to come stay
    // right. With images of length 1 at 5 and 12, cutting 5 first would move the other to 11.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

QList<std::shared_ptr<PrintFormSetupDetail>> PrintFormSetupDetail::fetchPrintFormSetupForPrintForm(const QString& code,
                                                                                                   Error* error)
{
    if (code.isEmpty())
        return {};
    // The order by line matters: the join below puts the notes together in the order the rows
    // arrive.
    return DatabaseConnection::appDBConnection().queryAs<PrintFormSetupDetail>(
        QStringLiteral("SELECT * FROM print_form_setup_detail WHERE print_form_setup = ? ORDER BY line"), {code},
        error);
}

QList<std::shared_ptr<PrintFormSetupDetail>> PrintFormSetupDetail::cachedPrintFormSetupForPrintForm(const QString& code)
{
    if (code.isEmpty())
        return {};
    auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
    // The cache is keyed by template code, not by a row's own key. Its entry is an otherwise blank
    // record of this class that only carries the list of lines, so it must not be taken for a
    // template row.
    if (const auto it = cache.constFind(code); it != cache.constEnd())
        return std::static_pointer_cast<PrintFormSetupDetail>(it.value())->m_cachedLines;
    auto entry = create();
    // A code without rows gets an entry with an empty list, so it is not queried again. Rows
    // changed later in the database show only once the entry has left the cache.
    entry->m_cachedLines = fetchPrintFormSetupForPrintForm(code);
    allCachedModelsForClassMutableDictionary(staticRecordClass()).insert(code, entry);
    return entry->m_cachedLines;
}

QString PrintFormSetupDetail::getJoinedHtmlForPrintFormSetup(const QString& code)
{
    QString html;
    for (const auto& row : cachedPrintFormSetupForPrintForm(code)) {
        // An empty note is dropped with its line break, so it leaves no blank line on paper.
        const QString note = row->note();
        if (note.isEmpty())
            continue;
        // Only the incoming note is checked for markup, not the one before it. Notes A, B and a
        // table row give A, a break and a line feed, B, a line feed alone, then the row; a break
        // inside table markup would disturb the table.
        if (!html.isEmpty() && !noteHoldsTableMarkup(note))
            html += QStringLiteral("<br>");
        if (!html.isEmpty())
            html += QLatin1Char('\n');
        html += note;
    }
    return html;
}

QString PrintFormSetupDetail::getHtmlStringForPrintFormSetup(const QString& code,
                                                             const QList<TemplateModels>& renderings,
                                                             ColumnsDictionary* columns)
{
    // Cleared before anything else, so an early return leaves an empty dictionary and not the
    // caller's earlier content.
    if (columns)
        columns->clear();
    const QString html = getJoinedHtmlForPrintFormSetup(code);
    if (html.isEmpty())
        return html;
    QStringList rendered;
    // Without models every reference is unanswered: the template is still rendered, never printed raw.
    const QList<TemplateModels> each = renderings.isEmpty() ? QList<TemplateModels>{TemplateModels()} : renderings;
    // Each rendering starts from the same unfilled HTML, so values of one set of models cannot
    // leak into the next. The dictionary is replaced on each pass, not merged.
    for (const TemplateModels& models : each) {
        ColumnsDictionary found;
        const QString text = getHtmlStringFrom(html, models, &found);
        if (!text.isEmpty())
            rendered << text;
        if (columns)
            *columns = found;
    }
    return rendered.join(QLatin1Char('\n'));
}

QString PrintFormSetupDetail::getHtmlStringFrom(const QString& html, const TemplateModels& models,
                                                ColumnsDictionary* columns)
{
    if (columns)
        columns->clear();
    if (html.isEmpty())
        return html;
    ColumnsDictionary found;
    // The page is written anew as the template is read: a replacement made in place would move the rest of
    // a long template once per tag.
    const QString& text = html;
    QString out;
    out.reserve(html.size() + html.size() / 2);
    qsizetype position = 0;
    // Everything before position has already been written to out. A tag lacking its closing
    // bracket or its end tag stops the loop, and the copy after it writes the rest as it stands.
    while (position < text.size()) {
        const qsizetype open = text.indexOf(kColumnOpen, position, Qt::CaseInsensitive);
        if (open < 0)
            break;
        // The first closing bracket ends the opening tag, so an attribute value cannot contain
        // one. For a tag at 0 with the attribute name=b around seq_nr, openEnd is 14, the
        // attribute text is the 7 characters from 7, inner starts at 15, close is 21 and tagEnd is
        // 30.
        const qsizetype openEnd = text.indexOf(QLatin1Char('>'), open + kColumnOpen.size());
        if (openEnd < 0)
            break;
        const qsizetype close = text.indexOf(kColumnClose, openEnd + 1, Qt::CaseInsensitive);
        if (close < 0)
            break;
        const ColumnTagAttributes attributes =
            parseColumnTagAttributes(text.mid(open + kColumnOpen.size(), openEnd - open - kColumnOpen.size()));
        const QString inner = text.mid(openEnd + 1, close - openEnd - 1);
        const qsizetype tagEnd = close + kColumnClose.size();
        // The fallback name serves both as the output element and as the dictionary key, so all
        // unnamed tags share one list.
        const QString name = attributes.name.isEmpty() ? QStringLiteral("column") : attributes.name;
        // A reference no model answers (a customer on a document without one) prints as an empty value:
        // the page never shows a tag's insides.
        QString replacement = inner.isEmpty() ? text.mid(open, tagEnd - open) : QStringLiteral("<%1></%1>").arg(name);

        // A tag with nothing inside is copied through unchanged and leaves no entry in the
        // dictionary.
        if (!inner.isEmpty()) {
            // Indexing creates the entry at once, so a reference that finds no value still shows
            // up, with an empty list. Tags sharing a name append to the same list.
            QStringList& values = found[name];
            if (attributes.table == QLatin1String("custom")) {
                // A literal: its HTML is the back office's own markup and prints as written.
                replacement = QStringLiteral("<%1>%2</%1>").arg(name, inner);
                // The page keeps the markup of the literal, while the dictionary gets its text
                // with the HTML stripped.
                values << stringByStrippingHTML(inner);
            } else {
                // Models are tried in the order given and the first answer wins, so the order of
                // the list decides between two that know the same name.
                for (const TemplateModel& model : models) {
                    const QString lookup = lookupNameForModel(model, inner, attributes.table);
                    const auto value = lookup.isEmpty() ? std::nullopt : RecordValueLookup::valueForName(model, lookup);
                    // Only a missing answer moves on to the next model. A column that exists but
                    // holds null counts as an answer: it ends the search and adds an empty text to
                    // the list.
                    if (!value)
                        continue;
                    const QString valueText = textForValue(*value, attributes.format);
                    // Values are data (a customer's name, a free text): escaped in the page, raw for the server.
                    replacement = QStringLiteral("<%1>%2</%1>").arg(name, valueText.toHtmlEscaped());
                    values << valueText;
                    break;
                }
            }
        }
        // Text up to the tag, then the replacement, then the jump past the tag: position must move
        // last, since the copy still needs its old value.
        out += QStringView(text).mid(position, open - position);
        out += replacement;
        position = tagEnd;
    }
    // Copies what follows the last tag; for a template without tags position is still 0 and this
    // is the whole text.
    out += QStringView(text).mid(position);
    if (columns)
        *columns = found;
    return out;
}

QString PrintFormSetupDetail::textForValue(const QVariant& value, const QString& format)
{
    // Lowered here as well, because callers other than the tag scan may pass a format in any case.
    const QString f = format.toLower();
    // The type is tested before the format, so a number tagged with a date format falls through to
    // the plain number text.
    if (RecordValueLookup::isNumber(value)) {
        const double number = value.toDouble();
        // Numbers on paper keep the store's format.
        if (f == QLatin1String("decimal") || f == QLatin1String("dec"))
            return PrintFormFormatters::current().decimal.stringFromNumber(number);
        // The value is held in percent units and the formatter is handed a fraction: 24 goes in as
        // 0.24.
        if (f == QLatin1String("percent"))
            return PrintFormFormatters::current().percent.stringFromNumber(number / 100.0);
        if (f == QLatin1String("currency"))
            return PrintFormFormatters::current().currency.stringFromNumber(number);
        if (f == QLatin1String("number"))
            return PrintFormFormatters::current().number.stringFromNumber(number);
        return RecordValueLookup::plainNumberText(value);
    }
    QDateTime date;
    if (value.typeId() == QMetaType::QDateTime) {
        date = value.toDateTime();
    } else if (value.typeId() == QMetaType::QString) {
        // A text under a number format is returned as it is, even when it looks like a number;
        // only the three date formats make it worth parsing.
        const bool wantsDate = f == QLatin1String("date") || f == QLatin1String("time") || f == QLatin1String("datetime");
        if (!wantsDate)
            return value.toString();
        // The database keeps dates as text; a text that is not one prints unchanged.
        date = GlobalFormatters::dbDateTimeFormatter().dateFromString(value.toString());
        if (!date.isValid())
            return value.toString();
    } else {
        // Types that are neither number, text nor date and time, an invalid value among them,
        // print as nothing.
        return QString();
    }
    if (!date.isValid())
        return QString();
    if (f == QLatin1String("datetime"))
        return QStringLiteral("%1 %2").arg(GlobalFormatters::displayDateFormatter().stringFromDate(date),
                                           GlobalFormatters::displayTimeFormatter().stringFromDate(date));
    if (f == QLatin1String("date"))
        return GlobalFormatters::displayDateFormatter().stringFromDate(date);
    if (f == QLatin1String("time"))
        return GlobalFormatters::displayTimeFormatter().stringFromDate(date);
    // Reached only by a real date value whose tag has no date format, since texts without one have
    // returned above.
    return GlobalFormatters::dbDateTimeFormatter().stringFromDate(date);
}

std::unique_ptr<QTextDocument> PrintFormSetupDetail::getAttributedStringFromHTMLString(const QString& html,
                                                                                      const QString& fontName)
{
    if (html.isEmpty())
        return nullptr;
    const QFont font = Theme::font(fontName.isEmpty() ? QStringLiteral("receiptRegularTextLabel") : fontName);
    // Qt reports a point size of -1 for a font set in pixels; QFontInfo then gives the size
    // actually resolved.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    // All three places are filled by a single arg call on purpose. With chained calls, a percent
    // sign followed by a digit in the template's text would be taken for a further place marker
    // and overwritten.
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n"
                                        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                                        "</head><body style='font-family: \"%1\"; font-size: %2px'>\n%3\n</body>\n</html>")
                             .arg(font.family(), QString::number(size, 'f', 6), html);
    auto document = std::make_unique<OfflineTextDocument>();
    document->setDefaultFont(font);
    document->setHtml(page);
    // Must follow setHtml, because the image fragments exist only once the HTML has been parsed.
    removeImages(*document);
    return document;
}

std::unique_ptr<QTextDocument> PrintFormSetupDetail::getAttributedStringForPrintFormSetup(const QString& code,
                                                                                         const TemplateModels& models)
{
    // Goes through the list version and takes over its checks, so empty models give nullptr here,
    // although getHtmlStringForPrintFormSetup would still render the template without models.
    return getAttributedStringForPrintFormSetupCodes({code}, {models});
}

std::unique_ptr<QTextDocument> PrintFormSetupDetail::getAttributedStringForPrintFormSetupCodes(
    const QStringList& codes, const QList<TemplateModels>& models)
{
    if (codes.isEmpty() || codes.size() != models.size())
        return nullptr;
    QStringList parts;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Codes and models are paired by index, and one empty member gives up the whole document,
        // even when earlier templates were already rendered.
        if (codes[i].isEmpty() || models[i].isEmpty())
            return nullptr;
        const QString html = getHtmlStringForPrintFormSetup(codes[i], {models[i]});
        if (!html.isEmpty())
            parts << html;
    }
    // Templates without text were left out above; if none had any, the joined text is empty and
    // the result is nullptr.
    return getAttributedStringFromHTMLString(parts.join(QLatin1Char('\n')));
}
