/*
 * Builds a small SQLite table for record tests and fills it through the record's own save path,
 * while triggers let the database itself log updates and refuse some of them.
 */
#include "ProbeRecord.h"

#include <gtest/gtest.h>

TAMEIO_DEFINE_RECORD(ProbeRecord, {.table = "probe", .primaryKey = {"code"}})

void ProbeRecord::createTable(TempDatabase& db)
{
    db.exec("CREATE TABLE probe (code TEXT PRIMARY KEY, descr TEXT, seq_nr INTEGER, amount REAL)");
    db.exec("CREATE TABLE probe_writes (code TEXT)");
    // Fires on UPDATE only, so a plain INSERT leaves probe_writes empty. A refused update is
    // aborted before it gets here and is not logged either.
    db.exec("CREATE TRIGGER probe_updated AFTER UPDATE ON probe BEGIN "
            "INSERT INTO probe_writes VALUES (new.code); END");
    // A negative number stands for a row the database refuses.
    db.exec("CREATE TRIGGER probe_refused BEFORE UPDATE ON probe WHEN new.seq_nr < 0 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END");
}

std::shared_ptr<ProbeRecord> ProbeRecord::insert(const QString& code, const QString& descr, qint64 seqNr)
{
    auto r = create();
    r->setCode(code);
    r->setDescr(descr);
    r->setSeq_nr(seqNr);
    r->prepareInsert();
    Error error;
    if (!r->save(&error))
        ADD_FAILURE() << error.detail().toStdString();
    // The caller gets the row as read back by its key, not the object that was saved. A failed
    // save is reported but does not stop this load.
    return loadWithKey({code});
}
