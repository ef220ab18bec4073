#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A packet file read in place, a row at a time: a catalogue's packet is tens of megabytes of text, and
// held whole as JSON it would take some ten times that in memory (which the allocator keeps long after).
// The file is mapped (read whole only where it cannot be, a compressed resource); `open` finds the
// packet's parts and each table's list of rows without reading a row, and a row is parsed when asked for.
class PacketFile {
public:
    PacketFile() = default;
    PacketFile(const PacketFile&) = delete;
    PacketFile& operator=(const PacketFile&) = delete;
    ~PacketFile();

    // False, with the error a packet read from a file reports (unreadable, not JSON), when the file cannot
    // be opened or its outline is not a JSON object of lists. A row's own text is checked when it is read.
    bool open(const QString& path, Error* error);

    // The top level's text values and objects, as `QJsonObject` gives them.
    QJsonValue value(const QString& key) const;
    // Whether the top level holds "tables" as an object.
    bool hasTables() const { return m_hasTables; }
    // The tables' names, in `QJsonObject`'s order (by name; a name given twice keeps its last list).
    QStringList tables() const;
    // Whether the table's rows are a list.
    bool isList(const QString& table) const;

    // The rows of one table, read in order.
    class Rows {
    public:
        // The next row (any JSON value); false at the end of the list, or with `error` set when the row's
        // text is not JSON.
        bool next(QJsonValue* row, Error* error);

    private:
        friend class PacketFile;
        QByteArrayView m_text; // the list's inside
        qsizetype m_at = 0;
        QString m_table;
    };
    Rows rows(const QString& table) const;

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    QByteArrayView text() const;

    std::unique_ptr<QFile> m_file;
    uchar* m_mapped = nullptr;
    qint64 m_size = 0;
    QByteArray m_read; // when the file could not be mapped
    QJsonObject m_top; // the top level without "tables"
    bool m_hasTables = false;
    QList<QPair<QString, Span>> m_tables; // by name
};
