#pragma once

#include <QTemporaryDir>
#include <QString>
#include <QVariant>

// What every test here needs: a Qt application (event loops, network) and a data folder of its own, so
// that the back-office settings of one test never leak into the next.
class SyncTestEnvironment {
public:
    SyncTestEnvironment();
    ~SyncTestEnvironment();
    void setSetting(const QString& key, const QVariant& value);
    // A loopback port nobody listens on (the same one for the whole program).
    static quint16 closedPort();

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
