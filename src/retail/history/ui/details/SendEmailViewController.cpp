/*
 * Checks an address as it is typed and mails the receipt job's PDF to it in the background. The
 * job has to be given before the view loads, since the proposed address is read from its document
 * there. The warning and the Send button are set together from the current text, so they cannot
 * disagree. Two flags order the rest: one covers the time from the tap to the mailer's answer, the
 * other shuts the screen to further sends once one has succeeded. A failure clears only the first,
 * so another try is possible.
 */
#include "retail/history/ui/details/SendEmailViewController.h"

#include "core/TextMethods.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

SendEmailViewController::SendEmailViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void SendEmailViewController::loadWithPrintFormObject(PrintTranFormObject* receipt)
{
    // Held weakly: if the job is destroyed while the screen is open, a tap on Send does nothing.
    m_printFormObject = receipt;
}

void SendEmailViewController::loadView()
{
    XLNViewController::loadView();
    auto* outer = new QVBoxLayout(view());
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);
    m_sendEmailView = new XLNView(view());
    m_sendEmailView->setObjectName(QStringLiteral("sendEmailView"));
    auto* panel = new QVBoxLayout(m_sendEmailView);
    panel->setContentsMargins(16, 12, 16, 12);
    m_emailTextField = new XLNTextField(m_sendEmailView);
    m_emailTextField->setObjectName(QStringLiteral("emailTextField"));
    m_emailTextField->applyPlaceholderTranslationKey(QStringLiteral("placeholderCustomerEmail"));
    m_emailTextField->setClearButtonEnabled(true);
    m_emailTextField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailTextField->setMinimumHeight(XLNMinimumTouchSize);
    panel->addWidget(m_emailTextField);
    outer->addWidget(m_sendEmailView);
    m_warningView = new XLNView(view());
    m_warningView->setObjectName(QStringLiteral("warningView"));
    auto* warning = new QHBoxLayout(m_warningView);
    warning->setContentsMargins(0, 0, 0, 0);
    m_warningImageView = new XLNImageView(m_warningView);
    m_warningImageView->setFixedSize(24, 24);
    m_warningMessageLabel = new XLNLabel(QStringLiteral("messageCustomerValidationEmail"), m_warningView);
    m_warningMessageLabel->setObjectName(QStringLiteral("warningMessageLabel"));
    m_warningMessageLabel->setWordWrap(true);
    warning->addWidget(m_warningImageView);
    warning->addWidget(m_warningMessageLabel, 1);
    outer->addWidget(m_warningView);
    outer->addStretch(1);
    m_sendButton = new XLNButton(QStringLiteral("buttonSend"), view());
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    outer->addWidget(m_sendButton);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { didSendButtonTapped(); });
    // Qt emits textEdited for the user's own edits only, not for setText. Deleting the last
    // character arrives here and again through textChanged below; the refresh gives the same
    // result twice, so this does no harm.
    connect(m_emailTextField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            editTextViewDidClearButtonTapped();
        else
            editTextViewDidTextChangedTo(text);
    });
    // The clear button empties the field without an edit of the user's own.
    connect(m_emailTextField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            editTextViewDidClearButtonTapped();
    });
    // Return only leaves the field; sending takes a tap on the button.
    connect(m_emailTextField, &QLineEdit::returnPressed, m_emailTextField, &QWidget::clearFocus);
}

void SendEmailViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    applyNavigationTitle(QStringLiteral("menuLabelTransactionEmail"));
    m_warningView->hide();
    const auto tran = m_printFormObject ? m_printFormObject->tranObject() : nullptr;
    // A missing job, document, header or customer ends in an empty field, not in an error.
    const auto customer = tran && tran->dt() ? tran->dt()->customerModel() : nullptr;
    // The default customer's address is never proposed: the receipt is not his.
    const QString proposed = customer && customer->code() != Customer::defCustomerCode() ? customer->email() : QString();
    m_emailTextField->setText(proposed.trimmed());
    // The setText above emits no textEdited, so the state for the proposed address is set by hand.
    refreshForText(m_emailTextField->text());
}

void SendEmailViewController::applySkin()
{
    XLNViewController::applySkin();
    m_sendEmailView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    m_warningImageView->applyImageName(QStringLiteral("errorImage"));
    m_warningImageView->applyTintColorName(QStringLiteral("errorLabelColor"));
    m_warningMessageLabel->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
}

void SendEmailViewController::refreshForText(const QString& text)
{
    // Without this an edit in the moments before the screen closes would enable the button again
    // under its success label.
    if (m_sent)
        return;
    const QString address = text.trimmed();
    const bool valid = isValidEmail(address);
    // An empty field shows no warning, yet Send stays off, because an empty address must not be
    // sent either.
    m_warningView->setVisible(!address.isEmpty() && !valid);
    // Typing while a send is under way updates the warning but cannot bring the button back.
    m_sendButton->setEnabled(valid && !m_sending);
}

void SendEmailViewController::editTextViewDidTextChangedTo(const QString& text)
{
    refreshForText(text);
}

void SendEmailViewController::editTextViewDidClearButtonTapped()
{
    refreshForText(QString());
}

void SendEmailViewController::didSendButtonTapped()
{
    const QString address = m_emailTextField->text().trimmed();
    // A second tap while a send is under way, or a typed address the check refuses, sends nothing.
    if (m_sending || m_sent || !isValidEmail(address) || !m_printFormObject)
        return;
    m_emailTextField->clearFocus();
    Error error;
    // Made before the sending flag is set, so a receipt without a PDF leaves the screen ready for
    // another tap. Emptiness alone decides here.
    const QByteArray pdf = m_printFormObject->getPDFDataWithError(&error);
    if (pdf.isEmpty()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleSendEmail"), QStringLiteral("alertMessageEmailNoPdf"), this);
        return;
    }
    // Set before the mailer starts: an answer that came at once would otherwise be followed by a
    // flag nobody clears.
    m_sending = true;
    m_sendButton->setEnabled(false);
    XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressSending"));
    auto* mailer = new SendEmailToCustomer;
    mailer->setDelegate(this);
    mailer->sendEmailInBackgroundToAddressWithSubjectBodyData(address, Subject, Body, pdf);
}

void SendEmailViewController::sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer* sender,
                                                                                    const SendEmailOperation& operation,
                                                                                    const Error& error)
{
    Q_UNUSED(sender);
    Q_UNUSED(operation);
    // Cleared for both outcomes and before the refresh below, which would keep Send disabled while
    // it is set.
    m_sending = false;
    XLNProgressHUD::hideHUDForView(view());
    if (!error.isNull()) {
        // The address stays for a correction and another try.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleSendEmail"), this);
        refreshForText(m_emailTextField->text());
        return;
    }
    m_sent = true;
    m_sendButton->applyTranslationKey(QStringLiteral("labelSuccess"));
    m_sendButton->setEnabled(false);
    QPointer<SendEmailViewController> self(this);
    // The timer is bound to this screen, so closing it by hand within the 2000 ms cancels the
    // call.
    QTimer::singleShot(CloseAfterSuccessMs, this, [self] {
        if (self)
            self->didCloseButtonTapped(nullptr);
    });
}
