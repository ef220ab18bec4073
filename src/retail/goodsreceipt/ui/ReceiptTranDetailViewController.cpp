/*
 * Runs the main screen of one receipt: a top bar with number, filter and actions, an item list on
 * the right and, for receipts grouped by box, a box list on the left. The engine in m_methods
 * holds the data and does the work; the screen registers as its delegate and turns its loading and
 * error reports into progress indicators, refreshes and alerts. Menu choices and alert answers
 * come back through callbacks, with alerts told apart by title key. Finalizing or unlocking
 * arrives as a notification and refreshes the buttons, at once if visible or else at the next
 * appearance.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"

#include "core/Language.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailCompletionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailDeliveryViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailNotesEditViewController.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/FilterButton.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These keys are also the identity of the alerts: the answer callback compares the returned title
// key with them. An alert raised under another key would have its Yes ignored.
const QString kAcceptAllTitle = QStringLiteral("labelAcceptAll");
const QString kCancelAllTitle = QStringLiteral("labelCancelAll");
const QString kUnlockTitle = QStringLiteral("alertTitleUnlockReceipt");
const QString kReceiptNotReadTitle = QStringLiteral("alertTitleReceiptNotRead");

// One presenter serves all screens, created on first use and returned by reference so that the
// setter can replace it. Until one is set, choosing a document in the menu opens nothing.
ReceiptTranDetailViewController::DocumentDetailsPresenter& documentDetailsPresenter()
{
    static ReceiptTranDetailViewController::DocumentDetailsPresenter presenter;
    return presenter;
}

// Where the first screen put the box list's edge; later screens open the same way.
std::optional<int>& storedLeftWidth()
{
    // The empty state means no width has been recorded yet, and loadView then uses 300. The value
    // lasts as long as the process and is shared by all screens of this class.
    static std::optional<int> width;
    return width;
}

QWidget* separator(QWidget* parent, bool vertical)
{
    auto* line = new QWidget(parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    XLNTheme::applyThemeBackgroundColorName(line, QStringLiteral("receiptTranDetailSeparator"));
    // A plain QWidget does not paint its palette background unless this is set.
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

void ReceiptTranDetailViewController::setDocumentDetailsPresenter(DocumentDetailsPresenter presenter)
{
    documentDetailsPresenter() = std::move(presenter);
}

std::optional<int> ReceiptTranDetailViewController::storedLeftContainerWidth()
{
    return storedLeftWidth();
}

ReceiptTranDetailViewController::ReceiptTranDetailViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// The engine can outlive the screen, so the screen takes itself off the delegate list before it is
// gone. The indicator removed here is the one placed on the controller itself during an unlock.
ReceiptTranDetailViewController::~ReceiptTranDetailViewController()
{
    if (m_methods)
        m_methods->removeDelegate(this);
    XLNProgressHUD::hideHUDForView(this);
}

ReceiptTranDetailItemViewController* ReceiptTranDetailViewController::itemsViewController() const
{
    return m_items;
}

// Null until the view has loaded, and null afterwards too when the receipt is not grouped by box.
ReceiptTranDetailBoxViewController* ReceiptTranDetailViewController::boxesViewController() const
{
    return m_boxes;
}

void ReceiptTranDetailViewController::loadWithReceiptTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    // The list that made the engine keeps it; the screen only listens to it.
    if (m_methods)
        m_methods->removeDelegate(this);
    // The old engine is left before the new one is stored, so reports from a previous receipt no
    // longer reach this screen. Passing null just detaches it.
    m_methods = methods;
    if (methods)
        methods->addDelegate(this);
}

// Builds widgets without any receipt data; viewDidLoad fills them and decides which stay visible.
// The layout is a column of top bar, separator line and body.
void ReceiptTranDetailViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new XLNView(view());
    top->setObjectName(QStringLiteral("topContainerView"));
    top->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    m_topContainer = top;
    // Two rows: the number with the actions, then the view with its filter and the state's buttons, so that
    // none of them is squeezed below its caption when Unlock joins them.
    auto* rows = new QVBoxLayout(top);
    rows->setContentsMargins(16, 6, 16, 6);
    rows->setSpacing(6);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto* viewBar = new QHBoxLayout;
    viewBar->setSpacing(8);
    rows->addLayout(bar);
    rows->addLayout(viewBar);
    m_numberTitleLabel = new XLNLabel(top);
    m_numberValueLabel = new XLNLabel(top);
    m_numberValueLabel->setObjectName(QStringLiteral("numberValueLabel"));
    m_numberValueLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_viewTitleLabel = new XLNLabel(top);
    m_viewTitleLabel->applyThemeTextColorName(QStringLiteral("receiptTranDetailViewLabelTextColor"));
    m_filterButton = new FilterButton(top);
    m_filterButton->setObjectName(QStringLiteral("statusFilterButton"));
    m_filterButton->setMinimumHeight(XLNMinimumTouchSize);
    m_unlockButton = new XLNButton(top);
    m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
    m_unlockButton->applyTranslationKey(QStringLiteral("buttonUnlockReceipt"));
    m_unlockButton->applyButtonStyle(XLNButton::Secondary);
    m_unlockButton->setMinimumHeight(XLNMinimumTouchSize);
    m_shareButton = new XLNButton(top);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->applyTranslationKey(QStringLiteral("buttonReceiptReport"));
    m_shareButton->applyButtonStyle(XLNButton::Secondary);
    m_shareButton->setMinimumHeight(XLNMinimumTouchSize);
    // Hidden until viewDidLoad has read the receipt's policy, which decides whether the report may
    // be shared.
    m_shareButton->setVisible(false);
    m_menuButton = ActionMenuButton::buttonWithType(0);
    m_menuButton->setParent(top);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->applyTranslationKey(QStringLiteral("buttonReceiptActions"));
    m_menuButton->applyButtonStyle(XLNButton::Secondary);
    m_menuButton->setMinimumHeight(XLNMinimumTouchSize);
    bar->addWidget(m_numberTitleLabel);
    bar->addWidget(m_numberValueLabel);
    bar->addStretch(1);
    bar->addWidget(m_menuButton);
    viewBar->addWidget(m_viewTitleLabel);
    viewBar->addWidget(m_filterButton);
    viewBar->addStretch(1);
    viewBar->addWidget(m_unlockButton);
    viewBar->addWidget(m_shareButton);
    column->addWidget(top);
    column->addWidget(separator(view(), false));

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_leftContainer = new XLNView(view());
    m_leftContainer->setObjectName(QStringLiteral("leftContainerView"));
    m_leftContainer->setFixedWidth(storedLeftWidth().value_or(300));
    m_verticalSeparator = separator(view(), true);
    m_rightContainer = new QWidget(view());
    m_rightContainer->setObjectName(QStringLiteral("rightContainerView"));
    body->addWidget(m_leftContainer);
    body->addWidget(m_verticalSeparator);
    // The stretch gives the item side all the width left over. With a body 1024 wide and the
    // default box list, that is 1024 - 300 - 1 = 723.
    body->addWidget(m_rightContainer, 1);
    column->addLayout(body, 1);

    // Only these two buttons need a connection here; the menu and the filter report through the
    // delegate callbacks below.
    connect(m_unlockButton, &QPushButton::clicked, this, [this] { didUnlockButtonTapped(); });
    connect(m_shareButton, &QPushButton::clicked, this, [this] { didShareButtonTapped(); });
}

// The order counts: the policy is read before the share button is shown, and the child controllers
// are created before the first refresh in viewWillAppear.
void ReceiptTranDetailViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelReceiptTranDetailTitle"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonNext"));
    // A completed receipt has no next step: a tap on the faded Next says so and where the way back is.
    XLNFadedReason::attach(rightBarButton(), [this] {
        const auto master = m_methods ? m_methods->tranMaster() : nullptr;
        if (!master || !master->isClosed())
            return;
        // The policy is looked up at the time of the tap, so it does not matter that it is
        // assigned further down. A passkey in the policy means the receipt can be unlocked, and
        // the message then points to Unlock; otherwise it says the receipt stays completed.
        const bool unlockable = m_policy && !m_policy->reopen_passkey().isEmpty();
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          unlockable ? QStringLiteral("alertMessageReceiptCompletedUnlockFirst")
                                                     : QStringLiteral("alertMessageReceiptCompletedStays"),
                                          this);
    });
    // Without a navigation controller there is no stack to go back through, so the screen gets its
    // own Close button.
    if (!xlnNavigationController())
        xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    // Stays null when there is no receipt or the receipt names no policy. Readers of m_policy test
    // for that and then offer neither Unlock nor sharing.
    m_policy = master && !master->receipt_policy().isEmpty()
                   ? ReceiptPolicy::cachedReceiptPolicyForCode(master->receipt_policy())
                   : nullptr;
    m_shareButton->setVisible(m_policy && m_policy->allows_email().value_or(0) != 0);
    loadMenuButton();
    loadContainerViewControllers();
    registerNotification(RECEIPT_TRAN_FINALIZED_NOTIF);
    registerNotification(RECEIPT_TRAN_UNLOCKED_NOTIF);
    // Makes the first viewWillAppear run refreshVC, which sets the Unlock and Next buttons.
    m_shouldRefresh = true;
    m_filterButton->setXlnViewController(this);
    m_filterButton->setAllowsSingleSelection(true);
    const auto filters = statusFilterPickers();
    // The 0 is the key of this filter group, and filterViewControllerDidApplyFilterDictionary
    // looks for its changes under the same key. The first status is preselected, so the button
    // does not start without a choice.
    m_filterButton->applyFilterArray(filters, 0);
    if (!filters.isEmpty())
        m_filterButton->applySelectedFilterArray({filters.first()}, 0);
    // A load that began before the view existed was reported when there was nowhere to show an
    // indicator, so the report is replayed here.
    if (m_methods && m_methods->isLoading())
        receiptTranDetailMethodsDidStartLoading(m_methods);
}

ModelDataPickerObjectList ReceiptTranDetailViewController::statusFilterPickers()
{
    ModelDataPickerObjectList pickers;
    // The status travels as the picker's codeid, cast to int here and back to uint when the choice
    // is applied.
    for (const auto& filter : ReceiptTranDetailMethods::statusFilters())
        pickers << ModelDataPickerObject::initWithCodeidAndTranslationKey(int(filter.status), filter.translationKey);
    return pickers;
}

void ReceiptTranDetailViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // These captions have a colon joined to the translated word, so they are composed again here
    // rather than bound to a translation key like the buttons.
    m_numberTitleLabel->setText(tr_(QStringLiteral("labelId")) + QLatin1Char(':'));
    m_viewTitleLabel->setText(tr_(QStringLiteral("labelView")) + QLatin1Char(':'));
}

void ReceiptTranDetailViewController::loadMenuButton()
{
    m_menuButton->setXlnViewController(this);
    m_menuButton->setDelegate(this);
    m_menuButton->setShowsSelectedEntry(false);
    m_menuButton->applyTheme(92);
    refreshMenuButton();
}

void ReceiptTranDetailViewController::refreshMenuButton()
{
    m_menuButton->setActionPickerMutableArray(getMenuButtonItemsArray());
}

// The item list is always created; the box list only for a grouped receipt. m_boxes therefore
// doubles as the sign of a grouped layout, which the barcode panel code relies on when it restores
// the left side.
void ReceiptTranDetailViewController::loadContainerViewControllers()
{
    m_items = newViewController<ReceiptTranDetailItemViewController>();
    setChildViewControllerToView(m_items, m_rightContainer);
    m_items->setContainerViewController(this, this);
    m_items->loadWithTranDetailMethods(m_methods);
    if (m_methods && m_methods->shouldBeGroupedByBox()) {
        m_boxes = newViewController<ReceiptTranDetailBoxViewController>();
        setChildViewControllerToView(m_boxes, m_leftContainer);
        m_boxes->loadWithTranDetailMethods(m_methods);
    } else {
        m_leftContainer->hide();
        m_verticalSeparator->hide();
    }
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    // A receipt without a map value shows an empty number rather than a zero.
    m_numberValueLabel->setText(master && master->map() ? QString::number(*master->map()) : QString());
}

void ReceiptTranDetailViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    if (m_shouldRefresh)
        refreshVC();
}

// Brings the buttons in line with the receipt's state. A closed receipt has Next disabled, and
// shows Unlock if its policy has a passkey; an open one has Next enabled and no Unlock. The menu
// is rebuilt too, since accepting or cancelling everything is offered on open receipts only.
void ReceiptTranDetailViewController::refreshVC()
{
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    const bool closed = master && master->isClosed();
    const bool hasPasskey = m_policy && !m_policy->reopen_passkey().isEmpty();
    m_unlockButton->setVisible(closed && hasPasskey);
    rightBarButtonEnable(!closed);
    refreshMenuButton();
    // Cleared at the end, so viewWillAppear does not repeat the work until a notification arrives
    // while the screen is hidden.
    m_shouldRefresh = false;
}

// Builds the menu from the receipt's present state, so it has to be called again whenever that
// state changes. For an open receipt with delivery documents, no map_difference and a map_receipt
// of 512, it returns five entries: delivery, notes, receipt document, accept all and cancel all.
// Once closed, the same receipt keeps the first three.
ModelDataPickerObjectList ReceiptTranDetailViewController::getMenuButtonItemsArray() const
{
    ModelDataPickerObjectList out;
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    if (!master)
        return out;
    auto add = [&out](int code, const QString& key) {
        out << ModelDataPickerObject::initWithCodeidAndTranslationKey(code, key);
    };
    if (!m_methods->receiptTranDocsArray().isEmpty())
        add(MenuDelivery, QStringLiteral("labelDeliveryReceipt"));
    add(MenuNotes, QStringLiteral("labelNotes"));
    // A missing value and a zero both mean there is no such document, and the entry is left out.
    if (master->map_difference().value_or(0) != 0)
        add(MenuDifferenceDoc, QStringLiteral("labelDifferenceReceipt"));
    if (master->map_receipt().value_or(0) != 0)
        add(MenuReceiptDoc, QStringLiteral("labelConsignmentNote"));
    if (!master->isClosed()) {
        add(MenuAcceptAll, kAcceptAllTitle);
        add(MenuCancelAll, kCancelAllTitle);
    }
    return out;
}

// Entries that open something act at once. Accepting or cancelling everything only raises a
// question here; the change itself is made in the alert callback after a Yes.
void ReceiptTranDetailViewController::actionMenuButtonDidSelectActionDataPickerObject(
    ActionMenuButton* menu, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(menu);
    if (!entry || !m_methods)
        return;
    switch (entry->codeid()) {
    case MenuDelivery:
        presentReceiptTranDetailDeliveryViewController();
        break;
    case MenuNotes:
        presentReceiptTranDetailNotesViewController();
        break;
    case MenuDifferenceDoc:
        presentDocumentDetails(m_methods->differenceTran());
        break;
    case MenuReceiptDoc:
        presentDocumentDetails(m_methods->receiptTran());
        break;
    case MenuAcceptAll:
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            AlertControllerMethods::KindQuestion, kAcceptAllTitle, QStringLiteral("alertMessageReceiptTranDetailAcceptAll"),
            this);
        break;
    case MenuCancelAll:
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            AlertControllerMethods::KindQuestion, kCancelAllTitle, QStringLiteral("alertMessageReceiptTranDetailCancelAll"),
            this);
        break;
    default:
        break;
    }
}

void ReceiptTranDetailViewController::presentDocumentDetails(const std::shared_ptr<SalesTransactionObject>& tran)
{
    // A document that was not found, one without a dt, or an unset presenter ends the request
    // silently.
    if (!tran || !tran->dt() || !documentDetailsPresenter())
        return;
    // The presenter takes a history row, not the transaction object, so the row is looked up by dt
    // and nothing opens if there is none.
    const auto row = RetailTransactionsObject::getRetailTransactionsObjectForDt(tran->dt());
    if (row)
        documentDetailsPresenter()(*row, this);
}

// Handles the answers to all questions this screen asks. Any answer but Yes changes nothing, and
// the title key tells which question was answered.
void ReceiptTranDetailViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    if (actionType != AlertControllerMethods::ActionYes || !m_methods)
        return;
    if (titleKey == kAcceptAllTitle)
        m_methods->acceptAll(true);
    else if (titleKey == kCancelAllTitle)
        m_methods->acceptAll(false);
    else if (titleKey == kUnlockTitle)
        presentPasswordVerificationVC();
    else if (titleKey == kReceiptNotReadTitle && m_methods->loadFailed())
        m_methods->loadWithReceiptTranMaster(m_methods->tranMaster());
}

// First of three steps: this question, then the password prompt, then unlockReceipt. Leaving at
// either of the first two keeps the receipt closed.
void ReceiptTranDetailViewController::didUnlockButtonTapped()
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        AlertControllerMethods::KindQuestion, kUnlockTitle, QStringLiteral("alertMessageUnlockReceipt"), this);
}

XLNViewController* ReceiptTranDetailViewController::presentPasswordVerificationVC()
{
    auto* prompt = newFromXib<PasswordVerifyViewController>();
    prompt->setDelegate(this);
    // The passkey of the synchronised policy; compared exactly by the prompt, never shown or logged.
    prompt->setVerifiedPassword(m_policy ? m_policy->reopen_passkey() : QString());
    prompt->applyNavigationTitle(QStringLiteral("titleUnlockPassword"));
    prompt->setTitleTranslationKey(QString());
    prompt->presentFromMyViewController(this);
    return prompt;
}

void ReceiptTranDetailViewController::passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc)
{
    Q_UNUSED(vc);
    XLNProgressHUD::showHUDAddedTo(this, QStringLiteral("progressLoading"));
    // The indicator paints first; the unlock runs on the GUI thread right after.
    QPointer<ReceiptTranDetailViewController> self(this);
    // The timer is tied to this object and the guarded pointer is tested again, so closing the
    // screen before the timer fires does not lead to a call on a deleted controller.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->unlockReceipt();
    });
}

void ReceiptTranDetailViewController::unlockReceipt()
{
    Error error;
    // Success needs no refresh here, because the buttons are updated when
    // RECEIPT_TRAN_UNLOCKED_NOTIF arrives.
    if (m_methods && !m_methods->unlockReceiptTranWithError(&error)) {
        logUpdateError(error.errorMessage());
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
    }
    // Reached after success, failure or a vanished engine alike, since the indicator was shown
    // before any of these was known. It must be taken off the same widget it was added to, the
    // controller and not view().
    XLNProgressHUD::hideHUDForView(this);
}

void ReceiptTranDetailViewController::filterViewControllerDidApplyFilterDictionary(FilterViewController* filter,
                                                                                   const FilterSelection& applied,
                                                                                   const FilterSelection& changed)
{
    Q_UNUSED(filter);
    Q_UNUSED(applied);
    // Changes in other filter groups are ignored. Under key 0, exactly one chosen status is
    // needed; an empty choice leaves the engine's current filter in place.
    if (!m_methods || !changed.contains(0))
        return;
    const ModelDataPickerObjectList chosen = changed.value(0);
    if (chosen.size() == 1 && chosen.first())
        m_methods->applyStatusFilter(uint(chosen.first()->codeid()));
}

void ReceiptTranDetailViewController::itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search,
                                                                                      bool shown)
{
    Q_UNUSED(search);
    // The width is recorded before the list is hidden, and only once. The visibility test keeps
    // the hidden, unused container of an ungrouped receipt from setting the width for later
    // screens.
    if (!storedLeftWidth() && m_leftContainer->isVisible())
        storedLeftWidth() = m_leftContainer->width();
    // The typed-barcode panel takes the whole screen: the box list, the top bar and the navigation bar
    // make room and come back where they were.
    const bool grouped = m_boxes != nullptr;
    // An ungrouped receipt keeps its left side hidden even when the panel closes.
    m_leftContainer->setVisible(grouped && !shown);
    m_verticalSeparator->setVisible(grouped && !shown);
    m_topContainer->setVisible(!shown);
    setNavigationBarHidden(shown);
    if (!shown && storedLeftWidth())
        m_leftContainer->setFixedWidth(*storedLeftWidth());
}

// Next opens the completion step on the same engine: pushed when the screen is in a navigation
// stack, otherwise shown as an almost full-size container.
void ReceiptTranDetailViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (!m_methods)
        return;
    auto* completion = newFromXib<ReceiptTranDetailCompletionViewController>();
    completion->loadWithTranDetailMethods(m_methods);
    if (XLNNavigationController* navigation = xlnNavigationController())
        navigation->pushViewController(completion);
    else
        TopContainerViewController::presentVCWithSizeFromVC(completion, TopContainerViewController::AlmostFull, this);
}

XLNViewController* ReceiptTranDetailViewController::presentReceiptTranDetailDeliveryViewController()
{
    if (!m_methods)
        return nullptr;
    auto* delivery = newFromXib<ReceiptTranDetailDeliveryViewController>();
    delivery->loadWithTranDetailMethods(m_methods);
    // The delivery screen gets a navigation controller of its own inside the sheet. The caller
    // receives the delivery controller, not this wrapper.
    auto* navigation = newFromXib<XLNNavigationController>(delivery);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(navigation, TopContainerViewController::BottomSheet,
                                                                  this);
    return delivery;
}

XLNViewController* ReceiptTranDetailViewController::presentReceiptTranDetailNotesViewController()
{
    if (!m_methods)
        return nullptr;
    auto* notes = newFromXib<ReceiptTranDetailNotesEditViewController>();
    notes->loadWithTranDetailMethods(m_methods);
    // Listening to the container is how the saved notes record gets back here; without it, Done
    // would save but no ReceiptTranEditNotesNotif would follow.
    if (auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
            notes, TopContainerViewController::NarrowTall, this))
        container->addDelegate(this);
    return notes;
}

void ReceiptTranDetailViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container);
    Q_UNUSED(vc);
    // Done on the notes form returns its saved record, which is passed on in the notification. An
    // invalid value means nothing was returned, and no one is told.
    if (returnedObject.isValid())
        postNotificationNamed(ReceiptTranEditNotesNotif, returnedObject);
}

void ReceiptTranDetailViewController::notificationCenter(const Notification& notification)
{
    if (notification.name != RECEIPT_TRAN_FINALIZED_NOTIF && notification.name != RECEIPT_TRAN_UNLOCKED_NOTIF)
        return;
    // A hidden screen only remembers that it is out of date, and viewWillAppear does the refresh.
    if (isVisible())
        refreshVC();
    else
        m_shouldRefresh = true;
}

void ReceiptTranDetailViewController::receiptTranDetailMethodsDidStartLoading(ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    // Loading can start before the view is built; viewDidLoad then shows the indicator if the
    // engine is still loading.
    if (isViewLoaded())
        XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
}

void ReceiptTranDetailViewController::receiptTranDetailMethodsDidFinishLoading(ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    if (isViewLoaded())
        XLNProgressHUD::hideHUDForView(view());
    refreshVC();
}

// The indicator goes and the buttons are refreshed before the question is raised, so the screen
// behind the alert is already in its final state. Yes leads to the alert callback, which starts
// the load again with the same receipt if it is still marked as failed.
void ReceiptTranDetailViewController::receiptTranDetailMethodsDidFailLoading(ReceiptTranDetailMethods* methods,
                                                                            const Error& error)
{
    Q_UNUSED(methods);
    if (isViewLoaded())
        XLNProgressHUD::hideHUDForView(view());
    refreshVC();
    if (error.isNull())
        return; // cancelled: the application is closing
    logUpdateError(error.errorMessage());
    // The receipt stays closed to writes until it is read: Yes reads it again.
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, kReceiptNotReadTitle,
                                      Language::translate(QStringLiteral("alertMessageReceiptNotRead")).arg(error.errorMessage()),
                                      this);
}

// Covers engine errors other than a failed load: they are logged and shown with a plain error
// title, and no retry is offered.
void ReceiptTranDetailViewController::receiptTranDetailMethodsDidFailWithError(ReceiptTranDetailMethods* methods,
                                                                               const Error& error)
{
    Q_UNUSED(methods);
    logUpdateError(error.errorMessage());
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
}
