#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "concurrent/BackgroundWork.h"
#include "db/ChangeLogUpkeep.h"
#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"
#include "retail/shared/Ct.h"

#include <QThread>

#include <algorithm>

#include <sqlite3.h>

#include <gtest/gtest.h>

// The start removes the change-log rows both transfers have confirmed, and only those, in the background and
// in batches: a save at the counter begun while rows are still going ends while they are still going (it is let
// in between two batches, not kept waiting for them all), however many rows go.
TEST(ChangeLogUpkeepTest, OnlyRowsBothTransfersConfirmedGoAndTheCounterNeverWaitsForThem)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    struct Marks {
        int transfer;
        int transfer2;
        bool goes;
    };
    const Marks marks[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}, {2, 1, false}};
    constexpr int Taken = 40000;
    DatabaseConnection& own = DatabaseConnection::forCurrentThread();
    ASSERT_TRUE(own.inTransaction([&](Error* e) {
        const QString notes(300, QLatin1Char('n'));
        for (int i = 0; i < Taken; ++i) {
            if (own.execute(QStringLiteral("INSERT INTO ct_log (log_action, log_transfer, log_transfer2, map, pda, line, notes) "
                                           "VALUES ('I', 1, 1, ?, 'PDA1', 1, ?)"),
                            {i + 1, notes}, e)
                < 0)
                return false;
        }
        for (const Marks& m : marks) {
            for (const char* table : {"ct_log", "pos_tran_master_log", "document_sequence_log"}) {
                if (own.execute(QStringLiteral("INSERT INTO %1 (log_action, log_transfer, log_transfer2) VALUES ('U', ?, ?)")
                                    .arg(QLatin1String(table)),
                                {m.transfer, m.transfer2}, e)
                    < 0)
                    return false;
            }
        }
        return true;
    }));
    db.exec(QStringLiteral("CREATE TABLE counter_save (n INTEGER)"));

    const BackgroundTask task = BackgroundWork::run([](const BackgroundTask& self) {
        ChangeLogUpkeep::run([&self] { return self.isCancelled(); });
    });
    // Some of the confirmed rows are gone and some still there.
    const auto midway = [&db] {
        const qint64 left = db.scalar(QStringLiteral("SELECT count(*) FROM ct_log WHERE log_transfer = 1 AND log_transfer2 = 1"));
        return left > 0 && left <= Taken;
    };
    int saves = 0;
    int begunMidway = 0;
    int endedMidway = 0; // of those begun midway
    while (!task.isFinished()) {
        const bool begun = midway();
        Error e;
        ASSERT_TRUE(own.inTransaction([&](Error* step) {
            return own.execute(QStringLiteral("INSERT INTO counter_save VALUES (?)"), {saves}, step) >= 0;
        }, &e)) << e.detail().toStdString();
        ++saves;
        begunMidway += begun;
        endedMidway += begun && midway();
        // A quick cashier's pace, a sale every few hundredths of a second.
        QThread::msleep(20);
    }
    ASSERT_TRUE(task.wait(60000));
    EXPECT_GT(endedMidway, 0) << saves << " saves, " << begunMidway
                              << " begun while the rows went: none was let in before the removal ended";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM counter_save")), saves);

    for (const char* table : {"ct_log", "pos_tran_master_log", "document_sequence_log"}) {
        SCOPED_TRACE(table);
        for (const Marks& m : marks) {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE log_transfer = ? AND log_transfer2 = ?")
                                    .arg(QLatin1String(table)),
                                {m.transfer, m.transfer2}),
                      m.goes ? 0 : 1)
                << m.transfer << "/" << m.transfer2;
        }
    }
    // A second start finds nothing more to remove.
    EXPECT_EQ(ChangeLogUpkeep::pruneTransferred(own), 0);
}

// Log rows an earlier version wrote with a record's large columns: the start empties those columns there,
// once, batch by batch from where it stopped, and the pages they took become free for what comes next. The
// rest of each row, its log_id and the records stay as they were.
TEST(ChangeLogUpkeepTest, OlderLogRowsNoLongerRepeatWhatTheRecordKeeps)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    const RecordClass bulky{.table = "ct", .logModelClass = &CtLog::staticRecordClass, .columnsKeptOutOfLog = {"notes"}};
    constexpr int Older = 1200;
    DatabaseConnection& own = DatabaseConnection::forCurrentThread();
    ASSERT_TRUE(own.inTransaction([&](Error* e) {
        for (int i = 1; i <= Older; ++i) {
            if (own.execute(QStringLiteral("INSERT INTO ct_log (log_action, map, pda, line, value, notes) "
                                           "VALUES ('I', ?, 'PDA1', 1, 2.5, ?)"),
                            {i, QString(1500, QLatin1Char('n'))}, e)
                < 0)
                return false;
        }
        return true;
    }));
    const auto pages = [&] { return db.scalar(QStringLiteral("SELECT count(*) FROM dbstat WHERE name = 'ct_log'")); };
    const qint64 pagesBefore = pages();

    EXPECT_EQ(ChangeLogUpkeep::clearKeptOutColumns(own, bulky), Older);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM ct_log WHERE notes IS NULL AND value = 2.5 AND pda = 'PDA1' "
                                       "AND map = log_id")),
              Older);
    EXPECT_LT(pages() * 10, pagesBefore) << pagesBefore << " pages before";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT checked_log_id FROM change_log_tidy_mark WHERE log_table = 'ct_log'")), Older);

    // Rows written since are looked at, the checked ones are not read again.
    db.exec(QStringLiteral("INSERT INTO ct_log (log_action, map, pda, line, notes) VALUES ('U', 1, 'PDA1', 1, 'late')"));
    db.exec(QStringLiteral("UPDATE ct_log SET notes = 'checked' WHERE log_id = 1"));
    EXPECT_EQ(ChangeLogUpkeep::clearKeptOutColumns(own, bulky), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM ct_log WHERE notes IS NOT NULL")), 1);
    EXPECT_EQ(ChangeLogUpkeep::clearKeptOutColumns(own, bulky), 0);
}

// The tidy-up writes as background work, as a packet and the word index do: a save at the counter that finds
// the lock taken goes first between two of its batches. Every row it removes is removed so marked.
TEST(ChangeLogUpkeepTest, TheTidyUpWritesAsBackgroundWork)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    DatabaseConnection& own = DatabaseConnection::forCurrentThread();
    ASSERT_TRUE(own.inTransaction([&](Error* e) {
        for (int i = 1; i <= 30; ++i) {
            if (own.execute(QStringLiteral("INSERT INTO ct_log (log_action, log_transfer, log_transfer2, map, pda, line) "
                                           "VALUES ('I', 1, 1, ?, 'PDA1', 1)"),
                            {i}, e)
                < 0)
                return false;
        }
        return true;
    }));
    // What the writing thread was marked as, row by row, seen from inside the statement.
    QList<bool> marked;
    ASSERT_EQ(sqlite3_create_function_v2(
                  own.sqliteHandle(), "marked_background", 0, SQLITE_UTF8, &marked,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      static_cast<QList<bool>*>(sqlite3_user_data(context))->append(WriteTurns::isBackground());
                      sqlite3_result_int(context, 1);
                  },
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    db.exec(QStringLiteral("CREATE TEMP TRIGGER seen_removed AFTER DELETE ON main.ct_log BEGIN SELECT marked_background(); END"));

    ChangeLogUpkeep::run({});
    EXPECT_EQ(marked.size(), 30);
    EXPECT_EQ(marked.count(true), marked.size());
    EXPECT_FALSE(WriteTurns::isBackground()) << "only while it runs";
    db.exec(QStringLiteral("DROP TRIGGER temp.seen_removed"));
}
