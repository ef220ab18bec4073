#include "db/DatabaseBackup.h"

#include "db/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

#include <sqlite3.h>

namespace {

sqlite3* sqliteHandle(DatabaseConnection& db)
{
    // The driver opens lazily: a statement makes sure the handle exists.
    db.query(QStringLiteral("SELECT 1"));
    return db.sqliteHandle();
}

Error backupError(const QString& file, const QString& detail)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseBackupFailed"))
        .withArguments({QDir::toNativeSeparators(file)})
        .withDetail(detail);
}

} // namespace

bool DatabaseBackup::copyTo(DatabaseConnection& db, const QString& file, Error* error,
                            const std::function<void(qint64 done, qint64 total)>& progress)
{
    sqlite3* source = sqliteHandle(db);
    if (!source) {
        setError(error, backupError(file, QStringLiteral("no SQLite connection to copy from")));
        return false;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // Owner-only before a byte is written; SQLite's journal of the copy takes the same permissions.
        QFile target(file);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setError(error, backupError(file, target.errorString()));
            return false;
        }
        target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    QString detail;
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main")) {
            // Another connection writing at that moment makes a step wait; a bounded number of tries. Watched,
            // the copy goes a few megabytes at a time.
            constexpr int PagesPerStep = 1024;
            for (int tries = 0; tries < 50;) {
                rc = sqlite3_backup_step(backup, progress ? PagesPerStep : -1);
                if (rc == SQLITE_OK || rc == SQLITE_DONE) {
                    if (progress) {
                        const qint64 total = sqlite3_backup_pagecount(backup);
                        progress(total - sqlite3_backup_remaining(backup), total);
                    }
                    if (rc == SQLITE_DONE)
                        break;
                    continue;
                }
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                ++tries;
                sqlite3_sleep(100);
            }
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    if (rc != SQLITE_OK)
        detail = QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ")
            + QString::fromUtf8(copy ? sqlite3_errmsg(copy) : "");
    sqlite3_close(copy);
    if (rc != SQLITE_OK) {
        QFile::remove(file);
        setError(error, backupError(file, detail));
        return false;
    }
    return true;
}
