#include "ui/transaction/ItemSearchSnapshot.h"

#include "concurrent/BackgroundWork.h"
#include "core/FreedMemory.h"
#include "db/DatabaseConnection.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/transaction/ItemSearchWords.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace {

// A word or code longer than a unit can count is not held: the whole snapshot is then not made.
constexpr qsizetype LongestHeld = 0xFFFE;

// Rows per part at least: a small catalogue is read in one.
constexpr qint64 PartRows = 10000;

// Parts read at once: one a core, up to this many. The first key waits for the read while the till does
// everything else of its start, so it takes what cores there are.
constexpr int MostParts = 8;
int readParts()
{
    return std::clamp(QThread::idealThreadCount(), 1, MostParts);
}

// Units of a block: half a megabyte.
constexpr size_t BlockUnits = 256 * 1024;

// Threads of the reads: a pool of their own, so that a read never waits behind a search that waits for it.
QThreadPool& snapshotThreads()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2 * MostParts);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

Error sqliteError(sqlite3* handle, const QString& sql)
{
    return DatabaseConnection::errorFromSql(QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "no connection"), sql);
}

} // namespace

std::vector<ItemSearchSnapshot::Candidate> ItemSearchSnapshot::matching(QStringView lead, const QStringList& others) const
{
    std::vector<Candidate> out;
    if (lead.isEmpty())
        return out;
    const char16_t first = lead.at(0).unicode();
    const qsizetype leadSize = lead.size();
    const char16_t* const leadRest = reinterpret_cast<const char16_t*>(lead.data()) + 1;
    for (const Block& block : m_blocks) {
        const char16_t* p = block.data();
        const char16_t* const end = p + block.size();
        while (p < end) {
            const unsigned words = *p++;
            const unsigned codeSize = *p++;
            const QStringView code(p, codeSize);
            p += codeSize;
            const char16_t* const wordsBegin = p;
            const char16_t* least = nullptr;
            unsigned leastSize = 0;
            for (unsigned k = 0; k < words; ++k) {
                const unsigned size = *p++;
                const char16_t* const w = p;
                p += size;
                // Most words are passed over at their first unit.
                if (size < leadSize || w[0] != first || !std::equal(leadRest, leadRest + leadSize - 1, w + 1))
                    continue;
                if (!least || ItemSearchWords::codePointCompare(QStringView(w, size), QStringView(least, leastSize)) < 0) {
                    least = w;
                    leastSize = size;
                }
            }
            if (!least)
                continue;
            bool all = true;
            for (const QString& other : others) {
                bool started = false;
                for (const char16_t* q = wordsBegin; !started && q < p;) {
                    const unsigned size = *q++;
                    started = ItemSearchWords::beginsWith(QStringView(q, size), other);
                    q += size;
                }
                if (!started) {
                    all = false;
                    break;
                }
            }
            if (all)
                out.push_back({QStringView(least, leastSize), code});
        }
    }
    return out;
}

std::shared_ptr<const ItemSearchSnapshot> ItemSearchSnapshot::read(const QString& databaseFile, int parts, Error* error,
                                                                   const std::function<bool()>& stop)
{
    // The rowids' span, read apart: the parts' own reads each see the catalogue as it is when they begin.
    qint64 low = 0;
    qint64 high = -1;
    {
        auto db = DatabaseConnection::openSeparate(databaseFile);
        Error e;
        const Rows span = db->query(QStringLiteral("SELECT min(rowid) AS low, max(rowid) AS high FROM item"), {}, &e);
        if (e) {
            setError(error, e);
            return nullptr;
        }
        low = span.value(0).value(QStringLiteral("low")).toLongLong();
        high = span.value(0).value(QStringLiteral("high")).toLongLong();
    }
    const qint64 rows = std::max<qint64>(1, high - low + 1);
    const int count = int(std::clamp<qint64>(rows / PartRows, 1, std::max(1, parts)));
    struct PartRead {
        qint64 from = 0;
        qint64 to = 0;
        std::vector<Block> blocks;
        qsizetype items = 0;
        qint64 version = 0;
        Error error;
        bool ok = false;
        QSemaphore done;
    };
    std::vector<std::unique_ptr<PartRead>> each;
    for (const auto& [from, to] : ItemSearchWords::rowidRanges(low, rows, count)) {
        auto part = std::make_unique<PartRead>();
        part->from = from;
        part->to = to;
        each.push_back(std::move(part));
    }
    // Each part in a read of its own, the count of writes read in the same one: an item written after the
    // earliest part began is queued above the least count, whichever part saw it, and read apart.
    const auto run = [&databaseFile, &stop](PartRead& r) {
        static const QString sql = QStringLiteral(
            "SELECT code, barcode, descr FROM item WHERE active <> 0 AND rowid BETWEEN ? AND ?");
        static const QString versionSql =
            QStringLiteral("SELECT coalesce((SELECT version FROM item_search_version WHERE id = 1), 0)");
        auto db = DatabaseConnection::openSeparate(databaseFile);
        sqlite3* handle = db->sqliteHandle();
        if (!handle || db->execute(QStringLiteral("BEGIN"), {}, &r.error) < 0) {
            if (!r.error)
                r.error = sqliteError(handle, sql);
            return;
        }
        sqlite3_stmt* version = nullptr;
        sqlite3_stmt* statement = nullptr;
        const QByteArray versionText = versionSql.toUtf8();
        const QByteArray text = sql.toUtf8();
        bool ok = sqlite3_prepare_v2(handle, versionText.constData(), -1, &version, nullptr) == SQLITE_OK
                  && sqlite3_step(version) == SQLITE_ROW;
        if (ok)
            r.version = sqlite3_column_int64(version, 0);
        ok = ok && sqlite3_prepare_v2(handle, text.constData(), -1, &statement, nullptr) == SQLITE_OK
             && sqlite3_bind_int64(statement, 1, r.from) == SQLITE_OK && sqlite3_bind_int64(statement, 2, r.to) == SQLITE_OK;
        ItemSearchWords::NormalWords normalised;
        QString code;
        QString barcode;
        QString descr;
        QString storage;
        // One item's units, made apart and then copied whole into the block that has room for it.
        std::vector<char16_t> item;
        // Where each of this item's words begins in it: each is kept once.
        std::vector<size_t> starts;
        const auto append = [&item](QStringView text) {
            item.push_back(char16_t(std::min(text.size(), LongestHeld)));
            item.insert(item.end(), text.utf16(), text.utf16() + text.size());
        };
        int step = SQLITE_ROW;
        bool tooLong = false;
        for (int row = 0; ok && (step = sqlite3_step(statement)) == SQLITE_ROW; ++row) {
            if ((row & 1023) == 0 && stop && stop()) {
                ok = false;
                break;
            }
            const auto text16 = [&](int column, QString& buffer) {
                return ItemSearchWords::decodedUtf8(sqlite3_column_text(statement, column),
                                                    sqlite3_column_bytes(statement, column), buffer);
            };
            const QStringView c = text16(0, code);
            item.clear();
            starts.clear();
            item.push_back(0);
            append(c);
            tooLong = tooLong || c.size() > LongestHeld;
            ItemSearchWords::forEachItemWord(c, text16(1, barcode), text16(2, descr), normalised, storage,
                                             [&](QStringView w) {
                for (const size_t at : starts) {
                    if (QStringView(&item[at + 1], item[at]) == w)
                        return;
                }
                tooLong = tooLong || w.size() > LongestHeld;
                starts.push_back(item.size());
                append(w);
            });
            item[0] = char16_t(std::min<size_t>(starts.size(), LongestHeld));
            tooLong = tooLong || starts.size() > size_t(LongestHeld);
            std::vector<Block>& blocks = r.blocks;
            if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < item.size()) {
                blocks.emplace_back();
                blocks.back().reserve(std::max(BlockUnits, item.size()));
            }
            blocks.back().insert(blocks.back().end(), item.begin(), item.end());
            ++r.items;
            // A shop's descriptions share their words; the names and numbers no other item has are let go.
            if (normalised.size() > 200000)
                normalised.clear();
        }
        if (ok && step != SQLITE_DONE)
            ok = false;
        if (!ok && !r.error && !(stop && stop()))
            r.error = sqliteError(handle, sql);
        if (tooLong) {
            ok = false;
            r.error = Error().withDetail(QStringLiteral("an item's word is too long to be held"));
        }
        sqlite3_finalize(statement);
        sqlite3_finalize(version);
        db->execute(QStringLiteral("ROLLBACK"));
        r.ok = ok;
    };
    for (int k = 1; k < count; ++k) {
        PartRead* part = each[k].get();
        snapshotThreads().start([run, part] {
            run(*part);
            part->done.release();
        });
    }
    run(*each[0]);
    for (int k = 1; k < count; ++k)
        each[k]->done.acquire();
    auto made = std::make_shared<ItemSearchSnapshot>();
    made->m_version = std::numeric_limits<qint64>::max();
    for (const auto& part : each) {
        if (!part->ok) {
            setError(error, part->error);
            return nullptr;
        }
        made->m_version = std::min(made->m_version, part->version);
        made->m_items += part->items;
        for (Block& block : part->blocks)
            made->m_blocks.push_back(std::move(block));
    }
    return made;
}

namespace {

// The one snapshot of the application, and the read of one under way.
struct SnapshotHolder {
    QMutex mutex;
    QWaitCondition changed;
    QString file;
    std::shared_ptr<const ItemSearchSnapshot> snapshot;
    bool reading = false;
    // Started, waiting for the items' writes to pause before it reads: searches do not wait for it.
    bool waiting = false;
    // Moved by each drop: a read started before it keeps nothing.
    quint64 generation = 0;
    BackgroundTask work;
};

SnapshotHolder& holder()
{
    static SnapshotHolder* const one = new SnapshotHolder;
    return *one;
}

} // namespace

void ItemSearchSnapshot::prepare(const QString& databaseFile, bool afterWrites)
{
    SnapshotHolder& h = holder();
    QMutexLocker lock(&h.mutex);
    if (h.file == databaseFile && (h.reading || h.waiting || h.snapshot))
        return;
    if (h.reading || h.waiting || h.snapshot) {
        lock.unlock();
        drop();
        lock.relock();
    }
    h.file = databaseFile;
    h.reading = !afterWrites;
    h.waiting = afterWrites;
    const quint64 generation = h.generation;
    // Tracked as the application's background work: its quit stops the read and waits for it.
    const BackgroundTask task = BackgroundWork::track(nullptr);
    h.work = task;
    snapshotThreads().start([databaseFile, generation, task, afterWrites] {
        const auto stop = [task] { return task.isCancelled(); };
        std::shared_ptr<const ItemSearchSnapshot> made;
        Error error;
        auto db = DatabaseConnection::openSeparate(databaseFile);
        if (afterWrites) {
            const auto writes = [&db, &error] {
                return db->query(QStringLiteral("SELECT version FROM item_search_version WHERE id = 1"), {}, &error)
                    .value(0)
                    .value(QStringLiteral("version"))
                    .toLongLong();
            };
            // A drop or the quit's cancel ends the wait at once.
            task.onCancel([] {
                QMutexLocker lock(&holder().mutex);
                holder().changed.wakeAll();
            });
            for (qint64 before = writes(); !error && !stop();) {
                {
                    SnapshotHolder& h = holder();
                    QMutexLocker lock(&h.mutex);
                    const QDeadlineTimer quiet(QuietMillis);
                    while (!stop() && h.changed.wait(&h.mutex, quiet)) {
                    }
                }
                const qint64 now = writes();
                if (now == before)
                    break;
                before = now;
            }
            SnapshotHolder& h = holder();
            QMutexLocker lock(&h.mutex);
            if (h.generation == generation) {
                h.waiting = false;
                h.reading = true;
            }
        }
        // Only while most of the catalogue is queued: a shorter queue is read item by item quickly enough.
        const bool most = !error && !stop() && ItemSearchCatalogue::mostlyQueued(*db, &error).value_or(false);
        db.reset();
        if (!error && most && !stop())
            made = read(databaseFile, readParts(), &error, stop);
        // The parts' connections and scratch passed through the allocator: given back, so that what the
        // till holds for the words is the words.
        if (made)
            FreedMemory::giveBack();
        if (error)
            qWarning("item search: the catalogue's words could not be read ahead: %s", qPrintable(error.detail()));
        SnapshotHolder& h = holder();
        {
            QMutexLocker lock(&h.mutex);
            if (h.generation == generation) {
                h.snapshot = std::move(made);
                h.reading = false;
                h.waiting = false;
            }
            h.changed.wakeAll();
        }
        made.reset();
        task.finish();
    });
}

void ItemSearchSnapshot::drop()
{
    SnapshotHolder& h = holder();
    std::shared_ptr<const ItemSearchSnapshot> gone;
    BackgroundTask work;
    {
        QMutexLocker lock(&h.mutex);
        ++h.generation;
        gone = std::move(h.snapshot);
        h.snapshot.reset();
        h.reading = false;
        h.waiting = false;
        h.file.clear();
        work = h.work;
        h.work = BackgroundTask();
        h.changed.wakeAll();
    }
    work.cancel();
}

std::shared_ptr<const ItemSearchSnapshot> ItemSearchSnapshot::held(const QString& databaseFile)
{
    SnapshotHolder& h = holder();
    QMutexLocker lock(&h.mutex);
    while (h.file == databaseFile && h.reading)
        h.changed.wait(&h.mutex);
    return h.file == databaseFile ? h.snapshot : nullptr;
}

bool ItemSearchSnapshot::isHeldOrReading()
{
    SnapshotHolder& h = holder();
    QMutexLocker lock(&h.mutex);
    return h.reading || h.waiting || h.snapshot;
}
