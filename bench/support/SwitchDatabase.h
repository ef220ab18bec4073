#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QString>

// Makes `file` this thread's database, as fast as it can be: a paired ratio goes back and forth between two
// databases opened before (their schema up to date). The cached records were read from the other one.
inline void switchDatabaseTo(const QString& file)
{
    if (DatabaseConnection::databaseFile() == file)
        return;
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::closeForCurrentThread();
    DatabaseConnection::setDatabaseFile(file);
}
