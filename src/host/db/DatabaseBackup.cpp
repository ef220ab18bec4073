#include "db/DatabaseBackup.h"

#include "db/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

#include <sqlite3.h>
#include <unistd.h>
#include <zstd.h>

#include <memory>
#include <vector>

namespace {

// zstd's fastest levels take a year's database in seconds and to about a sixth of its size; the higher ones
// gain little more on it and cost many times the time the device shows the update window.
constexpr int CompressionLevel = 3;
constexpr int CompressionWorkers = 2;
constexpr qint64 ChunkBytes = 4 * 1024 * 1024;

sqlite3* sqliteHandle(DatabaseConnection& db)
{
    // The driver opens lazily: a statement makes sure the handle exists.
    db.query(QStringLiteral("SELECT 1"));
    const QVariant handle = db.database().driver() ? db.database().driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

Error backupError(const QString& file, const QString& detail)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseBackupFailed"))
        .withArguments({QDir::toNativeSeparators(file)})
        .withDetail(detail);
}

QString sqliteError(sqlite3* db, int rc)
{
    return QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
}

// Empties the write-ahead log into the database file, then takes the write lock: while it is held nobody
// commits, so the database file alone is the whole database and stays as it is. A writer that came between
// the two leaves the log filled again: then once more, a bounded number of times.
bool lockWithEmptyLog(sqlite3* db, const QString& databaseFile, QString* detail)
{
    const QString wal = databaseFile + QStringLiteral("-wal");
    for (int tries = 0; tries < 50; ++tries, sqlite3_sleep(100)) {
        sqlite3_stmt* checkpoint = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr);
        bool busy = false;
        if (rc == SQLITE_OK && (rc = sqlite3_step(checkpoint)) == SQLITE_ROW) {
            busy = sqlite3_column_int(checkpoint, 0) != 0;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(checkpoint);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            *detail = sqliteError(db, rc);
            return false;
        }
        if (busy || rc != SQLITE_OK)
            continue;
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            continue;
        if (rc != SQLITE_OK) {
            *detail = sqliteError(db, rc);
            return false;
        }
        if (QFileInfo(wal).size() == 0)
            return true;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    *detail = QStringLiteral("the database stayed busy; its write-ahead log could not be emptied");
    return false;
}

struct CompressorFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

// Streams `source` into `target` through zstd; the cause in `detail` on failure.
bool compress(QFile& source, QFile& target, QString* detail,
              const std::function<void(qint64 done, qint64 total)>& progress)
{
    std::unique_ptr<ZSTD_CCtx, CompressorFree> cctx(ZSTD_createCCtx());
    if (!cctx) {
        *detail = QStringLiteral("zstd could not start");
        return false;
    }
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, CompressionLevel);
    // `zstd -d` checks the copy whole against its checksum when it restores it.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    // A library built without threads refuses workers and compresses on this thread: as good, slower.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_nbWorkers, CompressionWorkers);
    const qint64 total = source.size();
    ZSTD_CCtx_setPledgedSrcSize(cctx.get(), quint64(total));
    std::vector<char> in(static_cast<size_t>(ChunkBytes));
    std::vector<char> out(ZSTD_CStreamOutSize());
    qint64 done = 0;
    bool last = false;
    while (!last) {
        const qint64 read = source.read(in.data(), ChunkBytes);
        if (read < 0) {
            *detail = source.errorString();
            return false;
        }
        done += read;
        last = read < ChunkBytes || done >= total;
        ZSTD_inBuffer input{in.data(), size_t(read), 0};
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        for (;;) {
            ZSTD_outBuffer output{out.data(), out.size(), 0};
            const size_t left = ZSTD_compressStream2(cctx.get(), &output, &input, mode);
            if (ZSTD_isError(left)) {
                *detail = QString::fromUtf8(ZSTD_getErrorName(left));
                return false;
            }
            if (output.pos > 0 && target.write(out.data(), qint64(output.pos)) != qint64(output.pos)) {
                *detail = target.errorString();
                return false;
            }
            if (last ? left == 0 : input.pos == input.size)
                break;
        }
        if (progress)
            progress(std::min(done, total), total);
    }
    if (done != total) {
        *detail = QStringLiteral("read %1 of %2 bytes").arg(done).arg(total);
        return false;
    }
    return true;
}

} // namespace

bool DatabaseBackup::copyTo(DatabaseConnection& db, const QString& file, Error* error,
                            const std::function<void(qint64 done, qint64 total)>& progress)
{
    sqlite3* source = sqliteHandle(db);
    const char* name = source ? sqlite3_db_filename(source, "main") : nullptr;
    if (!name || !*name) {
        setError(error, backupError(file, QStringLiteral("no database file to copy from")));
        return false;
    }
    const QString databaseFile = QString::fromUtf8(name);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Written under another name and renamed once whole: a copy in backups/ is always a whole one.
    const QString part = file + QStringLiteral(".part");
    QFile target(part);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, backupError(file, target.errorString()));
        return false;
    }
    // Owner-only before a byte is written.
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString detail;
    bool ok = lockWithEmptyLog(source, databaseFile, &detail);
    if (ok) {
        QFile from(databaseFile);
        ok = from.open(QIODevice::ReadOnly);
        if (!ok)
            detail = from.errorString();
        ok = ok && compress(from, target, &detail, progress);
        // Nothing was written: the lock goes as it came.
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (ok && (!target.flush() || ::fsync(target.handle()) != 0)) {
        ok = false;
        detail = target.errorString();
    }
    target.close();
    if (ok) {
        QFile::remove(file);
        if (!QFile::rename(part, file)) {
            ok = false;
            detail = QStringLiteral("cannot rename %1").arg(QDir::toNativeSeparators(part));
        }
    }
    if (!ok) {
        QFile::remove(part);
        setError(error, backupError(file, detail));
        return false;
    }
    return true;
}
