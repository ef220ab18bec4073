#include "TempDatabase.h"

#include "app/DataFolderLock.h"
#include "concurrent/BackgroundWork.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"

#include <gtest/gtest.h>

TempDatabase::TempDatabase()
{
    // Settings written by the code under test never land in the user's own folder.
    if (qEnvironmentVariableIsEmpty("TAMEIO_DATA_DIR"))
        qputenv("TAMEIO_DATA_DIR", m_dir.path().toUtf8());
    m_path = m_dir.filePath(QStringLiteral("tameio.sqlite"));
    PersistentRecord::uncacheAllModels();
    Error error;
    if (!Schema::openDatabase(m_path, &error))
        ADD_FAILURE() << "schema: " << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    Globals& g = Globals::sharedSingletonInstance();
    g.setStoreCode(QStringLiteral("S1"));
    g.setPda(QStringLiteral("PDA1"));
    g.setIuserCode(QStringLiteral("U1"));
}

TempDatabase::~TempDatabase()
{
    // Background loads a test left running still read this file; the folder goes only after them.
    if (!BackgroundWork::waitForAll(30000))
        ADD_FAILURE() << "background work still running 30 s after the test";
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    // An application started by the test holds its data folder's lock, which may lie in this folder.
    DataFolderLock::release();
}

void TempDatabase::exec(const QString& sql, const QVariantList& binds)
{
    Error error;
    if (DatabaseConnection::forCurrentThread().execute(sql, binds, &error) < 0)
        ADD_FAILURE() << sql.toStdString() << ": " << error.detail().toStdString();
}

qint64 TempDatabase::scalar(const QString& sql, const QVariantList& binds)
{
    Error error;
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds, &error);
    if (error)
        ADD_FAILURE() << sql.toStdString() << ": " << error.detail().toStdString();
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toLongLong();
}
