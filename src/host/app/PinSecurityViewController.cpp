/*
 * Shows the lock screen and holds it until the right PIN, or the password of a user without a
 * usable PIN, is entered. Loading a user picks the digest to check against and the matching prompt
 * and input; keypad, return key and OK button all end in verifyPin. Success clears the lock, tells
 * the delegate and closes the screen. A list of all living instances lets any caller ask whether a
 * lock is showing.
 */
#include "app/PinSecurityViewController.h"

#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "ui/TopContainerViewController.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// Each controller enters itself in its constructor and leaves in its destructor. The list does not
// own them; like all widgets it belongs to the GUI thread and has no lock.
QList<QPointer<PinSecurityViewController>>& liveLocks()
{
    static QList<QPointer<PinSecurityViewController>> list;
    return list;
}

} // namespace

PinSecurityViewController::PinSecurityViewController(QWidget* parent)
    : XLNViewController(parent)
{
    liveLocks().append(this);
}

PinSecurityViewController::~PinSecurityViewController()
{
    liveLocks().removeAll(this);
    liveLocks().removeAll(nullptr);
}

// A screen already unlocked but still closing does not count, nor does one that exists but is
// hidden.
bool PinSecurityViewController::isPinScreenVisible()
{
    for (const auto& p : std::as_const(liveLocks())) {
        if (p && p->isLocked() && p->isVisible())
            return true;
    }
    return false;
}

// The delegate interface need not be a QObject. When the object behind it is one, a guarded
// pointer follows its life; when it is not, nothing here notices its end, so it must outlive this
// screen or be replaced first.
void PinSecurityViewController::setDelegate(PinSecurityViewControllerDelegate* delegate)
{
    m_delegate = delegate;
    QObject* asObject = dynamic_cast<QObject*>(delegate);
    m_delegateGuard = asObject;
    m_delegateIsQObject = asObject != nullptr;
}

// A null guard alone is ambiguous: it also occurs for a delegate that is no QObject. The flag
// tells the two apart, so only a destroyed QObject is reported as none.
PinSecurityViewControllerDelegate* PinSecurityViewController::delegate() const
{
    return (m_delegateIsQObject && m_delegateGuard.isNull()) ? nullptr : m_delegate;
}

void PinSecurityViewController::setIsClosingButtonHidden(bool hidden)
{
    m_closingButtonHidden = hidden;
    if (hidden)
        xlnNavigationItem()->removeNavigationItemType(XLNNavigationItem::Close);
    else
        xlnNavigationItem()->addNavigationItemType(XLNNavigationItem::Close);
}

void PinSecurityViewController::loadWithAttendande(const std::shared_ptr<Attendance>& attendance)
{
    loadWithIuserCode(attendance ? attendance->iuser() : QString());
}

// Chooses what unlocks the screen: the PIN's digest when it is well formed, else the password's.
// The old digest is dropped first, so an empty or unknown user code never leaves the previous
// user's digest in force. The lock itself is not touched: loading a user neither locks nor
// unlocks.
void PinSecurityViewController::loadWithIuserCode(const QString& iuserCode)
{
    m_iuserCode = iuserCode;
    m_digest.clear();
    m_usesPassword = false;
    // Read afresh: the PIN may have changed since the user logged in.
    if (const auto iuser = iuserCode.isEmpty() ? nullptr : Iuser::loadWithKey({iuserCode})) {
        if (PasswordDigest::isWellFormed(iuser->pin())) {
            m_digest = iuser->pin();
        } else {
            m_digest = iuser->password();
            m_usesPassword = true;
        }
    }
    refreshUser();
}

void PinSecurityViewController::refreshUser()
{
    // The labels and the keypad exist only once the view is loaded. A user loaded earlier is shown
    // by the call at the end of loadView.
    if (!isViewLoaded())
        return;
    m_userLabel->setText(Iuser::getDescrForIuserCode(m_iuserCode));
    m_promptLabel->applyTranslationKey(m_usesPassword ? QStringLiteral("labelEnterPassword")
                                                      : QStringLiteral("labelEnterPin"));
    // A password may hold letters: the keyboard is needed then, and the digit pad is not enough.
    m_keypad->setVisible(!m_usesPassword);
    m_pinField->setInputMethodHints(m_usesPassword ? (Qt::ImhHiddenText | Qt::ImhSensitiveData)
                                                   : (Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData));
}

void PinSecurityViewController::loadView()
{
    XLNViewController::loadView();
    applyNavigationTitle(QStringLiteral("labelTitlePinSecurity"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    m_userLabel = new XLNLabel(view());
    m_userLabel->setAlignment(Qt::AlignCenter);
    m_userLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    m_promptLabel = new XLNLabel(QStringLiteral("labelEnterPin"), view());
    m_promptLabel->setAlignment(Qt::AlignCenter);
    m_pinField = new XLNTextField(view());
    m_pinField->setObjectName(QStringLiteral("pinTextField"));
    m_pinField->setSecureTextEntry(true);
    m_pinField->setAlignment(Qt::AlignCenter);
    m_pinField->setMinimumHeight(56);
    m_messageLabel = new XLNLabel(view());
    m_messageLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_userLabel);
    layout->addWidget(m_promptLabel);
    layout->addWidget(m_pinField);
    layout->addWidget(m_messageLabel);

    m_keypad = new QWidget(view());
    auto* grid = new QGridLayout(m_keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QStringList digits = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    for (int i = 0; i < digits.size(); ++i) {
        auto* b = new XLNButton(m_keypad);
        b->setText(digits[i]);
        b->setMinimumHeight(56);
        // The digit is captured by value, since the list is gone when the key is pressed.
        connect(b, &QPushButton::clicked, this, [this, d = digits[i]] { digitTapped(d); });
        // Three keys to a row: index 5, the digit 6, lands in row 1, column 2. Indexes 0 to 8 fill
        // rows 0 to 2, which leaves row 3 for clear, zero and OK.
        grid->addWidget(b, i / 3, i % 3);
    }
    // An icon rather than the word: three equal columns keep every key the same size in both languages.
    auto* clear = new XLNButton(m_keypad);
    clear->setObjectName(QStringLiteral("pinClearButton"));
    clear->applyImageName(QStringLiteral("close"));
    clear->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    clear->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    clear->setAccessibleName(Language::translate(QStringLiteral("buttonClear")));
    clear->setMinimumHeight(56);
    connect(clear, &QPushButton::clicked, this, [this] { m_pinField->clear(); });
    auto* zero = new XLNButton(m_keypad);
    zero->setText(QStringLiteral("0"));
    zero->setMinimumHeight(56);
    connect(zero, &QPushButton::clicked, this, [this] { digitTapped(QStringLiteral("0")); });
    auto* ok = new XLNButton(QStringLiteral("buttonOK"), m_keypad);
    ok->setObjectName(QStringLiteral("pinOkButton"));
    ok->setMinimumHeight(56);
    ok->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    ok->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    connect(ok, &QPushButton::clicked, this, [this] { verifyPin(m_pinField->text()); });
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    grid->addWidget(clear, 3, 0);
    grid->addWidget(zero, 3, 1);
    grid->addWidget(ok, 3, 2);
    layout->addWidget(m_keypad, 1);
    connect(m_pinField, &QLineEdit::returnPressed, this, [this] { verifyPin(m_pinField->text()); });
    // A choice made before the view was loaded is applied here from the flag.
    if (!m_closingButtonHidden)
        xlnNavigationItem()->addNavigationItemType(XLNNavigationItem::Close);
    refreshUser();
}

void PinSecurityViewController::applySkin()
{
    XLNViewController::applySkin();
    m_messageLabel->applyThemeTextColorName(QStringLiteral("errorTextColor"));
}

// The user's description is set as plain text, not by a translation key, so it is fetched again
// for the new language.
void PinSecurityViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    refreshUser();
}

void PinSecurityViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    // With the focus in the field, a hardware keyboard can enter the PIN at once, without a tap
    // first.
    m_pinField->setFocus();
}

void PinSecurityViewController::digitTapped(const QString& digit)
{
    // The digit goes in at the cursor and replaces selected text, as a typed one would.
    m_pinField->insert(digit);
}

// Returns whether the screen is unlocked afterwards. Once it is, further calls answer true without
// checking the PIN or telling the delegate again, so a second tap on OK has no effect.
bool PinSecurityViewController::verifyPin(const QString& pin)
{
    if (!m_locked)
        return true;
    // The field is emptied before the check, so a wrong entry is not left to be added to. The
    // callers here pass a copy of the text, which clearing does not change. The widgets are tested
    // because the function may run before the view is loaded.
    if (m_pinField)
        m_pinField->clear();
    if (pin.isEmpty() || !PasswordDigest::verify(pin, m_digest)) {
        if (m_messageLabel)
            m_messageLabel->applyTranslationKey(m_usesPassword ? QStringLiteral("alertMessageWrongPassword")
                                                               : QStringLiteral("alertMessageWrongPin"));
        return false;
    }
    // The lock is cleared before the delegate is told, so a delegate that asks
    // isPinScreenVisible() or closes the screen itself finds it unlocked.
    m_locked = false;
    if (m_messageLabel) {
        m_messageLabel->applyTranslationKey({});
        m_messageLabel->clear();
    }
    // The delegate is looked up through the guard at this moment, as it may have been destroyed
    // while the screen was up.
    if (PinSecurityViewControllerDelegate* d = delegate())
        d->pinSecurityViewControllerDidUnlock(this);
    XLNViewController::didCloseButtonTapped(nullptr);
    return true;
}

void PinSecurityViewController::didCloseButtonTapped(QObject* sender)
{
    // Locked means locked: only the right PIN closes it.
    if (m_locked)
        return;
    XLNViewController::didCloseButtonTapped(sender);
}
