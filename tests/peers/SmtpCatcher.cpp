/*
 * Runs the catcher script as a child process and reads back what it caught. start() builds the
 * arguments from mode, login and Maildir, so these must be set before it, then gathers output in
 * m_output until the port is announced. messages() reads the Maildir from disk, so it also works
 * after stop().
 */
#include "SmtpCatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>

namespace {
// The catcher ends with the program that started it, even one killed without its destructors.
void catcherEndsWithParent(QProcess& process)
{
    // Runs in the child before python3 is executed. Linux sends the signal when the thread that
    // forked ends, so start() belongs on a thread that outlives the catcher.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
} // namespace

SmtpCatcher::SmtpCatcher(Mode mode)
    : m_mode(mode)
{
    m_maildir = m_dir.filePath(QStringLiteral("maildir"));
}

SmtpCatcher::~SmtpCatcher()
{
    // Ends the process while m_output and m_log still exist: both are destroyed before m_process,
    // whose output handler uses them.
    stop();
}

void SmtpCatcher::setLogin(const QString& user, const QString& passwordFile)
{
    m_user = user;
    m_passwordFile = passwordFile;
}

void SmtpCatcher::setMaildir(const QString& path)
{
    m_maildir = path;
}

QString SmtpCatcher::scriptPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TAMEIO_SMTP_CATCHER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // An installed program has the script at its place in the prefix; one in the build tree, in the sources.
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral(TAMEIO_SMTP_CATCHER_INSTALLED));
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(TAMEIO_SMTP_CATCHER_SCRIPT);
}

bool SmtpCatcher::start(quint16 port, int waitMs)
{
    QStringList args{scriptPath(), QStringLiteral("--port"), QString::number(port)};
    if (m_mode == Silent) {
        args << QStringLiteral("--silent");
    } else {
        args << QStringLiteral("--maildir") << m_maildir;
    }
    if (m_mode == Stall)
        args << QStringLiteral("--stall-after-data");
    if (m_mode == Login)
        args << QStringLiteral("--user") << m_user << QStringLiteral("--password-file") << m_passwordFile;
    // Debian's own python3: one earlier on PATH may lack aiosmtpd.
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments(args);
    // Python's error text thus reaches output() too.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    catcherEndsWithParent(m_process);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        const QByteArray more = m_process.readAllStandardOutput();
        m_output += more;
        if (m_log)
            for (const QByteArray& line : more.split('\n'))
                if (line.startsWith("message "))
                    m_log(QString::fromUtf8(line));
    });
    m_process.start();
    if (!m_process.waitForStarted(waitMs))
        return false;
    // Counts anew after the wait above, so start() can take up to twice waitMs.
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const qsizetype at = m_output.indexOf("ready ");
        // Until the line's end is there the port may be cut short, 180 for 18025.
        if (at >= 0 && m_output.indexOf('\n', at) > at) {
            const qsizetype end = m_output.indexOf('\n', at);
            // With "ready 18025" at 0 the line ends at 11, so the port is the 5 characters from 6;
            // text that is no number gives 0 and fails.
            m_port = quint16(m_output.mid(at + 6, end - at - 6).trimmed().toUInt());
            return m_port != 0;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        // Slices of at most 200 ms let the loop recheck for an exit. The handler usually empties
        // the buffer during this wait; the next line adds only what is left.
        m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
        m_output += m_process.readAllStandardOutput();
    }
    return false;
}

void SmtpCatcher::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QList<QByteArray> SmtpCatcher::messages() const
{
    QDir dir(m_maildir + QStringLiteral("/new"));
    QFileInfoList files = dir.entryInfoList(QDir::Files);
    // Maildir names start with the delivery time in seconds, then a unique part: sort on both.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // The file's modification time decides; the name only breaks a tie.
        return a.lastModified() == b.lastModified() ? a.fileName() < b.fileName() : a.lastModified() < b.lastModified();
    });
    QList<QByteArray> out;
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        // A file that cannot be opened is left out of the list.
        if (f.open(QIODevice::ReadOnly))
            out << f.readAll();
    }
    return out;
}
