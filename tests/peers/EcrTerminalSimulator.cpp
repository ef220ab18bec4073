/*
 * Plays a card terminal over TCP for tests. The nested server cuts incoming bytes into frames,
 * records each one, asks scriptForRequest() for a list of steps and plays them on its connection.
 * Settings, counters and recorded frames are shared between the caller's thread and the server's
 * under m_mutex, while the held scripts belong to the server's thread alone. A script is built
 * when its request arrives, so a changed setting takes effect from the next request.
 */
#include "peers/EcrTerminalSimulator.h"

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

const QList<std::pair<EcrTerminalSimulator::Mode, QString>>& ecrSimulatorModeNames()
{
    using M = EcrTerminalSimulator::Mode;
    // HeldAnswer has no name here, so modeFromName() cannot select it; it needs code that calls
    // releaseHeldAnswer().
    static const QList<std::pair<M, QString>> names = {
        {M::Demo, QStringLiteral("demo")},
        {M::Approve, QStringLiteral("approve")},
        {M::ApproveAfterIntermediate, QStringLiteral("intermediate")},
        {M::PartialApproval, QStringLiteral("partial")},
        {M::Decline, QStringLiteral("decline")},
        {M::ErrorAnswer, QStringLiteral("error")},
        {M::Silence, QStringLiteral("silence")},
        {M::LateAnswer, QStringLiteral("late")},
        {M::CloseAfterIntermediate, QStringLiteral("close")},
        {M::SplitFinal, QStringLiteral("split")},
        {M::MergedFinal, QStringLiteral("merged")},
        {M::LongApproval, QStringLiteral("long")},
    };
    return names;
}

// The field after `prefix` in a request ("/S123/" -> "123").
QByteArray ecrRequestField(const QByteArray& message, char prefix)
{
    for (const QByteArray& field : message.split('/')) {
        // Empty fields, as after a closing slash, are skipped because at(0) needs at least one
        // byte.
        if (field.size() > 0 && field.at(0) == prefix)
            return field.mid(1);
    }
    return {};
}

} // namespace

// Runs on the simulator's thread: reads frames per connection and plays their scripts.
class EcrTerminalSimulator::Server : public QTcpServer {
public:
    explicit Server(EcrTerminalSimulator* owner) : m_owner(owner) {}

    // On the server's thread: the first script holding goes on when a release is owed.
    void resumeHeld()
    {
        // Pairs owed releases with held scripts, oldest first, until either runs out; releases
        // left over stay counted for later holds.
        while (!m_holding.isEmpty()) {
            {
                // The lock ends before play() runs, because a script reaching another hold comes
                // back here and the mutex is not recursive.
                QMutexLocker lock(&m_owner->m_mutex);
                if (m_owner->m_releases == 0)
                    return;
                --m_owner->m_releases;
            }
            auto [guard, steps] = m_holding.takeFirst();
            if (guard)
                play(guard, steps);
        }
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_connections;
        }
        // TCP keeps no message borders: one read may bring half a frame or several. Each
        // connection therefore has its own buffer, kept alive by the lambda that holds it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            while (buffer->size() >= 2) {
                // The high byte comes first: 0x01 0x04 is 260. Without the uchar casts a byte such
                // as 0x82 could turn negative instead of giving 130.
                const int length = (int(uchar(buffer->at(0))) << 8) | int(uchar(buffer->at(1)));
                if (buffer->size() < 2 + length)
                    break;
                const QByteArray frame = buffer->left(2 + length);
                buffer->remove(0, 2 + length);
                // Recorded before the answer is played, so a test that has read the answer finds
                // its request in receivedFrames().
                m_owner->recordFrame(frame);
                play(socket, m_owner->scriptForRequest(frame.mid(2)));
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // The list is taken by value because what is left of it is the script's whole state: a pause
    // or a hold carries the remaining steps along and play() is called again with them.
    void play(QTcpSocket* socket, QList<Step> steps)
    {
        QPointer<QTcpSocket> guard(socket);
        while (!steps.isEmpty()) {
            const Step step = steps.takeFirst();
            if (!guard)
                return;
            if (step.kind == Step::Write) {
                socket->write(step.bytes);
                // Pushes the bytes out now, so that writes on both sides of a pause are not
                // gathered into one.
                socket->flush();
            } else if (step.kind == Step::Close) {
                // Bytes still waiting are sent before the socket closes; steps after a close are
                // dropped.
                socket->disconnectFromHost();
                return;
            } else if (step.kind == Step::Hold) {
                // Queued first and then checked, so a release given before the script got here
                // lets it go on at once.
                m_holding.append({guard, steps});
                resumeHeld();
                return;
            } else {
                // A timer keeps the thread's event loop free for other connections. The socket may
                // be deleted during the wait, hence the second look at the guard.
                QTimer::singleShot(step.ms, this, [this, guard, steps] {
                    if (guard)
                        play(guard, steps);
                });
                return;
            }
        }
    }

    EcrTerminalSimulator* m_owner;
    QList<std::pair<QPointer<QTcpSocket>, QList<Step>>> m_holding;
};

bool EcrTerminalSimulator::modeFromName(const QString& name, Mode* mode)
{
    for (const auto& [m, n] : ecrSimulatorModeNames()) {
        if (n == name) {
            *mode = m;
            return true;
        }
    }
    return false;
}

QStringList EcrTerminalSimulator::modeNames()
{
    QStringList names;
    for (const auto& entry : ecrSimulatorModeNames())
        names << entry.second;
    return names;
}

EcrTerminalSimulator::EcrTerminalSimulator() = default;

EcrTerminalSimulator::~EcrTerminalSimulator()
{
    // Stops serving while the members the server reaches through its owner still exist; several
    // are declared after m_serving and would be destroyed before it.
    m_serving.stop();
}

bool EcrTerminalSimulator::start(quint16 port)
{
    // A second start keeps the running server and ignores the port given.
    if (m_serving.isStarted())
        return m_serving.port() != 0;
    m_server = new Server(this);
    return m_serving.start(m_server, QStringLiteral("EcrTerminalSimulator"), port);
}

void EcrTerminalSimulator::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

void EcrTerminalSimulator::setEchoAnswer(const QByteArray& text)
{
    QMutexLocker lock(&m_mutex);
    m_echo = text;
}

void EcrTerminalSimulator::setLateAnswerMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_lateMs = ms;
}

void EcrTerminalSimulator::releaseHeldAnswer()
{
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the server is woken, so the queued call finds it; without a held script,
        // or before start(), it simply stays owed.
        ++m_releases;
    }
    // Queued onto the server's thread, since the held scripts and sockets are used there without a
    // lock.
    if (m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->resumeHeld(); }, Qt::QueuedConnection);
}

void EcrTerminalSimulator::setPartialCents(qint64 cents)
{
    QMutexLocker lock(&m_mutex);
    m_partialCents = cents;
}

void EcrTerminalSimulator::setSaleScript(const QList<Step>& steps)
{
    QMutexLocker lock(&m_mutex);
    m_saleScript = steps;
}

void EcrTerminalSimulator::setRequestLogger(std::function<void(const QString&)> logger)
{
    QMutexLocker lock(&m_mutex);
    m_logger = std::move(logger);
}

QList<QByteArray> EcrTerminalSimulator::receivedFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames;
}

int EcrTerminalSimulator::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void EcrTerminalSimulator::recordFrame(const QByteArray& frame)
{
    {
        QMutexLocker lock(&m_mutex);
        m_frames.append(frame);
    }
    // The kind of request and its amount only: a terminal log carries no card data.
    const QByteArray message = frame.mid(2);
    // Whatever is not a link test is logged as a sale; "/F1250:978:0/" gives "sale of 1250 cents".
    if (message.startsWith("ECR0101X"))
        log(QStringLiteral("link test"));
    else
        log(QStringLiteral("sale of %1 cents").arg(QString::fromLatin1(ecrRequestField(message, 'F').split(':').value(0))));
}

void EcrTerminalSimulator::log(const QString& line) const
{
    // Copied so that it runs without the mutex; a logger may then call receivedFrames() or a
    // setter without a deadlock. It runs on the server's thread.
    std::function<void(const QString&)> logger;
    {
        QMutexLocker lock(&m_mutex);
        logger = m_logger;
    }
    if (logger)
        logger(line);
}

// The header is two bytes in both cases, as the server reads it: 130 bytes give 00 82, 260 give 01
// 04. A length above 65535 does not fit.
QByteArray EcrTerminalSimulator::frame(const QByteArray& message)
{
    QByteArray out;
    out.append(char(0));
    if (message.size() > 255) {
        out[0] = char((message.size() >> 8) & 0xFF);
    }
    out.append(char(message.size() & 0xFF));
    out.append(message);
    return out;
}

QByteArray EcrTerminalSimulator::approvalMessage(const QByteArray& session, qint64 cents, int padTo)
{
    const QByteArray amount = QByteArray::number(cents);
    QByteArray cardType = "VISA";
    const QByteArray rest = ":************1234:" + amount + ':' + amount + ":1:12345678:7:600123456789:4321:123456:"
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const QByteArray head = "ECR0101A/S" + session + "/C00/R";
    // Padding lengthens the card type until the message, without its frame header, has padTo
    // bytes; a message already that long is unchanged.
    if (padTo > 0) {
        while (head.size() + cardType.size() + rest.size() < padTo)
            cardType.append('X');
    }
    return head + cardType + rest;
}

QList<EcrTerminalSimulator::Step> EcrTerminalSimulator::scriptForRequest(const QByteArray& message) const
{
    Mode mode;
    QByteArray echo;
    int lateMs;
    qint64 partial;
    QList<Step> custom;
    {
        // One lock for all the copies, so a script never mixes settings from before and after a
        // change.
        QMutexLocker lock(&m_mutex);
        custom = m_saleScript;
        mode = m_mode;
        echo = m_echo;
        lateMs = m_lateMs;
        partial = m_partialCents;
    }
    auto write = [](const QByteArray& bytes) { return Step{Step::Write, bytes, 0}; };
    auto pause = [](int ms) { return Step{Step::Pause, {}, ms}; };
    // Link tests are settled before the custom script, which replaces sales only; of the modes,
    // only Silence changes their answer.
    if (message.startsWith("ECR0101X")) {
        if (mode == Mode::Silence)
            return {};
        return {write(frame("ECR0101X/" + echo))};
    }
    if (!custom.isEmpty())
        return custom;
    const QByteArray session = ecrRequestField(message, 'S');
    // A missing or unreadable amount becomes 0.
    const qint64 cents = ecrRequestField(message, 'F').split(':').value(0).toLongLong();
    const QByteArray intermediate = frame("ECR0101A/S" + session + "/F" + QByteArray::number(cents) + ":978:0/");
    const QByteArray approval = frame(approvalMessage(session, cents));
    switch (mode) {
    case Mode::Approve:
        return {write(approval)};
    case Mode::ApproveAfterIntermediate:
        return {write(intermediate), pause(50), write(approval)};
    case Mode::PartialApproval:
        // A negative setting means half the amount, rounded down: 1255 gives 627. Zero is a real
        // setting and approves 0.
        return {write(frame(approvalMessage(session, partial >= 0 ? partial : cents / 2)))};
    case Mode::Decline:
        return {write(intermediate), write(frame("ECR0101A/S" + session + "/C05/"))};
    case Mode::ErrorAnswer:
        return {write(frame("ECR0101E/003"))};
    case Mode::Silence:
        return {};
    case Mode::LateAnswer:
        return {pause(lateMs), write(approval)};
    case Mode::HeldAnswer:
        return {Step{Step::Hold, {}, 0}, write(approval)};
    case Mode::CloseAfterIntermediate:
        return {write(intermediate), pause(50), Step{Step::Close, {}, 0}};
    case Mode::SplitFinal:
        // The header travels in the first half, so the client must wait for the rest: 101 bytes go
        // as 50 and 51.
        return {write(approval.left(approval.size() / 2)), pause(50), write(approval.mid(approval.size() / 2))};
    case Mode::MergedFinal:
        // Both frames can arrive in one read, so the client has to cut them apart by their
        // lengths.
        return {write(intermediate + approval)};
    case Mode::LongApproval:
        return {write(frame(approvalMessage(session, cents, 130)))};
    case Mode::Demo:
        // The last two digits of the amount choose the outcome: 1205 is declined, 1299 is approved
        // after 40 seconds, 1250 after 800 ms.
        if (cents % 100 == 5)
            return {write(intermediate), pause(800), write(frame("ECR0101A/S" + session + "/C05/"))};
        if (cents % 100 == 99)
            return {pause(40000), write(approval)};
        return {write(intermediate), pause(800), write(approval)};
    }
    return {};
}
