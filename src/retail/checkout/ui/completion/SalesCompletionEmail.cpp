// The receipt by e-mail on the completion screen: the address field, its check, Send and the answer.
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"

#include "core/TextMethods.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/ViewAlpha.h"
#include "ui/XLNProgressHUD.h"

namespace {
// Literal texts of the message, the same whatever the screen's language.
const QString kReceiptMailSubject = QStringLiteral("Your Receipt");
const QString kReceiptMailBody = QStringLiteral("This is the receipt of your recent transaction.");
} // namespace

bool SalesCompletionViewController::receiptCanMakePdf() const
{
    PrintTranFormObject* receipt = receiptJob();
    // Asked without drawing: a keystroke must never render the receipt.
    return receipt && receipt->shouldCreatePdf() && !receipt->itemsArray().isEmpty();
}

void SalesCompletionViewController::refreshSendEmailButton(const QString& text)
{
    if (text.isEmpty()) {
        applyViewAlpha(m_warningView, false);
        m_sendEmailButton->setEnabled(false);
        return;
    }
    const bool valid = isValidEmail(text);
    m_sendEmailButton->setEnabled(valid && receiptCanMakePdf() && !m_sender);
    applyViewAlpha(m_warningView, !valid);
}

void SalesCompletionViewController::sayWhySendIsFaded()
{
    // While a message is on its way the busy cover answers; a sent one says so on the button itself.
    if (m_sender || m_sendEmailButton->translationKey() == QLatin1String("labelSuccess"))
        return;
    const QString address = m_emailTextField->text().trimmed();
    const QString message = address.isEmpty()      ? QStringLiteral("alertMessageEmailTypeAddress")
                            : !isValidEmail(address) ? QStringLiteral("messageCustomerValidationEmail")
                                                     : QStringLiteral("alertMessageEmailNoPdf");
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                      message, this);
}

void SalesCompletionViewController::editTextViewDidTextChangedToWithPreviousText(QLineEdit* field,
                                                                                 const QString& text,
                                                                                 const QString& previousText)
{
    Q_UNUSED(previousText);
    if (field == m_emailTextField)
        refreshSendEmailButton(text);
}

void SalesCompletionViewController::editTextViewDidClearButtonTapped(QLineEdit* field)
{
    if (field != m_emailTextField)
        return;
    applyViewAlpha(m_warningView, false);
    m_sendEmailButton->setEnabled(false);
}

bool SalesCompletionViewController::textFieldShouldReturn(QLineEdit* field)
{
    if (field)
        field->clearFocus();
    return true;
}

void SalesCompletionViewController::didSendEmailButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_emailTextField->hasFocus())
        m_emailTextField->clearFocus();
    const QString address = m_emailTextField->text().trimmed();
    // One send at a time; an address that is not a plain valid one is never handed on.
    if (address.isEmpty() || m_sender || !isValidEmail(address))
        return;
    PrintTranFormObject* receipt = receiptJob();
    if (!receipt)
        return;
    // The PDF is drawn here, once; a receipt that then gives none is said, not silently dropped.
    Error error;
    const QByteArray pdf = receipt->getPDFDataWithError(&error);
    if (pdf.isEmpty()) {
        Error shown = error.isNull() ? Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailNoPdf")) : error;
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(shown, QStringLiteral("alertTitleSendEmail"),
                                                                           this);
        return;
    }
    // Kept on the customer in memory (not saved here), and never on the shared default customer.
    const auto sale = m_tranObject.lock();
    const auto customer = sale && sale->dt() ? sale->dt()->customerModel() : nullptr;
    if (customer && customer->code() != Customer::defCustomerCode())
        customer->setEmail(address);

    XLNProgressHUD::showWithStatusAddedToView(QStringLiteral("progressSending"), view());
    m_sendEmailButton->setEnabled(false);
    // The sender owns itself until it answers; a screen closed by then is not told.
    auto* mail = new SendEmailToCustomer;
    mail->setDelegate(this);
    m_sender = mail;
    mail->sendEmailInBackgroundToAddressWithSubjectBodyData(address, kReceiptMailSubject, kReceiptMailBody, pdf);
}

void SalesCompletionViewController::sendEmailToCustomerDidSendMessageWithOperationAndError(
    SendEmailToCustomer* sender, const SendEmailOperation& operation, const Error& error)
{
    Q_UNUSED(sender);
    Q_UNUSED(operation);
    m_sender = nullptr;
    XLNProgressHUD::dismissForView(view());
    if (!error.isNull()) {
        // The address stays for another try.
        refreshSendEmailButton(m_emailTextField->text().trimmed());
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleSendEmail"),
                                                                           this);
        return;
    }
    m_sendEmailButton->applyTranslationKey(QStringLiteral("labelSuccess"));
    m_sendEmailButton->setEnabled(false);
}
