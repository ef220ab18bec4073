/*
 * Asks for a password and closes once the text passes. The Enter key, the confirm button and the
 * Done item all lead to verifyEnteredPassword, which puts the text to the delegate, or to
 * matchesVerifiedPassword when there is none. A failed try leaves the prompt open with a message;
 * a passed one is first reported to the delegate, then the prompt closes. Unless the delegate
 * decides by itself, the verified password must be set before the first try.
 */
#include "ui/controls/PasswordVerifyViewController.h"

#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "ui/TopContainerViewController.h"

#include <QVBoxLayout>

bool PasswordVerifyViewControllerDelegate::passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController* vc,
                                                                                       const QString& text)
{
    // A delegate that does not override this gets the prompt's own comparison, the same one used
    // when no delegate is set; a null prompt does not pass.
    return vc && vc->matchesVerifiedPassword(text);
}

PasswordVerifyViewController::PasswordVerifyViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_titleLabel(new XLNLabel(view()))
    , m_field(new XLNTextField(view()))
    , m_errorLabel(new XLNLabel(view()))
    , m_confirmButton(new XLNButton(QStringLiteral("buttonDone"), view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->hide();
    m_field->setSecureTextEntry(true);
    // The hints ask an on-screen keyboard not to predict or remember the text, and not to
    // capitalise its first letter, which would make a right password fail.
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                 | Qt::ImhNoAutoUppercase);
    m_field->setMinimumHeight(XLNMinimumTouchSize);
    m_field->applyPlaceholderTranslationKey(QStringLiteral("placeholderPassword"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->hide();
    m_confirmButton->setMinimumHeight(XLNMinimumTouchSize);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_field);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_confirmButton);
    layout->addStretch(1);
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordVerifyViewController::verifyEnteredPassword);
    connect(m_confirmButton, &QPushButton::clicked, this, &PasswordVerifyViewController::verifyEnteredPassword);
    // The message goes with the first edit of the next try. textEdited is not emitted when the
    // code itself clears the field.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_errorLabel->hide(); });
}

void PasswordVerifyViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    m_field->setFocus();
}

void PasswordVerifyViewController::applySkin()
{
    XLNViewController::applySkin();
    m_errorLabel->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
}

void PasswordVerifyViewController::setTitleTranslationKey(const QString& key)
{
    m_titleLabel->applyTranslationKey(key);
    m_titleLabel->setVisible(!key.isEmpty());
}

bool PasswordVerifyViewController::matchesVerifiedPassword(const QString& text) const
{
    // In the comparison below an empty field would match an unset password: both sizes are 0, the
    // loop does not run and diff stays 0.
    if (m_verifiedPassword.isEmpty())
        return false;
    // A stored digest is checked as one; a secret some older data still holds in clear is compared as it is.
    if (PasswordDigest::isWellFormed(m_verifiedPassword))
        return PasswordDigest::verify(text, m_verifiedPassword);
    const QByteArray a = m_verifiedPassword.toUtf8();
    const QByteArray b = text.toUtf8();
    // Length and content both go through the same loop, so timing tells nothing about where they differ.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // Runs over the longer of the two, with 0 in place of missing bytes. For "abc" against "abcd"
    // diff already starts at 1, and since the loop only ORs into it, no later byte can bring it
    // back to 0. The size check is also what keeps a text with added zero characters from
    // matching.
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char x = i < a.size() ? a.at(i) : 0;
        const char y = i < b.size() ? b.at(i) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

QString PasswordVerifyViewController::errorText() const
{
    // isHidden reads the label's own state, so the message is still reported while the prompt
    // around it is not on screen.
    return m_errorLabel->isHidden() ? QString() : m_errorLabel->text();
}

void PasswordVerifyViewController::verifyEnteredPassword()
{
    const QString text = m_field->text();
    PasswordVerifyViewControllerDelegate* d = m_delegate.get();
    const bool passes = d ? d->passwordVerifyViewControllerVerifyPassword(this, text) : matchesVerifiedPassword(text);
    // Wiped whichever way the check went; the copy in text was taken before.
    m_field->clear();
    if (!passes) {
        m_errorLabel->applyTranslationKey(QStringLiteral("alertMessageWrongPassword"));
        m_errorLabel->show();
        m_field->setFocus();
        return;
    }
    m_errorLabel->hide();
    // The delegate may delete the prompt in its callback. The guarded pointer is then null and the
    // close below is skipped, where a plain this would dangle.
    QPointer<PasswordVerifyViewController> self(this);
    if (auto* delegate = m_delegate.get())
        delegate->passwordVerifyViewControllerDidVerifyPassword(this);
    // The delegate usually closes the prompt itself; a second close does nothing.
    if (self)
        didCloseButtonTapped(nullptr);
}

void PasswordVerifyViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    verifyEnteredPassword();
}

void PasswordVerifyViewController::presentFromMyViewController(XLNViewController* from)
{
    TopContainerViewController::presentVCWithSizeFromVC(this, TopContainerViewController::Small, from);
    m_field->setFocus();
}
