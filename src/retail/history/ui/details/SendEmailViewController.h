#pragma once

#include "mail/SendEmailToCustomer.h"
#include "ui/XLNViewController.h"

#include <QPointer>

class PrintTranFormObject;

// Sends a finished document's receipt as a PDF to an e-mail address: proposed from the document's customer,
// or typed. Send is offered only for an address the host's check accepts; the typed address serves this
// send only (the customer keeps its own). After a successful send the screen closes itself 2 s later.
class SendEmailViewController : public XLNViewController, public SendEmailToCustomerDelegate {
    Q_OBJECT
public:
    static inline const QString Subject = QStringLiteral("Your Receipt");
    static inline const QString Body = QStringLiteral("This is the receipt of your recent transaction.");
    static constexpr int CloseAfterSuccessMs = 2000;

    explicit SendEmailViewController(QWidget* parent = nullptr);

    void loadWithPrintFormObject(PrintTranFormObject* receipt);

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;

    void didSendButtonTapped();
    void editTextViewDidTextChangedTo(const QString& text);
    void editTextViewDidClearButtonTapped();
    void sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer* sender,
                                                                const SendEmailOperation& operation,
                                                                const Error& error) override;

    XLNTextField* emailTextField() const { return m_emailTextField; }
    XLNButton* sendButton() const { return m_sendButton; }
    XLNView* warningView() const { return m_warningView; }
    bool isSending() const { return m_sending; }

private:
    void refreshForText(const QString& text);

    QPointer<PrintTranFormObject> m_printFormObject;
    XLNView* m_sendEmailView = nullptr;
    XLNTextField* m_emailTextField = nullptr;
    XLNView* m_warningView = nullptr;
    XLNImageView* m_warningImageView = nullptr;
    XLNLabel* m_warningMessageLabel = nullptr;
    XLNButton* m_sendButton = nullptr;
    bool m_sending = false;
    bool m_sent = false;
};
