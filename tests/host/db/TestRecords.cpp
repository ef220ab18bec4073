/*
 * Defines the record descriptions of Sample and SampleLog and creates their two tables on the
 * current thread's connection. createSampleTables() needs a database that does not hold them yet,
 * as a plain CREATE TABLE fails on a second run.
 */
#include "TestRecords.h"

#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"

#include <gtest/gtest.h>

TAMEIO_DEFINE_RECORD(Sample, {.table = "sample", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "code"},
                              .logModelClass = &SampleLog::staticRecordClass,
                              .columnsThatExistInModelButNotInDatabase = {"descr"}})
TAMEIO_DEFINE_RECORD(SampleLog, {.table = "sample_log", .primaryKey = {"log_id"}, .isAutoIncremented = true,
                                 .enableOriginalRecord = false})

void createSampleTables()
{
    auto& db = DatabaseConnection::forCurrentThread();
    // The CHECK on code gives tests a row that the database itself refuses.
    for (const char* sql :
         {"CREATE TABLE sample (map INTEGER NOT NULL, pda TEXT NOT NULL, code TEXT NOT NULL CHECK (code <> 'BAD'), "
          "value REAL, store TEXT, iuser TEXT, curdate TEXT, descr TEXT, PRIMARY KEY (map, pda))",
          "CREATE TABLE sample_log (log_id INTEGER PRIMARY KEY AUTOINCREMENT, log_action TEXT, log_date TEXT, "
          "log_transfer INTEGER, log_transfer_date TEXT, log_transfer2 INTEGER, log_transfer2_date TEXT, "
          "map INTEGER, pda TEXT, code TEXT, value REAL, store TEXT, iuser TEXT, curdate TEXT, descr TEXT)"}) {
        Error e;
        // A failed ASSERT ends only this function; the calling test runs on.
        ASSERT_GE(db.execute(QString::fromLatin1(sql), {}, &e), 0) << e.detail().toStdString();
    }
    db.forgetTableColumns();
}
