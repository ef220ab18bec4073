/*
 * Runs the customer part of a sale: it shows who the sale is for and opens the list, the anonymous
 * details or the profile. User choices are written to the header through
 * refreshTransactionValueForColumn, and once accepted go on to dtValuesDidChanged, which refreshes
 * the customer on a pool thread and finishes on the GUI thread. updateUI derives the look from the
 * header and reports it to the delegate. When the list closes, editDelegateListShouldDismissed
 * checks the details and editDelegateListWillDismissed then stores them. Notifications about
 * customers edited or selected elsewhere enter through notificationCenter.
 */
#include "retail/sale/ui/customer/SalesCustomerSearchView.h"

#include "records/Customer.h"
#include "records/CustomerModelMethods.h"
#include "records/Dt.h"
#include "retail/sale/customer/SalesCustomerRules.h"
#include "sync/DownloadManager.h"
#include "sync/SynchroTableDbupddate.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/customer/CustomerContainerViewController.h"
#include "ui/customer/CustomerListViewController.h"
#include "ui/transaction/TransactionErrorBubbleImageView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>

namespace {

// How long a press must last to count as a long press.
constexpr int kLongPressMs = 600;

// The header columns whose errors the bar shows (the header button shows the others).
const QStringList kCustomerColumns{QStringLiteral("customer")};

// The anonymous customer's details on the default customer.
const QStringList kDetailColumns{QStringLiteral("is_tourist"), QStringLiteral("country"),
                                 QStringLiteral("mobile_dial_code"), QStringLiteral("mobile"), QStringLiteral("club"),
                                 QStringLiteral("cardnumber")};

// Keeps a chosen customer's two lines (name, then details) on two lines: a line longer than the bar ends
// in "…" on purpose, the whole of it being one tap away in the profile.
class CustomerLinesElider : public QObject {
public:
    // The label is the parent, so it owns this object and the plain pointer to it stays valid for
    // the elider's working life.
    explicit CustomerLinesElider(XLNLabel* label) : QObject(label), m_label(label) {}

    // Keeps the full text, because the label holds the shortened one and a wider bar could not
    // restore the lost letters from it.
    void setLines(const QString& text)
    {
        m_text = text;
        apply();
    }
    // Empties the stored text so that later resizes leave the label alone. The label's own text is
    // not touched; the caller sets the new one.
    void clear() { m_text.clear(); m_label->setProperty("elidesOnPurpose", QVariant()); }

protected:
    // Fits the lines again when the space or the font changes. The event is passed on to the base
    // class, so the label still handles it itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && !m_text.isEmpty() && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    // Shortens each line on its own, so a long name does not cost the details their line: with
    // room for 10 letters, a name of 14 ends in "…" while details of 8 stay whole.
    void apply()
    {
        const QFontMetrics fm(m_label->font());
        const int width = m_label->contentsRect().width();
        QStringList lines = m_text.split(QLatin1Char('\n'));
        bool elided = false;
        for (QString& line : lines) {
            // Before the first layout the width can be 0, which would elide the line away; it is
            // then kept whole until the resize event brings a real width.
            const QString shown = width > 0 ? fm.elidedText(line, Qt::ElideRight, width) : line;
            elided = elided || shown != line;
            line = shown;
        }
        // An invalid QVariant removes the dynamic property, so the mark is present just while some
        // line is cut.
        m_label->setProperty("elidesOnPurpose", elided ? QVariant(true) : QVariant());
        const QString shown = lines.join(QLatin1Char('\n'));
        // Setting an unchanged text would ask for a new layout, and this code can be running
        // inside a resize.
        if (shown != m_label->text())
            m_label->setText(shown);
    }

    XLNLabel* m_label;
    QString m_text;
};

} // namespace

SalesCustomerSearchView::SalesCustomerSearchView(QWidget* parent)
    : XLNView(parent)
{
    setObjectName(QStringLiteral("salesCustomerSearchView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_selectButton = new XLNButton(this);
    m_selectButton->setObjectName(QStringLiteral("selectCustomerButton"));
    m_selectButton->applyButtonStyle(XLNButton::Secondary);
    m_selectButton->setMinimumHeight(XLNMinimumTouchSize);
    m_selectButton->setMinimumWidth(200);
    m_selectButton->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QHBoxLayout(m_selectButton);
    inner->setContentsMargins(10, 0, 10, 0);
    inner->setSpacing(8);
    m_customerIcon = new XLNImageView(m_selectButton);
    m_customerIcon->setFixedSize(24, 24);
    m_customerIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(m_customerIcon);
    m_searchIcon = m_customerIcon; // one icon stands for both
    m_nameLabel = new XLNLabel(m_selectButton);
    m_nameLabel->setObjectName(QStringLiteral("customerNameLabel"));
    m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameLabel->setWordWrap(true);
    // Ignored keeps a long name from widening the bar: the label takes the space that is left, and
    // the elider cuts the text to that.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_nameLines = new CustomerLinesElider(m_nameLabel);
    m_nameLabel->installEventFilter(m_nameLines);
    inner->addWidget(m_nameLabel, 1);
    layout->addWidget(m_selectButton, 1);

    m_cancelButton = new XLNButton(this);
    m_cancelButton->setObjectName(QStringLiteral("customerCancelButton"));
    m_cancelButton->applyButtonStyle(XLNButton::Secondary);
    m_cancelButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_cancelButton);

    m_errorBubble = new TransactionErrorBubbleImageView(this);
    m_errorBubble->setObjectName(QStringLiteral("customerErrorBubbleImageView"));
    layout->addWidget(m_errorBubble);

    // Tap and long press share one button. Qt sends released before clicked, so after a press of
    // 700 ms the timer has fired at 600, the flag is set and the click that follows is dropped; a
    // press of 200 ms stops the timer first and counts as a tap.
    m_longPressTimer = new QTimer(this);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(kLongPressMs);
    connect(m_longPressTimer, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        didSelectCustomerButtonLongPress();
    });
    connect(m_selectButton, &QPushButton::pressed, this, [this] {
        // Reset here as well as after a click, because a long press that ends off the button
        // brings no click to reset it.
        m_longPressFired = false;
        m_longPressTimer->start();
    });
    // Qt also emits released when the pointer slides off the held button, so leaving it cancels
    // the long press.
    connect(m_selectButton, &QPushButton::released, m_longPressTimer, &QTimer::stop);
    connect(m_selectButton, &QPushButton::clicked, this, [this] {
        // The release that ends a long press is no tap.
        if (!m_longPressFired)
            didSelectCustomerButtonTapped();
        m_longPressFired = false;
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { didCancelSelectionButtonTapped(); });
}

void SalesCustomerSearchView::awakeFromNib()
{
    XLNView::awakeFromNib();
    // Observers are dropped by the centre with the bar, so a destroyed bar never hears a notification.
    for (const QString& name : {CUSTOMER_EDIT_NOTIF, CUSTOMER_SELECTION_NOTIF}) {
        NotificationCenter::defaultCenter().addObserver(this, name,
                                                        [this](const Notification& n) { notificationCenter(n); });
    }
}

void SalesCustomerSearchView::applySkin()
{
    XLNView::applySkin();
    m_customerIcon->applyImageName(QStringLiteral("user"));
    m_cancelButton->applyImageName(QStringLiteral("close"));
}

void SalesCustomerSearchView::applyLanguage()
{
    XLNView::applyLanguage();
    // Goes through updateUI because the text to show depends on whether a customer is chosen and
    // whether changes are allowed.
    updateUI();
}

void SalesCustomerSearchView::setDelegate(SalesCustomerSearchViewDelegate* delegate)
{
    m_delegate = delegate;
    // The delegate calls in this class test both pointers, so a delegate that is not a QObject is
    // stored but not called.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    // A delegate that is a view controller also serves as the parent for presenting, unless a
    // parent is already set.
    if (delegate && !m_parentViewController) {
        if (auto* vc = dynamic_cast<XLNViewController*>(delegate))
            m_parentViewController = vc;
    }
}

void SalesCustomerSearchView::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    m_tran = tran;
    refreshErrorsBubble();
    updateUI();
}

void SalesCustomerSearchView::refreshErrorsBubble()
{
    const auto tran = tranObject();
    QList<Error> errors;
    if (tran) {
        for (const Error& e : tran->getValidationErrorsForModule(TRANSACTION_DT_ERROR)) {
            if (kCustomerColumns.contains(e.customInfoObject(TRANSACTION_CHECK_COLUMN_NAME).toString()))
                errors.append(e);
        }
    }
    // Set even when empty, which clears errors left from an earlier refresh or document.
    m_errorBubble->setErrorsArray(errors);
}

bool SalesCustomerSearchView::hasSelectCustomer() const
{
    const auto tran = tranObject();
    return tran && SalesCustomerRules::hasSelectCustomer(tran->dt());
}

bool SalesCustomerSearchView::shouldEnableChanges() const
{
    // The temporary shared pointer lives until the call ends, so the raw pointer stays valid
    // throughout it.
    return SalesCustomerRules::shouldEnableChanges(tranObject().get());
}

// Draws one of three states: a chosen customer, with the cancel button if changes are allowed; an
// open sale with nobody chosen, inviting a selection; or a locked sale with nobody chosen, naming
// the default customer.
void SalesCustomerSearchView::updateUI()
{
    const bool chosen = hasSelectCustomer();
    const bool enabled = shouldEnableChanges();
    const auto tran = tranObject();
    const auto header = tran ? tran->dt() : nullptr;
    // Called on every redraw, even if nothing changed, and with a null customer and false when
    // there is no document. A delegate that calls updateUI directly from here would recurse.
    if (m_delegate && m_delegateObject)
        m_delegate->salesCustomerSearchViewDidSelectCustomerAndIsValid(this, header ? header->customerModel() : nullptr,
                                                                       chosen);
    // Two lines of details take the smaller font, so that they fit the bar's height.
    m_nameLabel->applyThemeFontName(chosen ? QStringLiteral("fontSmall") : QStringLiteral("fontBody"));
    if (chosen) {
        m_customerIcon->hide();
        updateCustomerNameLabel();
        m_nameLabel->setAlignment(Qt::AlignCenter);
        m_cancelButton->setVisible(enabled);
    } else if (enabled) {
        // Cleared before the prompt is set: with the old lines still stored, the next resize would
        // write the previous customer over it.
        static_cast<CustomerLinesElider*>(m_nameLines)->clear();
        m_customerIcon->show();
        m_nameLabel->applyTranslationKey(QStringLiteral("labelSelectCustomer"));
        m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_cancelButton->hide();
    } else {
        static_cast<CustomerLinesElider*>(m_nameLines)->clear();
        m_customerIcon->hide();
        m_nameLabel->applyTranslationKey(QStringLiteral("labelRetailDefCustomer"));
        m_nameLabel->setAlignment(Qt::AlignCenter);
        m_cancelButton->hide();
    }
}

void SalesCustomerSearchView::updateCustomerNameLabel()
{
    const auto tran = tranObject();
    if (tran && tran->dt()) {
        m_nameLabel->applyTranslationKey(QString());
        // The cast relies on the constructor, which puts a CustomerLinesElider in m_nameLines. The
        // text goes through the elider and not straight to the label, so that later resizes can
        // fit it again.
        static_cast<CustomerLinesElider*>(m_nameLines)->setLines(CustomerModelMethods::getCustomerAttributedDescrForModel(tran->dt()));
    } else {
        static_cast<CustomerLinesElider*>(m_nameLines)->clear();
        m_nameLabel->applyTranslationKey(QStringLiteral("labelSelectCustomer"));
    }
}

// ---- Actions

void SalesCustomerSearchView::didSelectCustomerButtonTapped()
{
    const auto tran = tranObject();
    if (!tran || !tran->dt())
        return;
    const bool chosen = hasSelectCustomer();
    // A chosen customer with a code of their own opens the profile, even where changes are not
    // allowed. Being chosen under the default code means an anonymous customer with details, so
    // that case goes on to the list below.
    if (chosen && tran->dt()->customer() != Customer::defCustomerCode()) {
        showCustomerProfileVC();
        return;
    }
    // With nobody chosen the argument is true and the search opens; for an anonymous customer it
    // is false and the entered details open for editing.
    if (shouldEnableChanges())
        showCustomerListVCForSearch(!chosen);
}

// A shortcut to the anonymous details while nobody is chosen, where a plain tap would open the
// search. Once someone is chosen it does nothing, as the tap already leads to the details or the
// profile.
void SalesCustomerSearchView::didSelectCustomerButtonLongPress()
{
    const auto tran = tranObject();
    if (!tran || !tran->dt() || hasSelectCustomer() || tran->isFinalized())
        return;
    showCustomerListVCForSearch(false);
}

void SalesCustomerSearchView::didCancelSelectionButtonTapped()
{
    resetDtValuesToDefault();
}

void SalesCustomerSearchView::resetDtValuesToDefault()
{
    const auto tran = tranObject();
    if (!tran || !tran->dt() || tran->isFinalized())
        return;
    // Worked out on a copy, then applied through the document: written at once, and the sale screen
    // hears of a change of customer.
    const auto reset = tran->dt()->copy();
    SalesCustomerRules::resetDtValuesToDefault(*reset);
    // The column values are collected in one map, which the "freelist" call below applies
    // together; the customer code goes in a call of its own.
    QVariantMap details;
    for (const QString& column : kDetailColumns)
        details.insert(column, reset->columnValue(column));
    details.insert(QStringLiteral("exist_anonymous"), reset->columnValue(QStringLiteral("exist_anonymous")));
    Error error;
    // The order matters through the short circuit: if the details are refused, the customer is not
    // touched, and error holds the reason of the call that failed.
    if (!tran->refreshTransactionValueForColumn(details, QStringLiteral("freelist"), &error)
        || !tran->refreshTransactionValueForColumn(reset->customer(), QStringLiteral("customer"), &error)) {
        tran->logErrorMessageWithTitle(error, QStringLiteral("labelSelectCustomer"));
        updateUI();
        return;
    }
    dtValuesDidChanged();
}

// Follows a change of customer in two steps. A pool task fetches the customer's current row if one
// is chosen, then posts to the GUI thread, where the row is put on the header and the document's
// values are worked out again. Callers do not wait for it; they return at once.
void SalesCustomerSearchView::dtValuesDidChanged()
{
    const auto tran = tranObject();
    if (!tran || !tran->dt())
        return;
    // Read here, on the GUI thread: the pool thread never touches the header.
    const bool chosen = hasSelectCustomer();
    const QString code = tran->dt()->customer();
    // The task can outlast both the sale and the bar. Neither is kept alive by it: the posted part
    // locks one and tests the other before use.
    const std::weak_ptr<TransactionsObject> weak = tran;
    const QPointer<SalesCustomerSearchView> self(this);
    ++m_queuedRefreshes;
    DownloadManager::addDownloadOperationWithOperationName(
        [chosen, code, weak, self](const BackgroundTask& task) {
            // Stays null when nobody is chosen or no row comes back. The posted part then skips
            // the replacement but still refreshes the document's values.
            std::shared_ptr<Customer> refreshed;
            if (chosen)
                SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName(
                    code, QStringLiteral("pt_sales"), nullptr, &refreshed);
            // On the GUI thread: the sale and the view are tested there.
            task.post([weak, self, code, refreshed] {
                const auto t = weak.lock();
                // The sale may have been finalized while the task ran, and a finalized one must
                // not be altered by a late answer. If the customer changed meanwhile, say from A
                // to B, the row fetched for A is ignored below.
                if (!t || !t->dt() || t->isFinalized())
                    return;
                // The refreshed row replaces the header's record only while the customer is the same.
                if (refreshed && t->dt()->customer() == code)
                    t->dt()->setCustomerModel(refreshed);
                // Refused (the amounts under the card charges, a failed write): undone, and the cashier told why.
                Error error;
                if (!t->refreshValuesForTransactionModel(t->dt(), &error))
                    t->logErrorMessageWithTitle(error, QStringLiteral("labelSelectCustomer"));
                // Tested separately from the sale, whose values are refreshed even if the bar has
                // been destroyed.
                if (self)
                    self->updateUI();
            });
        },
        QStringLiteral("Refresh_Pt_Sales_Customer"));
    // Redraws without waiting for the download, once control is back in the event loop. With this
    // as the context object, Qt drops the call if the bar is destroyed first.
    QMetaObject::invokeMethod(this, [this] { updateUI(); }, Qt::QueuedConnection);
}

// Opens the same list in two modes: true searches for and adds customers, false edits the header's
// anonymous details. Both answer through the editDelegateList methods, which tell them apart by
// whether a customer was selected.
void SalesCustomerSearchView::showCustomerListVCForSearch(bool search)
{
    const auto tran = tranObject();
    if (!tran || !tran->dt())
        return;
    auto* list = newFromXib<CustomerListViewController>();
    list->setListDelegate(this);
    list->setLoadAsContainerView(false);
    if (search) {
        list->applyNavigationTitle(QStringLiteral("labelTitleSearchCustomer"));
        list->setOpenForSelectAndAddCustomer(true);
        list->setIsCustomerSearchEnabled(true);
        m_previousCustomersArray = CustomerModelMethods::fetchNewRegisteredCustomersAndPreviousSelected();
        list->setCustomerList(m_previousCustomersArray);
    } else {
        list->editModel(tran->dt());
        list->applyNavigationTitle(QStringLiteral("labelRetailDefCustomer"));
        list->setIsCustomerSearchEnabled(false);
    }
    // The delegate hears of the tap before the list appears, so anything it does to the screen
    // happens first.
    if (m_delegate && m_delegateObject)
        m_delegate->salesCustomerSearchViewDidSalesCustomerSearchViewTapped(this, nullptr);
    // The search is as wide as its title and its "New customer" beside it need at full size.
    auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
        list, search ? TopContainerViewController::Medium : TopContainerViewController::NarrowTall,
        m_parentViewController ? static_cast<QWidget*>(m_parentViewController.data()) : window());
    // The parent also follows the container, but just if it implements the delegate interface;
    // otherwise the list works without it.
    if (container && m_parentViewController)
        if (auto* d = dynamic_cast<TopContainerViewControllerDelegate*>(m_parentViewController.data()))
            container->addDelegate(d);
}

void SalesCustomerSearchView::showCustomerProfileVC()
{
    const auto tran = tranObject();
    // An empty code and the default customer have no profile to show. The tap handler has already
    // excluded the default code; the test here covers a direct call.
    if (!tran || !tran->dt() || tran->dt()->customer().isEmpty()
        || tran->dt()->customer() == Customer::defCustomerCode())
        return;
    auto* profile = newFromXib<CustomerContainerViewController>();
    profile->setCustomer(tran->dt()->customerModel());
    profile->addNavigationItemType(XLNNavigationItem::Close);
    if (m_delegate && m_delegateObject)
        m_delegate->salesCustomerSearchViewDidSalesCustomerSearchViewTapped(this, nullptr);
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(
        profile, TopContainerViewController::Medium,
        m_parentViewController ? static_cast<QWidget*>(m_parentViewController.data()) : window());
    if (container && m_parentViewController)
        if (auto* d = dynamic_cast<TopContainerViewControllerDelegate*>(m_parentViewController.data()))
            container->addDelegate(d);
}

// ---- Customer list

bool SalesCustomerSearchView::editDelegateListShouldDismissed(XLNViewController* list)
{
    const auto tran = tranObject();
    auto* customerList = dynamic_cast<CustomerListViewController*>(list);
    // The checks concern typed anonymous details. With a customer selected those details are not
    // used, so the list may close at once, as it may when no sale is open for changes.
    if (!tran || !tran->dt() || tran->isFinalized() || !customerList || customerList->selectedCustomer()
        || !customerList->model())
        return true;
    const auto model = customerList->model();
    // The checks run in order and stop at the first failure, so the cashier sees one message: the
    // shared rules first, then the mobile number, then the required fields.
    std::optional<SalesCustomerRules::Failure> failure = SalesCustomerRules::checkAnonymousDetails(*model);
    // The list's own checks of its rows, where it has them.
    if (!failure && !model->mobile().isEmpty() && customerList->getItemForColumnForModel(QStringLiteral("mobile"), model)
        && !customerList->checkValueValidation(QStringLiteral("mobile")))
        failure = SalesCustomerRules::Failure{QStringLiteral("alertTitleTransactionsAnonymousMobileValidation"),
                                              QStringLiteral("messageCustomerValidationPhone")};
    if (!failure && !customerList->checkRequiredFieldsForModel(model))
        failure = SalesCustomerRules::Failure{QStringLiteral("alertTitleNationalityAnonymousRequired"),
                                              QStringLiteral("alertMessageNationalityAnonymousRequired")};
    if (!failure)
        return true;
    // The alert goes over whatever is presented on top, normally the list itself, since one shown
    // on the parent could end up behind it.
    XLNViewController* over = m_parentViewController ? m_parentViewController->topMostPresentedViewController() : list;
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(failure->titleKey, failure->messageKey,
                                                                          over ? over : list);
    // Keeps the list open with the entries as typed, so they can be corrected.
    return false;
}

void SalesCustomerSearchView::editDelegateListWillDismissed(XLNViewController* list)
{
    const auto tran = tranObject();
    auto* customerList = dynamic_cast<CustomerListViewController*>(list);
    if (!tran || !tran->dt() || tran->isFinalized() || !customerList)
        return;
    const auto header = tran->dt();
    Error error;
    bool changed = false;
    bool failed = false;
    // A newly selected customer takes precedence over edited details. Selecting the one already on
    // the header is no change, so that case falls through to the test for edits; with no edits
    // either, both flags stay false and nothing is written.
    if (const auto selected = customerList->selectedCustomer(); selected && selected->code() != header->customer()) {
        changed = tran->refreshTransactionValueForColumn(selected->code(), QStringLiteral("customer"), &error);
        failed = !changed;
    } else if (!customerList->getOriginalModifiedModelsArray().isEmpty()) {
        // The details were edited on a copy; they reach the header only now that they passed the checks.
        const auto edited = customerList->model();
        QVariantMap details;
        for (const QString& column : kDetailColumns)
            details.insert(column, edited->columnValue(column));
        // Stored NOT NULL: a new header holds no flag yet.
        details.insert(QStringLiteral("is_tourist"), edited->is_tourist().value_or(0));
        // Judged on the edited copy, because the header still holds the details from before the
        // edit.
        const bool anonymous = SalesCustomerRules::hasSelectCustomer(edited);
        details.insert(QStringLiteral("exist_anonymous"), anonymous ? 1 : 0);
        changed = tran->refreshTransactionValueForColumn(details, QStringLiteral("freelist"), &error);
        failed = !changed;
    }
    if (failed)
        tran->logErrorMessageWithTitle(error, QStringLiteral("labelSelectCustomer"));
    // Started just after an accepted write; a refused one has nothing new to refresh.
    if (changed)
        dtValuesDidChanged();
}

void SalesCustomerSearchView::notificationCenter(const Notification& notification)
{
    const auto tran = tranObject();
    // The notification carries a general record. One that is not a Customer becomes null in the
    // cast and is ignored below.
    const auto record = std::dynamic_pointer_cast<Customer>(notification.object.value<std::shared_ptr<PersistentRecord>>());
    if (!record || !tran || !tran->dt() || tran->isFinalized())
        return;
    const auto header = tran->dt();
    if (notification.name == CUSTOMER_EDIT_NOTIF) {
        // An edit matters here just when it concerns the customer on this sale.
        if (record->code() != header->customer())
            return;
        const auto current = header->customerModel();
        // An equal record is not set again, but the document's values are refreshed in either
        // case.
        if (!current || !current->isEqualToRecord(*record))
            header->setCustomerModel(record);
        Error error;
        if (!tran->refreshValuesForTransactionModel(header, &error))
            tran->logErrorMessageWithTitle(error, QStringLiteral("labelSelectCustomer"));
        // The edited record came with the notification, so the label is redrawn directly and no
        // download is queued.
        updateCustomerNameLabel();
    } else if (notification.name == CUSTOMER_SELECTION_NOTIF) {
        // A selection made elsewhere fills the place of the default customer but does not displace
        // a chosen one: if the header has the default code, the new code is written; if it already
        // has another, that one stays. The refresh below runs in both cases.
        if (header->customer() == Customer::defCustomerCode()) {
            Error error;
            if (!tran->refreshTransactionValueForColumn(record->code(), QStringLiteral("customer"), &error))
                tran->logErrorMessageWithTitle(error, QStringLiteral("labelSelectCustomer"));
        }
        dtValuesDidChanged();
    }
}
