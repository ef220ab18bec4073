/*
 * Holds one sale document on screen and routes what happens around it: taps, menu choices, alert
 * answers and notifications change or replace the document, and the document's callbacks refresh
 * the views. When a document takes the screen, the main area is filled again with the lines list,
 * or with the gift-card or variable one in its place, and the payment screen of the document
 * before it is let go. A document that is left is deleted if it is empty; one with items in the
 * temporary tables stays there as a parked sale, so it can be resumed. Menu reloads and alerts
 * raised by the document are queued, so they run after its current work. Methods that replace the
 * document keep their own reference to the old one for the cleanup that follows.
 */
#include "retail/sale/ui/SalesContainerViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/DateTimeMethods.h"
#include "core/GeneralAppSettingsPlist.h"
#include "core/Language.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/sale/SaleHeldMoney.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMasterViewController.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/OpenRegisterOwner.h"
#include "transaction/TransactionConstants.h"
#include "ui/TopContainerViewController.h"
#include "ui/ViewAlpha.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNTouch.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/MenuItem.h"
#include "ui/transaction/TransactionErrorBubbleImageView.h"
#include "ui/transaction/TransactionMainTableViewController.h"
#include "retail/sale/ui/lines/SalesHeaderSalesman.h"
#include "retail/sale/ui/lines/SalesViewController.h"
#include "ui/XLNScanRouter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// These keys are more than titles: an alert answer comes back with its title key only, and the Yes
// handler below tells the questions apart by comparing it with these constants. A question shown
// under another key would be answered without effect.
const QString kDiscardSaleTitle = QStringLiteral("alertTitleSalesDiscardChanges");
const QString kDeleteTitle = QStringLiteral("alertTitleDeleteTransaction");
const QString kWarningSaveTitle = QStringLiteral("alertTitleWarningSaveTransaction");
const QString kReturnItemsTitle = QStringLiteral("itemReturnValidationTitle");

// A label laid over a button. Mouse events pass through it to the button beneath, so a tap on the
// amount or the caption still presses the button. The parent widget owns the label.
XLNLabel* passiveLabel(QWidget* parent, const QString& name)
{
    auto* label = new XLNLabel(parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return label;
}

// An empty, unfinished document in the temporary tables holds nothing worth parking: it goes when the
// screen moves on, so parked sales are only those with something in them.
void dropIfEmpty(const std::shared_ptr<TransactionsObject>& object)
{
    // Each condition protects something: a finished document is kept, one outside the temporary
    // tables is not touched, and one with no items still stays if it has other models. A null
    // document or one without a header is skipped, so callers may pass what they have without
    // checking.
    if (object && object->dt() && !object->isFinalized() && object->useTemporaryModels()
        && object->totalTransactionItems() == 0 && object->otherModelsArray().isEmpty()) {
        // The error is dropped on purpose: this is tidying on the way to something else, and a
        // failed delete only leaves an empty document behind. A discard the cashier asked for
        // reports its error instead, in discardChangesWithAlert().
        Error ignored;
        object->deleteTransactionWithError(&ignored);
    }
}
} // namespace

SalesContainerViewController::SalesContainerViewController(QWidget* parent)
    : TransactionMainViewController(parent)
{
}

SalesContainerViewController::~SalesContainerViewController()
{
    // The application ends with the screen open: a sale with nothing on it is not left among the parked.
    dropIfEmpty(tranObject());
}

// Null in two cases, no document at all or a current document of another class, so callers have to
// check the result even when tranObject() is set.
std::shared_ptr<SalesTransactionObject> SalesContainerViewController::salesTranObject() const
{
    return std::dynamic_pointer_cast<SalesTransactionObject>(tranObject());
}

// Decides between the two behaviours of the bottom bar: true gives the menu and its shortcuts,
// false turns the menu button into a park button. Without a document the answer is false. It reads
// the current document, so the answer may change as soon as another one is loaded.
bool SalesContainerViewController::isCustomerSalesVC() const
{
    const auto object = tranObject();
    return object && (object->isCustomerTransaction() || object->isGiftCardTransaction());
}

TransactionMainTableViewController* SalesContainerViewController::salesViewControler() const
{
    // Null while a gift-card or variable document is shown, even if m_mainChild still points to
    // the old list.
    return linesListIsMainChild() ? m_mainChild.data() : nullptr;
}

bool SalesContainerViewController::linesListIsMainChild() const
{
    // A lines list left behind by a gift-card or variable document is on its way out: its pointer stays
    // set until the event loop deletes it.
    const auto object = tranObject();
    // A list taken out of the view has no parent widget, which is the first sign that it no longer
    // counts. The document's kind is the second. With no document loaded, a list that has a parent
    // does count.
    return m_mainChild && m_mainChild->parentWidget()
        && !(object && (object->isGiftCardTransaction() || object->isVariableTransaction()));
}

// ---- Menu

bool SalesContainerViewController::shouldOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting)
{
    // The reasons are tried from the most specific to the general one, and the other user's shift
    // is looked up only when no other cashier has the register open. The two messages with a name
    // are translated here because the name has to be put into their text; the last one is handed
    // over as a key.
    if (!GlobalsRetail::hasValidPosTranMaster()) {
        // The register may be open in another user's shift: then it is that cashier's to sell on.
        const QString otherCashier = otherCashierNameOfOpenRegister();
        // Or closed while another user's shift is on: only that user ends it, before anyone opens the register.
        const QString otherShift = otherCashier.isEmpty() ? otherUserNameOfOpenShift() : QString();
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            item ? item->menuLabel : QStringLiteral("menuLabelSales"),
            !otherCashier.isEmpty()
                ? Language::translate(QStringLiteral("alertMessageRegisterOpenByOtherCashier")).arg(otherCashier)
                : !otherShift.isEmpty()
                ? Language::translate(QStringLiteral("alertMessageSalesOtherUserShift")).arg(otherShift)
                : QStringLiteral("alertMessageNoActivePosTranMaster"),
            presenting);
        return false;
    }
    // Picks the first active salesman only when none is selected, so an earlier choice is kept.
    // The check for an empty list has to come before first(), which needs at least one element.
    // Having no active salesman does not stop the screen from opening.
    if (!GlobalsRetail::selectedSalesmanAttendance() && !GlobalsRetail::activeSalesmanAttendancesArray().isEmpty())
        GlobalsRetail::applySalesmanAttendance(GlobalsRetail::activeSalesmanAttendancesArray().first());
    return true;
}

void SalesContainerViewController::didOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting)
{
    Q_UNUSED(item);
    Q_UNUSED(presenting);
    // Set before the view is loaded because applySkin() reads it to choose between the home icon
    // and the close icon. It also decides later what closing, parking and discarding do: a menu
    // screen goes on with a fresh document, a screen opened from a list closes.
    m_didOpenFromMenu = true;
    loadViewIfNeeded();
    // The order of the two tests matters: a parked sale that still holds money is offered the
    // screen first, and a new default sale is created only when no such sale was opened. A
    // document already on screen skips both.
    if (!tranObject() && !SaleHeldMoney::installed().openParkedSaleHoldingMoney(*this))
        createDefTransaction();
    // Applied again because the view may have been loaded, and its close icon chosen, before
    // m_didOpenFromMenu was set.
    applySkin();
}

// ---- Views

void SalesContainerViewController::loadView()
{
    TransactionMainViewController::loadView();
    buildTopBar();
    buildBottomBar();

    // A child of the whole view and in no layout, because it floats over the lines.
    // setSummaryOpen() gives it its place each time it opens. It starts hidden, and its visibility
    // is the state that the summary button, the queued payment refresh and canBeDismissed() read.
    m_summaryPanel = new QWidget(view());
    m_summaryPanel->setObjectName(QStringLiteral("summaryContainerControllerView"));
    m_summaryPanel->setVisible(false);
    // Open, the totals hide lines of the sale: a scan closes them first and is taken in sight.
    XLNScanRouter::markCover(m_summaryPanel, [this] { setSummaryOpen(false); });

    connect(m_closeButton, &QPushButton::clicked, this, [this] { didCloseXLNButtonTapped(); });
    connect(m_masterInfoButton, &QPushButton::clicked, this, [this] { didMasterInfoButtonTapped(); });
    connect(m_summaryButton, &QPushButton::clicked, this, [this] { didSummaryButtonTapped(); });
    connect(m_paymentButton, &QPushButton::clicked, this, [this] { didPaymentButtonTapped(); });
    // A disabled button sends no clicked signal, so a tap on the faded payment button would go
    // unanswered by the connection above. This hook gives the cashier the reason instead.
    XLNFadedReason::attach(m_paymentButton, [this] { sayWhyPaymentIsFaded(); });
}

// Close, document type and date, header button with its bubble, the customer, salesman and discount areas
// (filled by their own views), the general error bubble.
void SalesContainerViewController::buildTopBar()
{
    auto* topLayout = new QVBoxLayout(topContainerView());
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_topView = new XLNView(topContainerView());
    m_topView->setObjectName(QStringLiteral("salesTopView"));
    topLayout->addWidget(m_topView);
    auto* top = new QHBoxLayout(m_topView);
    top->setContentsMargins(8, 4, 8, 4);
    top->setSpacing(8);
    m_closeButton = new XLNButton(m_topView);
    m_closeButton->setObjectName(QStringLiteral("salesCloseButton"));
    m_closeButton->setFixedSize(64, std::max(50, GeneralAppSettingsPlist::navigationBarHeight()));
    // The buttons of both bars take no focus, so pressing one does not by itself pull the keyboard
    // focus out of the item search field.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    top->addWidget(m_closeButton);
    m_tranTypeDescrLabel = new XLNLabel(m_topView);
    m_tranTypeDescrLabel->setObjectName(QStringLiteral("tranTypeDescrLabel"));
    top->addWidget(m_tranTypeDescrLabel);
    m_transactionsDateLabel = new XLNLabel(m_topView);
    m_transactionsDateLabel->setObjectName(QStringLiteral("transactionsDateLabel"));
    top->addWidget(m_transactionsDateLabel);
    m_customerSearchContainerView = new QWidget(m_topView);
    m_customerSearchContainerView->setObjectName(QStringLiteral("customerSearchContainerView"));
    // The stretch of 1 gives the spare width of the bar to the customer search; the other widgets
    // are added without a stretch factor.
    top->addWidget(m_customerSearchContainerView, 1);
    m_customerDiscountContainerView = new QWidget(m_topView);
    m_customerDiscountContainerView->setObjectName(QStringLiteral("customerDiscountContainerView"));
    top->addWidget(m_customerDiscountContainerView);
    m_salesmanSelectionViewContainerView = new QWidget(m_topView);
    m_salesmanSelectionViewContainerView->setObjectName(QStringLiteral("salesmanSelectionViewContainerView"));
    top->addWidget(m_salesmanSelectionViewContainerView);
    m_generalBubble = new TransactionErrorBubbleImageView(m_topView);
    m_generalBubble->setObjectName(QStringLiteral("generalErrorsBubbleImageView"));
    top->addWidget(m_generalBubble);
    m_masterInfoButton = new XLNButton(m_topView);
    m_masterInfoButton->setObjectName(QStringLiteral("masterInfoButton"));
    m_masterInfoButton->setMinimumSize(96, XLNMinimumTouchSize);
    m_masterInfoButton->setFocusPolicy(Qt::NoFocus);
    top->addWidget(m_masterInfoButton);
    m_salesMasterBubble = new TransactionErrorBubbleImageView(m_topView);
    m_salesMasterBubble->setObjectName(QStringLiteral("salesMasterBubbleImageView"));
    top->addWidget(m_salesMasterBubble);
    // Same rule as the height of the close button: the navigation bar's height, but at least 50. A
    // setting of 44 gives 50, a setting of 70 gives 70.
    m_topView->setMinimumHeight(std::max(50, GeneralAppSettingsPlist::navigationBarHeight()));
}

// After the menu button, the shortcut bar, then the summary and payment buttons.
void SalesContainerViewController::buildBottomBar()
{
    m_bottomMenuContainer = new QWidget(bottomView());
    m_bottomMenuContainer->setObjectName(QStringLiteral("bottomMenuContainerControllerView"));
    m_bottomMenuContainer->setMinimumHeight(92);
    bottomLayout()->addWidget(m_bottomMenuContainer, 1);
    m_summaryBubble = new TransactionErrorBubbleImageView(bottomView());
    m_summaryBubble->setObjectName(QStringLiteral("summaryErrorsBubbleImageView"));
    bottomLayout()->addWidget(m_summaryBubble);
    m_summaryButton = new XLNButton(bottomView());
    m_summaryButton->setObjectName(QStringLiteral("summaryButton"));
    m_summaryButton->setMinimumSize(96, 64);
    // Its caption takes two lines rather than the room of the shortcuts (applyLanguage).
    m_summaryButton->setMaximumWidth(220);
    m_summaryButton->setFocusPolicy(Qt::NoFocus);
    bottomLayout()->addWidget(m_summaryButton);
    m_paymentButton = new XLNButton(bottomView());
    m_paymentButton->setObjectName(QStringLiteral("paymentButton"));
    m_paymentButton->setMinimumSize(kPaymentButtonMinimumWidth, 80);
    // As tall as the bar: a caption of two lines ("Επιστροφή χρημάτων") keeps the count under it.
    m_paymentButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_paymentButton->setFocusPolicy(Qt::NoFocus);
    // The button's content is this grid rather than its own text. The caption is at the top left
    // with the quantity under it, and the amount fills both rows of the second column, which takes
    // the spare width. fitPaymentButton() reads the minimum size of this same layout, margins
    // included, so a change to the margins here also changes how wide the button becomes.
    auto* pay = new QGridLayout(m_paymentButton);
    pay->setContentsMargins(16, 6, 16, 6);
    m_paymentButtonLabel = passiveLabel(m_paymentButton, QStringLiteral("paymentButtonLabel"));
    m_paymentButtonQtyLabel = passiveLabel(m_paymentButton, QStringLiteral("paymentButtonQtyLabel"));
    m_paymentButtonValueLabel = passiveLabel(m_paymentButton, QStringLiteral("paymentButtonValueLabel"));
    m_paymentButtonQtyLabel->setAlignment(Qt::AlignCenter);
    m_paymentButtonQtyLabel->setMinimumWidth(40);
    m_paymentButtonValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pay->addWidget(m_paymentButtonLabel, 0, 0);
    pay->addWidget(m_paymentButtonQtyLabel, 1, 0, Qt::AlignLeft);
    pay->addWidget(m_paymentButtonValueLabel, 0, 1, 2, 1);
    pay->setColumnStretch(1, 1);
    bottomLayout()->addWidget(m_paymentButton);
}

void SalesContainerViewController::viewDidLoad()
{
    TransactionMainViewController::viewDidLoad();
    // Both names are handled in notificationCenter(): the first replaces the document, the second
    // moves the date of an unfinished one.
    registerNotification(GlobalsRetail::UpdatePosTranMasterNotif);
    registerNotification(GlobalsRetail::UpdateLastActiveDateNotif);
    xlnNavigationItem()->applyNavigationTitle(QString());
    // The screen brings its own top bar with a close button, so the navigation bar is hidden and
    // its title left empty.
    setNavigationBarHidden(true);
}

void SalesContainerViewController::applySkin()
{
    TransactionMainViewController::applySkin();
    m_topView->applyThemeBackgroundColorName(QStringLiteral("themeColor6"));
    // Depends on m_didOpenFromMenu, so the skin has to be applied again after that flag changes.
    m_closeButton->applyImageName(m_didOpenFromMenu ? QStringLiteral("homeIcon") : QStringLiteral("close"));
    m_closeButton->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    m_masterInfoButton->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    m_masterInfoButton->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    m_summaryButton->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    leftBottomMenuButton()->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    leftBottomMenuButton()->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    for (XLNLabel* label : {m_paymentButtonLabel, m_paymentButtonQtyLabel, m_paymentButtonValueLabel})
        label->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
    m_paymentButtonLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_paymentButtonValueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_paymentButtonQtyLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_transactionsDateLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_tranTypeDescrLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    // Last step, because the backgrounds of the payment and summary buttons are not fixed theme
    // colours: they follow the type of the current document and are worked out there.
    refreshPaymentView();
}

void SalesContainerViewController::applyLanguage()
{
    TransactionMainViewController::applyLanguage();
    m_closeButton->setText(QString());
    m_masterInfoButton->applyTranslationKey(QStringLiteral("labelSalesMasterButton"));
    // The line breaks are computed from the button's current font and stored in the text, so they
    // have to be computed again when the language changes.
    m_summaryButton->setText(XLNTouch::inLines(Language::translate(QStringLiteral("labelSalesSummaryButton")),
                                               m_summaryButton->font(), 2));
    m_paymentButton->setText(QString());
    // The branch without a document is needed: refreshPaymentView() sets the caption only when
    // there is a document code, so on its own it would leave the caption in the previous language
    // or empty.
    if (tranObject() && tranObject()->dt())
        m_paymentButtonLabel->applyTranslationKey(
            SalesMenuListMethods::getPaymentButtonDescrForDocCode(tranObject()->dt()->doccode()));
    else
        m_paymentButtonLabel->applyTranslationKey(QStringLiteral("labelTransactionPaymentButton"));
    refreshPaymentView();
    refreshPaymentButton();
}

// Runs again for each document that takes the screen, so it creates only what is not there yet and
// then hands the current document to the views. The gift-card list is tried first, the variable
// list next, and the lines list is used when both decline.
void SalesContainerViewController::loadContainerViews()
{
    TransactionMainViewController::loadContainerViews();
    // The lines list fills the main area, except on a gift-card document, where the card list does.
    if (!loadGiftcardMainChild() && !loadTransactionVariableVC()) {
        // A list without a parent widget has been taken out of the view and is waiting for
        // deletion. It is replaced by a new one rather than reused, although its pointer may still
        // be set.
        if (!m_mainChild || !m_mainChild->parentWidget()) {
            m_mainChild = newFromXib<SalesViewController>();
            m_mainChild->setTransactionDelegate(this);
            m_mainChild->setItemSearchDelegate(this);
            setChildViewControllerToView(m_mainChild, transactionMainContainerView());
            // A scan reaches the item search whatever a tap, a closed pad or an alert did to the focus; under a
            // sheet it is refused, in the words of the payment while one is under way.
            m_mainChild->loadViewIfNeeded();
            // Registered once per list, when it is created, not once per document. The two
            // handlers look up the current document or the checkout page when they are called, so
            // they stay correct when another document is loaded into the same list.
            XLNScanRouter::addScreen(
                m_mainChild, m_mainChild->itemSearchViewController()->searchField(),
                [this](const QString& code) { return takeScanInSight(code); }, [this] { return coveredScanWords(); });
        }
        m_mainChild->loadWithTransactionObject(tranObject());
        SalesHeaderSalesman::bind(this, m_salesmanSelectionViewContainerView, m_mainChild, tranObject());
    }
    loadCustomerViews();

    // The summary panel, when the checkout is installed.
    if (!m_summaryVC) {
        // Made once and kept for later documents, which are loaded into the same panel. While no
        // summary screen can be made, m_summaryVC stays null, the summary button is faded out, and
        // the creation is tried again for the next document.
        if (XLNViewController* made = makeCheckoutScreen<SalesSummaryScreen>(SalesCheckoutScreens::SummaryIdentifier)) {
            m_summaryVC = made;
            setChildViewControllerToView(made, m_summaryPanel);
        }
    }
    if (auto* summary = dynamic_cast<SalesSummaryScreen*>(m_summaryVC.data())) {
        if (const auto sale = salesTranObject())
            summary->loadWithTransactionObject(sale);
    }
    refreshTransactionsDateLabel();
    refreshPaymentView();
}

// The step that brings the whole screen in line with a new current document. The container views
// come first because the lines after them depend on the result: the summary button is shown only
// if a summary panel exists and the lines list is in the main area.
void SalesContainerViewController::refreshViewsForTransaction()
{
    TransactionMainViewController::refreshViewsForTransaction();
    loadContainerViews();
    // One payment screen per document.
    if (m_paymentVC && m_paymentVC->parentWidget() == nullptr)
        m_paymentVC->deleteLater();
    // Forgotten whether or not it was scheduled for deletion; a payment screen that still has a
    // parent is left to that parent. With the pointer null, completeTransaction() makes a new
    // screen for this document, and a late button tap from the old one is ignored because it no
    // longer matches m_paymentVC.
    m_paymentVC = nullptr;
    applyViewAlpha(m_summaryButton, m_summaryVC != nullptr && linesListIsMainChild());
    refreshPaymentView();
    refreshPaymentButton();
    refreshBubbleErrors();
    itemSearchVCShouldSearchBarBecomeFirstResponder(true);
}

// Shows the date of the document itself, not the active date. The active date only decides whether
// a date is shown at all: if it is invalid, or there is no document, the label is cleared.
void SalesContainerViewController::refreshTransactionsDateLabel()
{
    const auto header = tranObject() ? tranObject()->dt() : nullptr;
    if (GlobalsRetail::lastActiveDate().isValid() && header)
        m_transactionsDateLabel->setText(DateTimeMethods::getDisplayDateMonthStringFromDate(header->insdate()));
    else
        m_transactionsDateLabel->clear();
}

// ---- Documents

std::shared_ptr<TransactionsObject> SalesContainerViewController::newTransactionObject()
{
    // The documents made through this factory are sale documents, so salesTranObject() finds its
    // type on them and the checkout screens can be loaded. Resuming a parked sale uses it too.
    return std::make_shared<SalesTransactionObject>();
}

// Starts an empty sale for the default customer. If no default document code is set up, it returns
// without creating anything, and the document on screen stays as it is.
void SalesContainerViewController::createDefTransaction()
{
    const QString doccode = Document::getDefaultDocCodeForTransactionType(Document::SalesTransactionType);
    if (doccode.isEmpty())
        return;
    createTransactionWithDocCodeForCustomerCode(doccode, Customer::defCustomerCode());
}

// Moves on to a fresh sale without asking. The old document is deleted only when it is empty; one
// with items is not touched here and stays in the temporary tables if it was stored there.
void SalesContainerViewController::reloadMainViewController()
{
    dropIfEmpty(tranObject());
    createDefTransaction();
}

// Changes the document's code in one of two ways. If the old and the new code are of the same
// kind, the open document takes the new code and stays on screen. If not, a new document is
// created for the same customer and the old one is put aside. An empty code, the code already in
// use, or a finished document changes nothing.
void SalesContainerViewController::applyDocCode(const QString& doccode)
{
    const auto object = tranObject();
    const auto header = object ? object->dt() : nullptr;
    if (doccode.isEmpty() || !header || object->isFinalized() || header->doccode() == doccode)
        return;
    const QString current = header->doccode();
    using Test = bool (*)(const QString&);
    // The kinds a document can stay within. The first test that both codes pass decides: two
    // customer codes are a change in place, while a customer code and a store code pass no test
    // together and lead to a new document.
    const Test tests[] = {&DocumentSetup::isCustomerTransactionDoccode, &DocumentSetup::isGiftCardTransactionDoccode,
                          &DocumentSetup::isStoreTransactionDoccode, &DocumentSetup::isVariableTransactionDoccode};
    for (Test test : tests) {
        if (test(doccode) && test(current)) {
            Error error;
            if (!object->refreshTransactionValueForColumn(doccode, QStringLiteral("doccode"), &error) && error)
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                                   this);
            // Returns even when the change failed: the cashier has seen the error, and a refused
            // change must not go on to open a new document below.
            return;
        }
    }
    // Another kind of document opens as a new sale and puts this one aside, with the money it holds.
    if (Error held; !SaleHeldMoney::installed().mayBePutAside(header->map(), header->pda(), &held)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(held, QStringLiteral("alertTitleError"), this);
        return;
    }
    // The customer and the old document are kept in locals because tranObject() gives the new
    // document once creation succeeds. If creation fails, dropPrevious() is not reached and the
    // old document is left alone.
    const QString customer = header->customer();
    const auto previous = object;
    if (createTransactionWithDocCodeForCustomerCode(doccode, customer))
        dropPrevious(previous);
}

void SalesContainerViewController::docCodeDidChanged()
{
    reloadSalesMenuList();
    refreshPaymentView();
    refreshPaymentButton();
}

// Leaves the document where it is stored and moves the screen on. That is allowed for a finished
// document, for one in the temporary tables and for an empty one. A document with three items that
// is not in the temporary tables is refused, because nothing would be left to resume.
void SalesContainerViewController::parkCurrentTransaction()
{
    const auto object = tranObject();
    if (!object || !(object->isFinalized() || object->useTemporaryModels() || object->totalTransactionItems() == 0))
        return;
    // Taken before the screen moves on, since tranObject() may be another document, or none, when
    // the notification is sent.
    const auto header = object->dt();
    if (m_didOpenFromMenu)
        reloadMainViewController();
    else
        didCloseButtonTapped(nullptr);
    if (!isCustomerSalesVC() && header)
        postNotificationNamed(TRANSACTION_STORE_TEMP_NOTIF, QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header)));
}

// Puts a parked document on screen. It does nothing if that document is finished or is already the
// current one. Being the same is checked twice, first by header object and then by number and pda
// together, because a sale read again from the tables is a different object for the same document.
void SalesContainerViewController::unParkTransactionObject(const std::shared_ptr<TransactionsObject>& object)
{
    const auto current = tranObject();
    const auto header = object ? object->dt() : nullptr;
    if (!header || object->isFinalized())
        return;
    const auto currentHeader = current ? current->dt() : nullptr;
    if (currentHeader) {
        if (currentHeader == header)
            return;
        // A missing number compares as different.
        if (currentHeader->map() && header->map() && *currentHeader->map() == *header->map()
            && currentHeader->pda() == header->pda())
            return;
        // Items that are not in the temporary tables exist only in the current document as far as
        // parking goes, so loading another one over them is refused.
        if (current->totalTransactionItems() > 0 && !current->useTemporaryModels())
            return;
    }
    // Only after every refusal above has been passed: the current document must not be deleted by
    // a request that then loads nothing.
    dropIfEmpty(current);
    loadWithTransactionObject(object);
}

// The row comes from a list that may be out of date, so only its number and pda are used and the
// document is read again from the temporary tables. It is opened in a separate object first; if
// that fails, the sale on screen has not been touched.
void SalesContainerViewController::loadRetailTransactionsObject(const RetailTransactionsObject& row)
{
    if (!row.map || row.pda.isEmpty())
        return;
    Error error;
    const auto parked = DtTemp::loadWithMapAndPda(row.map, row.pda, &error);
    if (!parked) {
        // Gone since the list was read (a register closing deletes parked sales): nothing to resume.
        reloadSalesMenuList();
        return;
    }
    auto object = newTransactionObject();
    if (!object->editTransaction(parked, &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        reloadSalesMenuList();
        return;
    }
    unParkTransactionObject(object);
}

// Works in two passes. With ask true it shows the question and returns without deleting; the Yes
// answer calls it again with false, and that pass deletes and leaves. An empty sale without held
// money needs no question and goes straight through. A finished document is neither asked about
// nor deleted, the screen just moves on.
void SalesContainerViewController::discardChangesWithAlert(bool ask)
{
    const auto object = tranObject();
    if (!object || !object->dt())
        return;
    const auto header = object->dt();
    // Money the sale holds (a card charge) is named in the question, and asked about even on an empty sale.
    const bool holdsCharge = !object->isFinalized() && SaleHeldMoney::installed().holdsAny(header->map(), header->pda());
    if (ask && (object->totalTransactionItems() > 0 || holdsCharge) && !object->isFinalized()) {
        const bool sale = isCustomerSalesVC();
        AlertControllerMethods::showAlert(
            AlertControllerMethods::KindQuestion, sale ? kDiscardSaleTitle : kDeleteTitle,
            SaleHeldMoney::installed().deleteQuestion(sale ? QStringLiteral("alertMessageSalesDiscardChanges")
                                                           : QStringLiteral("alertMessageDeleteTransaction"),
                                                      header->map(), header->pda()),
            this);
        return;
    }
    if (!object->isFinalized() && object->useTemporaryModels()) {
        Error error;
        if (!object->deleteTransactionWithError(&error)) {
            // The sale stays parked; the cashier is told why, and the screen moves on as asked.
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error ? error : Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionNotDeleted")),
                QStringLiteral("alertTitleError"), this);
        }
    }
    // A menu screen stays open with a new default sale; a screen opened from a list goes away
    // through the cancel path.
    if (m_didOpenFromMenu) {
        createDefTransaction();
    } else {
        m_closeButtonTapped = true;
        didCancelButtonTapped(nullptr);
    }
}

void SalesContainerViewController::transformTransactionObjectToDoccode(const std::shared_ptr<TransactionsObject>& source,
                                                                       const QString& doccode)
{
    // Read before the transformation, which puts another document on screen when it succeeds. On
    // failure the current document is kept, even if it is empty.
    const auto previous = tranObject();
    if (transformTransactionToDocCode(source, doccode))
        dropPrevious(previous);
}

void SalesContainerViewController::dropPrevious(const std::shared_ptr<TransactionsObject>& previous)
{
    dropIfEmpty(previous);
    // The menu of the new document was counted while the previous one was still among the parked: the
    // Resume tile counts again without it.
    reloadSalesMenuList();
}

// ---- Bottom menu and panels

int SalesContainerViewController::menuPanelHeightForContent(int needed)
{
    // Keeps the panel usable at both ends: content of 100 gets 240, content of 350 gets 350, and
    // content of 900 gets 600.
    return std::clamp(needed, 240, 600);
}

void SalesContainerViewController::reloadSalesMenuList()
{
    // Queued because the request can come from a document callback or from a tap on the very menu
    // that is rebuilt. The order inside matters: the first call fills m_shortcuts, and the second
    // creates or removes the shortcut bar according to it. If the screen is destroyed before its
    // turn, Qt drops the call.
    QMetaObject::invokeMethod(this, [this] {
        reloadBottomMenuListArray();
        loadLeftBottomMenuView();
    }, Qt::QueuedConnection);
}

void SalesContainerViewController::refreshSalesMenuList()
{
    // The lighter counterpart of reloadSalesMenuList(): the entries stay the same objects and only
    // their state is brought up to date, so this is not enough when the document changes kind.
    QMetaObject::invokeMethod(this, [this] { refreshBottomMenuView(); }, Qt::QueuedConnection);
}

void SalesContainerViewController::reloadBottomMenuListArray()
{
    TransactionMainViewController::reloadBottomMenuListArray();
    ModelDataPickerObjectList menu;
    ModelDataPickerObjectList shortcuts;
    // For other documents both lists stay empty. That is what makes loadLeftBottomMenuView()
    // remove the shortcut bar.
    if (isCustomerSalesVC())
        SalesMenuListMethods::getForTranObject(tranObject().get(), &menu, &shortcuts);
    setLeftBottomMenuListArray(menu);
    m_shortcuts = shortcuts;
    leftBottomMenuViewController()->applyDataPickerArray(menu);
    if (m_shortcutBar)
        m_shortcutBar->applyDataPickerArray(shortcuts);
}

void SalesContainerViewController::refreshBottomMenuView()
{
    TransactionMainViewController::refreshBottomMenuView();
    // The helper's result tells whether the view has to be redrawn. For the shortcuts the bar is
    // tested last, so the entries are updated even while there is no bar to show them.
    if (!leftBottomMenuListArray().isEmpty()
        && SalesMenuListMethods::refreshBottomMenuListArray(leftBottomMenuListArray(), tranObject().get()))
        leftBottomMenuViewController()->refreshView();
    if (!m_shortcuts.isEmpty() && SalesMenuListMethods::refreshBottomMenuListArray(m_shortcuts, tranObject().get())
        && m_shortcutBar)
        m_shortcutBar->refreshView();
}

void SalesContainerViewController::loadLeftBottomMenuView()
{
    TransactionMainViewController::loadLeftBottomMenuView();
    // The bar exists only while there are shortcuts. It is created when the first ones arrive and
    // removed when the list becomes empty, so a change from a sale to a store document and back
    // builds a new one.
    if (!m_shortcuts.isEmpty() && !m_shortcutBar) {
        m_shortcutBar = newFromXib<DataPickerCollectionViewController>();
        m_shortcutBar->setDelegate(this);
        m_shortcutBar->setHideNavBar(true);
        m_shortcutBar->applyScrollDirection(DataPickerCollectionViewController::Horizontal);
        m_shortcutBar->applyTotalRows(1);
        m_shortcutBar->applyItemSize(QSize(176, 84));
        // Every shortcut in reach on a small screen too, without a drag.
        m_shortcutBar->applyFillsWidth(true);
        setChildViewControllerToView(m_shortcutBar, m_bottomMenuContainer);
    } else if (m_shortcuts.isEmpty() && m_shortcutBar) {
        removeChildViewControllersFromView(m_bottomMenuContainer);
        // Cleared at once, so that the next list of shortcuts builds a new bar instead of filling
        // the one just removed.
        m_shortcutBar = nullptr;
    }
    if (m_shortcutBar)
        m_shortcutBar->applyDataPickerArray(m_shortcuts);
    if (isCustomerSalesVC()) {
        leftBottomMenuButton()->applyTranslationKey(QStringLiteral("labelBottomMenu"));
        leftBottomMenuButton()->setEnabled(!leftBottomMenuListArray().isEmpty());
    } else {
        // The verb; the history's state of a parked document reads "Parked".
        leftBottomMenuButton()->applyTranslationKey(QStringLiteral("labelBottomMenuPark"));
        // Parking needs a document in the temporary tables, so the button is off without one.
        leftBottomMenuButton()->setEnabled(tranObject() && tranObject()->useTemporaryModels());
    }
}

void SalesContainerViewController::didLeftBottomMenuButtonTapped(QObject* sender)
{
    if (!isCustomerSalesVC()) {
        parkCurrentTransaction();
        return;
    }
    // Read before the base class handles the tap, because the focus call at the end needs the
    // state from before it.
    const bool opening = !isLeftBottomMenuOpen();
    if (opening) {
        setSummaryOpen(false);
        // The full menu is put back on each opening: choosing the document entry replaces the
        // panel's content with the document codes, and they would still be there otherwise. The
        // height is measured after this, from the entries that will be shown.
        leftBottomMenuViewController()->applyDataPickerArray(leftBottomMenuListArray());
        setLeftBottomMenuHeight(menuPanelHeightForContent(
            leftBottomMenuViewController()->totalHeightForWidth(leftBottomMenuWidth())));
    }
    TransactionMainViewController::didLeftBottomMenuButtonTapped(sender);
    itemSearchVCShouldSearchBarBecomeFirstResponder(!opening);
}

void SalesContainerViewController::didSummaryButtonTapped()
{
    if (!m_summaryVC)
        return;
    setSummaryOpen(!m_summaryPanel->isVisible());
}

// Opens or closes the totals and keeps the two panels from being open together. The summary is
// refreshed before its height is asked for, so that the height fits the current amounts. The
// search field gets the focus only when the panel closes.
void SalesContainerViewController::setSummaryOpen(bool open)
{
    if (open) {
        setLeftBottomMenuOpen(false);
        auto* summary = dynamic_cast<SalesSummaryScreen*>(m_summaryVC.data());
        if (summary)
            summary->refreshView();
        const int height = summary ? std::clamp(summary->getSalesSummaryViewControllerHeight(), 120, 600) : 240;
        const int bottomTop = bottomView()->geometry().top();
        const int width = std::min(view()->width(), 420);
        // Sits at the right edge, directly above the bottom bar. In a view 1024 wide with the bar
        // at 700 and a height of 300, the panel is 420 wide at x 604, from 400 to 700. If the bar
        // is at 250, the top stops at 0 and the height is cut to 250, so the panel never reaches
        // over the bar.
        m_summaryPanel->setGeometry(view()->width() - width, std::max(0, bottomTop - height), width,
                                    std::min(height, bottomTop));
    }
    setProperty("otherPanelOpen", open);
    m_summaryPanel->setVisible(open);
    // Passes the menu its own current state, so it neither opens nor closes here. It comes after
    // the property is written so that the code behind it can find the new value.
    setLeftBottomMenuOpen(isLeftBottomMenuOpen());
    if (open)
        m_summaryPanel->raise();
    itemSearchVCShouldSearchBarBecomeFirstResponder(!open);
}

void SalesContainerViewController::didDisabledViewTapped()
{
    setSummaryOpen(false);
    TransactionMainViewController::didDisabledViewTapped();
    itemSearchVCShouldSearchBarBecomeFirstResponder(true);
}

void SalesContainerViewController::modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
    QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(sender);
    // A tap on a faded entry is answered with a reason. For the document entry the reason travels
    // in the entry itself; without one nothing is shown.
    if (entry && entry->hasCodeid() && entry->codeid() == TransactionMenuListMethods::Documents) {
        // The menu put the reason on the entry as it faded it.
        const QString why = entry->object().toString();
        if (!why.isEmpty())
            AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("alertTitleNotAvailableNow"),
                                                                                  why, this);
        return;
    }
    if (!entry || !entry->hasCodeid() || entry->codeid() != TransactionMenuListMethods::Unpark)
        return;
    // Resuming would put the lines on screen aside unasked: the cashier parks or finishes them first.
    const auto current = tranObject();
    // Two different reasons fade the resume entry. With items on the current sale the cashier is
    // told about the open sale; with none, that there is no other parked sale.
    const bool saleOpen = current && current->totalTransactionItems() > 0;
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        QStringLiteral("alertTitleNotAvailableNow"),
        saleOpen ? QStringLiteral("messageResumeWithSaleOpen") : QStringLiteral("messageNoOtherParkedSale"), this);
}

// Handles taps from the menu panel and from the shortcut bar alike. Most choices end by giving the
// focus back to the item search; the branches that return early leave it where the opened search
// or list needs it.
void SalesContainerViewController::modelDataPickerObjectSenderDidSelectModelDataPickerObject(
    QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (!entry || entry->isProtectedEntry())
        return;
    // The document entry with its codes: the menu shows the codes to choose from.
    if (entry->codeid() == TransactionMenuListMethods::Documents && !entry->modelDataPickerObjectsArray().isEmpty()) {
        // The codes are shown in the same panel, as a second level. Picking one comes back to this
        // method with an entry that has no codes beneath it, which then passes this test and
        // reaches applyDocCode() in the switch.
        setSummaryOpen(false);
        leftBottomMenuViewController()->applyDataPickerArray(entry->modelDataPickerObjectsArray());
        setLeftBottomMenuHeight(menuPanelHeightForContent(
            leftBottomMenuViewController()->totalHeightForWidth(leftBottomMenuWidth())));
        setLeftBottomMenuOpen(true);
        itemSearchVCShouldSearchBarBecomeFirstResponder(false);
        return;
    }
    // The panels are closed before the choice is carried out, since it may replace the document or
    // open another screen over this one.
    if (sender == leftBottomMenuViewController() || isLeftBottomMenuOpen()) {
        setLeftBottomMenuOpen(false);
        setSummaryOpen(false);
    }
    switch (entry->codeid()) {
    case TransactionMenuListMethods::Documents:
        applyDocCode(entry->code());
        break;
    case TransactionMenuListMethods::Giftcards:
        loadGiftcardSearchVC();
        return;
    case TransactionMenuListMethods::Vouchers:
        loadVoucherRedeemSearchViewController();
        return;
    case TransactionMenuListMethods::History:
        loadSalesHistoryViewControllerWithParkedArray({});
        break;
    case TransactionMenuListMethods::Loyalties:
        showLoyaltyRedeem();
        break;
    case TransactionMenuListMethods::Park:
        parkCurrentTransaction();
        break;
    case TransactionMenuListMethods::Unpark: {
        // The entry carries the parked sales found when the menu was built. One is resumed
        // directly, two or more open the history to choose from, and an empty list does nothing.
        const auto parked = entry->object().value<QList<RetailTransactionsObject>>();
        if (parked.size() == 1)
            loadRetailTransactionsObject(parked.first());
        else if (parked.size() > 1)
            loadSalesHistoryViewControllerWithParkedArray(parked);
        break;
    }
    case TransactionMenuListMethods::Discard:
        discardChangesWithAlert(true);
        break;
    default:
        break;
    }
    itemSearchVCShouldSearchBarBecomeFirstResponder(true);
}

void SalesContainerViewController::didMasterInfoButtonTapped()
{
    if (!tranObject() || !tranObject()->dt())
        return;
    auto* editor = newFromXib<SalesMasterViewController>();
    editor->loadWithTransactionObject(tranObject());
    // The search field lets go of the focus while the editor is open. This screen is added as the
    // container's delegate, so the dismiss callback refreshes the error bubbles and the payment
    // button and gives the focus back.
    itemSearchVCShouldSearchBarBecomeFirstResponder(false);
    if (auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
            editor, TopContainerViewController::BottomSheet, this))
        container->addDelegate(this);
}

void SalesContainerViewController::didCloseXLNButtonTapped()
{
    // Only a screen opened from a list asks about discarding. From the main menu the sale is left
    // parked, and didCloseButtonTapped() tells the cashier so.
    if (!m_didOpenFromMenu && tranObject() && tranObject()->dt()) {
        discardChangesWithAlert(true);
        return;
    }
    didCloseButtonTapped(nullptr);
}

// Leaves the screen, then reports a parked sale. What the report needs, the number of items and
// the held money, is collected first, because after the base class has closed the screen neither
// the document nor this object can be relied on.
void SalesContainerViewController::didCloseButtonTapped(QObject* sender)
{
    const auto object = tranObject();
    // Leaving the main menu's sale with lines keeps it parked: the cashier is told where it went.
    const int parkedItems = m_didOpenFromMenu && object && object->dt() && !object->isFinalized()
            && object->useTemporaryModels()
        ? int(object->totalTransactionItems())
        : 0;
    // Read before the sale leaves the screen.
    const QString heldMoney =
        parkedItems > 0 ? SaleHeldMoney::installed().parkedNotice(object->dt()->map(), object->dt()->pda()) : QString();
    dropIfEmpty(object);
    // Closing may destroy this screen while the method is still running. The guarded pointer
    // becomes null in that case, and members are used afterwards only if it is still set.
    QPointer<SalesContainerViewController> self(this);
    // Tells canBeDismissed() that this is a real leave. Without it an open panel would answer the
    // close by folding up and refusing.
    m_leaving = true;
    TransactionMainViewController::didCloseButtonTapped(sender);
    if (self)
        m_leaving = false;
    // The notice is shown only if the screen has really gone, destroyed or hidden; a close that
    // was refused parks nothing.
    if (parkedItems > 0 && (!self || !self->isVisible())) {
        // One item has its own sentence; for three, the number 3 is put into the plural text. The
        // alert is shown without this screen as its owner, since it may no longer exist.
        QString message = parkedItems == 1
            ? Language::translate(QStringLiteral("alertMessageSaleParkedOnLeavingOne"))
            : Language::translate(QStringLiteral("alertMessageSaleParkedOnLeaving")).arg(parkedItems);
        // Money the terminal took, or may have, waits with the sale: the notice names it.
        if (!heldMoney.isEmpty())
            message += QStringLiteral("\n\n") + heldMoney;
        AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleSaleParked"), message);
    }
}

// Despite being const, this can change the screen: while the totals or the menu are open, a
// request to dismiss closes them and is refused, and the next request goes on to the base class.
// The test for a null panel covers calls made before loadView().
bool SalesContainerViewController::canBeDismissed() const
{
    if (m_leaving || !m_summaryPanel)
        return TransactionMainViewController::canBeDismissed();
    const bool summaryOpen = m_summaryPanel->isVisible();
    // The menu counts only for customer and gift-card documents. For the others the button handler
    // called below would park the document instead of closing a menu.
    const bool menuOpen = isCustomerSalesVC() && isLeftBottomMenuOpen();
    if (!summaryOpen && !menuOpen)
        return TransactionMainViewController::canBeDismissed();
    auto* self = const_cast<SalesContainerViewController*>(this);
    if (summaryOpen)
        self->setSummaryOpen(false);
    if (menuOpen)
        self->didLeftBottomMenuButtonTapped(nullptr);
    return false;
}

// ---- Notifications

void SalesContainerViewController::notificationCenter(const Notification& notification)
{
    if (notification.name == GlobalsRetail::UpdatePosTranMasterNotif) {
        reloadMainViewController();
    } else if (notification.name == GlobalsRetail::UpdateLastActiveDateNotif) {
        // Only an unfinished document takes the new active date; a finished one keeps the date it
        // was made with.
        if (tranObject() && tranObject()->dt() && !tranObject()->isFinalized()) {
            Error error;
            tranObject()->refreshTransactionValueForColumn(GlobalsDelegateObject::activeStartDate(),
                                                           QStringLiteral("insdate"), &error);
        }
    }
}

// ---- Document callbacks

void SalesContainerViewController::transactionsObjectDidRefreshTransactionColumnFromOldValue(TransactionsObject* object,
                                                                                            const QString& column,
                                                                                            const QVariant& oldValue)
{
    // The document callbacks here first check that the sender is the one on screen. Another
    // document can be at work at the same time, such as a parked sale being opened before it is
    // shown, and it must not change these views.
    if (!isCurrent(object))
        return;
    if (column == QStringLiteral("customer")) {
        const QString def = Customer::defCustomerCode();
        // The menu is refreshed only when the default customer is on one side of the change: from
        // default to a named customer or back. A change between two named customers leaves it
        // alone.
        if (oldValue.toString() == def || (object->dt() && object->dt()->customer() == def))
            refreshSalesMenuList();
    } else if (column == QStringLiteral("doccode")) {
        docCodeDidChanged();
    } else if (column == QStringLiteral("insdate")) {
        refreshTransactionsDateLabel();
    }
    // Called for whatever column changed, including those without a branch above.
    refreshCustomerViewsForColumn(column);
}

void SalesContainerViewController::transactionsObjectDidRefreshPtModels(TransactionsObject* object)
{
    if (isCurrent(object) && !object->isGiftCardTransaction())
        refreshPaymentButton();
}

void SalesContainerViewController::transactionsObjectLogErrorWithTitleAndErrorMessageWithType(TransactionsObject* object,
                                                                                             const QString& title,
                                                                                             const QString& message,
                                                                                             int type)
{
    if (!isCurrent(object))
        return;
    // Queued so that the alert opens after the document has finished the work that reported the
    // error. The text is copied into the call and the document pointer is left out, since the
    // document may be gone by then.
    QMetaObject::invokeMethod(this, [this, title, message, type] {
        AlertControllerMethods::showAlert(type, title, message, this);
    }, Qt::QueuedConnection);
}

void SalesContainerViewController::transactionsObjectDidAddReturnItemsWithErrorTitleAndErrorMessage(
    TransactionsObject* object, const QList<std::shared_ptr<Pt>>& items, const QString& title, const QString& message)
{
    if (!isCurrent(object))
        return;
    // The items travel with the question and come back with its answer, so nothing has to be
    // remembered on the screen meanwhile. They are added to the sale only on Yes.
    const QVariant info = QVariant::fromValue(items);
    QMetaObject::invokeMethod(this, [this, title, message, info] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, title, message, this, info);
    }, Qt::QueuedConnection);
}

void SalesContainerViewController::transactionsObjectModuleStatusChangedFor(TransactionsObject* object, int module)
{
    if (isCurrent(object) && module == TransactionModuleCompletion)
        refreshPaymentButton();
}

void SalesContainerViewController::transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject* object,
                                                                                      const RecordList& models)
{
    Q_UNUSED(models);
    // Variable lines, gift cards, redemptions and vouchers change what is to pay.
    if (isCurrent(object))
        refreshPaymentButton();
}

void SalesContainerViewController::transactionsObjectDidValidated(TransactionsObject* object, bool valid)
{
    Q_UNUSED(valid);
    if (!isCurrent(object))
        return;
    refreshSalesMenuList();
    refreshBubbleErrors();
    refreshPaymentButton();
}

// Sorts the document's errors by where they can be corrected. Header errors go to the header
// button's bubble, except those of customer and salesman, which have areas of their own in the top
// bar. Without a document the bubbles get empty lists, which clears the errors of the previous
// one.
void SalesContainerViewController::refreshBubbleErrors()
{
    const auto object = tranObject();
    QList<Error> header;
    if (object) {
        for (const Error& e : object->getValidationErrorsForModule(TRANSACTION_DT_ERROR)) {
            const QString column = e.customInfoObject(TRANSACTION_CHECK_COLUMN_NAME).toString();
            if (column != QStringLiteral("customer") && column != QStringLiteral("salesman"))
                header.append(e);
        }
    }
    m_salesMasterBubble->setErrorsArray(header);
    m_generalBubble->setErrorsArray(object ? object->getValidationErrorsForModule(TRANSACTION_GENERAL_ERROR) : QList<Error>{});
    m_summaryBubble->setErrorsArray(object ? object->getValidationErrorsForModule(TRANSACTION_DISC_ERROR) : QList<Error>{});
    refreshCustomerErrorBubbles();
}

// ---- Alerts, sheets, focus

void SalesContainerViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // Any other answer leaves the document as it was, so no branch is needed for No or cancel.
    if (actionType != AlertControllerMethods::ActionYes)
        return;
    if (titleKey == kDiscardSaleTitle || titleKey == kDeleteTitle) {
        // The second pass of the discard: the question has been answered, so it must not be asked
        // again.
        discardChangesWithAlert(false);
    } else if (titleKey == kWarningSaveTitle) {
        completeTransaction();
    } else if (titleKey == kReturnItemsTitle && info.canConvert<QList<std::shared_ptr<Pt>>>()) {
        // Checked at the time of the answer, because the question is open for a while and the list
        // may be gone by then.
        if (m_mainChild)
            m_mainChild->addSelectedItemsArray(info.value<QList<std::shared_ptr<Pt>>>());
    }
}

void SalesContainerViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(returnedObject);
    // The page inside the container decides what closed; the controller passed along is used only
    // when there is no container. The queued call does nothing if the current document is
    // unfinished, so a next sale that has already started is not disturbed. For other sheets the
    // errors and the payment button are refreshed, since the sheet may have changed the document.
    if (dynamic_cast<SalesCompletionScreen*>(container ? container->containerXLNViewController() : vc)) {
        // After the page is gone; the next document, when the completion chose one, is on screen by then.
        QMetaObject::invokeMethod(this, [this] { leaveFinishedDocument(); }, Qt::QueuedConnection);
        return;
    }
    refreshBubbleErrors();
    refreshPaymentButton();
    itemSearchVCShouldSearchBarBecomeFirstResponder(true);
}

// The single way to move the focus to or from the item search. It may be called with any document
// on screen, since it does nothing when there is no lines list.
void SalesContainerViewController::itemSearchVCShouldSearchBarBecomeFirstResponder(bool become)
{
    if (m_mainChild)
        m_mainChild->shouldSearchBarBecomeFirstResponder(become);
}

void SalesContainerViewController::itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search,
                                                                                   bool shown)
{
    Q_UNUSED(search);
    // The top bar gives the typed-barcode panel its room.
    m_topView->setVisible(!shown);
}
