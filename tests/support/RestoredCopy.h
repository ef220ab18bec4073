#pragma once

#include <QString>

// The database a compressed copy in backups/ holds, restored as the README's steps restore it (`zstd -d`),
// into the file `into`. False, with zstd's words in `why`, when it could not be restored.
bool restoreCopy(const QString& copy, const QString& into, QString* why = nullptr);

// The same, into a file beside backups/ (not in it) named after the copy; empty when it could not be restored.
QString restoredCopy(const QString& copy);
