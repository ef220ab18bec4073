/*
 * Lets a background writer and a saving thread compete for the same database and counts how the
 * writer behaves while a save waits. The work thread's connection carries an SQL function that
 * counts rows and a commit hook that closes each count; the calling thread saves in a loop until
 * the work raises a flag. The counters are atomic because they belong to the caller and outlive
 * the work thread.
 */
#include "WritesWhileSaving.h"

#include "core/Error.h"
#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"

#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

bool writeWhileSaving(WritesWhileSaving* counts, const std::function<void(DatabaseConnection&)>& work,
                      const std::function<bool(DatabaseConnection&, int, Error*)>& save)
{
    std::atomic<bool> ended{false};
    std::thread workThread([&] {
        const WriteTurns::Background background;
        DatabaseConnection& own = DatabaseConnection::forCurrentThread();
        sqlite3_create_function_v2(
            own.sqliteHandle(), "written_while_waited", 0, SQLITE_UTF8, counts,
            [](sqlite3_context* context, int, sqlite3_value**) {
                auto* c = static_cast<WritesWhileSaving*>(sqlite3_user_data(context));
                // A row counts only when somebody waits at that moment. Three such rows, a commit,
                // then five more leave most at 5.
                if (WriteTurns::othersWaiting())
                    c->most = std::max(c->most.load(), ++c->inTransaction);
                sqlite3_result_int(context, 1);
            },
            nullptr, nullptr, nullptr);
        sqlite3_commit_hook(
            own.sqliteHandle(),
            [](void* data) {
                auto* c = static_cast<WritesWhileSaving*>(data);
                // The hook runs as the transaction commits, so the next one counts from zero.
                // Returning 0 lets the commit go on; any other value would turn it into a
                // rollback.
                c->inTransaction = 0;
                ++c->transactions;
                return 0;
            },
            counts);
        work(own);
        sqlite3_commit_hook(own.sqliteHandle(), nullptr, nullptr);
        DatabaseConnection::closeForCurrentThread();
        // Set last, so the saves go on until the work's connection is closed.
        ended = true;
    });
    DatabaseConnection& counter = DatabaseConnection::forCurrentThread();
    bool saved = true;
    for (int saves = 0; !ended; ++saves) {
        Error error;
        if (!counter.inTransaction([&](Error* e) { return save(counter, saves, e); }, &error)) {
            ADD_FAILURE() << "save " << saves << ": " << error.detail().toStdString();
            saved = false;
            break;
        }
        QThread::msleep(2);
    }
    // Reached after a failed save too: the thread uses this function's locals by reference, and
    // destroying a thread that was not joined ends the process.
    workThread.join();
    return saved;
}
