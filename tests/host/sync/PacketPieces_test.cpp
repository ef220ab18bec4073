// A packet of a whole catalogue goes in while the counter keeps saving: the packet writes in short pieces
// and the counter's saves take their turn between them.
#include "PacketFixture.h"

#include "support/WritesWhileSaving.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RecordCacheGeneration.h"
#include "records/Item.h"
#include "records/VatCategory.h"
#include "db/WriteTurns.h"
#include "sync/InitialPacket.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

QJsonObject catalogue(int items)
{
    QJsonArray rows;
    for (int i = 0; i < items; ++i)
        rows.append(QJsonObject{{"code", QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {"descr", QStringLiteral("Ποτήρι κρασιού κρυστάλλινο %1").arg(i)},
                                {"barcode", QStringLiteral("52%1").arg(i, 11, 10, QLatin1Char('0'))},
                                {"vat_category", 1},
                                {"price", 2.5}});
    return QJsonObject{{"packet", "initial"},
                       {"device", QJsonObject{{"pda", "PDA9"}, {"store", "S7"}}},
                       {"tables", QJsonObject{{"item", rows}}}};
}

} // namespace

// Every save of the counter (a transaction of its own, as a sale's) succeeds while the background work goes
// on, and a save begun while the work is midway ends while it is still midway: the work commits in pieces and
// lets the save in between them rather than making it wait for its end. The work: a packet of a whole
// catalogue (which ends whole and marks the device initialised only then) or the word index taking in a whole
// catalogue (after an update). How long the counter waits meanwhile is a benchmark's (a scan while the index fills).
TEST(PacketPieces, TheCounterSavesWhileAWholeCatalogueGoesIn)
{
    constexpr int Items = 60000;
    struct Case {
        const char* what;
        std::function<void(PacketFixture&)> start;
        std::function<bool(PacketFixture&)> done;
        std::function<bool(PacketFixture&)> midway;
        qint64 queuedAfter; // items left for the word index
    };
    const QList<Case> cases{
        {"a packet",
         [](PacketFixture& f) { SynchroDB::sharedSynchroDB().addInitialPacketFile(f.writePacket(catalogue(Items))); },
         [](PacketFixture&) { return RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")); },
         [](PacketFixture& f) {
             const qint64 items = f.db.scalar("SELECT count(*) FROM item");
             return items > 0 && items < Items;
         },
         Items},
        {"the word index",
         [](PacketFixture& f) {
             f.db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                       "INSERT INTO item (code, descr, vat_category, price) "
                       "SELECT 'I' || substr('00000' || i, -6), 'Ποτήρι κρασιού κρυστάλλινο ' || i, 1, 2 FROM n",
                       {Items});
             SearchCatalogues::shared().prepare();
         },
         [](PacketFixture&) { return !SearchCatalogues::shared().itemsIndexing(); },
         [](PacketFixture& f) {
             const qint64 left = f.db.scalar("SELECT count(*) FROM item_search_pending");
             return left > 0 && left < Items;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacketFixture f;
        f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        DatabaseConnection& counter = DatabaseConnection::forCurrentThread();
        c.start(f);
        QElapsedTimer overall;
        overall.start();
        int saves = 0;
        int savesWithin = 0; // begun and ended while the work was midway
        bool done = false;
        while (!done && overall.elapsed() < 120000) {
            const bool begunMidway = c.midway(f);
            Error error;
            const bool ok = counter.inTransaction(
                [&](Error* e) {
                    return counter.execute(QStringLiteral("INSERT INTO sync_probe (code, line, descr, price) VALUES (?, 1, 'sale', 1)"),
                                           {QStringLiteral("S%1").arg(saves)}, e)
                        >= 0
                        && counter.execute(QStringLiteral("UPDATE sync_probe SET price = price + 1 WHERE code = 'S0'"), {}, e) >= 0;
                },
                &error);
            ASSERT_TRUE(ok) << "save " << saves << ": " << error.detail().toStdString();
            ++saves;
            savesWithin += begunMidway && c.midway(f);
            QTest::qWait(3);
            done = c.done(f);
        }
        ASSERT_TRUE(done) << "the work did not end in two minutes";
        SynchroDB::sharedSynchroDB().stopSynchronizer();
        SearchCatalogues::shared().forgetAll();
        EXPECT_GT(savesWithin, 5) << "no save begun midway ended before the work did";
        EXPECT_EQ(f.db.scalar("SELECT count(*) FROM item"), Items);
        EXPECT_EQ(f.db.scalar("SELECT count(*) FROM item_search_pending"), c.queuedAfter);
        EXPECT_EQ(f.db.scalar("SELECT count(*) FROM sync_probe"), saves);
        EXPECT_EQ(f.db.scalar("SELECT count(*) FROM owed_packet"), 0);
    }
}

// A packet cut short after some of its pieces (here a failure the database reports for a row at its end, as
// a full disk would) keeps the pieces written, stays owed with why, and leaves the device uninitialised;
// applied again it completes. A packet that fails in its first piece writes nothing and owes nothing.
TEST(PacketPieces, APacketCutShortStaysOwedAndIsCompletedWhenAppliedAgain)
{
    PacketFixture f;
    f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    constexpr int Items = 30000;
    const QString file = f.writePacket(catalogue(Items));
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const auto owed = [&] {
        const Rows rows = db.query(QStringLiteral("SELECT packet, last_error FROM owed_packet"));
        return rows.isEmpty() ? QStringList() : QStringList{rows.first().value("packet").toString(), rows.first().value("last_error").toString()};
    };

    // As the synchroniser applies a packet it received as a file.
    const auto applyFile = [&](Error* error) {
        const auto packet = InitialPacket::readFile(file, error);
        return packet && InitialPacket::apply(*packet, db, nullptr, error, file);
    };
    struct Case {
        const char* what;
        QString failingCode;
        bool someWritten;
    };
    const QList<Case> cases{
        {"in its first piece", QStringLiteral("I000000"), false},
        {"in its last piece", QStringLiteral("I%1").arg(Items - 1, 6, 10, QLatin1Char('0')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.db.exec("DELETE FROM item");
        f.db.exec("DELETE FROM remote_setup_ipad");
        f.db.exec("CREATE TRIGGER cut_short BEFORE INSERT ON item WHEN NEW.code = '" + c.failingCode
                  + "' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        Error error;
        ASSERT_FALSE(applyFile(&error));
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));
        EXPECT_FALSE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));
        const qint64 written = f.db.scalar("SELECT count(*) FROM item");
        if (c.someWritten) {
            EXPECT_GT(written, 0);
            EXPECT_LT(written, Items);
            ASSERT_EQ(owed().size(), 2);
            EXPECT_EQ(owed().first(), QStringLiteral("file:") + file);
            EXPECT_TRUE(owed().last().contains(QStringLiteral("disk I/O error"))) << owed().last().toStdString();
            EXPECT_EQ(InitialPacket::owedFiles(db), QStringList{file});
        } else {
            EXPECT_EQ(written, 0);
            EXPECT_EQ(owed(), QStringList());
        }
        // The disk is back: the packet applied again completes and is owed no more.
        f.db.exec("DROP TRIGGER cut_short");
        ASSERT_TRUE(applyFile(&error)) << error.detail().toStdString();
        EXPECT_EQ(f.db.scalar("SELECT count(*) FROM item"), Items);
        EXPECT_EQ(owed(), QStringList());
        EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));
    }
}

// A save of the counter that finds a piece of a packet under way waits for the row being written and the
// piece's commit, not for the rest of the piece: counted in the packet's own transaction, no piece writes
// more than a row or two once a save waits.
TEST(PacketPieces, APieceEndsAtTheNextRowOnceTheCounterWaits)
{
    PacketFixture f;
    f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    constexpr int Items = 40000;
    const QJsonObject packet = catalogue(Items);
    // Rows the packet wrote in its current piece while a save waited, and the most of any piece.
    WritesWhileSaving counts;
    bool applied = false;
    ASSERT_TRUE(writeWhileSaving(
        &counts,
        [&](DatabaseConnection& db) {
            db.execute(QStringLiteral("CREATE TEMP TRIGGER rows_seen AFTER INSERT ON main.item BEGIN SELECT written_while_waited(); END"));
            Error error;
            applied = InitialPacket::apply(packet, db, nullptr, &error);
        },
        [](DatabaseConnection& counter, int saves, Error* e) {
            return counter.execute(QStringLiteral("INSERT INTO sync_probe (code, line, descr, price) VALUES (?, 1, 'sale', 1)"),
                                   {QStringLiteral("S%1").arg(saves)}, e)
                >= 0;
        }));
    ASSERT_TRUE(applied);
    EXPECT_EQ(f.db.scalar("SELECT count(*) FROM item"), Items);
    EXPECT_GT(counts.transactions.load(), 5) << "the packet went in without the counter's saves between its pieces";
    EXPECT_LE(counts.most.load(), 2) << "a piece went on writing while the counter waited to save";
}

// Between two pieces of a packet only the records of the tables the piece wrote are read again: a replaced
// item is read afresh, while the VAT rate a scan also needs stays in memory.
TEST(PacketPieces, APieceForgetsTheCachedRecordsOfTheTablesItWroteAlone)
{
    PacketFixture f;
    f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    f.db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('I1', 'Old', 1, 2)");
    const auto item = [] {
        return std::static_pointer_cast<Item>(PersistentRecord::cachedModelForPrimaryKeyValue(Item::staticRecordClass(), {QStringLiteral("I1")}));
    };
    const auto rate = [] {
        return std::static_pointer_cast<VatCategory>(PersistentRecord::cachedModelForPrimaryKeyValue(VatCategory::staticRecordClass(), {1}));
    };
    const auto heldRate = rate();
    ASSERT_NE(item(), nullptr);
    ASSERT_NE(heldRate, nullptr);
    f.db.exec("UPDATE item SET descr = 'New' WHERE code = 'I1'");
    f.db.exec("UPDATE vat_category SET descr = 'changed elsewhere' WHERE code = 1");
    uncacheRecordsOfTables({QStringLiteral("item")});
    EXPECT_EQ(item()->descr(), QStringLiteral("New"));
    EXPECT_EQ(rate(), heldRate) << "a record of a table the piece did not write was read again";
    PersistentRecord::uncacheAllModels();
}

// Between two pieces only the cached records of the rows the piece wrote are read again: a scan meanwhile finds
// the items the piece left alone in memory, and never a replaced one's old values. A table whose rows a write may
// replace beyond its own key (a unique index besides the key) is forgotten whole.
TEST(PacketPieces, APieceForgetsTheCachedRecordsOfTheRowsItWroteAlone)
{
    PacketFixture f;
    f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    f.db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('I1', 'Old', 1, 2), ('I2', 'Kept', 1, 3)");
    const auto item = [](const char* code) {
        return std::static_pointer_cast<Item>(
            PersistentRecord::cachedModelForPrimaryKeyValue(Item::staticRecordClass(), {QString::fromLatin1(code)}));
    };
    const auto rate = [] {
        return std::static_pointer_cast<VatCategory>(PersistentRecord::cachedModelForPrimaryKeyValue(VatCategory::staticRecordClass(), {1}));
    };
    struct Case {
        const char* what;
        QHash<QString, QSet<QString>> keys;
        QSet<QString> wholeTables;
        bool itemReadAgain; // I1, which the piece wrote
        bool otherItemReadAgain; // I2, which it did not
        bool rateReadAgain;
    };
    const QList<Case> cases{
        {"rows of one table", {{"item", {"I1"}}}, {}, true, false, false},
        {"a row with a number for its key", {{"vat_category", {"1"}}}, {}, false, false, true},
        {"a table replacing beyond its key", {}, {"item"}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersistentRecord::uncacheAllModels();
        const auto held1 = item("I1");
        const auto held2 = item("I2");
        const auto heldRate = rate();
        ASSERT_NE(held1, nullptr);
        ASSERT_NE(held2, nullptr);
        ASSERT_NE(heldRate, nullptr);
        const quint64 generation = recordCacheGeneration();
        uncacheRecordsWithKeys(c.keys, c.wholeTables);
        EXPECT_NE(recordCacheGeneration(), generation) << "caches derived from the records kept answers of replaced ones";
        EXPECT_EQ(item("I1") != held1, c.itemReadAgain);
        EXPECT_EQ(item("I2") != held2, c.otherItemReadAgain);
        EXPECT_EQ(rate() != heldRate, c.rateReadAgain);
    }
    PersistentRecord::uncacheAllModels();
}

// A packet's pieces after the first commit without waiting for the disk; the connection's own commits (a sale's,
// a payment's) wait for it afterwards as before, whether the packet went in whole, in one piece or was cut short.
TEST(PacketPieces, TheConnectionCommitsAtItsOwnSynchronousLevelAfterAPacket)
{
    struct Case {
        const char* what;
        int items;
        int level; // PRAGMA synchronous: 1 NORMAL, 2 FULL, 3 EXTRA
        bool cutShort;
    };
    const QList<Case> cases{
        {"a catalogue in pieces", 30000, 2, false},
        {"a catalogue in pieces, at the extra level", 30000, 3, false},
        {"a catalogue in pieces on a connection that never waited", 30000, 1, false},
        {"one piece", 3, 2, false},
        {"cut short", 30000, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacketFixture f;
        f.db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        db.execute(QStringLiteral("PRAGMA synchronous=%1").arg(c.level));
        if (c.cutShort)
            f.db.exec(QStringLiteral("CREATE TRIGGER cut_short BEFORE INSERT ON item WHEN NEW.code = 'I%1' "
                                     "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                          .arg(c.items - 1, 6, 10, QLatin1Char('0')));
        const QString file = f.writePacket(catalogue(c.items));
        Error error;
        const auto packet = InitialPacket::readFile(file, &error);
        ASSERT_TRUE(packet);
        EXPECT_EQ(InitialPacket::apply(*packet, db, nullptr, &error, file), !c.cutShort) << error.detail().toStdString();
        EXPECT_EQ(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")), !c.cutShort);
        EXPECT_EQ(InitialPacket::owedFiles(db).size(), c.cutShort ? 1 : 0);
        EXPECT_EQ(db.query(QStringLiteral("PRAGMA synchronous")).value(0).value(QStringLiteral("synchronous")).toInt(), c.level);
    }
}
