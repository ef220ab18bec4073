/*
 * Turns what a sharing screen gives for mail into one e-mail with the file attached, and starts
 * its sending through SendEmailToCustomer. The source's items are sorted into a file path and body
 * text, and without a readable file nothing is sent. The outcome comes to a ShareMailAnswer made
 * for that one message, which tells the user on the presenter and then deletes itself.
 */
#include "ui/controls/ShareFileMailer.h"

#include "mail/SendEmailToCustomer.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ActivityItemsSource.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Answers the relay's word on the screen that shared, if it is still there.
class ShareMailAnswer : public QObject, public SendEmailToCustomerDelegate {
public:
    explicit ShareMailAnswer(XLNViewController* presenter)
        : m_presenter(presenter)
    {
    }

    void sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer*, const SendEmailOperation& operation,
                                                                const Error& error) override
    {
        if (m_presenter) {
            if (error)
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                                    m_presenter);
            else
                AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("alertTitleFileMailed"),
                                                                                      operation.address, m_presenter);
        }
        // Reached whether or not the screen is still there, as nothing else here frees this
        // object; deferred because the sender is still inside its call.
        deleteLater();
    }

private:
    QPointer<XLNViewController> m_presenter;
};

} // namespace

void ShareFileMailer::mailFileToAddress(XLNViewController* presenter, ActivityItemsSource* source, const QString& address)
{
    if (!source)
        return;
    // Handed to the source as the sheet; the subject is read back from its "subject" property
    // below and is empty when none was set.
    QObject sheet;
    QString body;
    QString filePath;
    for (const QVariant& item : source->activityViewControllerItemsForActivityType(&sheet, ActivityItemsSource::MailActivityType)) {
        // Plain text converts to QUrl as well, so isLocalFile decides: text and web links go to
        // the body, one per line, and the last local file becomes the attachment.
        if (item.canConvert<QUrl>() && item.toUrl().isLocalFile())
            filePath = item.toUrl().toLocalFile();
        else
            body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + item.toString();
    }
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (presenter)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                Error::errorWithTranslationKey(QStringLiteral("alertMessageShareFileMissing")).withDetail(filePath), QStringLiteral("alertTitleError"),
                presenter);
        return;
    }
    auto* answer = new ShareMailAnswer(presenter);
    auto* sender = new SendEmailToCustomer;
    sender->setDelegate(answer);
    sender->setAttachmentName(QFileInfo(filePath).fileName());
    // The bytes are read in full here, so the sender does not depend on the file, which closes on
    // return.
    sender->sendEmailInBackgroundToAddressWithSubjectBodyData(address, sheet.property("subject").toString(), body,
                                                              file.readAll());
}
