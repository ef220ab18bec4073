/*
 * Lists the store's transactions, filters them and starts new ones. Rows are fetched for the
 * selected period, and the filter menu's choices become a predicate that the base class applies in
 * its search. The add button opens a picker whose result leads to a sale screen, a movement form
 * or the transformation choice; the progress indicator put up when the picker closes has to be
 * taken down on each of these paths. Notifications of saved transactions refresh the list at once
 * when it is visible and otherwise mark it for a later refresh. m_keepSelectionOnRebuild carries
 * the user's filter choice over such a refresh.
 */
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"

#include "core/Language.h"
#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/DocumentSetup.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/MyDataService.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/DocumentSequence.h"
#include "retail/storetx/StoreTransactionNotifications.h"
#include "retail/storetx/ui/TransactionDoctypeViewController.h"
#include "transaction/TransactionConstants.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/SelectPeriodObject.h"

#include <QBoxLayout>

namespace {

// The static is created on first use and returned by reference, so the setter and the reader share
// one factory for all instances. It is empty until one is set.
StoreTransactionsHistoryViewController::TransformSelectionFactory& storeTransformSelectionFactory()
{
    static StoreTransactionsHistoryViewController::TransformSelectionFactory factory;
    return factory;
}

std::shared_ptr<ModelDataPickerObject> storeHistoryAllEntry()
{
    // Code id 0 stands for no restriction: predicateResultsWithSelectedFilterDictionary skips
    // entries that carry it.
    auto entry = ModelDataPickerObject::initWithCodeidAndTranslationKey(0, QStringLiteral("labelAll"));
    entry->setCode(QStringLiteral("0"));
    return entry;
}

// A type group: its codes as sub-entries, matched by their descriptions.
template <class Record>
std::shared_ptr<ModelDataPickerObject> storeHistoryGroupEntry(const QString& key,
                                                              const QList<std::shared_ptr<Record>>& records)
{
    ModelDataPickerObjectList members;
    for (const auto& record : records) {
        if (!record)
            continue;
        auto member = ModelDataPickerObject::initWithRecord(record);
        member->setCodeid(StoreTransactionsHistoryViewController::TypeFilter);
        member->setCode(record->code());
        member->setDescr(record->descr());
        members << member;
    }
    // Answers null for a group without members, and the callers then leave the group out of the
    // menu.
    if (members.isEmpty())
        return nullptr;
    auto entry = ModelDataPickerObject::initWithCodeidAndTranslationKey(StoreTransactionsHistoryViewController::TypeFilter,
                                                                        key);
    // The list stored here is what later tells a group from a single code: the predicate builder
    // tests whether the entry's object converts to ModelDataPickerObjectList.
    entry->setObject(QVariant::fromValue(members));
    return entry;
}

// What tells an entry apart across rebuilds of the menu.
QString storeHistoryEntryIdentity(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // A rebuild makes new entry objects, so pointers cannot be compared. The code id alone is not
    // enough either: the parked and complete entries both carry StatusFilter and differ only in
    // their key and text.
    return QStringLiteral("%1|%2|%3").arg(entry->codeid()).arg(entry->translationKey(), entry->descr());
}

} // namespace

StoreTransactionsHistoryViewController::StoreTransactionsHistoryViewController(QWidget* parent)
    : TransactionsHistoryViewController(parent)
{
}

void StoreTransactionsHistoryViewController::setDocumentTransformSelectionFactory(TransformSelectionFactory factory)
{
    storeTransformSelectionFactory() = std::move(factory);
}

void StoreTransactionsHistoryViewController::viewDidLoad()
{
    TransactionsHistoryViewController::viewDidLoad();
    // These two flags decide whether the filter menu gets its myDATA and transformation sections.
    setIsMyDataEnabled(MyDataService::isMyDataEnabledForStoreHistory());
    setIsTransformationEnabled(DocumentRelative::isTransformationEnabledForStoreHistory());
    xlnNavigationItem()->addNavigationItemTypeWithImageNameFromImageBundlePath(XLNNavigationItem::Close,
                                                                               QStringLiteral("homeIcon"), 3);
    applyNavigationTitle(QStringLiteral("menuLabelStoreTransactions"));
    addRightMenuButton();
}

void StoreTransactionsHistoryViewController::addRightMenuButton()
{
    // Keeps a second call from adding another button to the bar.
    if (m_rightMenuButton)
        return;
    m_rightMenuButton = ActionMenuButton::buttonWithType(0);
    m_rightMenuButton->setXlnViewController(this);
    m_rightMenuButton->setDelegate(this);
    m_rightMenuButton->applyTheme(92);
    m_rightMenuButton->setActionPickerMutableArray(
        {ActionMenuButton::createModelObjectForActionCodeId(TransformActionCodeid, QStringLiteral("labelTransformDocument"))});
    m_rightMenuButton->applyButtonStyle(XLNButton::Secondary);
    m_rightMenuButton->setText(QStringLiteral("⋯"));
    m_rightMenuButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    // The list's top bar (search, period, filter) is its only bar inside the menu's stack.
    auto* root = qobject_cast<QBoxLayout*>(view()->layout());
    // A layout item that holds a widget answers null for layout(), and the cast passes that null
    // on. The button then becomes a plain child of the view without a place in a layout.
    auto* bar = root && root->count() > 0 ? qobject_cast<QBoxLayout*>(root->itemAt(0)->layout()) : nullptr;
    if (bar)
        bar->addWidget(m_rightMenuButton);
    else
        m_rightMenuButton->setParent(view());
}

void StoreTransactionsHistoryViewController::viewWillAppearForFirstTime()
{
    TransactionsHistoryViewController::viewWillAppearForFirstTime();
    // Registered on the first appearance only, so coming back to the list does not register the
    // names again.
    registerNotification(TRANSACTION_STORE_DOCTYPE_NOTIF);
    registerNotification(TRANSACTION_STORE_NOTIF);
    registerNotification(TRANSACTION_STORE_TEMP_NOTIF);
}

void StoreTransactionsHistoryViewController::notificationCenter(const Notification& notification)
{
    TransactionsHistoryViewController::notificationCenter(notification);
    if (notification.name == TRANSACTION_STORE_DOCTYPE_NOTIF || notification.name == TRANSACTION_STORE_NOTIF
        || notification.name == TRANSACTION_STORE_TEMP_NOTIF)
        refreshOrMarkForLater();
}

void StoreTransactionsHistoryViewController::refreshOrMarkForLater()
{
    // A hidden list is only marked, so several notifications in a row do not each cost a refresh
    // that nobody sees.
    if (isVisible())
        refreshViewAndHistoryTableView();
    else
        setShouldRefreshView(true);
}

// Rebuilds the menu in two steps: it first collects the entries by section, then hands each
// section to the button with its header, default and selection. The old selection is read before
// the new entries are applied, since applySelectedFilterArray replaces it.
void StoreTransactionsHistoryViewController::loadStatusAndTypeFilterButtonWithTranHistoryArray(
    const QList<RetailTransactionsObject>* rows)
{
    TransactionsHistoryViewController::loadStatusAndTypeFilterButtonWithTranHistoryArray(rows);
    FilterButton* button = statusAndTypeFilterButton();
    // A refresh filters with the choice made before it: the rebuilt menu must show that choice.
    const FilterSelection previous = m_keepSelectionOnRebuild ? button->getSelectedFilterObjectDictionaryForAllSections()
                                                              : FilterSelection();
    button->setXlnViewController(this);
    button->setAllowsSingleSelection(true);
    // Only the type section takes several choices at once, which the predicate joins with "or".
    button->setAllowsMultipleSelectionAtSection(TypeSection, true);

    ModelDataPickerObjectList types{storeHistoryAllEntry()};
    if (auto group = storeHistoryGroupEntry(QStringLiteral("labelWareHouseDoccodes"), Document::fetchStoreDocumentsArray()))
        types << group;
    if (auto group = storeHistoryGroupEntry(QStringLiteral("labelRegisterDoccodes"),
                                            Document::fetchStoreVariableDocumentsArray()))
        types << group;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    const QString paymentCodes = setup ? setup->allowed_doctypes_payment() : QString();
    if (!paymentCodes.isEmpty()) {
        // A code list such as "10,20," gives 10 and 20; the empty part after the last comma is
        // skipped. The group is added only if records for these codes are found.
        if (auto group = storeHistoryGroupEntry(QStringLiteral("labelDoctypesPayment"),
                                                PaywayDoctype::fetchPaywayDoctypeForCodes(
                                                    paymentCodes.split(QLatin1Char(','), Qt::SkipEmptyParts))))
            types << group;
    }
    // Entries made here are given a key but no description. The predicate builder translates the
    // key when the description is empty.
    const auto keyEntry = [](int codeid, const char* key) {
        return ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, QString::fromLatin1(key));
    };
    QMap<int, ModelDataPickerObjectList> sections;
    sections.insert(TypeSection, types);
    sections.insert(StatusSection, {storeHistoryAllEntry(), keyEntry(StatusFilter, "labelSalesBottomMenuPark"),
                                    keyEntry(StatusFilter, "labelActionComplete")});
    sections.insert(PrintSection, {storeHistoryAllEntry(), keyEntry(PrintFilter, "labelPrinted"),
                                   keyEntry(PrintFilter, "labelNotPrinted")});
    // A section that is switched off is not put into the map at all. Its header below then goes
    // unused, because the loop runs over the sections and not over the headers.
    if (isTransformationEnabled())
        sections.insert(TransformationSection, {storeHistoryAllEntry(), keyEntry(TransformationFilter, "labelPending"),
                                                keyEntry(TransformationFilter, "labelTransformed")});
    if (isMyDataEnabled())
        sections.insert(MyDataSection, {storeHistoryAllEntry(), keyEntry(MyDataFilter, "labelAuthenticationSuccess"),
                                        keyEntry(MyDataFilter, "labelAuthenticationError")});
    const QMap<int, QString> headers{{TypeSection, QStringLiteral("labelType")},
                                     {StatusSection, QStringLiteral("labelStatus")},
                                     {PrintSection, QStringLiteral("labelPrintStatus")},
                                     {TransformationSection, QStringLiteral("labelTransformation")},
                                     {MyDataSection, QStringLiteral("labelMyDataStatus")}};
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        const ModelDataPickerObjectList& entries = it.value();
        button->applyFilterArray(entries, it.key());
        button->applyHeaderTranslationKey(headers.value(it.key()), it.key());
        // Taking the first entry relies on each section list starting with the "all" entry. A new
        // section must keep this order and must not be empty.
        button->sections().applyDefaultSelectedArray({entries.first()}, it.key());
        ModelDataPickerObjectList chosen;
        // Finds the new entry for each old choice by identity. If "labelPrinted" was chosen, the
        // new entry with the same code id, key and description is selected; a type group that no
        // longer exists finds no match. Outside a refresh the previous selection is empty and
        // nothing matches.
        for (const auto& old : previous.value(it.key())) {
            for (const auto& entry : entries) {
                if (old && storeHistoryEntryIdentity(old) == storeHistoryEntryIdentity(entry))
                    chosen << entry;
            }
        }
        // A section without a match falls back to "all", so it does not keep a choice that the
        // menu no longer offers.
        button->applySelectedFilterArray(chosen.isEmpty() ? ModelDataPickerObjectList{entries.first()} : chosen, it.key());
    }
}

void StoreTransactionsHistoryViewController::loadOrRemoveFooterViews()
{
    TransactionsHistoryViewController::loadOrRemoveFooterViews();
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    // One non-empty list among the documents, variable documents and payment types is enough to
    // offer the add button. Without a cached setup there is none.
    const bool offersSomething = setup
                                 && (!setup->allowed_doccodes().isEmpty() || !setup->allowed_doccodes_variable().isEmpty()
                                     || !setup->allowed_doctypes_payment().isEmpty());
    if (!offersSomething) {
        if (m_addButton)
            m_addButton->hide();
        // The button is hidden and not deleted, so a later call can show the same one again.
        return;
    }
    // Must run only once, because a widget can hold just one layout and the footer gets its layout
    // here.
    if (!m_addButton) {
        m_addButton = new XLNButton(footerContainerView());
        m_addButton->applyTranslationKey(QStringLiteral("buttonAdd"));
        m_addButton->applyButtonStyle(XLNButton::Primary);
        m_addButton->setMinimumHeight(XLNMinimumTouchSize);
        auto* layout = new QHBoxLayout(footerContainerView());
        layout->setContentsMargins(12, 8, 12, 8);
        layout->addWidget(m_addButton);
        connect(m_addButton, &QPushButton::clicked, this,
                [this] { cellActionViewDidButtonTapped(QStringLiteral("buttonAdd")); });
    }
    m_addButton->show();
    footerContainerView()->show();
}

XLNViewController* StoreTransactionsHistoryViewController::getHistoryDetailViewControllerForTransactionRetailObject(
    const RetailTransactionsObject& row)
{
    // Rows of this table open in the movement form. The base class chooses the details for the
    // others, through the factory set for the history lists.
    if (row.tbname == QLatin1String("ct")) {
        auto* movement = newViewController<TransactionDoctypeViewController>();
        movement->setRetailTranObject(row);
        return movement;
    }
    return TransactionsHistoryViewController::getHistoryDetailViewControllerForTransactionRetailObject(row);
}

QList<RetailTransactionsObject> StoreTransactionsHistoryViewController::fetchTransactionsHistoryArray(Error* error)
{
    const auto period = getSelectedPeriodFilterObject();
    // Without a period there is nothing to ask for: the list is empty and the error stays
    // untouched.
    if (!period)
        return {};
    return RetailTransactionsObject::fetchStoreTransactionsHistory(period->fromDate(), period->toDate(), error);
}

// Joins the choices within a section with "or" and the sections with "and". With types A and B and
// the printed entry chosen, a row must be of type A or B and also be printed.
void StoreTransactionsHistoryViewController::predicateResultsWithSelectedFilterDictionary(const FilterSelection& selection)
{
    TransactionsHistoryViewController::predicateResultsWithSelectedFilterDictionary(selection);
    QList<HistoryPredicate> sections;
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        QList<HistoryPredicate> anyOf;
        for (const auto& entry : it.value()) {
            // The "all" entry ends here. A section holding nothing else leaves anyOf empty and
            // adds no condition further down.
            if (!entry || !entry->hasCodeid() || entry->codeid() == 0)
                continue;
            const int kind = entry->codeid();
            if (kind == TypeFilter && entry->object().canConvert<ModelDataPickerObjectList>()) {
                // A group matches the rows whose transaction_descr is one of its members'
                // descriptions. Members without a description are left out, and a group with none
                // left adds no condition.
                QStringList texts;
                for (const auto& member : entry->objectEntries()) {
                    if (member && !member->descr().isEmpty())
                        texts << member->descr();
                }
                if (!texts.isEmpty())
                    anyOf << HistoryPredicate::in(QStringLiteral("transaction_descr"), texts);
                // A group is finished here. Without this it would also be matched by its own title
                // as if it were a single type.
                continue;
            }
            // The filter works on the text that the user sees: the description if there is one,
            // otherwise the translated key. An entry with neither is passed over.
            QString text = entry->descr();
            if (text.isEmpty() && !entry->translationKey().isEmpty())
                text = tr_(entry->translationKey());
            if (text.isEmpty())
                continue;
            // A kind and text without a predicate add nothing, so such an entry does not narrow
            // the list.
            if (const auto predicate = predicateForFilterKindAndText(kind, text))
                anyOf << *predicate;
        }
        if (!anyOf.isEmpty())
            sections << HistoryPredicate::anyOf(anyOf);
    }
    setFilterButtonPredicate(HistoryPredicate::allOf(sections));
    filterSearch();
}

void StoreTransactionsHistoryViewController::refreshViewAndHistoryTableView()
{
    ++m_refreshCount;
    resetShownDictionary();
    // Raised only around the filtering call, so a menu rebuilt within it keeps the user's choice.
    // A rebuild after the flag is lowered starts from "all" again.
    m_keepSelectionOnRebuild = true;
    predicateResultsWithSelectedFilterDictionary(statusAndTypeFilterButton()->getSelectedFilterObjectDictionaryForAllSections());
    m_keepSelectionOnRebuild = false;
    transactionsHistoryTableView()->reloadData();
}

void StoreTransactionsHistoryViewController::cellActionViewDidButtonTapped(const QString& actionType)
{
    if (actionType != QLatin1String("buttonAdd"))
        return;
    auto* picker = newFromXib<TransactionPickerViewController>();
    // The picker reports back through
    // modelDataPickerViewControllerShouldDismissWithSelectedItemsArray, which puts up the progress
    // indicator, and didModelDataPickerDoneButtonTappedWithSelectedItem, which acts on the choice.
    picker->setModelDataPickerDelegate(this);
    m_picker = picker;
    TopContainerViewController::presentVCWithSizeFromVC(picker, TopContainerViewController::BottomSheet, this);
}

void StoreTransactionsHistoryViewController::actionMenuButtonDidSelectActionDataPickerObject(
    ActionMenuButton* menu, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(menu);
    if (entry && entry->codeid() == TransformActionCodeid)
        presentDocumentTransformSelectionVC();
}

void StoreTransactionsHistoryViewController::presentDocumentTransformSelectionVC()
{
    const TransformSelectionFactory factory = storeTransformSelectionFactory();
    // No factory, or a factory that answers null, means there is nothing to present, and the menu
    // action ends quietly.
    XLNViewController* selection = factory ? factory() : nullptr;
    if (!selection)
        return;
    if (auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
            selection, TopContainerViewController::BottomSheet, this))
        container->addDelegate(this);
}

bool StoreTransactionsHistoryViewController::modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    Q_UNUSED(picker);
    Q_UNUSED(items);
    // Covers the time until the next screen is up. Whatever handles the choice has to dismiss it
    // again, also when nothing is opened.
    XLNProgressHUD::showWithStatus(QStringLiteral("progressLoading"));
    return true;
}

void StoreTransactionsHistoryViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    // Stays null on the paths that open no screen through it, and the end of the method then
    // dismisses the indicator itself.
    TopContainerViewController* presented = nullptr;
    if (!item) {
        // nothing chosen
    } else if (const auto document = item->objectRecord<Document>()) {
        Error error;
        // The number sequence is checked before the sale screen is built, so a document without a
        // usable one costs no screen. A failure can come through the out parameter or inside the
        // result; if the result has failed, its error replaces the other.
        const auto sequence = DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(document, &error);
        if (sequence.failed())
            error = sequence.error();
        if (error) {
            // This path returns before the common end of the method, so the indicator has to go
            // here, ahead of the alert.
            XLNProgressHUD::dismiss();
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error, QStringLiteral("alertTitleTransactionParametersError"), this);
            return;
        }
        auto* sale = newViewController<SalesContainerViewController>();
        sale->loadViewIfNeeded(); // the document is made in the screen's views
        // A screen whose document could not be made is not presented, so it is deleted here, and
        // the null container leads to the dismissal at the end.
        if (sale->createTransactionWithDocCode(document->code()))
            presented = TopContainerViewController::presentVCWithProgressHudWithSizeFromVC(
                sale, false, TopContainerViewController::BottomSheet, this);
        else
            sale->deleteLater();
    } else if (const auto doctype = item->objectRecord<PaywayDoctype>()) {
        auto* movement = newViewController<TransactionDoctypeViewController>();
        // A new movement starts from its payment type, while an existing one is opened from its
        // history row in getHistoryDetailViewControllerForTransactionRetailObject.
        movement->setPaywayDoctype(doctype);
        presented = TopContainerViewController::presentVCWithSizeFromVC(movement, TopContainerViewController::Large, this);
    } else if (item->codeid() == TransformActionCodeid) {
        // This call adds the delegate to its own container and returns nothing, so the indicator
        // is dismissed right after it.
        presentDocumentTransformSelectionVC();
    }
    if (presented)
        presented->addDelegate(this); // the indicator goes once the screen has appeared
    else
        XLNProgressHUD::dismiss();
}

void StoreTransactionsHistoryViewController::topContainerViewControllerWillAppear(TopContainerViewController* container)
{
    Q_UNUSED(container);
    // Reached from the containers this class added itself to as a delegate: the new sale, the new
    // movement and the transformation choice.
    XLNProgressHUD::dismiss();
}

// Closing a screen does not refresh the list by itself. A saved movement is announced by the
// notifications registered in viewWillAppearForFirstTime, so leaving without saving costs no new
// query.
void StoreTransactionsHistoryViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container);
    Q_UNUSED(vc);
    Q_UNUSED(returnedObject);
}
