/*
 * Carries a finished sale through its last steps: loading builds the print jobs, the first
 * appearance fills the page and starts the receipt, the vouchers follow, and Done opens the next
 * document or closes the screen. The steps are chained by callbacks: the provider's answer, the
 * print question, a job's completion and the closing of an error alert each decide what comes
 * next. Done starts disabled and is enabled when the automatic steps have run or have nothing to
 * do. The sale is held weakly and the jobs come from m_printTranForm, so both are fetched again
 * and tested for null where they are used.
 */
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"

#include "core/GlobalFormatters.h"
#include "core/NumberMethods.h"
#include "core/TextMethods.h"
#include "mail/EmailSettings.h"
#include "records/Customer.h"
#include "records/DocumentRelative.h"
#include "records/DocumentSetup.h"
#include "records/Document.h"
#include "ui/XLNFadedReason.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/PrintersSelectionPicker.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/sale/TillExpense.h"
#include "ui/ViewAlpha.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// These title keys also identify the question: the alert's answer comes back with its title key
// and is compared with them.
const QString kShouldPrintFormTitle = QStringLiteral("alertTitleShouldPrintForm");
const QString kShouldPrintInvoiceTitle = QStringLiteral("alertTitleShouldPrintInvoice");
// Put on the picker as its info object and compared when it answers, so a selection from some
// other picker is not taken for this one.
const QString kNextDocumentPicker = QStringLiteral("nextDocument");

// Unpacks the job an alert carries. An alert without one gives nullptr, which cannot match because
// the caller has already ruled out a null receipt.
QObject* jobInfoObject(const QVariant& info)
{
    return info.canConvert<QObject*>() ? info.value<QObject*>() : nullptr;
}
} // namespace

// Builds and connects the widgets only; the sale arrives later through
// loadWithTransactionObjectAndChanges(). The widgets have Qt parents, which delete them.
SalesCompletionViewController::SalesCompletionViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_saleCompletedImageView(new XLNImageView(view()))
    , m_saleCompletedLabel(new XLNLabel(view()))
    , m_defaultOptionsView(new XLNView(view()))
    , m_sendEmailView(new XLNView(m_defaultOptionsView))
    , m_emailTextField(new XLNTextField(m_sendEmailView))
    , m_sendEmailButton(new XLNButton(m_sendEmailView))
    , m_warningView(new XLNView(m_sendEmailView))
    , m_warningImageVIew(new XLNImageView(m_warningView))
    , m_warningMessageLabel(new XLNLabel(m_warningView))
    , m_printReceiptView(new XLNView(m_defaultOptionsView))
    , m_printReceiptDataLabel(new XLNLabel(m_printReceiptView))
    , m_printReceiptButton(new XLNButton(m_printReceiptView))
    , m_salesCompletionOptionsView(new XLNView(view()))
    , m_printOptionsTableView(new XLNTableView(m_salesCompletionOptionsView))
    , m_bottomView(new XLNView(view()))
    , m_changesBottomView(new XLNView(m_bottomView))
    , m_changeTitleLabel(new XLNLabel(m_changesBottomView))
    , m_changeDataLabel(new XLNLabel(m_changesBottomView))
    , m_doneButton(new XLNButton(m_bottomView))
{
    // A centred column: the "complete" mark, the e-mail and receipt parts, the option rows; the change and
    // Done at the bottom, legible from across the counter.
    auto* page = new QVBoxLayout(view());
    page->setContentsMargins(0, 16, 0, 0);
    page->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);
    m_saleCompletedImageView->setFixedSize(96, 96);
    m_saleCompletedLabel->setAlignment(Qt::AlignCenter);
    m_saleCompletedLabel->setWordWrap(true);
    column->addWidget(m_saleCompletedImageView, 0, Qt::AlignHCenter);
    column->addWidget(m_saleCompletedLabel);

    layOutEmailAndReceiptParts();
    column->addWidget(m_defaultOptionsView);

    auto* options = new QVBoxLayout(m_salesCompletionOptionsView);
    options->setContentsMargins(0, 0, 0, 0);
    m_printOptionsTableView->setDataSource(this);
    m_printOptionsTableView->setCustomSeparatorStyle(true);
    // loadMainViewInfo() makes the table as tall as its rows, so there is nothing to scroll to.
    m_printOptionsTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    options->addWidget(m_printOptionsTableView);
    column->addWidget(m_salesCompletionOptionsView);
    page->addLayout(column);
    // Takes the spare height, which keeps the column at the top and the change and Done at the
    // lower edge.
    page->addStretch(1);

    layOutChangeAndDone();
    page->addWidget(m_bottomView);

    connectControls();
}

void SalesCompletionViewController::layOutEmailAndReceiptParts()
{
    auto* defaults = new QVBoxLayout(m_defaultOptionsView);
    defaults->setContentsMargins(0, 0, 0, 0);
    defaults->setSpacing(8);
    auto* email = new QGridLayout(m_sendEmailView);
    email->setContentsMargins(12, 8, 12, 8);
    email->setHorizontalSpacing(12);
    email->setVerticalSpacing(4);
    m_emailTextField->setMinimumHeight(XLNMinimumTouchSize);
    m_emailTextField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailTextField->setMaxLength(254);
    m_sendEmailButton->setMinimumSize(160, XLNMinimumTouchSize);
    auto* warning = new QHBoxLayout(m_warningView);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(6);
    m_warningImageVIew->setFixedSize(20, 20);
    m_warningMessageLabel->setWordWrap(true);
    warning->addWidget(m_warningImageVIew);
    warning->addWidget(m_warningMessageLabel, 1);
    email->addWidget(m_emailTextField, 0, 0);
    email->addWidget(m_sendEmailButton, 0, 1);
    // Placed in the second grid row across both columns, so a long warning can wrap under the
    // field and the button.
    email->addWidget(m_warningView, 1, 0, 1, 2);
    email->setColumnStretch(0, 1);
    auto* receipt = new QHBoxLayout(m_printReceiptView);
    receipt->setContentsMargins(12, 8, 12, 8);
    receipt->setSpacing(12);
    m_printReceiptDataLabel->setElidesAtEnd(true);
    m_printReceiptButton->setMinimumSize(160, XLNMinimumTouchSize);
    receipt->addWidget(m_printReceiptDataLabel, 1);
    receipt->addWidget(m_printReceiptButton);
    defaults->addWidget(m_sendEmailView);
    defaults->addWidget(m_printReceiptView);
}

void SalesCompletionViewController::layOutChangeAndDone()
{
    auto* bottom = new QHBoxLayout(m_bottomView);
    bottom->setContentsMargins(24, 12, 24, 16);
    bottom->setSpacing(24);
    auto* change = new QVBoxLayout(m_changesBottomView);
    change->setContentsMargins(0, 0, 0, 0);
    change->setSpacing(2);
    m_changeTitleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_changeDataLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_changeDataLabel->setAdjustsFontSizeToFitWidth(true);
    m_changeDataLabel->setMinimumWidth(200);
    change->addWidget(m_changeTitleLabel);
    change->addWidget(m_changeDataLabel);
    m_doneButton->setMinimumSize(240, 72);
    bottom->addWidget(m_changesBottomView, 1);
    bottom->addWidget(m_doneButton);
}

void SalesCompletionViewController::connectControls()
{
    // This is how typing and the clear button reach the editTextView methods, which keep Send and
    // the warning in step with the address.
    XLNTextMethods::watchTextFieldWithDelegate(m_emailTextField, this);
    connect(m_emailTextField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_emailTextField); });
    connect(m_sendEmailButton, &QPushButton::clicked, this, [this] { didSendEmailButtonTapped(m_sendEmailButton); });
    // The reason is worked out when it is asked for, as the address and the running send change
    // while the screen is open.
    XLNFadedReason::attach(m_sendEmailButton, [this] { sayWhySendIsFaded(); });
    // Printed once, the receipt's copy is the history's to give, where its print setup allows one.
    XLNFadedReason::attach(m_printReceiptButton, [this] {
        PrintTranFormObject* receipt = receiptJob();
        // The button's translation key serves as its state. Only labelPrinted has an explanation
        // here; while labelPrinting is shown, nothing is said.
        if (!receipt || m_printReceiptButton->translationKey() != QLatin1String("labelPrinted"))
            return;
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          receipt->allowsReprint() ? QStringLiteral("alertMessageReceiptPrintedCopyInHistory")
                                                                   : QStringLiteral("messageReprintNotAllowed"),
                                          this);
    });
    connect(m_printReceiptButton, &QPushButton::clicked, this,
            [this] { didPrintReceiptButtonTapped(m_printReceiptButton); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { didDoneButtonTapped(m_doneButton); });
}

SalesCompletionViewController::~SalesCompletionViewController() = default;

// Null until the transaction has been loaded, like the two job getters below, so callers have to
// test the result.
PrintTranFormObject* SalesCompletionViewController::receiptJob() const
{
    return m_printTranForm ? m_printTranForm->receiptPrintFormObject() : nullptr;
}

PrintTranFormObject* SalesCompletionViewController::changeCardJob() const
{
    return m_printTranForm ? m_printTranForm->changeCardPrintFormObject() : nullptr;
}

PrintTranFormObject* SalesCompletionViewController::voucherJob() const
{
    return m_printTranForm ? m_printTranForm->voucherPrintFormObject() : nullptr;
}

// Must run before the first appearance, which reads the jobs and options prepared here. The
// options come last because buildOptionsArray() asks the new m_printTranForm for its jobs.
void SalesCompletionViewController::loadWithTransactionObjectAndChanges(
    const std::shared_ptr<SalesTransactionObject>& object, std::optional<double> changes)
{
    m_tranObject = object;
    m_changesValue = changes;
    m_printTranForm = std::make_unique<PrintTranFormMethods>(object);
    buildOptionsArray();
}

// ---- Set-up

void SalesCompletionViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // The sale is finished: there is no way back into it, only Done.
    xlnNavigationItem()->removeNavigationItemType(XLNNavigationItem::Back);
    applyNavigationTitle(QStringLiteral("labelTitleSaleCompletion"));
    applyViewAlpha(m_warningView, false);
    // Stays off until a step calls enableDone(), so the cashier cannot move on while an automatic
    // receipt is still being printed or asked about.
    m_doneButton->setEnabled(false);
}

void SalesCompletionViewController::applySkin()
{
    XLNViewController::applySkin();
    m_saleCompletedImageView->applyImageName(QStringLiteral("bubbleOkImage"));
    m_saleCompletedImageView->applyTintColorName(QStringLiteral("salesCompletionImageBackroungColor"));
    m_saleCompletedLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    for (XLNView* part : {m_sendEmailView, m_printReceiptView})
        part->applyThemeBackgroundColorName(QStringLiteral("salesCompletionCellBackgroundColor"));
    m_bottomView->applyThemeBackgroundColorName(QStringLiteral("salesPaymentChangesBackgroundColor"));
    m_changeTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_changeDataLabel->applyThemeFontName(QStringLiteral("fontCashTender"));
    m_changeDataLabel->applyThemeTextColorName(QStringLiteral("salesPaymentChangesTextColor"));
    m_doneButton->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_doneButton->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
    m_doneButton->applyThemeBackgroundColorName(QStringLiteral("salesReceiptBackgroundColor"));
    for (XLNButton* button : {m_sendEmailButton, m_printReceiptButton}) {
        button->applyThemeFontName(QStringLiteral("fontButton"));
        button->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
        button->applyThemeBackgroundColorName(QStringLiteral("salesCompletionSendButtonBackgroundColor"));
    }
    m_printReceiptDataLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_warningImageVIew->applyImageName(QStringLiteral("errorImage"));
    m_warningImageVIew->applyTintColorName(QStringLiteral("errorLabelColor"));
    m_warningMessageLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_warningMessageLabel->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
}

void SalesCompletionViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // Uses the same test as didDoneButtonTapped(), so the caption names what the tap will do.
    m_doneButton->applyTranslationKey(shouldAllowNextTransaction() ? QStringLiteral("buttonNextSale")
                                                                   : QStringLiteral("buttonDone"));
    const auto sale = m_tranObject.lock();
    const auto header = sale ? sale->dt() : nullptr;
    m_printReceiptDataLabel->applyTranslationKey(
        header ? SalesMenuListMethods::getTransalationKeyForDocCode(header->doccode()) : QString());
    // Set only while empty. The same key later holds states such as labelSuccess or labelPrinted,
    // and a language change must not turn them back into Send or Print.
    if (m_sendEmailButton->translationKey().isEmpty())
        m_sendEmailButton->applyTranslationKey(QStringLiteral("buttonSend"));
    if (m_printReceiptButton->translationKey().isEmpty())
        m_printReceiptButton->applyTranslationKey(QStringLiteral("buttonPrint"));
    const bool expense = isTillExpense();
    // Also set once only: the title is worked out from the sale, and a later language change must
    // not replace it if the sale object is gone by then.
    if (m_saleCompletedLabel->translationKey().isEmpty())
        m_saleCompletedLabel->applyTranslationKey(completedTitleKey());
    m_changeTitleLabel->applyTranslationKey(QStringLiteral("labelGiveCustomerChange"));
    m_warningMessageLabel->applyTranslationKey(QStringLiteral("messageCustomerValidationEmail"));
    m_emailTextField->applyPlaceholderTranslationKey(expense ? QStringLiteral("placeholderEmailAddress")
                                                             : QStringLiteral("placeholderCustomerEmail"));
}

void SalesCompletionViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    // The page is filled in before the receipt step, which may at once open a question or the item
    // selection over it.
    loadMainViewInfo();
    PrintTranFormObject* receipt = receiptJob();
    if (receipt && receipt->shouldAuthenticateMyDataService()) {
        // Nothing prints before the provider's answer; the answer runs the receipt step whatever it is.
        receipt->addDelegate(this);
        // Called after registering as delegate, so that even an immediate answer is heard.
        receipt->myDataReceiptAuthenticationFromVC(this);
        return;
    }
    checkAndPrintReceiptTranForm();
}

void SalesCompletionViewController::loadMainViewInfo()
{
    PrintTranFormObject* receipt = receiptJob();
    if (receipt && receipt->shouldPrintData()) {
        const bool offersEmail = receiptCanMakePdf();
        // Without a PDF the address field goes, but the receipt's own print button stays.
        applyViewAlpha(m_emailTextField, offersEmail);
        QString prefill;
        const auto sale = m_tranObject.lock();
        const auto customer = sale && sale->dt() ? sale->dt()->customerModel() : nullptr;
        // The shared default customer stands for no particular buyer, so its address is not
        // offered: the receipt could reach someone else.
        if (offersEmail && customer && customer->code() != Customer::defCustomerCode())
            prefill = customer->email();
        m_emailTextField->setText(prefill);
        // A stored address that is no valid one is shown with the warning, never sent as it stands.
        if (offersEmail && !prefill.isEmpty())
            refreshSendEmailButton(prefill);
        else
            m_sendEmailButton->setEnabled(false);
    } else {
        // With no receipt to print, both the e-mail and the print part go, since they sit inside
        // this one view.
        applyViewAlpha(m_defaultOptionsView, false);
        m_sendEmailButton->setEnabled(false);
    }
    if (m_optionsArray.isEmpty())
        updateUIForEmptyOptionsArray();
    else
        m_printOptionsTableView->reloadData();
    // Row count times row height: at a row height of 54, two options would give 108 and none would
    // give 0.
    m_printOptionsTableView->setFixedHeight(int(m_optionsArray.size()) * tableViewHeightForRow());
    m_changeDataLabel->setText(
        GlobalFormatters::currencyFormatter().stringFromNumber(getCheckedForNull(m_changesValue)));
    // Paid out of the till, nothing is handed back: no change to read.
    if (isTillExpense())
        m_changesBottomView->hide();
    // E-mail is offered only when the device has a sender and mail is on.
    if (!EmailSettings::isEnabled()) {
        m_emailRemoved = true;
        m_sendEmailView->hide();
        // Comes after the prefill, which may have just enabled Send for a valid stored address.
        m_sendEmailButton->setEnabled(false);
    }
}

// With no option rows the table and its frame go, and the mark grows from 96 to 128 in the room
// they leave.
void SalesCompletionViewController::updateUIForEmptyOptionsArray()
{
    m_printOptionsTableView->hide();
    m_salesCompletionOptionsView->hide();
    m_saleCompletedImageView->setFixedSize(128, 128);
    m_saleCompletedLabel->applyTranslationKey(completedTitleKey());
    m_saleCompletedImageView->applyImageName(QStringLiteral("bubbleOkImage"));
    m_saleCompletedImageView->applyTintColorName(QStringLiteral("salesCompletionImageBackroungColor"));
}

// ---- The receipt and the vouchers

void SalesCompletionViewController::enableDone()
{
    // Several paths can get here for the same receipt, so a repeated call has to be harmless.
    // After viewDidLoad() nothing in this class turns Done off again.
    if (!m_doneButton->isEnabled())
        m_doneButton->setEnabled(true);
}

void SalesCompletionViewController::printJob(PrintTranFormObject* job)
{
    // The screen hears only the jobs it asked to work.
    job->addDelegate(this);
    // Started only after registering, so a completion reported from within this call is not
    // missed.
    job->printFromVC(this);
}

// The receipt's autoPrint decides: 2 prints at once, 1 asks first, and 0 or unset leaves the
// receipt to its button and goes on to the vouchers. If there is no receipt to print, or it is
// already printed, the vouchers are handled directly by their own mode.
void SalesCompletionViewController::checkAndPrintReceiptTranForm()
{
    PrintTranFormObject* receipt = receiptJob();
    if (receipt && receipt->shouldPrintData() && !receipt->isPrinted()) {
        const qint64 mode = receipt->autoPrint().value_or(0);
        if (mode == 2) {
            // Neither the vouchers nor Done are touched here; the job's completion callback sees
            // to both.
            printReceipt();
        } else if (mode == 1) {
            // The question names the paper the document prints: an invoice is no receipt.
            const bool invoice = isInvoice();
            // The receipt travels with the alert as its info object, and the answer is accepted
            // only if it still is the current receipt.
            AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion,
                                              invoice ? kShouldPrintInvoiceTitle : kShouldPrintFormTitle,
                                              invoice ? QStringLiteral("alertMessageShouldPrintInvoice")
                                                      : QStringLiteral("alertMessageShouldPrintForm"),
                                              this, QVariant::fromValue<QObject*>(receipt));
        } else if (mode == 0) {
            // The vouchers do not wait for a receipt that may never be printed by hand.
            checkAndPrintVouchers();
            enableDone();
        }
        // Any other mode waits for a print from the button.
        return;
    }
    PrintTranFormObject* vouchers = voucherJob();
    // Any mode above 0 counts here, 1 included, whereas checkAndPrintVouchers() acts on 2 and 3
    // only.
    if (vouchers && vouchers->shouldPrintData() && !vouchers->isPrinted() && vouchers->autoPrint().value_or(0) > 0) {
        // Vouchers whose codes are typed at the counter print at once only when they have them; one without
        // a code would go out as paper nobody can redeem and be marked printed, so it goes to its code first.
        if (vouchers->autoPrint().value_or(0) == 3 && hasVoucherWithoutCode(vouchers)) {
            presentPrintFormItemsSelectionVCWithPrintFormObject(vouchers);
            // No print was started on this path, so there is no completion of one to wait for
            // before enabling Done.
            enableDone();
        } else {
            // Done is enabled when this job reports its completion, whether it worked or not.
            printJob(vouchers);
        }
    } else {
        enableDone();
    }
}

// Looks only at the selected items, not at all those of the job, and skips null ones. With code2
// values "A1", "" and "B2" the second makes it true; with nothing selected the answer is false.
bool SalesCompletionViewController::hasVoucherWithoutCode(PrintTranFormObject* vouchers)
{
    for (const auto& item : vouchers->selectedItemsMutableArray())
        if (item && item->columnValue(QStringLiteral("code2")).toString().isEmpty())
            return true;
    return false;
}

void SalesCompletionViewController::printReceipt()
{
    printReceiptFromButton(false);
}

// Automatic and manual prints share this path. The difference is kept in m_printedAuto, because
// the vouchers follow only a receipt that was printed automatically.
void SalesCompletionViewController::printReceiptFromButton(bool fromButton)
{
    PrintTranFormObject* receipt = receiptJob();
    if (!receipt)
        return;
    // The button is changed before the job starts. This blocks a second tap, and a completion that
    // arrives during printJob() can set the final caption without labelPrinting being written over
    // it.
    m_printReceiptButton->setEnabled(false);
    m_printReceiptButton->applyTranslationKey(QStringLiteral("labelPrinting"));
    // Overwrites the entry of an earlier attempt: a receipt that failed automatically and is then
    // printed by hand counts as manual, so its completion does not start the vouchers.
    m_printedAuto.insert(receipt, !fromButton);
    printJob(receipt);
}

// The step after the receipt. Mode 2 prints vouchers that are not yet printed; mode 3 opens the
// item selection whenever there are items, printed or not; other modes leave them to their option
// row. Done is left to the callers.
void SalesCompletionViewController::checkAndPrintVouchers()
{
    PrintTranFormObject* vouchers = voucherJob();
    if (!vouchers)
        return;
    const qint64 mode = vouchers->autoPrint().value_or(0);
    if (vouchers->shouldPrintData() && !vouchers->isPrinted() && mode == 2)
        printJob(vouchers);
    else if (!vouchers->itemsArray().isEmpty() && mode == 3)
        presentPrintFormItemsSelectionVCWithPrintFormObject(vouchers);
}

void SalesCompletionViewController::didPrintReceiptButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    printReceiptFromButton(true);
}

// Hears the jobs this screen registered with. An error is shown for any of them, but only the
// receipt changes the button and may lead on to the vouchers.
void SalesCompletionViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success,
                                                                            const Error& error)
{
    Q_UNUSED(success);
    if (!job)
        return;
    // The outcome as the job ended; showing the error may move it on (the printer choice).
    const qint64 status = job->printingStatus();
    if (!error.isNull()) {
        // Set just for the duration of showPrintingError(), so that showPrintAlert() can attach
        // the job to the alert it raises. Cleared right after, so later alerts are not tied to
        // this job.
        m_alertJob = job;
        job->showPrintingError(error, this);
        m_alertJob = nullptr;
    }
    if (job == receiptJob()) {
        const bool printed = status == PrintTranFormObject::Printed;
        // Any outcome other than Printed gives the button back for another try.
        m_printReceiptButton->setEnabled(!printed);
        m_printReceiptButton->applyTranslationKey(printed ? QStringLiteral("labelPrinted")
                                                          : QStringLiteral("buttonPrint"));
        // A failed automatic receipt is left out because its vouchers start when the error alert
        // is closed with OK; starting them here as well would run that step twice.
        if (isPrintedAuto(job) && status != PrintTranFormObject::Failed)
            checkAndPrintVouchers();
    }
    enableDone();
}

void SalesCompletionViewController::printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job,
                                                                                        bool success,
                                                                                        const Error& error)
{
    // The error decides, not this flag: a refused authentication still goes on to the receipt
    // step.
    Q_UNUSED(success);
    if (job != receiptJob())
        return;
    // An unanswered question prints nothing: the receipt stays to be printed by hand.
    if (PrintTranFormObject::isUnansweredAuthentication(error))
        enableDone();
    else
        checkAndPrintReceiptTranForm();
}

// Serves two alerts that both carry the receipt: the print question, known by its title key, and
// the error of an automatic print. An alert with another job, or with none, is ignored.
void SalesCompletionViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    PrintTranFormObject* receipt = receiptJob();
    if (!receipt || jobInfoObject(info) != receipt)
        return;
    if (titleKey == kShouldPrintFormTitle || titleKey == kShouldPrintInvoiceTitle) {
        // After Yes the completion callback takes care of the vouchers and Done. Any other answer
        // prints no receipt, so no completion will come and both are done here.
        if (actionType == AlertControllerMethods::ActionYes) {
            printReceipt();
        } else {
            checkAndPrintVouchers();
            enableDone();
        }
        return;
    }
    // The error of an automatic receipt that failed: the vouchers follow once the cashier has read it.
    if (actionType == AlertControllerMethods::ActionOK && isPrintedAuto(receipt)
        && receipt->printingStatus() == PrintTranFormObject::Failed) {
        // The completion callback skipped the vouchers for this failed receipt, so they are
        // started from here. The status is read again at this point: if the job is no longer
        // Failed, this branch is not taken.
        checkAndPrintVouchers();
        enableDone();
    }
}

// ---- What the jobs show through this screen

bool SalesCompletionViewController::isPresentingAnotherScreen() const
{
    // The item selection opened from here shows its job's errors and printer choice itself; this screen,
    // listening to the same job, must not show them a second time under it. Alerts and this screen's own
    // choices do not count: their answers may start a print whose error has to show.
    return m_itemSelection && presentedViewController() == m_itemSelection;
}

void SalesCompletionViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    // Anchored to the receipt button whichever job asks for a printer, vouchers included.
    PrintersSelectionPicker::presentForJobFromView(job, printers, m_printReceiptButton);
}

void SalesCompletionViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    // Outside showPrintingError() m_alertJob is null and the alert carries no job, so its answer
    // matches no receipt and starts nothing.
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, titleKey, message, this,
                                      m_alertJob ? QVariant::fromValue<QObject*>(m_alertJob) : QVariant());
}

XLNViewController* SalesCompletionViewController::alertViewController() const
{
    // The method is const but has to hand out a screen that alerts can be presented on, hence the
    // cast.
    return const_cast<SalesCompletionViewController*>(this);
}

// ---- Done and the next document

bool SalesCompletionViewController::shouldAllowNextTransaction() const
{
    // Once the sale object is gone the answer is false, and Done simply closes the screen.
    const auto sale = m_tranObject.lock();
    return sale && (sale->isCustomerTransaction() || sale->isGiftCardTransaction()) && !sale->agdModel();
}

QString SalesCompletionViewController::completedTitleKey() const
{
    // What was finished, in a sentence: "Completed" alone reads as the plural of a list's heading.
    if (isTillExpense())
        return QStringLiteral("labelExpenseRecorded");
    // The order of the tests matters: a gift card issue or a return may also be a customer
    // transaction, and would read as a plain sale if that were tested first.
    const auto sale = m_tranObject.lock();
    const auto header = sale ? sale->dt() : nullptr;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    // The setup's code must not be empty, or a document without a code would match a store that
    // has none configured.
    if (header && setup && !setup->doccode_issue_giftcard().isEmpty() && header->doccode() == setup->doccode_issue_giftcard())
        return QStringLiteral("labelGiftCardIssued");
    const auto document = header ? header->documentModel() : nullptr;
    if (document && document->isReturn())
        return QStringLiteral("labelReturnCompleted");
    if (sale && sale->isCustomerTransaction())
        return QStringLiteral("labelSaleCompleted");
    return QStringLiteral("labelDocumentCompleted");
}

// False as well when the sale, the setup or its invoice code is missing; the print question then
// uses the receipt's wording.
bool SalesCompletionViewController::isInvoice() const
{
    const auto sale = m_tranObject.lock();
    const auto header = sale ? sale->dt() : nullptr;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    return header && setup && !setup->doccode_invoice().isEmpty() && header->doccode() == setup->doccode_invoice();
}

bool SalesCompletionViewController::isTillExpense() const
{
    const auto sale = m_tranObject.lock();
    // The leading :: reaches the free function. Without it the member of the same name, which
    // takes no argument, would hide it and the call would not compile.
    return ::isTillExpense(sale.get());
}

void SalesCompletionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (shouldAllowNextTransaction())
        continueToNextTransaction();
    else
        XLNViewController::didCloseButtonTapped(m_doneButton);
}

// Offers a follow-up for the same customer only if the document is finalized, its customer is not
// the default one, and a linked document type is itself a customer transaction. Otherwise the next
// sale starts at once, without a choice.
void SalesCompletionViewController::continueToNextTransaction()
{
    const auto sale = m_tranObject.lock();
    const auto header = sale ? sale->dt() : nullptr;
    QString followUp;
    if (header && header->customer() != Customer::defCustomerCode() && header->isFinalized()) {
        // The first fitting rule wins: if the linked types are A, B and C, and only B and C are
        // customer transactions, B is offered.
        for (const auto& rule : DocumentRelative::getLinkedDocumentsRelativeForDoccodeFrom(header->doccode())) {
            if (DocumentSetup::isCustomerTransactionDoccode(rule->doccode_to())) {
                followUp = rule->doccode_to();
                break;
            }
        }
    }
    if (followUp.isEmpty()) {
        nextDoccodeForCustomer(QString(), QString());
        return;
    }
    auto forCustomer = ModelDataPickerObject::create();
    forCustomer->setCode(followUp);
    forCustomer->setTranslationKey(QStringLiteral("buttonNextTransactionForCurrentCustomer"));
    forCustomer->setLabelFontSize(5);
    forCustomer->setLabelFontStyle(4);
    auto nextSale = ModelDataPickerObject::create();
    // The empty code marks the plain next sale; the picker's answer is read by this.
    nextSale->setCode(QString());
    nextSale->setTranslationKey(QStringLiteral("buttonNextSale"));
    nextSale->setLabelFontSize(5);
    nextSale->setLabelFontStyle(2);
    // The rows are as high as the Done button, which the list opens from, but never below the
    // minimum touch size.
    const int cellHeight = std::max(m_doneButton->height(), XLNMinimumTouchSize);
    auto picker = ModelDataPicker::initWithPickerObjects({forCustomer, nextSale});
    picker->setRowHeight(cellHeight);
    auto* pickerVC = newFromXib<ModelDataPickerTableViewController>();
    pickerVC->setDelegate(this);
    pickerVC->setSearchViewType(0);
    pickerVC->setModelDataPicker(picker);
    pickerVC->setMyInfoObject(kNextDocumentPicker);
    pickerVC->setNavigationBarHidden(true);
    // Never narrower than the longer entry's caption needs on one line (a narrow Done button, Greek), and
    // tall enough for both rows with their separator, so the list never scrolls.
    const int width = std::max(int(m_doneButton->width() * 0.8), 600);
    // With rows of 72 the height is 72 * 2 + 8 = 152. A Done button 240 wide would give 192, so
    // the width becomes 600; one 1000 wide gives 800.
    pickerVC->setPreferredContentSize(QSize(width, cellHeight * 2 + 8));
    m_nextDocumentPicker = pickerVC;
    pickerVC->presentAsPopoverFromView(m_doneButton);
}

void SalesCompletionViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    if (!picker || !item)
        return;
    if (picker->myInfoObject().toString() != kNextDocumentPicker)
        return;
    // Looked up again because the sale may be gone by the time the picker is answered. The chosen
    // code is then dropped and a plain next sale starts.
    const auto sale = m_tranObject.lock();
    if (!item->code().isEmpty() && sale && sale->dt())
        nextDoccodeForCustomer(item->code(), sale->dt()->customer());
    else
        nextDoccodeForCustomer(QString(), QString());
}

// Passes the choice on to the transaction delegate; without one nothing happens. Empty values are
// left out of the map, so an empty map asks for a next sale with neither document type nor
// customer given.
void SalesCompletionViewController::nextDoccodeForCustomer(const QString& doccode, const QString& customer)
{
    if (!m_transactionDelegate)
        return;
    QVariantMap userInfo;
    if (!doccode.isEmpty())
        userInfo.insert(QStringLiteral("doccode"), doccode);
    if (!customer.isEmpty())
        userInfo.insert(QStringLiteral("customer"), customer);
    m_transactionDelegate->transactionViewControllerDidButtonTappedWithUserInfo(this, m_doneButton, userInfo);
}
