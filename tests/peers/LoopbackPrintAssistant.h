#pragma once

#include "peers/LoopbackHttpRequest.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;

// The print assistant of Bluetooth receipt printers on 127.0.0.1: takes the PDF of each page POSTed to
// it (type application/pdf, a body that is a PDF) and answers 200; anything else gets 415 with the reason,
// so a client that sends other bytes is caught. Modes: answer, refuse (500 with a text), silent (never
// answers). It serves on the thread that made it.
class LoopbackPrintAssistant : public QObject {
public:
    enum Mode { Answer, Refuse, Silent };
    LoopbackPrintAssistant();
    ~LoopbackPrintAssistant() override;

    bool start(quint16 port = 0);
    // "http://127.0.0.1:<port>/print"
    QString url() const;
    void setMode(Mode mode) { m_mode = mode; }
    // Every request, as it arrived.
    QList<LoopbackHttpRequest> requests() const { return m_requests; }
    // The PDFs taken (answered 200), oldest first.
    QList<QByteArray> printedPdfs() const { return m_printed; }
    // Files every PDF taken as <folder>/<time>-<n>.pdf (the demo's assistant).
    void setFilingFolder(const QString& folder) { m_filingFolder = folder; }
    void setRequestLogger(std::function<void(const QString&)> log) { m_log = std::move(log); }

private:
    QByteArray answerFor(const LoopbackHttpRequest& request);

    QTcpServer* m_server;
    Mode m_mode = Answer;
    QList<LoopbackHttpRequest> m_requests;
    QList<QByteArray> m_printed;
    QString m_filingFolder;
    std::function<void(const QString&)> m_log;
};
