#pragma once

#include "support/CoreTestApplication.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A data folder of the test's own (TAMEIO_DATA_DIR), put back afterwards; the database is closed at the end.
class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTestApplication::ensure();
        ASSERT_TRUE(m_dir.isValid());
        m_previous = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", folder().toUtf8());
        PersistentRecord::uncacheAllModels();
    }
    void TearDown() override
    {
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::setDatabaseFile(QString());
        if (m_previous.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previous);
    }
    // A folder not yet made, inside the temporary one: the application makes it.
    QString folder() const { return m_dir.filePath(QStringLiteral("data")); }

    QTemporaryDir m_dir;

private:
    QByteArray m_previous;
};
