/*
 * Reads the schema of a SQLite database into plain maps and lists where two such readings differ.
 * The text work goes in one direction: comments are blanked, the rest is cut into tokens, and the
 * tokens are either joined into a normal form for comparing or used to cut a CREATE TABLE into its
 * column definitions. `of` fills a shape from the catalogue with these helpers; `compare` then
 * works on two finished shapes and needs no database. Both sides have to come through the same
 * normalising, since the statements of indexes and triggers are compared as plain strings.
 */
#include "db/SchemaShape.h"

#include "db/DatabaseConnection.h"


namespace {

// The index after a quoted string or identifier starting at `i` ('', "", `` and [] quoting).
qsizetype skipQuoted(const QString& s, qsizetype i)
{
    // The closing character follows from the opening one: `[` ends at `]`, the other three end at
    // themselves.
    const QChar open = s.at(i);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    for (++i; i < s.size(); ++i) {
        if (s.at(i) != close)
            continue;
        // Brackets have no doubled form, so the first `]` ends them. For the others, in 'it''s'
        // the two quotes in the middle are stepped over together and the index after the last
        // quote is returned.
        if (close != QLatin1Char(']') && i + 1 < s.size() && s.at(i + 1) == close) {
            ++i; // a doubled quote stands for itself
            continue;
        }
        return i + 1;
    }
    // Without a closing quote the rest of the text counts as quoted: the result is s.size(), which
    // ends the callers' loops.
    return i;
}

bool opensQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

// Comments turned into spaces: what remains keeps its offsets.
QString blankComments(const QString& sql)
{
    QString s = sql;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar();
        if (opensQuote(c)) {
            i = skipQuoted(s, i);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < s.size() && s.at(i) != QLatin1Char('\n'))
                s[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment that is never closed reaches to the end of the text.
            const qsizetype stop = end < 0 ? s.size() : end + 2;
            while (i < stop)
                s[i++] = QLatin1Char(' ');
        } else {
            ++i;
        }
    }
    return s;
}

// A half-open range [start, end) in the text it was cut from; it holds no characters, so that text
// must be kept beside it.
struct SqlToken {
    qsizetype start = 0;
    qsizetype end = 0;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Words, quoted strings and identifiers, and single punctuation characters of a text without comments.
QList<SqlToken> tokensOf(const QString& s)
{
    QList<SqlToken> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Any other character is a token by itself: `1.5` gives three tokens and `<=` two. That
        // does no harm to a comparison, because both sides are cut the same way.
        qsizetype end = i + 1;
        if (opensQuote(c))
            end = skipQuoted(s, i);
        else if (isWordChar(c)) {
            while (end < s.size() && isWordChar(s.at(end)))
                ++end;
        }
        out.append({i, end});
        i = end;
    }
    return out;
}

// A token as compared: string literals as written, identifiers unquoted, everything else in lower case.
QString normalToken(const QString& s, const SqlToken& t)
{
    const QString text = s.mid(t.start, t.end - t.start);
    // The case of a string literal is data: 'Open' and 'open' must count as different.
    if (text.startsWith(QLatin1Char('\'')))
        return text;
    // Total, "total" and [TOTAL] all become total. The size check leaves a lone quote character at
    // the end of a text as it is, as there is no pair to take off.
    if (opensQuote(text.at(0)) && text.size() >= 2) {
        const QString quote = text.left(1);
        return text.mid(1, text.size() - 2).replace(quote + quote, quote).toLower();
    }
    return text.toLower();
}

// Compares two maps from name to normalised text. Names must match exactly, and the name goes into
// the `table` field, leaving `name` empty as the header lays down for objects that are not
// columns. What is missing or changed comes first, in key order, then what only `actual` has.
void compareNamed(const char* object, const QMap<QString, QString>& expected, const QMap<QString, QString>& actual,
                  QList<SchemaShape::Difference>& out)
{
    const QString kind = QString::fromLatin1(object);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key()))
            out.append({SchemaShape::Difference::Missing, kind, it.key(), {}, {}});
        else if (actual.value(it.key()) != it.value())
            out.append({SchemaShape::Difference::Changed, kind, it.key(), {},
                        QStringLiteral("%1 (expected %2)").arg(actual.value(it.key()), it.value())});
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key()))
            out.append({SchemaShape::Difference::Extra, kind, it.key(), {}, {}});
    }
}

} // namespace

// The pointer leads into `columns` and holds only while that list is unchanged; null means there
// is no such column. Case is ignored, as SQLite does for column names.
const SchemaShape::Column* SchemaShape::Table::column(const QString& name) const
{
    for (const Column& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// The result is for comparing, not for running: tokens are joined by single spaces and names have
// lost their quotes, so a name containing a space can no longer be told from two words.
QString SchemaShape::normalizedSql(const QString& sql)
{
    const QString s = blankComments(sql);
    QStringList words;
    for (const SqlToken& t : tokensOf(s))
        words << normalToken(s, t);
    return words.join(QLatin1Char(' '));
}

// Splits the text between the outermost parentheses at the commas of that level. From `CREATE
// TABLE t (id INTEGER, price NUMERIC(10,2), UNIQUE(id))` come id with `id INTEGER` and price with
// `price NUMERIC(10,2)`: the comma in (10,2) is at depth 2 and splits nothing, and the UNIQUE
// entry is dropped as a table constraint. A text without parentheses gives an empty map.
QMap<QString, QString> SchemaShape::columnDeclarations(const QString& createTable)
{
    static const QStringList tableConstraints = {QStringLiteral("constraint"), QStringLiteral("primary"),
                                                 QStringLiteral("unique"), QStringLiteral("check"),
                                                 QStringLiteral("foreign")};
    QMap<QString, QString> out;
    const QString s = blankComments(createTable);
    const QList<SqlToken> tokens = tokensOf(s);
    int depth = 0;
    qsizetype first = -1; // the first token of the definition being read
    qsizetype last = -1;
    // Closes the definition read so far. Only the key is normalised; the value is cut from the
    // text itself, with its own case and quoting, because it is meant to be used in SQL again.
    auto finish = [&] {
        if (first < 0)
            return;
        const QString name = normalToken(s, tokens.at(first));
        if (!tableConstraints.contains(name))
            out.insert(name, s.mid(tokens.at(first).start, tokens.at(last).end - tokens.at(first).start).trimmed());
        first = -1;
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString text = s.mid(tokens.at(i).start, tokens.at(i).end - tokens.at(i).start);
        if (text == QLatin1String("(")) {
            // The parenthesis that opens the column list belongs to no definition. Deeper ones
            // fall through and are counted in.
            if (++depth == 1)
                continue;
        } else if (text == QLatin1String(")")) {
            // The last definition has no comma after it, so the closing parenthesis finishes it.
            // Whatever follows, such as WITHOUT ROWID, is not read.
            if (--depth == 0) {
                finish();
                break;
            }
        } else if (depth == 1 && text == QLatin1String(",")) {
            finish();
            continue;
        }
        if (depth >= 1) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return out;
}

SchemaShape SchemaShape::of(DatabaseConnection& db, Error* error)
{
    SchemaShape shape;
    // One error for all the reads below. A failure does not end the function early, so the shape
    // may come back partly filled: a caller has to look at `error` before taking an absent table
    // for a missing one.
    Error e;
    // Three statements for the whole database: every start runs this. The columns are read off the
    // statement itself, without a dictionary per row.
    const QString columnsSql = QStringLiteral(
        "SELECT m.name, m.sql, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk "
        "FROM sqlite_master m, pragma_table_info(m.name) c "
        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, c.cid");
    // The rows arrive sorted by table, so these three change only when the name does, and each
    // CREATE TABLE is taken apart once rather than once per column.
    QString current;
    QMap<QString, QString> declared;
    Table* table = nullptr;
    // A failed read lands in `e`, which the end passes on.
    (void)db.forEachRow(
        columnsSql, {},
        [&](const QVariantList& columns) {
            const QString name = columns.value(0).toString();
            if (name != current) {
                current = name;
                declared = columnDeclarations(columns.value(1).toString());
                table = &shape.tables[name];
            }
            // The positions are those of the SELECT list above; a change there has to be made here
            // too.
            Column col;
            col.name = columns.value(2).toString();
            col.type = columns.value(3).toString();
            // SQLite gives the default as SQL text, so an empty string arrives as two quote
            // characters and stays distinct from no default at all.
            col.defaultValue = columns.value(5).isNull() ? QString() : columns.value(5).toString();
            col.notNull = columns.value(4).toInt() != 0;
            // 0 outside the primary key, otherwise the column's place in it, counted from 1.
            col.pk = columns.value(6).toInt();
            // The map's keys are in lower case, hence the conversion; a name not found leaves the
            // declaration empty.
            col.declaration = declared.value(col.name.toLower());
            table->columns.append(col);
        },
        &e);
    const Rows objects = db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                 "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL"),
                                  {}, &e);
    for (const Row& o : objects) {
        auto& into = o.value(QStringLiteral("type")).toString() == QLatin1String("index") ? shape.indexes : shape.triggers;
        into.insert(o.value(QStringLiteral("name")).toString(), normalizedSql(o.value(QStringLiteral("sql")).toString()));
    }
    // SQLite's own indexes for PRIMARY KEY and UNIQUE constraints: their table and columns.
    const Rows keys = db.query(QStringLiteral("SELECT m.name, m.tbl_name, k.name AS col FROM sqlite_master m, "
                                              "pragma_index_info(m.name) k WHERE m.type = 'index' AND m.sql IS NULL "
                                              "ORDER BY m.name, k.seqno"),
                               {}, &e);
    // One row per key column, in key order, gathered by index name. UNIQUE (shop, number) on doc
    // ends as `key on doc (shop, number)`, so a changed order of the columns shows as a
    // difference.
    QMap<QString, QStringList> keyColumns;
    QMap<QString, QString> keyTables;
    for (const Row& k : keys) {
        const QString name = k.value(QStringLiteral("name")).toString();
        keyColumns[name] << k.value(QStringLiteral("col")).toString().toLower();
        keyTables[name] = k.value(QStringLiteral("tbl_name")).toString().toLower();
    }
    for (auto it = keyColumns.begin(); it != keyColumns.end(); ++it)
        shape.indexes.insert(it.key(),
                             QStringLiteral("key on %1 (%2)").arg(keyTables.value(it.key()), it.value().join(QStringLiteral(", "))));
    if (e)
        setError(error, e);
    return shape;
}

QString SchemaShape::Difference::where() const
{
    return name.isEmpty() ? table : table + QLatin1Char('.') + name;
}

// Reads like `table iuser is missing` or `column iuser.note differs: type TEXT (expected
// INTEGER)`. Extra leaves the switch for the last line.
QString SchemaShape::Difference::text() const
{
    switch (kind) {
    case Missing:
        return QStringLiteral("%1 %2 is missing").arg(object, where());
    case Changed:
        return QStringLiteral("%1 %2 differs: %3").arg(object, where(), detail);
    case Extra:
        break;
    }
    return QStringLiteral("%1 %2 is not expected").arg(object, where());
}

// Only type, default, NOT NULL and key position of a column are compared; `declaration` is not, so
// a differing CHECK or REFERENCES yields no entry here.
QList<SchemaShape::Difference> SchemaShape::compare(const SchemaShape& expected, const SchemaShape& actual)
{
    QList<Difference> out;
    const QString columnKind = QStringLiteral("column");
    for (auto t = expected.tables.begin(); t != expected.tables.end(); ++t) {
        const auto found = actual.tables.find(t.key());
        if (found == actual.tables.end()) {
            out.append({Difference::Missing, QStringLiteral("table"), t.key(), {}, {}});
            // A missing table is one entry; its columns are not listed as well.
            continue;
        }
        for (const Column& want : t.value().columns) {
            const Column* have = found.value().column(want.name);
            if (!have) {
                out.append({Difference::Missing, columnKind, t.key(), want.name, {}});
                continue;
            }
            // All differences of a column share one entry. A nullable TEXT where INTEGER NOT NULL
            // is wanted gives `type TEXT (expected INTEGER); allows NULL (expected NOT NULL)`.
            QStringList differs;
            if (have->type.compare(want.type, Qt::CaseInsensitive) != 0)
                differs << QStringLiteral("type %1 (expected %2)").arg(have->type, want.type);
            // Compared as written, unlike the type: the case within a default can be part of its
            // value.
            if (have->defaultValue != want.defaultValue)
                differs << QStringLiteral("default %1 (expected %2)")
                               .arg(have->defaultValue.isNull() ? QStringLiteral("none") : have->defaultValue,
                                    want.defaultValue.isNull() ? QStringLiteral("none") : want.defaultValue);
            if (have->notNull != want.notNull)
                differs << (want.notNull ? QStringLiteral("allows NULL (expected NOT NULL)")
                                         : QStringLiteral("NOT NULL (expected to allow NULL)"));
            if (have->pk != want.pk)
                differs << QStringLiteral("key position %1 (expected %2)").arg(have->pk).arg(want.pk);
            if (!differs.isEmpty())
                out.append({Difference::Changed, columnKind, t.key(), want.name, differs.join(QStringLiteral("; "))});
        }
        for (const Column& have : found.value().columns) {
            if (!t.value().column(have.name))
                out.append({Difference::Extra, columnKind, t.key(), have.name, {}});
        }
    }
    // Likewise one entry for a table that only `actual` has, without its columns.
    for (auto t = actual.tables.begin(); t != actual.tables.end(); ++t) {
        if (!expected.tables.contains(t.key()))
            out.append({Difference::Extra, QStringLiteral("table"), t.key(), {}, {}});
    }
    compareNamed("index", expected.indexes, actual.indexes, out);
    compareNamed("trigger", expected.triggers, actual.triggers, out);
    return out;
}
