#pragma once

#include <QElapsedTimer>

struct sqlite3;

// SQLite has one writer at a time. Work that writes a lot in the background (a packet, the item search's
// index) writes in short transactions and gives the lock to the counter in between: a connection waiting
// for the lock on any other thread marks that it waits, and background work asks `letOthersWrite` before its
// next transaction, which waits until nobody has been waiting for a moment. SQLite's own timeout would
// sleep ever longer between tries and could miss every gap a tight loop of short transactions leaves.
class WriteTurns {
public:
    // How long a connection waits for the lock before SQLite reports it busy (as the busy timeout did).
    static constexpr int WaitMillis = 5000;
    // The longest `letOthersWrite` stands back, so that background work still ends under a stream of saves.
    static constexpr int YieldMillis = 2000;

    // Replaces the connection's busy timeout; `waiting` measures each wait and lives as long as the connection.
    static void install(sqlite3* connection, QElapsedTimer* waiting);

    // Marks the calling thread's writes as background work for the lifetime of the scope.
    class Background {
    public:
        Background();
        ~Background();
        Background(const Background&) = delete;
        Background& operator=(const Background&) = delete;

    private:
        bool m_was;
    };
    static bool isBackground();

    // Whether a writer that is not background work is waiting for the lock now: background work ends its
    // transaction at the next step instead of at the end of its piece.
    static bool othersWaiting();

    // Between two transactions of background work (on a thread marked `Background`; elsewhere it returns at
    // once): returns once no other writer has waited for a moment.
    static void letOthersWrite();
};
