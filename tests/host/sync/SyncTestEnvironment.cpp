#include "SyncTestEnvironment.h"

#include "core/SettingsBundle.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "host_sync_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace

SyncTestEnvironment::SyncTestEnvironment()
{
    ensureApplication();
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
