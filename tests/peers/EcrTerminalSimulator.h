#pragma once

#include "peers/PeerServerThread.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>


// A card terminal on 127.0.0.1 speaking the ECR protocol, served from its own thread. It keeps every frame
// it receives and answers each request by a script of writes, pauses and closes chosen by its mode. It
// never closes a connection first unless the script says so.
//
//     EcrTerminalSimulator terminal;
//     ASSERT_TRUE(terminal.start());                 // any free port
//     terminal.setMode(EcrTerminalSimulator::Mode::Decline);
//     ... terminal.port(), terminal.receivedFrames()
class EcrTerminalSimulator {
public:
    enum class Mode {
        Approve,                  // the approval of the amount asked
        ApproveAfterIntermediate, // an intermediate answer, 50 ms, then the approval
        PartialApproval,          // an approval of partialCents (default: half the amount asked)
        Decline,                  // "C05": declined by the bank
        ErrorAnswer,              // "ECR0101E/003"
        Silence,                  // reads and never answers
        LateAnswer,               // the approval after lateAnswerMs
        HeldAnswer,               // the approval when the test releases it (releaseHeldAnswer)
        CloseAfterIntermediate,   // an intermediate answer, then the terminal closes
        SplitFinal,               // the approval frame in two writes 50 ms apart
        MergedFinal,              // the intermediate answer and the approval in one write
        LongApproval,             // an approval of 130 bytes
        Demo,                     // approves; cents ending in 05 declined, in 99 approved after 40 s
    };
    static bool modeFromName(const QString& name, Mode* mode);
    static QStringList modeNames();

    // Hold: the script goes on only once the test releases it, so that an answer comes after the test's own
    // steps however slowly the machine runs them.
    struct Step {
        enum Kind { Write, Pause, Close, Hold } kind = Write;
        QByteArray bytes;
        int ms = 0;
    };

    EcrTerminalSimulator();
    ~EcrTerminalSimulator();
    EcrTerminalSimulator(const EcrTerminalSimulator&) = delete;
    EcrTerminalSimulator& operator=(const EcrTerminalSimulator&) = delete;

    bool start(quint16 port = 0);
    quint16 port() const { return m_serving.port(); }

    void setMode(Mode mode);
    // The echo text answered to a link test ("echo" for a good link).
    void setEchoAnswer(const QByteArray& text);
    void setLateAnswerMs(int ms);
    // Lets one held script go on: the one holding now, else the next to reach its hold.
    void releaseHeldAnswer();
    void setPartialCents(qint64 cents);
    // Plays this script for every sale request instead of the mode's (an empty list: the mode again).
    void setSaleScript(const QList<Step>& steps);
    void setRequestLogger(std::function<void(const QString&)> logger);

    // Every frame received, header included, oldest first.
    QList<QByteArray> receivedFrames() const;
    int connectionCount() const;

    // 0x00, the length as one byte (two for 256 bytes and more), the message.
    static QByteArray frame(const QByteArray& message);
    static QByteArray approvalMessage(const QByteArray& session, qint64 cents, int padTo = 0);
    // The script answering one request frame (its message without the header).
    QList<Step> scriptForRequest(const QByteArray& message) const;

private:
    class Server;
    friend class Server;
    void recordFrame(const QByteArray& frame);
    void log(const QString& line) const;

    mutable QMutex m_mutex;
    PeerServerThread m_serving;
    Mode m_mode = Mode::Approve;
    QByteArray m_echo = "echo";
    int m_lateMs = 3000;
    qint64 m_partialCents = -1;
    QList<Step> m_saleScript;
    QList<QByteArray> m_frames;
    int m_connections = 0;
    int m_releases = 0;
    Server* m_server = nullptr;
    std::function<void(const QString&)> m_logger;
};
