#pragma once

#include "core/Error.h"

#include <QtGlobal>

class DatabaseConnection;

// The keys the database already holds, so that new keys start above them after a restart.
class StoredKeys {
public:
    // The largest `map` of every table that has one (log tables too: a deleted record's key was sent to
    // the back office and must not come back); 0 for an empty database.
    static qint64 largestMap(DatabaseConnection& db, Error* error = nullptr);
};
