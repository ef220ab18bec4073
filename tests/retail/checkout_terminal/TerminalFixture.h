#pragma once

#include "../checkout/CheckoutFixture.h"

#include "peers/EcrTerminalSimulator.h"
#include "retail/checkout/terminal/TcpSocketConnectionMethods.h"

#include <QVariantMap>

// The checkout till with a loopback terminal and helpers to make it the device's active terminal.
class TerminalTest : public CheckoutTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One terminal for way `payway` at the simulator, active, with the reply time-out given.
    void useSimulator(const QVariant& timeoutInterval = QStringLiteral("30"), const QString& payway = QStringLiteral("02"));
    static QVariantMap terminalEntry(const QString& type, const QString& payway, const QString& ip,
                                     const QVariant& port, const QVariant& timeoutInterval, bool active);
    void writeTerminals(const QVariantList& terminals);

    EcrTerminalSimulator terminal;
};

// Records what a client reports.
struct ClientOutcomes : TcpSocketConnectionMethodsDelegate {
    struct Outcome {
        bool sale = false;
        QString key; // empty: no error
        std::optional<double> amount;
    };
    QList<Outcome> outcomes;

    void tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
        TcpSocketConnectionMethods* client, const TcpSocketConnectionObject& object,
        const std::shared_ptr<Payway>& payway, const Error& error) override
    {
        Q_UNUSED(client); Q_UNUSED(payway);
        outcomes.append({true, error ? error.messageTranslationKey() : QString(), object.amount});
    }
    void tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client, const Error& error) override
    {
        Q_UNUSED(client);
        outcomes.append({false, error ? error.messageTranslationKey() : QString(), std::nullopt});
    }
};
