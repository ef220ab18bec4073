#pragma once

#include "core/Error.h"
#include "retail/checkout/terminal/EcrFrameReader.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class CardRequest;
class Payway;
class QTcpSocket;
class QTimer;
class TcpSocketConnectionMethods;
class TransactionsObject;

// Receives the outcomes of a terminal exchange, always on the GUI thread.
class TcpSocketConnectionMethodsDelegate {
public:
    virtual ~TcpSocketConnectionMethodsDelegate() = default;
    // A sale's outcome: no error, the record holds the approved amount and card data; with an error the
    // terminal refused or failed.
    virtual void tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
        TcpSocketConnectionMethods* client, const TcpSocketConnectionObject& object,
        const std::shared_ptr<Payway>& payway, const Error& error)
    {
        Q_UNUSED(client); Q_UNUSED(object); Q_UNUSED(payway); Q_UNUSED(error);
    }
    // The link's outcome: "0000" (no answer, no connection), "0001" (not exactly one active terminal) or the
    // result of an echo test (no error: the terminal answered "echo").
    virtual void tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client, const Error& error)
    {
        Q_UNUSED(client); Q_UNUSED(error);
    }
};

// One exchange with the card terminal over TCP: a sale on the one active terminal, or a link test against
// an address. Every wait is bounded: the first answer by the terminal's time-out (whole seconds, reported as
// "0000" but still listening, since the terminal may yet answer), the whole exchange by an overall limit
// (the setting TerminalExchangeLimitSeconds, 120 s), after which the client closes.
//
// The client belongs to the application object, not to a screen: it lives until its final outcome, the
// limit or the terminal closing the link, even after its screen has gone, so that a late approval is never
// dropped unseen. It then deletes itself. Screens keep a QPointer to it.
class TcpSocketConnectionMethods : public QObject {
    Q_OBJECT
public:
    static inline const QString ExchangeLimitSettingKey = QStringLiteral("TerminalExchangeLimitSeconds");
    static constexpr int defaultExchangeLimitSeconds = 120;
    // A day: the most a timer of milliseconds holds comfortably (larger values fall back to the default).
    static constexpr int maximumExchangeLimitSeconds = 86400;
    // The least time bare text may rest without growing before it is read as it stands; a terminal that
    // sends slowly is given its reply time-out.
    static constexpr int bareReplyQuietMs = 400;

    // A new client owned by the application object.
    static TcpSocketConnectionMethods* newClient();
    ~TcpSocketConnectionMethods() override;

    // A QObject delegate is watched: once it is gone nothing more is sent to it.
    void setSocketConnectionMethodsDelegate(TcpSocketConnectionMethodsDelegate* delegate);

    // Starts a sale of `value` for the document; the clock guard's refusal (DocumentClock) and "0001" when
    // not exactly one terminal is active are reported before this returns, with nothing sent.
    void createTcpSocketConnectionForTransactionObjectWithPaywayAndRemainingValue(
        const std::shared_ptr<TransactionsObject>& tranObject, const std::shared_ptr<Payway>& payway,
        std::optional<double> value);
    // Starts an echo test; every outcome comes through the link callback.
    void testConnectionWithPOSForIpAddressAndPortWithTimeInterval(const QString& ip, const QVariant& port,
                                                                 double seconds);

    // The request record of a sale, nothing without a document.
    static std::optional<TcpSocketConnectionObject> getSocketConnectionObjectForTransactionObjectAndRemainingValue(
        const std::shared_ptr<TransactionsObject>& tranObject, std::optional<double> value);
    // The reply time-out: the whole seconds of the terminal's "timeoutInterval" ("2.9" waits 2); 0 when
    // absent, not a number or below 1.
    static int timeoutSecondsForInterval(const QVariant& interval);
    // A TCP port 1-65535; nothing for anything else (never taken modulo 65536).
    static std::optional<quint16> portFromValue(const QVariant& port);
    static int exchangeLimitSeconds();

    const TcpSocketConnectionObject& socketConnectionObject() const { return m_object; }
    std::shared_ptr<Payway> selectedPayway() const { return m_payway; }
    // The request reached the terminal: silence after this leaves the payment's outcome unknown.
    bool wasRequestSent() const { return m_sent; }
    // The request of a sale's charge as written before it went out (none for an echo or before the write).
    std::shared_ptr<CardRequest> cardRequest() const { return m_request; }
    bool isFinished() const { return m_finished; }
    bool isEcho() const { return m_echo; }

signals:
    void finished();

private:
    explicit TcpSocketConnectionMethods(QObject* parent);
    void start(const QString& ip, quint16 port, int timeoutSeconds, const QByteArray& frame);
    void connectionTimeout();
    void receive();
    void linkLost();
    void exchangeLimitReached();
    void handleMessage(const QByteArray& message, bool bare);
    void bareReplyQuiet();
    void readBareTextAsItStands();
    void reportSale(const Error& error);
    void reportLink(const Error& error);
    void reportNoConnectionOnce();
    void finish();
    TcpSocketConnectionMethodsDelegate* delegate() const;

    TcpSocketConnectionMethodsDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    // The request written down before it went out (none for an echo).
    std::shared_ptr<CardRequest> m_request;
    int m_replyTimeoutSeconds = 0;

    TcpSocketConnectionObject m_object;
    std::shared_ptr<Payway> m_payway;
    // The sale the request is for.
    std::optional<qint64> m_saleMap;
    QString m_salePda;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_checkTcpConnectionTimer = nullptr;
    QTimer* m_limitTimer = nullptr;
    QTimer* m_bareQuietTimer = nullptr;
    bool m_toldMalformed = false;
    EcrFrameReader m_reader;
    QByteArray m_frame;
    bool m_echo = false;
    bool m_sent = false;
    bool m_toldNoConnection = false;
    bool m_finished = false;
};
