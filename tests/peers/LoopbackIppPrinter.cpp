#include "LoopbackIppPrinter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// How long the bus and the printer may take to start: generous, as a loaded machine starts programs slowly,
// and waited only until they answer.
constexpr int kStartBoundMs = 60000;

// Whether this machine has the IPv6 loopback address, on which "localhost" also names the printer.
bool hasIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// A port nothing listens on at either loopback address: the printer binds both, and a client of
// "localhost" may reach either.
quint16 freePort(bool ipv6)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpServer v4;
        if (!v4.listen(QHostAddress::LocalHost, 0))
            return 0;
        QTcpServer v6;
        if (!ipv6 || v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort()))
            return v4.serverPort();
    }
    return 0;
}

// The helpers end with the process that started them, even when it is killed without running its
// destructors (the demo's peers are stopped with a signal).
void endWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

void appendAttribute(QByteArray& ipp, char tag, const QByteArray& name, const QByteArray& value)
{
    ipp += tag;
    ipp += char(name.size() >> 8);
    ipp += char(name.size() & 0xff);
    ipp += name;
    ipp += char(value.size() >> 8);
    ipp += char(value.size() & 0xff);
    ipp += value;
}

enum class Answer { Ours, Other, Down };

// Who answers an IPP Get-Printer-Attributes at `address`: this printer (its printer-location is `token`),
// another program (a printer of another test that took the port first, or any other peer), or nobody yet.
// Until the printer has bound, the port may be another's: only its own location proves it is this one.
// Nobody yet while this printer runs, until the deadline: it may still be starting.
Answer whoAnswers(const QHostAddress& address, quint16 port, const QByteArray& token, QProcess& printer,
                  const QDeadlineTimer& deadline)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(200))
        return Answer::Down;
    const QByteArray uri = "ipp://localhost:" + QByteArray::number(port) + "/ipp/print";
    QByteArray ipp = QByteArray::fromHex("0200000b00000001"); // IPP 2.0 Get-Printer-Attributes, request 1
    ipp += '\x01';                                             // operation attributes
    appendAttribute(ipp, '\x47', "attributes-charset", "utf-8");
    appendAttribute(ipp, '\x48', "attributes-natural-language", "en");
    appendAttribute(ipp, '\x45', "printer-uri", uri);
    appendAttribute(ipp, '\x44', "requested-attributes", "printer-location");
    ipp += '\x03'; // end of attributes
    socket.write("POST /ipp/print HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port)
                 + "\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(ipp.size())
                 + "\r\nConnection: close\r\n\r\n" + ipp);
    QByteArray answer;
    while (!deadline.hasExpired()) {
        socket.waitForReadyRead(50);
        answer += socket.readAll();
        if (answer.contains(token))
            return Answer::Ours;
        // Closed without this printer's location: another program holds the port.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return answer.isEmpty() && printer.state() == QProcess::Running ? Answer::Down : Answer::Other;
        // This printer ended (the port was taken in one of the two families): whoever answers is another.
        if (printer.state() != QProcess::Running || printer.waitForFinished(0))
            return Answer::Other;
    }
    return Answer::Other;
}

// Waits until this printer answers at every loopback address "localhost" names. False when another program
// answers there first, or the printer ends (it could not bind the port), or the deadline passes.
bool waitUntilAnswering(const QList<QHostAddress>& addresses, quint16 port, const QByteArray& token,
                        QProcess& printer, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    for (const QHostAddress& address : addresses) {
        for (;;) {
            if (deadline.hasExpired() || printer.state() != QProcess::Running)
                return false;
            const Answer answer = whoAnswers(address, port, token, printer, deadline);
            if (answer == Answer::Ours)
                break;
            if (answer == Answer::Other)
                return false;
            // Refused at once: give the printer a moment to bind, still bounded by the deadline.
            printer.waitForFinished(50);
        }
    }
    return true;
}

} // namespace

LoopbackIppPrinter::LoopbackIppPrinter(Mode mode, const QString& name) : m_mode(mode), m_name(name) {}

LoopbackIppPrinter::~LoopbackIppPrinter()
{
    stop();
}

QString LoopbackIppPrinter::spoolFolder() const
{
    return m_spoolFolder.isEmpty() ? m_dir.filePath(QStringLiteral("filed")) : m_spoolFolder;
}

bool LoopbackIppPrinter::start(quint16 port)
{
    if (!m_dir.isValid())
        return false;
    // ippeveprinter numbers its jobs from 1 at every start and writes <id>-<job>.pdf: it spools into a
    // folder of this run, and each finished job is filed under the number after the highest the filing
    // folder holds, so that a second run on one folder replaces nothing.
    const QString spool = m_dir.filePath(QStringLiteral("spool"));
    QDir().mkpath(spool);
    QDir().mkpath(spoolFolder());
    const QString bus = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus"));
    m_dbus.setProgram(QStringLiteral("dbus-daemon"));
    m_dbus.setArguments({"--session", "--nofork", "--address=" + bus});
    m_dbus.setStandardOutputFile(QProcess::nullDevice());
    m_dbus.setStandardErrorFile(m_dir.filePath(QStringLiteral("dbus.log")));
    endWithParent(m_dbus);
    m_dbus.start();
    if (!m_dbus.waitForStarted(kStartBoundMs))
        return false;
    QDeadlineTimer busDeadline(kStartBoundMs);
    while (!QFileInfo::exists(m_dir.filePath(QStringLiteral("bus"))) && !busDeadline.hasExpired())
        m_dbus.waitForFinished(20);

    QString format = QStringLiteral("application/pdf");
    if (m_mode == Pwg)
        format = QStringLiteral("image/pwg-raster");
    QString folder = spoolFolder();
    folder.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    const QByteArray fileJob = QStringLiteral(
                                   "folder='%1'\n"
                                   "last=$(ls \"$folder\" | sed -n 's/^\\([0-9][0-9]*\\)-.*/\\1/p' | sort -n | tail -n 1)\n"
                                   "name=$(basename \"$1\")\n"
                                   "mv \"$1\" \"$folder/$(( ${last:-0} + 1 ))-${name#*-}\" || exit 1\n")
                                   .arg(folder)
                                   .toUtf8();
    QByteArray body;
    switch (m_mode) {
    case Ok:
    case Pwg:
        body = fileJob;
        break;
    case Busy:
        body = "sleep 3\n" + fileJob;
        break;
    case Fail:
        // The paper arrives, then the job is aborted.
        body = fileJob + "echo 'ERROR: paper jam' >&2\nexit 1\n";
        break;
    case Held: {
        // Until stop() takes the mark away.
        QString holding = m_dir.filePath(QStringLiteral("holding"));
        QFile mark(holding);
        if (!mark.open(QIODevice::WriteOnly))
            return false;
        holding.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        body = QStringLiteral("while [ -e '%1' ]; do sleep 0.1; done\nexit 1\n").arg(holding).toUtf8();
        break;
    }
    }
    const QString command = m_dir.filePath(QStringLiteral("job.sh"));
    QFile script(command);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    m_printer.setProcessEnvironment(env);
    m_printer.setProgram(QStringLiteral("ippeveprinter"));
    m_printer.setStandardOutputFile(QProcess::nullDevice());
    m_printer.setStandardErrorFile(m_dir.filePath(QStringLiteral("printer.log")), QIODevice::Append);
    endWithParent(m_printer);
    // Its location names this printer alone: what answers on the port proves itself with it.
    const QByteArray token = "tameio loopback printer " + m_dir.path().toUtf8();
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::LocalHost)};
    const bool ipv6 = hasIpv6Loopback();
    if (ipv6)
        addresses << QHostAddress(QHostAddress::LocalHostIPv6);
    // A free port may be taken by another program (another test's printer) before this printer binds it:
    // then it cannot bind and ends, or another answers there; it starts again on another port.
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_port = port ? port : freePort(ipv6);
        if (!m_port)
            return false;
        m_printer.setArguments({"-r", "off", "-n", "localhost", "-p", QString::number(m_port), "-d", spool, "-k",
                                "-l", QString::fromUtf8(token), "-f", format, "-c", command, m_name});
        m_printer.start();
        if (!m_printer.waitForStarted(kStartBoundMs))
            return false;
        if (waitUntilAnswering(addresses, m_port, token, m_printer, kStartBoundMs))
            return true;
        stopProcess(m_printer);
        if (port)
            return false;
    }
    return false;
}

void LoopbackIppPrinter::stop()
{
    QFile::remove(m_dir.filePath(QStringLiteral("holding")));
    stopProcess(m_printer);
    stopProcess(m_dbus);
}

QString LoopbackIppPrinter::url() const
{
    return QStringLiteral("ipp://localhost:%1/ipp/print").arg(m_port);
}

QList<QByteArray> LoopbackIppPrinter::spooledFiles() const
{
    QDir dir(spoolFolder());
    QFileInfoList files = dir.entryInfoList({"*.pdf"}, QDir::Files);
    // <n>-<job>.pdf: oldest job first.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().section('-', 0, 0).toInt() < b.fileName().section('-', 0, 0).toInt();
    });
    QList<QByteArray> out;
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            out << f.readAll();
    }
    return out;
}
