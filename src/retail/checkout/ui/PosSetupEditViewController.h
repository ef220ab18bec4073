#pragma once

#include "retail/checkout/terminal/TcpSocketConnectionMethods.h"
#include "ui/XLNViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <optional>

class PosSetupEditViewController;
class ChoiceButton;
class XLNTextField;

class PosSetupEditViewControllerDelegate {
public:
    virtual ~PosSetupEditViewControllerDelegate() = default;
    // True lets the form close (the terminal was taken into the list).
    virtual bool posSetupEditViewControllerShouldDismissWithNewPosDictAndOldPosDict(
        PosSetupEditViewController* vc, const QVariantMap& newPos, const std::optional<QVariantMap>& oldPos) = 0;
};

// One card terminal: name, payment way, currency, address, port and answer time-out, with a link test.
// The save stays off until a test succeeds, and goes off again when the address or port changes, so
// every stored terminal answered at its address.
class PosSetupEditViewController : public XLNViewController, public TcpSocketConnectionMethodsDelegate {
    Q_OBJECT
public:
    explicit PosSetupEditViewController(QWidget* parent = nullptr);

    void setPosDictionary(const std::optional<QVariantMap>& pos) { m_posDictionary = pos; }
    void setDelegate(PosSetupEditViewControllerDelegate* delegate) { m_delegate = delegate; }

    void viewDidLoad() override;
    void didDoneButtonTapped(QObject* sender) override;

    // The status row's button: an echo to the address and port typed (5 s).
    bool testConnection();
    void tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client, const Error& error) override;
    void updateStatus(int status);
    static QString statusTranslationKey(int status);

    int status() const { return m_status; }
    bool isSaveEnabled() const;
    XLNTextField* field(const QString& column) const;
    ChoiceButton* paywayBox() const { return m_payway; }
    XLNLabel* statusLabel() const { return m_statusLabel; }
    XLNButton* testButton() const { return m_testButton; }
    TcpSocketConnectionMethods* socketConnectionMethods() const { return m_socketConnectionMethods; }

private:
    void addressEdited();
    bool fail(const QString& messageKey);

    std::optional<QVariantMap> m_posDictionary;
    PosSetupEditViewControllerDelegate* m_delegate = nullptr;
    QPointer<TcpSocketConnectionMethods> m_socketConnectionMethods;
    int m_status = 0;
    QString m_testedIp;
    QString m_testedPort;
    XLNTextField* m_type;
    ChoiceButton* m_payway;
    ChoiceButton* m_currency;
    XLNTextField* m_ip;
    XLNTextField* m_port;
    XLNTextField* m_timeout;
    XLNLabel* m_statusLabel;
    XLNButton* m_testButton;
};
