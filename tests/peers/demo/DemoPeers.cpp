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

// A peer's modes by name: what it lists and what its start takes are one table.
template <typename Mode>
using ModeTable = QList<std::pair<QString, Mode>>;

template <typename Mode>
QStringList namesOf(const ModeTable<Mode>& table)
{
    QStringList names;
    for (const auto& entry : table)
        names << entry.first;
    return names;
}

// The mode of `name` (the table's first for an empty one); false for a name the table does not hold.
template <typename Mode>
bool modeOf(const ModeTable<Mode>& table, const QString& name, Mode* mode)
{
    for (const auto& [n, m] : table) {
        if (name.isEmpty() || n == name) {
            *mode = m;
            return true;
        }
    }
    return false;
}

const ModeTable<LoopbackIppPrinter::Mode>& printerModes()
{
    static const ModeTable<LoopbackIppPrinter::Mode> table = {
        {QStringLiteral("ok"), LoopbackIppPrinter::Ok}, {QStringLiteral("busy"), LoopbackIppPrinter::Busy},
        {QStringLiteral("fail"), LoopbackIppPrinter::Fail}, {QStringLiteral("pwg"), LoopbackIppPrinter::Pwg}};
    return table;
}

enum class BackOfficeMode { Answer, Error, Silent };

const ModeTable<BackOfficeMode>& backOfficeModes()
{
    static const ModeTable<BackOfficeMode> table = {{QStringLiteral("answer"), BackOfficeMode::Answer},
                                                    {QStringLiteral("error"), BackOfficeMode::Error},
                                                    {QStringLiteral("silent"), BackOfficeMode::Silent}};
    return table;
}

const ModeTable<FakePrintServer::Mode>& printServerModes()
{
    static const ModeTable<FakePrintServer::Mode> table = {{QStringLiteral("answer"), FakePrintServer::Answer200},
                                                           {QStringLiteral("error"), FakePrintServer::Answer500},
                                                           {QStringLiteral("silent"), FakePrintServer::Silent}};
    return table;
}

const ModeTable<LoopbackPrintAssistant::Mode>& printAssistantModes()
{
    static const ModeTable<LoopbackPrintAssistant::Mode> table = {
        {QStringLiteral("answer"), LoopbackPrintAssistant::Answer},
        {QStringLiteral("refuse"), LoopbackPrintAssistant::Refuse},
        {QStringLiteral("silent"), LoopbackPrintAssistant::Silent}};
    return table;
}

const ModeTable<SmtpCatcher::Mode>& smtpModes()
{
    static const ModeTable<SmtpCatcher::Mode> table = {{QStringLiteral("open"), SmtpCatcher::Open},
                                                       {QStringLiteral("login"), SmtpCatcher::Login},
                                                       {QStringLiteral("silent"), SmtpCatcher::Silent}};
    return table;
}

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
    if (!modeOf(printerModes(), mode, &m))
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
    BackOfficeMode m = BackOfficeMode::Answer;
    if (!modeOf(backOfficeModes(), mode, &m))
        return nullptr;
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
    if (m == BackOfficeMode::Error)
        office->setError(QStringLiteral("The demo back office refuses every query."));
    else if (m == BackOfficeMode::Silent)
        office->setSilent(true);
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
    FakePrintServer::Mode m = FakePrintServer::Answer200;
    if (!modeOf(printServerModes(), mode, &m))
        return nullptr;
    server->setMode(m, m == FakePrintServer::Answer500 ? QByteArrayLiteral("The demo print server refuses every document.")
                                                       : QByteArray());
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
    LoopbackPrintAssistant::Mode m = LoopbackPrintAssistant::Answer;
    if (!modeOf(printAssistantModes(), mode, &m))
        return nullptr;
    assistant->setMode(m);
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
    if (!modeOf(smtpModes(), mode, &m))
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
        // The doubles' own modes where they name them; else the table the peer's start reads.
        {QStringLiteral("einvoicing"), 18470, FakeEInvoicingProvider::modeNames(), startEInvoicing},
        {QStringLiteral("printer"), 18631, namesOf(printerModes()), startPrinter},
        {QStringLiteral("terminal"), 18490, EcrTerminalSimulator::modeNames(), startTerminal},
        {QStringLiteral("backoffice"), 18460, namesOf(backOfficeModes()), startBackOffice},
        {QStringLiteral("printserver"), 18632, namesOf(printServerModes()), startPrintServer},
        {QStringLiteral("printassistant"), 18633, namesOf(printAssistantModes()), startPrintAssistant},
        {QStringLiteral("smtp"), 18025, namesOf(smtpModes()), startSmtp},
    };
}
