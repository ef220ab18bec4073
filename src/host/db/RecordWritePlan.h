#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

// How the record layer writes one table of one record class on one connection, worked out once: the
// columns a record may write and, per set of columns a record holds, the statement ready to run. A save of
// thousands of rows of one shape then builds no text and looks nothing up by name. The connection forgets
// it with its table columns (a changed table).
struct RecordWriteStatement {
    QString sql;
    std::shared_ptr<QSqlQuery> query;
    QList<int> columns; // indexes into RecordWriteShape::columns, in the order they are bound
};

struct RecordWriteShape {
    QString table;
    QStringList columns; // in table order
    QHash<QString, int> indexOfColumn;
    QList<bool> isKey;   // per column: part of the primary key
    // Statements by kind and the columns a record holds ("I0110...").
    QHash<QByteArray, std::shared_ptr<RecordWriteStatement>> statements;
};
