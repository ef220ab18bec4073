#pragma once

#include "core/Error.h"

#include <QString>

#include <functional>

class DatabaseConnection;

// A copy of a live database in a file of its own, compressed with zstd as it is read (a database of a year
// is some 2.4 GB; its copy a fraction of that): the database file's own bytes, read while no other
// connection can commit, so `zstd -d` gives back a database identical to the one copied. The copy is
// readable by its owner only, like the database.
class DatabaseBackup {
public:
    // What the copy's name ends with.
    static QString suffix() { return QStringLiteral(".zst"); }

    // False, with the cause in the error's detail, when the copy could not be made whole; a partial copy is
    // removed, and the file appears only once it is whole. `progress`, when given, hears the bytes read and
    // the bytes there are after each few megabytes.
    static bool copyTo(DatabaseConnection& db, const QString& file, Error* error = nullptr,
                       const std::function<void(qint64 done, qint64 total)>& progress = {});
};
