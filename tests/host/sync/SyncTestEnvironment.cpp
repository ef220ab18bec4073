#include "SyncTestEnvironment.h"

#include "support/CoreTestApplication.h"

#include "core/SettingsBundle.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

SyncTestEnvironment::SyncTestEnvironment()
{
    CoreTestApplication::ensure();
    m_previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", m_dir.path().toUtf8());
}

SyncTestEnvironment::~SyncTestEnvironment()
{
    if (m_previous.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previous);
}

void SyncTestEnvironment::setSetting(const QString& key, const QVariant& value)
{
    SettingsBundle::writeToSettingsValueForKey(value, key);
}

quint16 SyncTestEnvironment::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
