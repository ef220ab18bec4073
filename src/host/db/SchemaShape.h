#pragma once

#include "core/Error.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class DatabaseConnection;

// What a database's schema holds, read from SQLite itself: its tables with their columns, its indexes and
// its triggers. Two shapes compare to say what one lacks or holds differently, by table and column.
struct SchemaShape {
    struct Column {
        QString name;
        QString type;
        QString defaultValue; // the default's text as declared; null for none
        bool notNull = false;
        int pk = 0;
        // The column's whole definition as its CREATE TABLE wrote it (constraints included, comments
        // left out): what ALTER TABLE ... ADD COLUMN takes to add the same column elsewhere.
        QString declaration;
    };
    struct Table {
        QList<Column> columns;
        const Column* column(const QString& name) const;
    };

    // By name; SQLite's own tables are left out. Indexes and triggers map to their statement with
    // comments, spacing and keyword case evened out; an index SQLite made for a key maps to its columns.
    QMap<QString, Table> tables;
    QMap<QString, QString> indexes;
    QMap<QString, QString> triggers;

    static SchemaShape of(DatabaseConnection& db, Error* error = nullptr);

    // What `actual` lacks or holds differently from `expected`, one entry per table, column, index or
    // trigger. `Extra` entries name what only `actual` has (a newer build's columns, a table left over).
    struct Difference {
        enum Kind { Missing, Changed, Extra };
        Kind kind = Missing;
        QString object; // "table", "column", "index" or "trigger"
        QString table;  // the table a column belongs to; the table's, index's or trigger's own name otherwise
        QString name;   // the column; empty for the other objects
        QString detail; // for Changed: what differs
        // "iuser.edit_document_sequence" or "attendance_open": the name the user and the log read.
        QString where() const;
        QString text() const;
    };
    static QList<Difference> compare(const SchemaShape& expected, const SchemaShape& actual);

    // The column definitions of a CREATE TABLE statement by lower-case column name, comments removed.
    static QMap<QString, QString> columnDeclarations(const QString& createTable);
    // A statement with comments dropped, identifiers unquoted and case and spacing evened out.
    static QString normalizedSql(const QString& sql);
};
