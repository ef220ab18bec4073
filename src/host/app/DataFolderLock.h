#pragma once

#include "core/Error.h"

#include <QString>

#include <functional>

// One running application per data folder: two on one database make the same keys and overwrite each
// other's receipts. The lock is a file in the folder (QLockFile) held for the life of the process; the
// lock of a process that died (a crash, a kill) is taken over at the next start.
//
// A run whose window is gone may still be closing (its background work stopping, the database being
// tidied): it says so beside its lock ("tameio.closing", naming its process), and a new start then waits
// for it, bounded, instead of sending the cashier to a window that no longer exists.
class DataFolderLock {
public:
    // Takes the folder's lock; false with "alertMessageDataFolderInUse" when another running application
    // holds it. Taking it again in the same process (the same folder) succeeds. When the holder is closing,
    // `waiting` is told once (with "alertMessageDataFolderClosing", to be shown) and the lock is waited for
    // at most `closingWaitMs()`; still held then, false with "alertMessageDataFolderStillClosing".
    static bool acquire(const QString& folder, Error* error = nullptr,
                        const std::function<void(const Error& notice)>& waiting = {});
    static void release();
    // The application's window is gone and it is ending: later starts wait for it. Made by the
    // application's quit itself (aboutToQuit) once the lock is taken; a rename, so a full disk allows it.
    static void markClosing();

    static int closingWaitMs();
    static void setClosingWaitMs(int ms);
    static QString lockFileName(const QString& folder);
    static QString closingFileName(const QString& folder);
};
