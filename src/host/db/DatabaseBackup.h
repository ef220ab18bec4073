#pragma once

#include "core/Error.h"

#include <QString>

#include <functional>

class DatabaseConnection;

// A copy of a live database in a file of its own, made with SQLite's backup API: consistent page by page
// while the connection stays open. The copy is readable by its owner only, like the database.
class DatabaseBackup {
public:
    // False, with SQLite's message in the error's detail, when the copy could not be made whole; a partial
    // copy is removed.
    // `progress`, when given, hears the pages copied and the pages there are after each few megabytes.
    static bool copyTo(DatabaseConnection& db, const QString& file, Error* error = nullptr,
                       const std::function<void(qint64 done, qint64 total)>& progress = {});
};
