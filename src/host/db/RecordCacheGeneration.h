#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

// Counts the emptyings of the records' caches (PersistentRecord::uncacheAllModels and the per-class
// ones; a received catalogue empties them): a cache of answers derived from records is as fresh as the
// records while the number is the one it was built at.
quint64 recordCacheGeneration();

// Empties the caches of the records kept from any of `tables` (a piece of a received catalogue wrote them),
// leaving the others: a scan meanwhile reads its store, document and rates from memory as before.
void uncacheRecordsOfTables(const QSet<QString>& tables);

// Forgets the cached records of the given keys (`PersistentRecord::keyString`), by table, and every cached
// record of `wholeTables`: a piece of a received catalogue rewrote those rows alone, and the item a scan
// meanwhile reads stays in memory unless the piece wrote it.
void uncacheRecordsWithKeys(const QHash<QString, QSet<QString>>& keysByTable, const QSet<QString>& wholeTables = {});
