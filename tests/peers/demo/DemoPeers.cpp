#include "DemoPeers.h"

#include "peers/EcrTerminalSimulator.h"
#include "peers/DemoBackOfficeAnswers.h"
#include "peers/FakeBackOffice.h"
#include "peers/FakeEInvoicingProvider.h"
#include "peers/FakePrintServer.h"
#include "peers/LoopbackIppPrinter.h"
#include "peers/LoopbackPrintAssistant.h"
#include "peers/SmtpCatcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDate>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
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

QString demoPeersDataFolder();

// The e-invoicing provider behind the demo service "MD01", whose key is the demo value "demo-key". Its marks
// go on from one start to the next (<data folder>/demo-einvoicing-mark): the till's documents of earlier
// starts keep theirs, and a mark given again would be refused as another document's.
std::shared_ptr<void> startEInvoicing(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    auto provider = std::make_shared<FakeEInvoicingProvider>();
    provider->setMarkFile(demoPeersDataFolder() + QStringLiteral("/demo-einvoicing-mark"));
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

// A network (IPP) printer for the demo's printer list: ipp://localhost:18631/ipp/print. Its jobs are filed
// as PDF files in <data folder>/demo-print, named in the log when it starts.
std::shared_ptr<void> startPrinter(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    LoopbackIppPrinter::Mode m = LoopbackIppPrinter::Ok;
    if (mode == QLatin1String("busy"))
        m = LoopbackIppPrinter::Busy;
    else if (mode == QLatin1String("fail"))
        m = LoopbackIppPrinter::Fail;
    else if (mode == QLatin1String("pwg"))
        m = LoopbackIppPrinter::Pwg;
    else if (!mode.isEmpty() && mode != QLatin1String("ok"))
        return nullptr;
    auto printer = std::make_shared<LoopbackIppPrinter>(m, QStringLiteral("Tameio demo"));
    printer->setSpoolFolder(demoPeersDataFolder() + QStringLiteral("/demo-print"));
    if (!printer->start(port))
        return nullptr;
    log(QStringLiteral("printing into %1").arg(printer->spoolFolder()));
    return printer;
}

// The card terminal of the demo terminal list: approves, declines amounts whose cents end in 05, answers
// those ending in 99 after 40 s (past its 30 s time-out), and answers the link test with "echo".
std::shared_ptr<void> startTerminal(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    auto terminal = std::make_shared<EcrTerminalSimulator>();
    EcrTerminalSimulator::Mode m = EcrTerminalSimulator::Mode::Demo;
    if (!mode.isEmpty() && !EcrTerminalSimulator::modeFromName(mode, &m))
        return nullptr;
    terminal->setMode(m);
    terminal->setLateAnswerMs(40000);
    terminal->setRequestLogger(std::move(log));
    if (!terminal->start(port))
        return nullptr;
    return terminal;
}

// The back office: remote queries answered from backoffice.json among the demo files of an installed build,
// else resources/demo/ next to the build folder, or TAMEIO_DEMO_BACKOFFICE_FILE. Modes: "answer" (the file),
// "error" (every query fails), "silent".
std::shared_ptr<void> startBackOffice(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    QString path = qEnvironmentVariable("TAMEIO_DEMO_BACKOFFICE_FILE");
    if (path.isEmpty()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        path = programFolder.absoluteFilePath(QStringLiteral(TAMEIO_DEMO_FILES_INSTALLED "/backoffice.json"));
        if (!QFileInfo::exists(path))
            path = programFolder.absoluteFilePath(QStringLiteral("../resources/demo/backoffice.json"));
    }
    auto answers = std::make_shared<DemoBackOfficeAnswers>();
    QString problem;
    if (!answers->loadFile(path, &problem))
        log(QStringLiteral("answers not read from %1: %2").arg(path, problem));
    // The stock per store answers what the demo device was given, beside the back office's answers.
    const QString packet = QFileInfo(path).absolutePath() + QStringLiteral("/initial.json");
    if (!answers->loadStockFromPacket(packet, &problem))
        log(QStringLiteral("stock not read from %1: %2").arg(packet, problem));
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

// The stores' web print server (store.print_server_url): takes every print-server document and files it as
// <data folder>/demo-print/<time>-<n>.json. Modes: "answer" (200), "error" (500 with a text), "silent"
// (never answers).
std::shared_ptr<void> startPrintServer(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    auto server = std::make_shared<FakePrintServer>();
    server->setFilingFolder(demoPeersDataFolder() + QStringLiteral("/demo-print"));
    if (mode == QLatin1String("error"))
        server->setMode(FakePrintServer::Answer500, QByteArrayLiteral("The demo print server refuses every document."));
    else if (mode == QLatin1String("silent"))
        server->setMode(FakePrintServer::Silent);
    else if (!mode.isEmpty() && mode != QLatin1String("answer"))
        return nullptr;
    if (!server->start(port))
        return nullptr;
    log(QStringLiteral("taking documents at %1").arg(server->url()));
    return server;
}

// The print assistant of the demo's Bluetooth receipt printers (the setting PrintAssistantURL): takes the
// PDF of each page and files it as <data folder>/demo-print/<time>-bt-<n>.pdf. Modes: "answer", "refuse"
// (500 with a text), "silent" (never answers).
std::shared_ptr<void> startPrintAssistant(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    auto assistant = std::make_shared<LoopbackPrintAssistant>();
    assistant->setFilingFolder(demoPeersDataFolder() + QStringLiteral("/demo-print"));
    assistant->setRequestLogger(log);
    if (mode == QLatin1String("refuse"))
        assistant->setMode(LoopbackPrintAssistant::Refuse);
    else if (mode == QLatin1String("silent"))
        assistant->setMode(LoopbackPrintAssistant::Silent);
    else if (!mode.isEmpty() && mode != QLatin1String("answer"))
        return nullptr;
    if (!assistant->start(port))
        return nullptr;
    log(QStringLiteral("taking pages at %1").arg(assistant->url()));
    return assistant;
}

QString demoPeersDataFolder()
{
    QString p = qEnvironmentVariable("TAMEIO_DATA_DIR");
    if (p.isEmpty())
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tameio");
    QDir().mkpath(p);
    return QDir(p).absolutePath();
}

// The mail relay of the demo e-mail settings: every receipt sent by e-mail lands as one file in
// <data folder>/demo-mail/new. Modes: "open" (no login), "login" (user "demo" with the password in
// <data folder>/demo-smtp-password, made owner-only with a random password when missing; any other login
// gets 535), "silent" (accepts and never answers).
std::shared_ptr<void> startSmtp(quint16 port, const QString& mode, std::function<void(const QString&)> log)
{
    SmtpCatcher::Mode m = SmtpCatcher::Open;
    if (mode == QLatin1String("login"))
        m = SmtpCatcher::Login;
    else if (mode == QLatin1String("silent"))
        m = SmtpCatcher::Silent;
    else if (!mode.isEmpty() && mode != QLatin1String("open"))
        return nullptr;
    const QString folder = demoPeersDataFolder();
    auto catcher = std::make_shared<SmtpCatcher>(m);
    catcher->setMaildir(folder + QStringLiteral("/demo-mail"));
    if (m == SmtpCatcher::Login) {
        const QString passwordFile = folder + QStringLiteral("/demo-smtp-password");
        if (!QFile::exists(passwordFile)) {
            QFile f(passwordFile);
            if (f.open(QIODevice::WriteOnly)) {
                f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                f.write(QByteArray::number(QRandomGenerator::system()->generate64(), 36) + '\n');
            }
        }
        catcher->setLogin(QStringLiteral("demo"), passwordFile);
        log(QStringLiteral("login required: user demo, password in %1").arg(passwordFile));
    }
    catcher->setLineLogger(log);
    if (!catcher->start(port))
        return nullptr;
    log(QStringLiteral("mail into %1").arg(catcher->maildir()));
    return catcher;
}

} // namespace

QList<DemoPeer> demoPeers()
{
    return {
        {QStringLiteral("einvoicing"), 18470,
         {QStringLiteral("accept"), QStringLiteral("refuse"), QStringLiteral("duplicate"), QStringLiteral("unreadable"),
          QStringLiteral("silent"), QStringLiteral("http502"), QStringLiteral("http500"), QStringLiteral("close")},
         startEInvoicing},
        {QStringLiteral("printer"), 18631,
         {QStringLiteral("ok"), QStringLiteral("busy"), QStringLiteral("fail"), QStringLiteral("pwg")}, startPrinter},
        {QStringLiteral("terminal"), 18490, EcrTerminalSimulator::modeNames(), startTerminal},
        {QStringLiteral("backoffice"), 18460, {QStringLiteral("answer"), QStringLiteral("error"), QStringLiteral("silent")},
         startBackOffice},
        {QStringLiteral("printserver"), 18632, {QStringLiteral("answer"), QStringLiteral("error"), QStringLiteral("silent")},
         startPrintServer},
        {QStringLiteral("printassistant"), 18633,
         {QStringLiteral("answer"), QStringLiteral("refuse"), QStringLiteral("silent")}, startPrintAssistant},
        {QStringLiteral("smtp"), 18025, {QStringLiteral("open"), QStringLiteral("login"), QStringLiteral("silent")},
         startSmtp},
    };
}
