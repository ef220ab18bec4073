#include "retail/checkout/terminal/TcpSocketConnectionMethods.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/NumberMethods.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "db/DatabaseConnection.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/terminal/EcrProtocol.h"
#include "retail/shared/DocumentClock.h"
#include "transaction/TransactionsObject.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QLoggingCategory>
#include <QTimer>
#include <QtDebug>

#include <cmath>


// The client's three progress lines: off unless asked for (QT_LOGGING_RULES="tameio.terminal.info=true"), so a
// till's and a test's standard error stay quiet.
Q_LOGGING_CATEGORY(lcTerminal, "tameio.terminal", QtWarningMsg)

namespace {

Error terminalClientError(const QString& code)
{
    return *EcrProtocol::getErrorForCode(code);
}

std::optional<qint64> terminalNumberFromText(const QString& text)
{
    return TcpSocketConnectionObject::getNumberFromTcpConnectionString(text);
}

} // namespace

TcpSocketConnectionMethods::TcpSocketConnectionMethods(QObject* parent) : QObject(parent) {}

TcpSocketConnectionMethods::~TcpSocketConnectionMethods()
{
    // Gone without its end (the application quit): whatever the request's state, no exchange runs for it.
    CardRequest::setRunning(m_request, false);
}

TcpSocketConnectionMethods* TcpSocketConnectionMethods::newClient()
{
    return new TcpSocketConnectionMethods(QCoreApplication::instance());
}

void TcpSocketConnectionMethods::setSocketConnectionMethodsDelegate(TcpSocketConnectionMethodsDelegate* delegate)
{
    m_delegate = delegate;
    QObject* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

TcpSocketConnectionMethodsDelegate* TcpSocketConnectionMethods::delegate() const
{
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

int TcpSocketConnectionMethods::timeoutSecondsForInterval(const QVariant& interval)
{
    bool ok = false;
    const double seconds = interval.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 1)
        return 0;
    // A day is more than any terminal needs; larger values are capped, not wrapped.
    return int(std::min(std::floor(seconds), 86400.0));
}

std::optional<quint16> TcpSocketConnectionMethods::portFromValue(const QVariant& port)
{
    bool ok = false;
    const qlonglong value = port.toString().trimmed().toLongLong(&ok);
    if (!ok || value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

int TcpSocketConnectionMethods::exchangeLimitSeconds()
{
    bool ok = false;
    const int seconds =
        SettingsBundle::readFromSettingsValueForKey(ExchangeLimitSettingKey, defaultExchangeLimitSeconds).toInt(&ok);
    // Milliseconds must fit a timer's int: a larger value is the default, never a wrapped negative.
    return ok && seconds > 0 && seconds <= maximumExchangeLimitSeconds ? seconds : defaultExchangeLimitSeconds;
}

std::optional<TcpSocketConnectionObject>
TcpSocketConnectionMethods::getSocketConnectionObjectForTransactionObjectAndRemainingValue(
    const std::shared_ptr<TransactionsObject>& tranObject, std::optional<double> value)
{
    if (!tranObject)
        return std::nullopt;
    TcpSocketConnectionObject object;
    object.sessionNumber = TcpSocketConnectionObject::sessionNumberFromKeydate(
        GlobalMethods::getKeydateFromDate(QDateTime::currentDateTime()));
    object.amount = value;
    const SetupPos::PosArray active = SetupPos::getActivePos();
    if (active.size() == 1)
        object.curCode = terminalNumberFromText(active.first().toMap().value(QStringLiteral("currency")).toString());
    object.curExp = 0;
    if (const auto dt = tranObject->dt()) {
        object.paymentDate = dt->curdate();
        object.ecrNumber = terminalNumberFromText(dt->cash_register());
        object.operatorNumber = object.ecrNumber;
        object.receiptNumber = dt->seq_nr();
    }
    return object;
}

void TcpSocketConnectionMethods::createTcpSocketConnectionForTransactionObjectWithPaywayAndRemainingValue(
    const std::shared_ptr<TransactionsObject>& tranObject, const std::shared_ptr<Payway>& payway,
    std::optional<double> value)
{
    const auto object = getSocketConnectionObjectForTransactionObjectAndRemainingValue(tranObject, value);
    if (!object || m_socket || m_finished)
        return;
    m_object = *object;
    m_payway = payway;
    if (const auto header = tranObject->dt()) {
        m_saleMap = header->map();
        m_salePda = header->pda();
    }
    // A sale the clock guard would not let finish is charged nothing: the terminal hears nothing of it.
    Error held;
    if (!DocumentClock::mayIssueWithError(tranObject->dt(), &held)) {
        reportSale(held);
        finish();
        return;
    }
    const SetupPos::PosArray active = SetupPos::getActivePos();
    if (active.size() != 1) {
        reportLink(terminalClientError(QStringLiteral("0001")));
        finish();
        return;
    }
    const QVariantMap pos = active.first().toMap();
    const QByteArray frame = EcrProtocol::getMessageToSendForTCPConnectionFromString(
        EcrProtocol::getInitialTcpConnectionMessageForTcpSocketConnectionObject(m_object));
    const std::optional<quint16> port = portFromValue(pos.value(QStringLiteral("port")));
    // Written down before a byte goes out: a kill while the terminal works must leave its trace. A request
    // that cannot be written is not sent.
    Error stored;
    m_request = CardCharges::shared().requestSent(m_object, m_payway ? m_payway->code() : QString(), m_saleMap, m_salePda,
                                        pos.value(QStringLiteral("ip")).toString().trimmed() + QLatin1Char(':')
                                            + pos.value(QStringLiteral("port")).toString().trimmed(),
                                        &stored);
    if (!m_request) {
        qWarning().noquote() << "card request not stored:" << stored.errorMessage();
        reportSale(Error::errorWithTranslationKey(QStringLiteral("alertMessageCardRequestNotStored"))
                       .withDetail(stored.detail()));
        finish();
        return;
    }
    CardRequest::setRunning(m_request, true);
    m_replyTimeoutSeconds = timeoutSecondsForInterval(pos.value(QStringLiteral("timeoutInterval")));
    start(pos.value(QStringLiteral("ip")).toString().trimmed(), port.value_or(0),
          timeoutSecondsForInterval(pos.value(QStringLiteral("timeoutInterval"))), frame);
}

void TcpSocketConnectionMethods::testConnectionWithPOSForIpAddressAndPortWithTimeInterval(const QString& ip,
                                                                                      const QVariant& port,
                                                                                      double seconds)
{
    if (m_socket || m_finished)
        return;
    m_echo = true;
    const int whole = std::isfinite(seconds) && seconds >= 1 ? int(std::min(seconds, 86400.0)) : 0;
    start(ip.trimmed(), portFromValue(port).value_or(0), whole,
          EcrProtocol::getMessageToSendForTCPConnectionFromString(EcrProtocol::echoMessage()));
}

void TcpSocketConnectionMethods::start(const QString& ip, quint16 port, int timeoutSeconds, const QByteArray& frame)
{
    m_frame = frame;
    m_checkTcpConnectionTimer = new QTimer(this);
    m_checkTcpConnectionTimer->setSingleShot(true);
    connect(m_checkTcpConnectionTimer, &QTimer::timeout, this, &TcpSocketConnectionMethods::connectionTimeout);
    m_checkTcpConnectionTimer->start(timeoutSeconds * 1000);
    m_bareQuietTimer = new QTimer(this);
    m_bareQuietTimer->setSingleShot(true);
    connect(m_bareQuietTimer, &QTimer::timeout, this, &TcpSocketConnectionMethods::bareReplyQuiet);
    m_limitTimer = new QTimer(this);
    m_limitTimer->setSingleShot(true);
    connect(m_limitTimer, &QTimer::timeout, this, &TcpSocketConnectionMethods::exchangeLimitReached);
    m_limitTimer->start(exchangeLimitSeconds() * 1000);

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        qCInfo(lcTerminal, "Connected to server");
        // A request that cannot be framed is not sent; the time-out then reports it.
        if (m_frame.isEmpty())
            return;
        qCInfo(lcTerminal, "Send Data...");
        m_socket->write(m_frame);
        m_sent = true;
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpSocketConnectionMethods::receive);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpSocketConnectionMethods::linkLost);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpSocketConnectionMethods::linkLost);
    if (ip.isEmpty() || port == 0) {
        // Nowhere to connect: as a refused connection, at once (after the caller has returned).
        QTimer::singleShot(0, this, &TcpSocketConnectionMethods::linkLost);
        return;
    }
    m_socket->connectToHost(ip, port);
}

void TcpSocketConnectionMethods::connectionTimeout()
{
    if (m_finished)
        return;
    reportNoConnectionOnce();
}

void TcpSocketConnectionMethods::receive()
{
    if (m_finished || !m_socket)
        return;
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    qCInfo(lcTerminal, "Receive Data...");
    for (const QByteArray& message : m_reader.feed(chunk)) {
        handleMessage(message, false);
        if (m_finished)
            return;
    }
    if (!m_reader.hasUnframedText())
        return;
    // Bare text: read once it reads whole, or once the terminal has fallen quiet; never a part of it.
    if (EcrProtocol::isWholeBareReply(m_reader.unframedText())) {
        m_bareQuietTimer->stop();
        handleMessage(m_reader.takeUnframedText(), true);
        return;
    }
    // A slow terminal drips its reply: the text is assembled across reads until it reads whole, and is read
    // as it stands only after the reply time-out's worth of silence (or when the link closes).
    m_bareQuietTimer->start(std::max(bareReplyQuietMs, m_replyTimeoutSeconds * 1000));
}

void TcpSocketConnectionMethods::bareReplyQuiet()
{
    readBareTextAsItStands();
}

void TcpSocketConnectionMethods::readBareTextAsItStands()
{
    if (m_finished)
        return;
    const QByteArray text = m_reader.takeUnframedText();
    if (!text.isEmpty())
        handleMessage(text, true);
}

void TcpSocketConnectionMethods::handleMessage(const QByteArray& message, bool bare)
{
    const EcrReply reply = EcrProtocol::getMessageFromConnection(message);
    // Only a readable answer (the terminal at work, or an outcome) disarms the reply time-out: a terminal
    // babbling bytes nobody can read is still silent. The overall limit stands either way.
    if (reply.intermediate || reply.kind == EcrReply::Kind::LinkResult || reply.kind == EcrReply::Kind::SaleResult)
        m_checkTcpConnectionTimer->stop();
    switch (reply.kind) {
    case EcrReply::Kind::Ignored:
        return;
    case EcrReply::Kind::LinkResult:
        reportLink(reply.error);
        finish();
        return;
    case EcrReply::Kind::SaleResult:
        if (m_echo) {
            // An error answer to the link test still ends the test, as a failed link.
            reportLink(reply.error);
            finish();
            return;
        }
        if (reply.isApproval()) {
            m_object.updateSocketConnectionObjectForTransactionDataArray(reply.cardFields);
            // Bare text cut short (the terminal fell quiet mid-reply): approved, but its amount is a guess.
            if (bare && !EcrProtocol::hasAllCardFields(reply.cardFields))
                m_object.amount.reset();
            // The card is charged: stored before any screen hears of it, so a kill cannot lose it. What the
            // sale makes of it (a row, a refund, an answer of the cashier's it replaces) is the store's.
            CardCharges::shared().terminalApproved(m_request, m_object);
            reportSale(Error());
        } else {
            // Told already when the decline withdrew what the cashier had answered.
            const bool told = CardCharges::shared().terminalDeclined(m_request);
            reportSale(told ? Error() : reply.error);
        }
        finish();
        return;
    case EcrReply::Kind::Malformed:
        // Unreadable: the terminal may still send a readable final answer, so keep listening; the
        // cashier is told once to look at the terminal, however many unreadable replies follow.
        if (m_echo) {
            reportLink(reply.error);
            finish();
            return;
        }
        if (!m_toldMalformed) {
            m_toldMalformed = true;
            reportSale(reply.error);
        }
        return;
    }
}

void TcpSocketConnectionMethods::linkLost()
{
    if (m_finished)
        return;
    // Bytes that came with the close are read first: a final answer followed by a close is an answer,
    // and the close ends bare text.
    if (m_socket && m_socket->bytesAvailable() > 0) {
        receive();
        if (m_finished)
            return;
    }
    readBareTextAsItStands();
    if (m_finished)
        return;
    reportNoConnectionOnce();
    finish();
}

void TcpSocketConnectionMethods::exchangeLimitReached()
{
    if (m_finished)
        return;
    readBareTextAsItStands();
    if (m_finished)
        return;
    reportNoConnectionOnce();
    finish();
}

void TcpSocketConnectionMethods::reportNoConnectionOnce()
{
    if (m_toldNoConnection)
        return;
    m_toldNoConnection = true;
    if (m_checkTcpConnectionTimer)
        m_checkTcpConnectionTimer->stop();
    reportLink(terminalClientError(QStringLiteral("0000")));
}

void TcpSocketConnectionMethods::reportSale(const Error& error)
{
    if (TcpSocketConnectionMethodsDelegate* d = delegate()) {
        d->tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
            this, m_object, m_payway, error);
    }
}

void TcpSocketConnectionMethods::reportLink(const Error& error)
{
    if (TcpSocketConnectionMethodsDelegate* d = delegate())
        d->tcpSocketConnectionMethodsConnectionTimeoutError(this, error);
}

void TcpSocketConnectionMethods::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_request) {
        // Nothing went out: the card cannot have been charged. Sent and unanswered, it stays for the cashier.
        if (!m_sent)
            CardCharges::shared().nothingSent(m_request);
        CardRequest::setRunning(m_request, false);
    }
    if (m_checkTcpConnectionTimer)
        m_checkTcpConnectionTimer->stop();
    if (m_limitTimer)
        m_limitTimer->stop();
    if (m_bareQuietTimer)
        m_bareQuietTimer->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished();
    deleteLater();
}
