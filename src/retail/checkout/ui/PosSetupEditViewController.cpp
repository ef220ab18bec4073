/*
 * Builds the form that adds or edits one payment terminal and ties its save button to the result
 * of a link test. viewDidLoad fills the fields from the dictionary set beforehand and starts as
 * untested; testConnection notes the address it tries and starts a client, whose answer comes back
 * later through the delegate callback. The state in m_status (0 untested, 1 reached, 2 failed)
 * changes through updateStatus, which sets the label and the save button along with it. A tap on
 * save checks the fields and offers them to the delegate, which decides whether the form may
 * close.
 */
#include "retail/checkout/ui/PosSetupEditViewController.h"

#include "core/Language.h"
#include "records/Payway.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/ChoiceButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The name is also the key by which field() finds the widget, and it matches the terminal
// dictionary's key for the same value.
XLNTextField* posFormField(QWidget* parent, const QString& name)
{
    auto* f = new XLNTextField(parent);
    f->setObjectName(name);
    f->setMinimumHeight(XLNMinimumTouchSize);
    return f;
}

XLNLabel* posFormLabel(QWidget* parent, const QString& key)
{
    auto* l = new XLNLabel(key, parent);
    l->setWordWrap(true);
    return l;
}

// An IPv4/IPv6 address or a host name (letters, digits, hyphens, dots).
bool posIsAddressOrHost(const QString& text)
{
    // setAddress only parses literal addresses and asks no name server, so the check does not wait
    // on the network.
    QHostAddress address;
    if (address.setAddress(text))
        return true;
    // The lookahead caps the whole name at 253 characters; each part between dots has 1 to 63
    // (first, up to 61, last) and may not begin or end with a hyphen. So "pos-1.shop" fits and
    // "-pos" does not.
    static const QRegularExpression host(QStringLiteral(
        "^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(text).hasMatch() && !QRegularExpression(QStringLiteral("^[0-9.]+$")).match(text).hasMatch();
}

} // namespace

// Only builds and wires the widgets; the values wait for viewDidLoad, because setPosDictionary can
// be called only once the object exists.
PosSetupEditViewController::PosSetupEditViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_type(posFormField(view(), QStringLiteral("type")))
    , m_payway(new ChoiceButton(view()))
    , m_currency(new ChoiceButton(view()))
    , m_ip(posFormField(view(), QStringLiteral("ip")))
    , m_port(posFormField(view(), QStringLiteral("port")))
    , m_timeout(posFormField(view(), QStringLiteral("timeoutInterval")))
    , m_statusLabel(new XLNLabel(view()))
    , m_testButton(new XLNButton(QStringLiteral("buttonTestConnection"), view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 16);
    auto* form = new QFormLayout;
    // Captions above their fields: each field has the form's whole width for a name, an address or a port.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(10);
    m_payway->setObjectName(QStringLiteral("payway"));
    m_currency->setObjectName(QStringLiteral("currency"));
    m_ip->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_timeout->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(posFormLabel(view(), QStringLiteral("labelType")), m_type);
    form->addRow(posFormLabel(view(), QStringLiteral("labelPayway")), m_payway);
    form->addRow(posFormLabel(view(), QStringLiteral("labelCurrency")), m_currency);
    // The port beside the address, wide enough for any port number.
    auto* address = new QHBoxLayout;
    address->addWidget(m_ip, 1);
    address->addWidget(posFormLabel(view(), QStringLiteral("labelPort")));
    // The sample text has six digits, one more than the highest port 65535, and 32 pixels are
    // added for the field's own margins.
    m_port->setFixedWidth(m_port->fontMetrics().horizontalAdvance(QStringLiteral("655350")) + 32);
    address->addWidget(m_port);
    form->addRow(posFormLabel(view(), QStringLiteral("labelIp")), address);
    form->addRow(posFormLabel(view(), QStringLiteral("labelTimeoutInterval")), m_timeout);
    layout->addLayout(form);
    auto* statusRow = new QHBoxLayout;
    m_statusLabel->setWordWrap(true);
    m_testButton->setMinimumHeight(XLNMinimumTouchSize);
    statusRow->addWidget(m_statusLabel, 1);
    statusRow->addWidget(m_testButton);
    layout->addLayout(statusRow);
    layout->addStretch(1);
    connect(m_testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    // Only the address and the port can undo a test result. The name, payment way and time-out
    // take no part in the test, which has its own limit of 5 seconds.
    connect(m_ip, &QLineEdit::textChanged, this, [this] { addressEdited(); });
    connect(m_port, &QLineEdit::textChanged, this, [this] { addressEdited(); });
}

// The dictionary has to be set before this runs, as the button's word and the fields are read from
// it here. Filling the address and port fires addressEdited, which does nothing while m_status is
// still 0.
void PosSetupEditViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelPosSetup"));
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(
        XLNNavigationItem::Right, m_posDictionary ? QStringLiteral("labelUpdate") : QStringLiteral("buttonAdd"));
    rightBarButtonEnable(false);
    // Add (Update) waits for a test that reaches the terminal: a tap on it while faded says so, in the words of
    // what the button does (a terminal already listed is updated, not added).
    XLNFadedReason::attach(rightBarButton(), [this] {
        // Read at the moment of the tap, so the message fits the latest test: status 2 says that
        // it failed, otherwise the cashier is asked to test first.
        const bool update = m_posDictionary.has_value();
        const QString message = m_status == 2
            ? (update ? QStringLiteral("alertMessagePosUpdateTestFailed") : QStringLiteral("alertMessagePosAddTestFailed"))
            : (update ? QStringLiteral("alertMessagePosUpdateTestFirst") : QStringLiteral("alertMessagePosAddTestFirst"));
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          message, this);
    });

    // Without a dictionary the map is empty and each value read from it is an empty text, so a new
    // terminal starts with a blank name, address and time-out.
    const QVariantMap pos = m_posDictionary.value_or(QVariantMap());
    for (const auto& payway : Payway::fetchPaywaysForType(2))
        m_payway->addItem(Payway::getDescrForPayway(payway), payway->code());
    // A stored code that is not among the entries would give a negative index; max turns it into
    // 0, the first entry.
    m_payway->setCurrentIndex(std::max(0, m_payway->findData(pos.value(QStringLiteral("payway")).toString())));
    m_currency->addItem(Language::translate(QStringLiteral("labelCurrencyEuro")), QStringLiteral("978"));
    m_type->setText(pos.value(QStringLiteral("type")).toString());
    m_ip->setText(pos.value(QStringLiteral("ip")).toString());
    // The preset port is for a new terminal only. A stored one shows what it has, even if that is
    // empty, and testConnection then asks for it.
    m_port->setText(m_posDictionary ? pos.value(QStringLiteral("port")).toString() : QStringLiteral("4000"));
    m_timeout->setText(pos.value(QStringLiteral("timeoutInterval")).toString());
    // Long names and addresses show from their start.
    for (XLNTextField* f : {m_type, m_ip, m_port, m_timeout})
        f->setCursorPosition(0);
    // A new terminal, or one stored before, is tested again before it can be saved.
    updateStatus(0);
}

// Searches the four text fields by object name. The payment way and currency are choice buttons,
// so their names give null, as an unknown name does.
XLNTextField* PosSetupEditViewController::field(const QString& column) const
{
    for (XLNTextField* f : {m_type, m_ip, m_port, m_timeout}) {
        if (f->objectName() == column)
            return f;
    }
    return nullptr;
}

// Asks the button itself rather than m_status. The cast is needed to reach the navigation item
// from a const method.
bool PosSetupEditViewController::isSaveEnabled() const
{
    return const_cast<PosSetupEditViewController*>(this)->xlnNavigationItem()->isRightBarButtonEnabled();
}

// 0 and any value other than 1 or 2 read as untested.
QString PosSetupEditViewController::statusTranslationKey(int status)
{
    switch (status) {
    case 1: return QStringLiteral("labelConnectionSuccessful");
    case 2: return QStringLiteral("labelConnectionError");
    default: return QStringLiteral("labelConnectionHasNotBeenTested");
    }
}

// After construction m_status is assigned only here, so the mark, text, colour and save button
// cannot drift apart. Only 1 turns the save on.
void PosSetupEditViewController::updateStatus(int status)
{
    m_status = status;
    const QString mark = status == 1 ? QStringLiteral("✓  ") : status == 2 ? QStringLiteral("✕  ") : QStringLiteral("•  ");
    m_statusLabel->setText(mark + Language::translate(statusTranslationKey(status)));
    m_statusLabel->applyThemeTextColorName(status == 1   ? QStringLiteral("success")
                                           : status == 2 ? QStringLiteral("errorLabelColor")
                                                         : QStringLiteral("emailSettingsRightButtonBackgroundColor"));
    rightBarButtonEnable(status == 1);
}

void PosSetupEditViewController::addressEdited()
{
    if (m_status == 1 && (m_ip->text().trimmed() != m_testedIp || m_port->text().trimmed() != m_testedPort))
        updateStatus(0);
}

// The constant false lets a check show its message and leave its method in one statement.
bool PosSetupEditViewController::fail(const QString& messageKey)
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        QStringLiteral("alertTitlePosError"), Language::translate(messageKey), this);
    return false;
}

// True means only that the test was started; its outcome arrives later in the delegate callback.
bool PosSetupEditViewController::testConnection()
{
    const QString ip = m_ip->text().trimmed();
    const QString port = m_port->text().trimmed();
    if (ip.isEmpty() || port.isEmpty())
        return fail(QStringLiteral("messageEditRequiredField"));
    if (!posIsAddressOrHost(ip))
        return fail(QStringLiteral("messagePosIpInvalid"));
    if (!TcpSocketConnectionMethods::portFromValue(port))
        return fail(QStringLiteral("messagePosPortInvalid"));
    // Noted before the client starts, because the callback and addressEdited compare the form with
    // these two texts.
    m_testedIp = ip;
    m_testedPort = port;
    XLNProgressHUD::showHUDAddedTo(this, QStringLiteral("progressTesting"));
    // Each test gets a new client, and the pointer moves to it, which is how the callback tells a
    // late answer of an earlier test. The delegate is set before the test starts so that the
    // answer has a receiver.
    m_socketConnectionMethods = TcpSocketConnectionMethods::newClient();
    m_socketConnectionMethods->setSocketConnectionMethodsDelegate(this);
    m_socketConnectionMethods->testConnectionWithPOSForIpAddressAndPortWithTimeInterval(ip, port, 5.0);
    return true;
}

// Receives both outcomes in spite of its name: an error that tests false means the terminal was
// reached.
void PosSetupEditViewController::tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client,
                                                                                 const Error& error)
{
    // Only the latest test speaks for the address on the form.
    if (client != m_socketConnectionMethods.data())
        return;
    XLNProgressHUD::hideHUDForView(this);
    const bool sameAddress = m_ip->text().trimmed() == m_testedIp && m_port->text().trimmed() == m_testedPort;
    updateStatus(error || !sameAddress ? 2 : 1);
}

void PosSetupEditViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    // Keeps the rule that only a tested terminal is saved, even when the call does not come from
    // an enabled button.
    if (m_status != 1)
        return;
    const QString type = m_type->text().trimmed();
    const QString ip = m_ip->text().trimmed();
    const QString port = m_port->text().trimmed();
    const QString timeout = m_timeout->text().trimmed();
    const QString payway = m_payway->currentData().toString();
    // The name, time-out and payment way are checked for the first time here, as the test needs
    // only the address and port.
    if (type.isEmpty() || ip.isEmpty() || port.isEmpty() || timeout.isEmpty() || payway.isEmpty())
        return void(fail(QStringLiteral("messageEditRequiredField")));
    if (!posIsAddressOrHost(ip))
        return void(fail(QStringLiteral("messagePosIpInvalid")));
    if (!TcpSocketConnectionMethods::portFromValue(port))
        return void(fail(QStringLiteral("messagePosPortInvalid")));
    // Judged by the client's own reading of the text, so what is stored gives a wait of at least
    // one second.
    if (TcpSocketConnectionMethods::timeoutSecondsForInterval(timeout) < 1)
        return void(fail(QStringLiteral("messagePosTimeoutInvalid")));
    // Texts are stored trimmed, under the keys viewDidLoad reads. The status is 1 at this point,
    // but a reopened form does not read it and starts untested.
    const QVariantMap pos{{QStringLiteral("type"), type},
                          {QStringLiteral("payway"), payway},
                          {QStringLiteral("currency"), m_currency->currentData().toString()},
                          {QStringLiteral("ip"), ip},
                          {QStringLiteral("port"), port},
                          {QStringLiteral("timeoutInterval"), timeout},
                          {QStringLiteral("status"), qlonglong(m_status)}};
    // The old dictionary tells the delegate which terminal to replace; without one it is an
    // addition. A refusal leaves the form open with its entries, and without a delegate the form
    // simply closes.
    if (!m_delegate || m_delegate->posSetupEditViewControllerShouldDismissWithNewPosDictAndOldPosDict(this, pos, m_posDictionary))
        closeVC();
}
