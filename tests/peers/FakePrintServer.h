#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

// A web print server on 127.0.0.1 for tests: keeps every body POSTed to it and answers 200, 500 with a
// text, or nothing at all. It serves on the thread that made it (the test's event loop).
class FakePrintServer : public QObject {
public:
    enum Mode { Answer200, Answer500, Silent };
    FakePrintServer();
    ~FakePrintServer() override;

    bool start(quint16 port = 0);
    // "http://127.0.0.1:<port>/print"
    QString url() const;
    void setMode(Mode mode, const QByteArray& errorText = {});
    QList<QByteArray> bodies() const { return m_bodies; }
    // Also files every body as <folder>/<time>-<n>.json (the demo's server, so a developer can read them).
    void setFilingFolder(const QString& folder) { m_filingFolder = folder; }

private:
    void fileBody(const QByteArray& body) const;

    QTcpServer* m_server;
    Mode m_mode = Answer200;
    QByteArray m_errorText;
    QList<QByteArray> m_bodies;
    QString m_filingFolder;
};
