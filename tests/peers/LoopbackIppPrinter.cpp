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

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The helpers end with the process that started them, even when it is killed without running its
// destructors (the demo's peers are stopped with a signal).
void endWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

bool waitUntilAccepting(quint16 port, QProcess& process, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        // Refused at once: give the printer a moment to bind, still bounded by the deadline.
        process.waitForFinished(50);
    }
    return false;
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
    }
    const QString command = m_dir.filePath(QStringLiteral("job.sh"));
    QFile script(command);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_port = port ? port : freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    m_printer.setProcessEnvironment(env);
    m_printer.setProgram(QStringLiteral("ippeveprinter"));
    m_printer.setArguments({"-r", "off", "-n", "localhost", "-p", QString::number(m_port), "-d", spool, "-k",
                            "-f", format, "-c", command, m_name});
    m_printer.setStandardOutputFile(QProcess::nullDevice());
    m_printer.setStandardErrorFile(m_dir.filePath(QStringLiteral("printer.log")));
    endWithParent(m_printer);
    m_printer.start();
    if (!m_printer.waitForStarted(kStartBoundMs))
        return false;
    return waitUntilAccepting(m_port, m_printer, kStartBoundMs);
}

void LoopbackIppPrinter::stop()
{
    for (QProcess* p : {&m_printer, &m_dbus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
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
