/*
 * Indexes a packet's text by scanning its outline, then parses pieces of it on request. Opening
 * comes first: it maps or reads the file, walks the top-level object, parses the small values and
 * stores for each table just the begin and end offsets of its text. Row readers are cut from those
 * offsets and step through the list one value at a time. They hold views into the same bytes, so
 * the packet object must outlive them.
 */
#include "sync/PacketFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVarLengthArray>

namespace {

Error packetFileError(const QString& key, const QStringList& arguments = {})
{
    return Error::errorWithTranslationKey(key, 0, QStringLiteral("SynchroDB")).withArguments(arguments);
}

Error invalidPacket(const QString& detail)
{
    return packetFileError(QStringLiteral("alertMessageSyncPacketInvalid")).withDetail(detail);
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Answers the text's size when nothing but space is left, so callers compare with the size before
// they read a character.
qsizetype skipSpace(QByteArrayView t, qsizetype at)
{
    while (at < t.size() && isJsonSpace(t[at]))
        ++at;
    return at;
}

// One past the closing quote of the string whose opening quote is at `at`; -1 when it is not closed.
qsizetype stringEnd(QByteArrayView t, qsizetype at)
{
    for (qsizetype i = at + 1; i < t.size(); ++i) {
        // The character after a backslash is skipped unseen. In "a\"b" the backslash is at 2, the
        // scan goes on at 4 and the quote at 5 closes the string, which gives 6.
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return -1;
}

// One past the JSON value at `at`; -1 when it does not end within the text. Only its outline is checked
// here (strings closed, brackets matched): its text is parsed when it is read.
qsizetype valueEnd(QByteArrayView t, qsizetype at)
{
    if (at >= t.size())
        return -1;
    const char first = t[at];
    if (first == '"')
        return stringEnd(t, at);
    if (first == '{' || first == '[') {
        // The closing brackets still owed, innermost last; up to 32 levels need no heap memory.
        QVarLengthArray<char, 32> closers;
        for (qsizetype i = at; i < t.size(); ++i) {
            const char c = t[i];
            if (c == '"') {
                // Strings are jumped over whole, so a bracket or comma inside a text does not
                // count.
                const qsizetype end = stringEnd(t, i);
                if (end < 0)
                    return -1;
                // The loop's own step then lands just after the closing quote.
                i = end - 1;
            } else if (c == '{' || c == '[') {
                closers.append(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                // Refuses crossed brackets such as [{]}, which a plain depth count would accept.
                if (closers.isEmpty() || closers.last() != c)
                    return -1;
                closers.removeLast();
                if (closers.isEmpty())
                    return i + 1;
            }
        }
        return -1;
    }
    // A number or literal runs to the next space, comma or closing bracket, or to the end of the
    // text, as the last row of a list does. Nothing at all, as in {"a":,}, is no value.
    qsizetype i = at;
    while (i < t.size() && !isJsonSpace(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']')
        ++i;
    return i > at ? i : -1;
}

// The JSON value of `text` (any kind), parsed by Qt's own parser.
QJsonValue parsedValue(QByteArrayView text, QJsonParseError* parse)
{
    if (text.startsWith('{') || text.startsWith('[')) {
        // Wraps the bytes without copying them, for the length of the parse. After a failed parse
        // the result is an empty list, so callers must look at the parse error, not at the value.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), parse);
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // A text, number or literal: parsed as the one value of a list.
    const QByteArray wrapped = '[' + text.toByteArray() + ']';
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, parse);
    return doc.array().size() == 1 ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

// Calls `each(key, begin, end)` for each member of the object at `at`; answers one past its end, -1 when
// its outline is not an object's.
template <typename Each>
qsizetype forEachMember(QByteArrayView t, qsizetype at, QString* why, Each&& each)
{
    if (at >= t.size() || t[at] != '{') {
        *why = QStringLiteral("not an object at %1").arg(at);
        return -1;
    }
    at = skipSpace(t, at + 1);
    if (at < t.size() && t[at] == '}')
        return at + 1;
    for (;;) {
        // Also reached after a comma, so {"a":1,} fails here for want of a member name.
        const qsizetype keyEnd = at < t.size() && t[at] == '"' ? stringEnd(t, at) : -1;
        QJsonParseError parse{};
        // The name is parsed too, so that escapes in it are resolved before it is compared.
        const QJsonValue key = keyEnd < 0 ? QJsonValue() : parsedValue(t.sliced(at, keyEnd - at), &parse);
        if (keyEnd < 0 || parse.error != QJsonParseError::NoError || !key.isString()) {
            *why = QStringLiteral("no member name at %1").arg(at);
            return -1;
        }
        at = skipSpace(t, keyEnd);
        if (at >= t.size() || t[at] != ':') {
            *why = QStringLiteral("no ':' at %1").arg(at);
            return -1;
        }
        at = skipSpace(t, at + 1);
        const qsizetype end = valueEnd(t, at);
        if (end < 0) {
            *why = QStringLiteral("a value cut short at %1").arg(at);
            return -1;
        }
        // Called before the rest of the object has been checked: members may already have been
        // handed over when -1 is returned.
        each(key.toString(), at, end);
        at = skipSpace(t, end);
        if (at < t.size() && t[at] == ',') {
            at = skipSpace(t, at + 1);
            continue;
        }
        if (at < t.size() && t[at] == '}')
            return at + 1;
        *why = QStringLiteral("no ',' or '}' at %1").arg(at);
        return -1;
    }
}

} // namespace

PacketFile::~PacketFile()
{
    // Runs before the members are destroyed, while the file that owns the mapping still exists.
    if (m_mapped)
        m_file->unmap(m_mapped);
}

QByteArrayView PacketFile::text() const
{
    return m_mapped ? QByteArrayView(reinterpret_cast<const char*>(m_mapped), m_size) : QByteArrayView(m_read);
}

bool PacketFile::open(const QString& path, Error* error)
{
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly)) {
        setError(error, packetFileError(QStringLiteral("alertMessageSyncPacketUnreadable"), {path}).withDetail(m_file->errorString()));
        return false;
    }
    m_size = m_file->size();
    // An empty file is not mapped; it is read as an empty text and then refused as not being an
    // object.
    m_mapped = m_size > 0 ? m_file->map(0, m_size) : nullptr;
    if (!m_mapped)
        m_read = m_file->readAll();
    const QByteArrayView t = text();
    // A byte order mark, as some editors write it, is no part of the JSON text.
    const qsizetype start = skipSpace(t, t.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    QString why;
    const qsizetype end = forEachMember(t, start, &why, [&](const QString& key, qsizetype begin, qsizetype end) {
        const QByteArrayView value = t.sliced(begin, end - begin);
        // A table's offsets count from the start of the whole text, not of this object, so they
        // can be used later without it.
        if (key == QLatin1String("tables") && value.startsWith('{')) {
            m_hasTables = true;
            // When "tables" is given twice the later one counts, so what the earlier one left is
            // removed.
            m_top.remove(key);
            m_tables.clear();
            // The result is not needed: a failure leaves its reason in `why`, which is checked
            // after the walk.
            forEachMember(t, begin, &why, [&](const QString& table, qsizetype b, qsizetype e) {
                // Keeps the list sorted while it grows: names arriving as b, a, b end as a, b,
                // with b holding its second span.
                const auto at = std::lower_bound(m_tables.begin(), m_tables.end(), table,
                                                 [](const auto& entry, const QString& name) { return entry.first < name; });
                if (at != m_tables.end() && at->first == table)
                    at->second = Span{b, e};
                else
                    m_tables.insert(at, {table, Span{b, e}});
            });
            return;
        }
        if (key == QLatin1String("tables"))
            m_hasTables = false;
        QJsonParseError parse{};
        const QJsonValue parsed = parsedValue(value, &parse);
        // The first reason found is kept; the scan goes on, but the packet is refused at the end.
        if (parse.error != QJsonParseError::NoError && why.isEmpty())
            why = key + QStringLiteral(": ") + parse.errorString();
        m_top.insert(key, parsed);
    });
    // The sign is tested first, so the offset is used just when it is valid. White space may
    // follow the object, other text may not.
    if (end < 0 || !why.isEmpty() || skipSpace(t, end) != t.size()) {
        setError(error, invalidPacket(path + QStringLiteral(": ")
                                      + (why.isEmpty() ? QStringLiteral("text after the packet's end") : why)));
        return false;
    }
    return true;
}

QJsonValue PacketFile::value(const QString& key) const
{
    // A key that is absent gives an undefined value.
    return m_top.value(key);
}

QStringList PacketFile::tables() const
{
    QStringList names;
    for (const auto& [name, span] : m_tables)
        names << name;
    return names;
}

bool PacketFile::isList(const QString& table) const
{
    for (const auto& [name, span] : m_tables) {
        // A span starts at the value's first character, past any space, so one look at it is
        // enough.
        if (name == table)
            return text().sliced(span.begin, span.end - span.begin).startsWith('[');
    }
    return false;
}

PacketFile::Rows PacketFile::rows(const QString& table) const
{
    // Stays empty for an unknown table or one that is no list. Reading it then ends at once
    // without an error, so ask isList when the difference matters.
    Rows rows;
    rows.m_table = table;
    for (const auto& [name, span] : m_tables) {
        // Inside the brackets.
        if (name == table && span.end - span.begin >= 2 && text()[span.begin] == '[')
            rows.m_text = text().sliced(span.begin + 1, span.end - span.begin - 2);
    }
    return rows;
}

bool PacketFile::Rows::next(QJsonValue* row, Error* error)
{
    const qsizetype at = skipSpace(m_text, m_at);
    if (at >= m_text.size())
        return false;
    const qsizetype end = valueEnd(m_text, at);
    // From here -1 stands for a bad outline, whether the value did not end or no proper comma
    // followed. For the inside "1, 2" the first call ends at 1 and goes on from 2; the second ends
    // at 4, the size.
    qsizetype after = end < 0 ? -1 : skipSpace(m_text, end);
    if (after >= 0 && after < m_text.size()) {
        // Rows are separated by commas; a comma closes no list.
        after = m_text[after] == ',' && skipSpace(m_text, after + 1) < m_text.size() ? after + 1 : -1;
    }
    QJsonParseError parse{};
    if (after >= 0)
        *row = parsedValue(m_text.sliced(at, end - at), &parse);
    if (after < 0 || parse.error != QJsonParseError::NoError) {
        setError(error, invalidPacket(QStringLiteral("a row of %1 is not JSON: %2")
                                          .arg(m_table, after < 0 ? QStringLiteral("no ',' between rows") : parse.errorString())));
        // Moves to the end, so a further call returns false without an error. A reading loop must
        // check the error of the call that stopped it.
        m_at = m_text.size();
        return false;
    }
    m_at = after;
    return true;
}
