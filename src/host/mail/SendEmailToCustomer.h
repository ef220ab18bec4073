#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class SendEmailToCustomer;

// What was sent: the address, the subject and the message id (empty when nothing left).
struct SendEmailOperation {
    QString address;
    QString subject;
    QString messageId;
};

// `SendEmailToCustomerDelegate`: told once, on the GUI thread, how a send ended (a null error: sent).
class SendEmailToCustomerDelegate {
public:
    virtual ~SendEmailToCustomerDelegate() = default;
    virtual void sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer* sender,
                                                                        const SendEmailOperation& operation,
                                                                        const Error& error) = 0;
};

// `SendEmailToCustomer`: sends a text and a PDF (as "receipt.pdf" unless named) to one address through the
// relay of `EmailSettings`, as background work (on a pool thread); the answer comes back on the sender's thread.
// Made with `new` and no parent, it owns itself from `sendEmailInBackground...` until it has answered, so
// the screen that asked need not keep it; a delegate gone by then (a closed screen) is simply not told.
// The address is checked with `isValidEmail` first: a refused one is answered as an error, nothing is sent.
class SendEmailToCustomer : public QObject {
    Q_OBJECT
public:
    explicit SendEmailToCustomer(QObject* parent = nullptr);

    // The delegate is a QObject (a screen) answering `SendEmailToCustomerDelegate`.
    template <typename T>
    void setDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }

    // `sendEmailInBackgroundToAddress:withSubject:body:data:`. Call once.
    void sendEmailInBackgroundToAddressWithSubjectBodyData(const QString& address, const QString& subject,
                                                           const QString& body, const QByteArray& data);

    // The attachment's file name ("receipt.pdf" unless set); before sending.
    void setAttachmentName(const QString& name) { m_attachmentName = name; }

    // Sends on the calling thread and answers there (tools and the background work itself); the transfer
    // stops soon after `cancelled` answers true.
    static Error sendNow(const QString& address, const QString& subject, const QString& body,
                         const QByteArray& data, SendEmailOperation* operation = nullptr,
                         const QString& attachmentName = QStringLiteral("receipt.pdf"),
                         const std::function<bool()>& cancelled = {});

signals:
    // After the delegate (if any) was told.
    void finished();

private:
    void answer(const SendEmailOperation& operation, const Error& error);

    QPointer<QObject> m_delegateObject;
    SendEmailToCustomerDelegate* m_delegate = nullptr;
    bool m_started = false;
    QString m_attachmentName = QStringLiteral("receipt.pdf");
};
