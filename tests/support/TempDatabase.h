#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh database file with the whole schema, and the globals of a logged-in test session:
// store "S1", device "PDA1", user "U1". Caches are emptied on both ends.
class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // Runs a statement, failing the test when it fails.
    void exec(const QString& sql, const QVariantList& binds = {});
    // The integer in the first column of the first row.
    qint64 scalar(const QString& sql, const QVariantList& binds = {});

private:
    QTemporaryDir m_dir;
    QString m_path;
};
