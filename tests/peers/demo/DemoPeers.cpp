#include "DemoPeers.h"

#include "peers/DemoBackOfficeAnswers.h"
#include "peers/FakeBackOffice.h"
#include "peers/FakeEInvoicingProvider.h"

#include <QCoreApplication>
#include <QDate>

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

// The back office: remote queries answered from resources/demo/backoffice.json (next to the build folder,
// or TAMEIO_DEMO_BACKOFFICE_FILE). Modes: "answer" (the file), "error" (every query fails), "silent".
std::shared_ptr<void> startBackOffice(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    QString path = qEnvironmentVariable("TAMEIO_DEMO_BACKOFFICE_FILE");
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/../resources/demo/backoffice.json");
    auto answers = std::make_shared<DemoBackOfficeAnswers>();
    QString problem;
    if (!answers->loadFile(path, &problem))
        log(QStringLiteral("answers not read from %1: %2").arg(path, problem));
    auto office = std::make_shared<FakeBackOffice>();
    office->setRequestLogger(log);
    office->setAnswerer([answers](const QString& statement, QList<QStringList>* rows, QString*) {
        return answers->answer(statement, QDate::currentDate(), rows);
    });
    if (mode == QLatin1String("error"))
        office->setError(QStringLiteral("The demo back office refuses every query."));
    else if (mode == QLatin1String("silent"))
        office->setSilent(true);
    else if (!mode.isEmpty() && mode != QLatin1String("answer"))
        return nullptr;
    if (!office->start(port))
        return nullptr;
    return office;
}

} // namespace

QList<DemoPeer> demoPeers()
{
    return {
        {QStringLiteral("einvoicing"), 18470,
         {QStringLiteral("accept"), QStringLiteral("refuse"), QStringLiteral("duplicate"), QStringLiteral("unreadable"),
          QStringLiteral("silent"), QStringLiteral("http502"), QStringLiteral("http500"), QStringLiteral("close")},
         startEInvoicing},
        {QStringLiteral("backoffice"), 18460, {QStringLiteral("answer"), QStringLiteral("error"), QStringLiteral("silent")},
         startBackOffice},
        // Further peers (card terminal 18490, print server 18632) join here.
    };
}
