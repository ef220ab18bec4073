#pragma once

#include "core/Error.h"

#include <QString>

// One running application per data folder: two on one database make the same keys and overwrite each
// other's receipts. The lock is a file in the folder (QLockFile) held for the life of the process; the
// lock of a process that died (a crash, a kill) is taken over at the next start.
class DataFolderLock {
public:
    // Takes the folder's lock; false with "alertMessageDataFolderInUse" when another running application
    // holds it. Taking it again in the same process (the same folder) succeeds.
    static bool acquire(const QString& folder, Error* error = nullptr);
    static void release();
    static QString lockFileName(const QString& folder);
};
