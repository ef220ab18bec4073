#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// The loopback SMTP catcher (smtp_catcher.py under Debian's /usr/bin/python3 and python3-aiosmtpd) as a
// process: started on a free 127.0.0.1 port (or a given one), waited for with a bound until it says
// "ready", stopped by its process id. Every message it takes is one file of its Maildir.
class SmtpCatcher {
public:
    enum Mode {
        Open,   // takes every message, no login
        Login,  // a login with the user and the password in the password file is required; a wrong one gets 535
        Silent, // accepts connections and never answers
        Stall   // takes and keeps each message, never answers its end
    };

    explicit SmtpCatcher(Mode mode = Open);
    ~SmtpCatcher();

    // Login mode: the user name and the file holding its password (read by the catcher at each login).
    void setLogin(const QString& user, const QString& passwordFile);
    // Where the messages go (a temporary folder when not set).
    void setMaildir(const QString& path);
    // Each line the catcher writes (one per message taken).
    void setLineLogger(std::function<void(const QString&)> log) { m_log = std::move(log); }

    bool start(quint16 port = 0, int waitMs = 60000);
    void stop();

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(m_port); }
    QString maildir() const { return m_maildir; }
    // The raw messages taken so far, oldest first.
    QList<QByteArray> messages() const;
    QString output() const { return QString::fromUtf8(m_output); }

    static QString scriptPath();

private:
    Mode m_mode;
    QString m_user;
    QString m_passwordFile;
    QString m_maildir;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    std::function<void(const QString&)> m_log;
    quint16 m_port = 0;
};
