/*
 * Reads a request from each connection, has answerFor judge it, writes the answer and closes.
 * Bytes gather in a buffer per socket until takeFrom finds a whole request, which is recorded
 * before the mode decides what becomes of it, so refused and unanswered requests are kept too. The
 * socket handlers run in the event loop of this object's thread, which must therefore be running
 * for anything to be served, and the recorded lists carry no lock.
 */
#include "LoopbackPrintAssistant.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

QByteArray httpAnswer(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

LoopbackPrintAssistant::LoopbackPrintAssistant() : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Outlives this loop because the readyRead handler holds it, and goes when the socket
            // and its connections are deleted.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                LoopbackHttpRequest request;
                if (!LoopbackHttpRequest::takeFrom(*buffer, &request))
                    return;
                buffer->clear();
                m_requests << request;
                const QByteArray answer = answerFor(request);
                // Empty is how answerFor says "stay silent": the socket is left open, and the
                // client has to give up by itself.
                if (answer.isEmpty())
                    return;
                socket->write(answer);
                // Closes only after the bytes just queued have been written, so the answer is not
                // cut short.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

LoopbackPrintAssistant::~LoopbackPrintAssistant() = default;

QByteArray LoopbackPrintAssistant::answerFor(const LoopbackHttpRequest& request)
{
    const auto log = [this](const QString& line) {
        if (m_log)
            m_log(line);
    };
    if (m_mode == Silent) {
        log(QStringLiteral("%1 bytes, not answered").arg(request.body.size()));
        return {};
    }
    if (m_mode == Refuse) {
        log(QStringLiteral("%1 bytes, refused").arg(request.body.size()));
        return httpAnswer("500 Internal Server Error", "The printer is out of paper.");
    }
    // Parameters and letter case do not count: "Application/PDF; x=1" becomes "application/pdf".
    const QByteArray type = request.headers.value("content-type").split(';').first().trimmed().toLower();
    QByteArray problem;
    if (request.method != "POST")
        problem = "Only POST prints.";
    else if (type != "application/pdf")
        problem = "Only application/pdf prints, not " + type + '.';
    else if (!request.body.startsWith("%PDF-"))
        problem = "The body is not a PDF.";
    if (!problem.isEmpty()) {
        log(QStringLiteral("refused: %1").arg(QString::fromUtf8(problem)));
        return httpAnswer("415 Unsupported Media Type", problem);
    }
    // Kept before filing, so a PDF counts as printed and is answered 200 whether or not its file
    // could be written.
    m_printed << request.body;
    if (!m_filingFolder.isEmpty() && QDir().mkpath(m_filingFolder)) {
        const QString name = QStringLiteral("%1-bt-%2.pdf")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                                 .arg(m_printed.size());
        QFile file(QDir(m_filingFolder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(request.body);
        log(QStringLiteral("printed %1 bytes into %2").arg(request.body.size()).arg(file.fileName()));
    } else {
        log(QStringLiteral("printed %1 bytes").arg(request.body.size()));
    }
    return httpAnswer("200 OK", "printed");
}

bool LoopbackPrintAssistant::start(quint16 port)
{
    // With port 0 the system picks a free port, which url() then reads back from the server; url()
    // is useful only after this succeeds.
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString LoopbackPrintAssistant::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/print").arg(m_server->serverPort());
}
