/*
 * Shows how one sales document stands with the e-invoicing platform, and lets the cashier send it
 * again or type in the mark of a document the platform holds. The document, its print methods and
 * the details screen are handed over first; loadView then builds the widgets, and updateUI derives
 * what they show from the document's trace. Sending and saving a mark both end in a redraw, by the
 * details screen when there is one, otherwise by updateUI here. Saving a mark takes two steps, a
 * check with a question and then the storing, joined by the alert callback.
 */
#include "retail/history/ui/details/MyDataAuthenticationInfoViewController.h"

#include "core/DateTimeMethods.h"
#include "images/BarcodeImages.h"
#include "records/Dt.h"
#include "core/Language.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/shared/EInvoicingMark.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNFadedReason.h"
#include "ui/web/WkWebViewViewController.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The label starts without text: applyLanguage writes the titles, so that a change of language
// reaches them too.
XLNLabel* statusTitle(QWidget* parent, const QString& name)
{
    auto* label = new XLNLabel(parent);
    label->setObjectName(name);
    label->applyThemeFontName(QStringLiteral("fontBodyBold"));
    return label;
}

// Makes a label for text of unknown length and origin, which the cashier may need to copy.
XLNLabel* statusValue(QWidget* parent, const QString& name)
{
    auto* label = new XLNLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text keeps Qt from reading markup in a message that comes from outside: a "<b>" in it
    // is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the width ignored, a long unbroken value cannot push the grid wider; the label takes
    // what the stretched column gives it and wraps.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

MyDataAuthenticationInfoViewController::MyDataAuthenticationInfoViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Only keeps the references and redraws nothing, so a document handed over after the view is
// loaded shows at the next updateUI. The print methods and the details screen may be absent: the
// send button then does nothing, and this screen redraws itself after a mark is stored.
void MyDataAuthenticationInfoViewController::loadWithTransactionObjectAndPrintTranFormMethodsFromVC(
    const std::shared_ptr<SalesTransactionObject>& tran, PrintTranFormMethods* printTranForm,
    TransactionHistoryDetailsViewController* parent)
{
    m_tranObject = tran;
    m_printTranForm = printTranForm;
    m_parentVC = parent;
}

// The base runs first because view() is the parent of everything built here. The buttons are
// connected last, since they come from both builders and from this method. The send button is the
// last widget made, which updateUI relies on in its first check.
void MyDataAuthenticationInfoViewController::loadView()
{
    XLNViewController::loadView();
    auto* outer = new QVBoxLayout(view());
    outer->setContentsMargins(24, 16, 24, 16);
    outer->addWidget(buildStatusView(), 1);
    outer->addWidget(buildMarkEntryView());
    m_sendButton = new XLNButton(QStringLiteral("labelSend"), view());
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    outer->addWidget(m_sendButton);
    connectButtons();
}

// Lays out titles in column 0 and values in column 1, with the QR code and its button beneath
// them. All values stay empty here; updateUI fills them.
XLNView* MyDataAuthenticationInfoViewController::buildStatusView()
{
    m_containerView = new XLNView(view());
    m_containerView->setObjectName(QStringLiteral("containerView"));
    auto* grid = new QGridLayout(m_containerView);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    m_statusTitleLabel = statusTitle(m_containerView, QStringLiteral("myDataStatusTitleLabel"));
    m_statusLabel = statusValue(m_containerView, QStringLiteral("myDataStatusLabel"));
    m_markTitleLabel = statusTitle(m_containerView, QStringLiteral("markTitleLabel"));
    m_markLabel = statusValue(m_containerView, QStringLiteral("markLabel"));
    m_uidTitleLabel = statusTitle(m_containerView, QStringLiteral("uidTitleLabel"));
    m_uidLabel = statusValue(m_containerView, QStringLiteral("uidLabel"));
    m_lastUpdateTitleLabel = statusTitle(m_containerView, QStringLiteral("lastUpdateTitleLabel"));
    m_lastUpdateDateLabel = statusValue(m_containerView, QStringLiteral("lastUpdateDateLabel"));
    m_errorTitleLabel = statusTitle(m_containerView, QStringLiteral("errorTitleLabel"));
    m_errorTextView = statusValue(m_containerView, QStringLiteral("errorTextView"));
    m_errorTextView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The five pairs take rows 0 to 4 and leave r at 5. The QR block then goes to row 5 across
    // both columns, and the empty row 6 takes the spare height, so the rows above stay together at
    // the top.
    int r = 0;
    for (auto [title, value] : {std::pair{m_statusTitleLabel, m_statusLabel}, std::pair{m_markTitleLabel, m_markLabel},
                                std::pair{m_uidTitleLabel, m_uidLabel},
                                std::pair{m_lastUpdateTitleLabel, m_lastUpdateDateLabel},
                                std::pair{m_errorTitleLabel, m_errorTextView}}) {
        grid->addWidget(title, r, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, r, 1);
        ++r;
    }
    m_qrImageView = new XLNImageView(m_containerView);
    m_qrImageView->setObjectName(QStringLiteral("qrImageView"));
    // The fixed size is also the limit given to the QR generator in updateUI, so it has to be set
    // before the first redraw.
    m_qrImageView->setFixedSize(220, 220);
    m_qrViewButton = new XLNButton(QStringLiteral("buttonViewDocumentPage"), m_containerView);
    m_qrViewButton->setObjectName(QStringLiteral("qrViewButton"));
    m_qrViewButton->applyButtonStyle(XLNButton::Secondary);
    auto* qr = new QVBoxLayout;
    qr->addWidget(m_qrImageView, 0, Qt::AlignHCenter);
    qr->addWidget(m_qrViewButton, 0, Qt::AlignHCenter);
    grid->addLayout(qr, r++, 0, 1, 2);
    grid->setRowStretch(r++, 1);
    return m_containerView;
}

// The field and its button share the first row and the message runs beneath both. The whole view
// is shown or hidden as one by updateUI.
XLNView* MyDataAuthenticationInfoViewController::buildMarkEntryView()
{
    m_markEntryView = new XLNView(view());
    m_markEntryView->setObjectName(QStringLiteral("markEntryView"));
    auto* entry = new QGridLayout(m_markEntryView);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setHorizontalSpacing(12);
    entry->setColumnStretch(0, 1);
    m_markTextField = new XLNTextField(m_markEntryView);
    m_markTextField->setObjectName(QStringLiteral("markTextField"));
    m_markTextField->applyPlaceholderTranslationKey(QStringLiteral("placeholderMark"));
    // This is only a hint to on-screen keyboards. Letters can still be typed on a real keyboard or
    // pasted, which is why didMarkSaveButtonTapped parses the text before going on.
    m_markTextField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_markTextField->setMaxLength(40);
    m_markTextField->setMinimumHeight(XLNMinimumTouchSize);
    m_markSaveButton = new XLNButton(QStringLiteral("buttonSaveMark"), m_markEntryView);
    m_markSaveButton->setObjectName(QStringLiteral("markSaveButton"));
    m_markSaveButton->setMinimumHeight(XLNMinimumTouchSize);
    m_markMessageLabel = statusValue(m_markEntryView, QStringLiteral("markMessageLabel"));
    entry->addWidget(m_markTextField, 0, 0);
    entry->addWidget(m_markSaveButton, 0, 1);
    entry->addWidget(m_markMessageLabel, 1, 0, 1, 2);
    return m_markEntryView;
}

// Connects the taps, and gives the two buttons that can be disabled a reason to show when they are
// tapped in that state.
void MyDataAuthenticationInfoViewController::connectButtons()
{
    connect(m_qrViewButton, &QPushButton::clicked, this, [this] { didQRViewButtonTapped(); });
    connect(m_sendButton, &QPushButton::clicked, this, [this] { didSendButtonTapped(); });
    connect(m_markSaveButton, &QPushButton::clicked, this, [this] { didMarkSaveButtonTapped(); });
    // Enter takes the same path as the save button, so the checks and the question cannot be
    // skipped from the keyboard.
    connect(m_markTextField, &QLineEdit::returnPressed, this, [this] { didMarkSaveButtonTapped(); });
    // Faded buttons say why: a mark typed by hand comes without the code of the document's public page,
    // and a held or cancelled document is not sent again.
    XLNFadedReason::attach(m_qrViewButton, [this] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageNoPublicPageForMark"), this);
    });
    XLNFadedReason::attach(m_sendButton, [this] {
        // Read at the moment of the tap, not when the buttons are connected, so it follows the
        // current document. Cancelled comes before held: a document that is both gets the
        // cancelled text, because the hint to enter a mark would point to a field that updateUI
        // has hidden. An unset flag counts as not cancelled.
        const bool cancelled = m_tranObject && m_tranObject->dt() && m_tranObject->dt()->canceled().value_or(0) != 0;
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          cancelled ? QStringLiteral("alertMessageCancelledDocumentNotSent")
                                                    : QStringLiteral("labelEnterMarkOfHeldDocument"),
                                          this);
    });
}

void MyDataAuthenticationInfoViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    applyNavigationTitle(QStringLiteral("myDataAuthenticationInfoTitle"));
    updateUI();
}

// Only the backgrounds are set here. The colour of the status text depends on the outcome, so
// updateUI chooses it.
void MyDataAuthenticationInfoViewController::applySkin()
{
    XLNViewController::applySkin();
    m_containerView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    m_sendButton->applyThemeBackgroundColorName(QStringLiteral("myDataAuthenticationSendButtonBackgroundColor"));
}

void MyDataAuthenticationInfoViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    const QList<std::pair<XLNLabel*, QString>> titles{{m_statusTitleLabel, QStringLiteral("labelMyDataStatus")},
                                                      {m_markTitleLabel, QStringLiteral("labelMark")},
                                                      {m_uidTitleLabel, QStringLiteral("labelUid")},
                                                      {m_errorTitleLabel, QStringLiteral("labelErrorMessage")},
                                                      {m_lastUpdateTitleLabel, QStringLiteral("labelLastDate")}};
    for (const auto& [label, key] : titles)
        label->setText(tr_(key) + QLatin1Char(':'));
    // The mark's hint is shown again in the new language.
    m_markMessageLabel->clear();
    // Has to follow the clearing above, since updateUI writes the hint only into an empty label. A
    // refusal on show at that moment therefore gives way to the hint as well. The translated
    // status text is also renewed by this call.
    updateUI();
}

// Empty without a document or a trace, and also when the trace yields no address; updateUI turns
// an empty result into a blank image and a disabled button.
QString MyDataAuthenticationInfoViewController::qrUrlString() const
{
    const auto trace = m_tranObject ? m_tranObject->myDataDocumentTrace() : nullptr;
    return trace ? trace->getQRUrlForMyDataDocumentTrace() : QString();
}

// The flag alone is not enough: updateUI returns early for a missing trace or an authenticated
// document and leaves the flag as it was, with the button hidden. As isVisible also depends on the
// parents, the answer is false while the screen itself is not shown.
bool MyDataAuthenticationInfoViewController::isSendButtonActive() const
{
    return m_sendActive && m_sendButton->isVisible();
}

// Redraws everything from the trace, and can be called as often as needed. The mark entry is
// settled first, for every case; then come three outcomes: no trace, authenticated, and not
// authenticated, where only the last one sets the send button's state.
void MyDataAuthenticationInfoViewController::updateUI()
{
    // A call before loadView has nothing to draw on. The send button is created after the other
    // widgets, so once it exists they do too.
    if (!m_sendButton)
        return;
    const auto trace = m_tranObject ? m_tranObject->myDataDocumentTrace() : nullptr;
    const bool cancelled = m_tranObject && m_tranObject->dt() && m_tranObject->dt()->canceled().value_or(0) != 0;
    // Only a document the platform holds waits for a typed mark; the others are sent or settled.
    const bool markExpected = trace && trace->isHeldByPlatform() && !cancelled
                              && trace->canceled().value_or(0) == 0;
    // Leaving the waiting state drops the typed text and its message, so neither turns up again
    // later. While the document still waits, a message already on show is kept: a redraw does not
    // wipe out a refusal.
    if (!markExpected) {
        m_markTextField->clear();
        m_markMessageLabel->clear();
    } else if (m_markMessageLabel->text().isEmpty()) {
        showMarkMessage(QStringLiteral("labelEnterMarkOfHeldDocument"), false);
    }
    m_markEntryView->setVisible(markExpected);
    if (!trace) {
        // Nothing to show: the titles with empty values, and no way to send.
        for (QWidget* w : std::initializer_list<QWidget*>{m_qrImageView, m_qrViewButton, m_sendButton})
            w->hide();
        return;
    }
    const bool authenticated = trace->hasBeenAuthenticated();
    // The two groups are opposites: the QR code and page button for an authenticated document, the
    // error, last update and send button for the rest. Mark and uid stay visible in both.
    for (QWidget* w : std::initializer_list<QWidget*>{m_qrImageView, m_qrViewButton})
        w->setVisible(authenticated);
    for (QWidget* w : std::initializer_list<QWidget*>{m_errorTextView, m_errorTitleLabel, m_lastUpdateTitleLabel,
                                                      m_lastUpdateDateLabel, m_sendButton})
        w->setVisible(!authenticated);
    if (authenticated) {
        m_statusLabel->setText(tr_(QStringLiteral("labelAuthenticationSuccess")));
        m_statusLabel->applyThemeTextColorName(QStringLiteral("myDataSuccessLabelTextColor"));
        m_markLabel->setText(trace->mark());
        m_uidLabel->setText(trace->uid());
        const QString url = qrUrlString();
        // A document can be authenticated and still have no address. The empty pixmap then removes
        // a QR code drawn earlier, and the disabled button explains itself through the reason
        // attached in connectButtons.
        m_qrImageView->setImage(url.isEmpty() ? QPixmap()
                                              : QPixmap::fromImage(BarcodeImages::generateQRcodeStringWithMaxImageSize(
                                                    url, m_qrImageView->size())));
        m_qrViewButton->setEnabled(!qrUrlString().isEmpty());
        return;
    }
    m_sendActive = true;
    // A cancelled document is not sent again from here. Nor one the platform already holds: another post only brings the same duplicate answer.
    const bool held = trace->isHeldByPlatform();
    m_sendActive = !cancelled && !held;
    // The effect is made once and reused on later redraws. The button owns it after
    // setGraphicsEffect, so it needs no deleting here.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_sendButton->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_sendButton);
        m_sendButton->setGraphicsEffect(effect);
    }
    effect->setOpacity(m_sendActive ? 1.0 : 0.3);
    m_sendButton->setEnabled(m_sendActive);
    // Held is tested before unknown, so a trace that reports both is shown as held, in line with
    // the mark entry offered above.
    m_statusLabel->setText(tr_(held ? QStringLiteral("labelAuthenticationHeldByPlatform")
                               : trace->isOutcomeUnknown()
                                   ? QStringLiteral("labelAuthenticationUnknown")
                                   : QStringLiteral("labelAuthenticationError")));
    m_statusLabel->applyThemeTextColorName(QStringLiteral("myDataErrorLabelTextColor"));
    m_markLabel->setText(trace->mark());
    m_uidLabel->setText(trace->uid());
    m_lastUpdateDateLabel->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(trace->upddate()));
    m_errorTextView->setText(eInvoicingMessageForScreen(trace->message()));
}

// Makes no check for an empty address: updateUI enables the button only when there is one.
void MyDataAuthenticationInfoViewController::didQRViewButtonTapped()
{
    auto* web = newFromXib<WkWebViewViewController>();
    web->setUrlString(qrUrlString());
    web->applyNavigationTitle(QStringLiteral("myDataAuthenticationInfoTitle"));
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(web, TopContainerViewController::BottomSheet, this);
}

// Starts the sending and redraws nothing; the redraw belongs to
// printTranFormObjectDidMyDataAuthenticationCompleted. The flag is tested again here, so a call
// that does not come from an enabled button still cannot send a held or cancelled document. The
// receipt has the last word on whether it should be authenticated at all.
void MyDataAuthenticationInfoViewController::didSendButtonTapped()
{
    if (!m_sendActive || !m_parentVC || !m_printTranForm)
        return;
    PrintTranFormObject* receipt = m_printTranForm->receiptPrintFormObject();
    if (receipt && receipt->shouldAuthenticateMyDataService())
        receipt->myDataReceiptAuthenticationFromVC(this);
}

// Takes a translation key. storeMark writes its label directly instead, because an Error already
// carries finished text.
void MyDataAuthenticationInfoViewController::showMarkMessage(const QString& key, bool refusal)
{
    m_markMessageLabel->setText(tr_(key));
    m_markMessageLabel->applyThemeTextColorName(refusal ? QStringLiteral("myDataErrorLabelTextColor")
                                                        : XLNTheme::themeColorNameForCode(5));
}

namespace {
// Serves both as the alert's title and as the key by which the callback recognises its answer, so
// both uses must share this constant.
const QString kConfirmMarkTitle = QStringLiteral("alertTitleConfirmMark");
} // namespace

// Checks the typed mark and asks for confirmation; nothing is stored yet. The question shows the
// parsed mark, while the alert carries the raw typed text along, and that is what storeMark
// receives after a yes.
void MyDataAuthenticationInfoViewController::didMarkSaveButtonTapped()
{
    const auto trace = m_tranObject ? m_tranObject->myDataDocumentTrace() : nullptr;
    // The entry view is visible only while a mark is expected, so this also stops a save once the
    // document is no longer waiting for one.
    if (!trace || !m_markEntryView->isVisible())
        return;
    const QString typed = m_markTextField->text();
    const auto mark = EInvoicingMark::fromText(typed);
    if (!mark) {
        showMarkMessage(QStringLiteral("messageMarkInvalid"), true);
        return;
    }
    // A refusal of an earlier typing no longer holds: the hint comes back while this one is read back.
    showMarkMessage(QStringLiteral("labelEnterMarkOfHeldDocument"), false);
    // Read back as it will be stored (blanks and leading zeros gone), for the cashier to compare.
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, kConfirmMarkTitle,
                                      Language::translate(QStringLiteral("alertMessageConfirmMark")).arg(mark->text()), this,
                                      typed);
}

void MyDataAuthenticationInfoViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // The alerts of the faded buttons are shown for this screen too, hence the test of the title.
    // An answer other than yes stores nothing and leaves the typed text in the field.
    if (titleKey != kConfirmMarkTitle || actionType != AlertControllerMethods::ActionYes)
        return;
    storeMark(info.toString());
}

// Fetches the trace afresh, since the document may have changed while the question was open. The
// trace makes its own decision on the text and can still refuse it, with the reason in the error.
void MyDataAuthenticationInfoViewController::storeMark(const QString& typed)
{
    const auto trace = m_tranObject ? m_tranObject->myDataDocumentTrace() : nullptr;
    if (!trace)
        return;
    Error error;
    if (!trace->enterMarkOfHeldDocument(typed, &error)) {
        // The typed text stays, to be corrected.
        m_markMessageLabel->setText(error.errorMessage());
        m_markMessageLabel->applyThemeTextColorName(QStringLiteral("myDataErrorLabelTextColor"));
        return;
    }
    // Emptied before the redraw, and only after success. If the document should still be waiting
    // for a mark, updateUI finds the label empty and writes the hint again.
    m_markTextField->clear();
    m_markMessageLabel->clear();
    if (m_parentVC)
        m_parentVC->refreshViewForMyDataDocumentTrace();
    else
        updateUI();
}

// Printing does not alter what is shown here, so its result is ignored.
void MyDataAuthenticationInfoViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job,
                                                                                    bool success, const Error& error)
{
    Q_UNUSED(job);
    Q_UNUSED(success);
    Q_UNUSED(error);
}

// Success and failure are treated alike: the redraw reads the outcome and its message from the
// trace, not from these arguments.
void MyDataAuthenticationInfoViewController::printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job,
                                                                                                bool success,
                                                                                                const Error& error)
{
    Q_UNUSED(job);
    Q_UNUSED(success);
    Q_UNUSED(error);
    if (m_parentVC)
        m_parentVC->refreshViewForMyDataDocumentTrace();
    else
        updateUI();
}

// No printer is chosen from this screen, so the request is dropped.
void MyDataAuthenticationInfoViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    Q_UNUSED(job);
    Q_UNUSED(printers);
}

void MyDataAuthenticationInfoViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(titleKey, message, this);
}

// The method is const but has to return a controller that can be changed, hence the cast. Alerts
// of the print job thus appear over this screen.
XLNViewController* MyDataAuthenticationInfoViewController::alertViewController() const
{
    return const_cast<MyDataAuthenticationInfoViewController*>(this);
}
