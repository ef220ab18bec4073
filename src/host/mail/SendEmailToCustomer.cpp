/*
 * Checks, composes and sends one mail, either on the calling thread or as background work.
 * sendNow() does the whole job in order: settings, addresses, password, message, transfer; the
 * first step that fails ends it with its error. The background method runs the same sendNow() on
 * copies of its arguments, and every ending then goes through answer(), which tells the delegate,
 * emits finished() and lets an object without a parent go.
 */
#include "mail/SendEmailToCustomer.h"

#include "concurrent/BackgroundWork.h"
#include "core/TextMethods.h"
#include "mail/EmailSettings.h"
#include "mail/MailMessage.h"
#include "mail/SmtpTransfer.h"

#include <QUuid>

SendEmailToCustomer::SendEmailToCustomer(QObject* parent)
    : QObject(parent)
{
}

Error SendEmailToCustomer::sendNow(const QString& address, const QString& subject, const QString& body,
                                   const QByteArray& data, SendEmailOperation* operation, const QString& attachmentName,
                                   const std::function<bool()>& cancelled)
{
    // Filled before the checks, so that a refusal still says which mail it was about; the message
    // id stays empty until the relay has taken the mail.
    if (operation)
        *operation = {address, subject, {}};
    const EmailSettingsValues settings = EmailSettings::current();
    if (settings.email.isEmpty() || settings.status == 0)
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailNotConfigured"));
    // Only checked addresses reach a header or an SMTP command.
    if (!isValidEmail(settings.email))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailSenderInvalid"))
            .withArguments({settings.email});
    if (!isValidEmail(address))
        return Error::errorWithTranslationKey(QStringLiteral("messageCustomerValidationEmail"));
    QString password;
    Error error;
    if (!EmailSettings::readPassword(settings, &password, &error))
        return error;

    MailMessage message;
    message.from = settings.email;
    message.to = address;
    message.subject = subject;
    message.body = body;
    message.attachment = data;
    message.attachmentName = attachmentName;
    // Made here rather than left to compose(), which would not hand back the id it chose; the
    // operation has to report the one in the header.
    message.messageId = QStringLiteral("<%1@%2>")
                            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 settings.email.mid(settings.email.indexOf(QLatin1Char('@')) + 1));
    error = SmtpTransfer::send(settings, password, settings.email, address, message.compose(), cancelled);
    // The characters are overwritten as soon as the transfer is over, whether it succeeded or not.
    password.fill(QLatin1Char('\0'));
    if (operation && !error)
        operation->messageId = message.messageId;
    return error;
}

void SendEmailToCustomer::sendEmailInBackgroundToAddressWithSubjectBodyData(const QString& address,
                                                                           const QString& subject,
                                                                           const QString& body,
                                                                           const QByteArray& data)
{
    // The flag is never reset: one object serves one send, and a second call is dropped without an
    // answer of its own.
    if (m_started)
        return;
    m_started = true;
    // The pool's task never touches this object; its answer reaches the sender only while it lives (it may
    // have gone with a parent screen).
    BackgroundWork::run(
        this,
        [address, subject, body, data, name = m_attachmentName](const BackgroundTask& task) {
            SendEmailOperation operation;
            // The quit cancels the task: a relay that stalls does not hold the application's end.
            const Error error = sendNow(address, subject, body, data, &operation, name, [&task] { return task.isCancelled(); });
            return std::pair(operation, error);
        },
        [this, address, subject](const BackgroundResult<std::pair<SendEmailOperation, Error>>& sent) {
            // An answered task may still carry an error from sendNow(). A task that neither
            // answered nor failed is reported as cancelled.
            if (sent.isAnswered())
                answer(sent.value().first, sent.value().second);
            else
                answer({address, subject, {}},
                       sent.isFailed() ? sent.error()
                                       : Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailCancelled")));
        });
}

void SendEmailToCustomer::answer(const SendEmailOperation& operation, const Error& error)
{
    // The QPointer turns null when the delegate is destroyed, but the plain interface pointer does
    // not; it may be used only while the first is set.
    if (m_delegateObject && m_delegate)
        m_delegate->sendEmailToCustomerDidSendMessageWithOperationAndError(this, operation, error);
    emit finished();
    // Deleted later, not at once, because this method and the callback that called it are still
    // running on the object. With a parent, the parent deletes it.
    if (!parent())
        deleteLater();
}
