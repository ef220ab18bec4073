#pragma once

#include <QtGlobal>

// Counts the emptyings of the records' caches (PersistentRecord::uncacheAllModels and the per-class
// ones; a received catalogue empties them): a cache of answers derived from records is as fresh as the
// records while the number is the one it was built at.
quint64 recordCacheGeneration();
