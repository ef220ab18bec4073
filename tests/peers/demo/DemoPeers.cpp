#include "DemoPeers.h"

#include "peers/FakeEInvoicingProvider.h"

#include <QDateTime>
#include <QTextStream>

DemoPeerLog::DemoPeerLog(const QString& path)
    : m_file(path)
{
    m_file.open(QIODevice::Append | QIODevice::Text);
}

void DemoPeerLog::write(const QString& peer, const QString& line)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + peer.toUtf8()
        + ' ' + line.toUtf8() + '\n';
    m_file.write(text);
    m_file.flush();
}

namespace {

// The e-invoicing provider behind the demo service "MD01", whose key is the demo value "demo-key".
std::shared_ptr<void> startEInvoicing(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    auto provider = std::make_shared<FakeEInvoicingProvider>();
    FakeEInvoicingProvider::Mode m = FakeEInvoicingProvider::Mode::Accept;
    if (!mode.isEmpty() && !FakeEInvoicingProvider::modeFromName(mode, &m))
        return nullptr;
    provider->setMode(m);
    provider->setExpectedApiKey(qEnvironmentVariable("TAMEIO_DEMO_EINVOICING_KEY", QStringLiteral("demo-key")));
    provider->setRequestLogger(std::move(log));
    if (!provider->start(port))
        return nullptr;
    return provider;
}

} // namespace

QList<DemoPeer> demoPeers()
{
    return {
        {QStringLiteral("einvoicing"), 18470,
         {QStringLiteral("accept"), QStringLiteral("refuse"), QStringLiteral("duplicate"), QStringLiteral("unreadable"),
          QStringLiteral("silent"), QStringLiteral("http502"), QStringLiteral("http500"), QStringLiteral("close")},
         startEInvoicing},
        // Further peers (back office 18460, card terminal 18490, print server 18632) join here.
    };
}
