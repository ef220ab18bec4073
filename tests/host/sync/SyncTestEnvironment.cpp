#include "SyncTestEnvironment.h"

#include "support/ClosedPort.h"
#include "support/CoreTestApplication.h"

#include "core/SettingsBundle.h"

#include <QCoreApplication>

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
    // Held for the program's life: a port only probed and let go may be a parallel test's peer's by the
    // time it is asked.
    static const ClosedPort held;
    return held.port();
}
