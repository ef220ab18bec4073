/*
 * Shows goods receipts in two sections, open and completed, and lets the user search, scan, open,
 * add and delete them. A search wraps each header found in its own engine; m_origin keeps the full
 * result and m_shown the part that passes the number filter, both holding the same pointers.
 * Sections are worked out from m_shown at each request, so a row index is valid only until the
 * lists or a closed flag change. Notifications add a new receipt or refresh the rows, at once when
 * the list is visible and otherwise through m_shouldReloadTable on the next appearance.
 */
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Store.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "retail/goodsreceipt/ui/ReceiptPolicySelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterTableViewCell.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"

#include <QHBoxLayout>
#include <QSet>

namespace {

// This key is both the title of the question and its identity: the alert callback compares against
// it before it deletes anything.
const QString kDeleteReceiptTitle = QStringLiteral("alertTitleDeleteReceipt");

// The variant must hold the pointer as a PersistentRecord, the type used when the delete question
// is asked. Any other content, or a record of another class, gives null, which the callers have to
// check.
std::shared_ptr<ReceiptTranMaster> headerFrom(const QVariant& object)
{
    return std::dynamic_pointer_cast<ReceiptTranMaster>(object.value<std::shared_ptr<PersistentRecord>>());
}

// A section header: a short coloured mark before the title, on the list's header colour.
QWidget* sectionHeader(const QString& titleKey, const QString& markColor)
{
    auto* header = new XLNView;
    header->applyThemeBackgroundColorName(QStringLiteral("receiptTranMasterHeaderBackgroundColor"));
    header->setMinimumHeight(40);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* mark = new QWidget(header);
    mark->setFixedSize(47, 4);
    XLNTheme::applyThemeBackgroundColorName(mark, markColor);
    // A plain child QWidget does not fill its background from the palette unless this is set.
    mark->setAutoFillBackground(true);
    layout->addWidget(mark);
    auto* title = new XLNLabel(titleKey, header);
    title->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    title->applyThemeTextColorName(QStringLiteral("sectionHeaderTextColor"));
    layout->addWidget(title, 1);
    return header;
}

} // namespace

ReceiptTranMasterViewController::ReceiptTranMasterViewController(QWidget* parent)
    : ModelSearchTableViewController(parent)
{
}

ReceiptTranMasterViewController::~ReceiptTranMasterViewController() = default;

// The engine is a child of this screen and dies with it at the latest; code that drops one from
// the lists earlier must release it itself. Its documents may still be loading when the row is
// first drawn, and the cell updates itself on loadingFinished.
ReceiptTranDetailMethods* ReceiptTranMasterViewController::newEngineForHeader(const std::shared_ptr<ReceiptTranMaster>& header)
{
    auto* engine = new ReceiptTranDetailMethods(this);
    engine->loadWithReceiptTranMaster(header);
    return engine;
}

void ReceiptTranMasterViewController::loadView()
{
    ModelSearchTableViewController::loadView();
    m_searchField = newFromXib<SearchTextFieldView>(searchView());
    m_searchField->setShouldHaveHideView(false);
    m_searchField->textField()->applyPlaceholderTranslationKey(QStringLiteral("labelId"));
    m_searchField->addMultiDelegate(this);
    searchViewAccessoryLayout()->addWidget(m_searchField);
    // A scanned receipt number finds the receipt in the list.
    XLNScanRouter::addScreen(this, nullptr, [this](const QString& code) { return takeScannedCode(code); });
}

void ReceiptTranMasterViewController::viewDidLoad()
{
    ModelSearchTableViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("menuLabelGoodsReceipt"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    // The first of these adds a receipt and opens it; the other three only make existing rows
    // follow a change.
    for (const QString& name : {ReceiptTranMasterNewNotif, RECEIPT_TRAN_FINALIZED_NOTIF, ReceiptTranEditNotesNotif,
                                RECEIPT_TRAN_UNLOCKED_NOTIF})
        registerNotification(name);
    // Receipts can be added only when a store is logged in and has a receipt policy scenario.
    const auto store = Store::loggedInStore();
    if (store && !store->receipt_policy_scenario().isEmpty())
        addButtonsToFooterViewFromStringArray({QStringLiteral("buttonAddReceipt")});
    // Raised here, the flag makes the first appearance run a search; later it asks only for a
    // redraw of the table.
    m_shouldReloadTable = true;
}

QList<Criterio> ReceiptTranMasterViewController::loadCriteriaForUserAndModelSearchView()
{
    return m_criteriaMethods.modelClassCriteriaArray();
}

int ReceiptTranMasterViewController::executeSystemQueryOrProcedureForCriteria(const QList<Criterio>& criteria,
                                                                             Error* error)
{
    // The base's return value is not used: the rows come from the local query below, and the count
    // returned at the end is that of the rows shown.
    ModelSearchTableViewController::executeSystemQueryOrProcedureForCriteria(criteria, error);
    const auto headers = m_criteriaMethods.executeLocalQueryFromDatabaseForCriteria(criteria, error);
    QList<ReceiptTranDetailMethods*> engines;
    for (const auto& header : headers)
        engines << newEngineForHeader(header);
    // Releasing the engines in m_origin is enough, since m_shown holds only engines that are also
    // there. deleteLater keeps the old pointers valid until control returns to the event loop, by
    // which time both lists have been replaced.
    for (ReceiptTranDetailMethods* old : std::as_const(m_origin))
        old->deleteLater();
    m_origin = engines;
    m_shown = engines;
    // Text still in the search field applies to the new result too, so a repeated search does not
    // silently widen the list.
    if (m_searchField && !m_searchField->text().isEmpty())
        filterReceiptTranMasterForString(m_searchField->text());
    return int(m_shown.size());
}

void ReceiptTranMasterViewController::viewWillAppearForFirstTime()
{
    if (m_shouldReloadTable) {
        tapSearchViewSearchButtonAfterDelay(350);
        // Once cleared, the flag keeps later appearances from reloading until a change sets it
        // again.
        m_shouldReloadTable = false;
    }
}

void ReceiptTranMasterViewController::viewWillAppear()
{
    // The first appearance searches instead (viewWillAppearForFirstTime comes right after).
    if (m_shouldReloadTable && hasAppeared()) {
        reloadTable();
        m_shouldReloadTable = false;
    }
}

void ReceiptTranMasterViewController::reloadTable()
{
    searchResultsTableView()->reloadData();
    // This looks at the filtered list, so a number that matches nothing shows the empty state even
    // when m_origin has receipts.
    applyNoResultsVisible(m_shown.isEmpty());
}

// Every row index is resolved through this method, so the table, deletion and opening agree on the
// order, which is that of m_shown. A missing closed flag or a missing header counts as open; a
// flag other than 0 or 1 puts the receipt in neither section.
QList<ReceiptTranDetailMethods*> ReceiptTranMasterViewController::enginesInSection(int section) const
{
    QList<ReceiptTranDetailMethods*> out;
    for (ReceiptTranDetailMethods* engine : m_shown) {
        const auto header = engine->tranMaster();
        const qint64 closed = header ? header->is_closed().value_or(0) : 0;
        if ((section == 0 && closed == 0) || (section == 1 && closed == 1))
            out << engine;
    }
    return out;
}

int ReceiptTranMasterViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return int(enginesInSection(section).size());
}

bool ReceiptTranMasterViewController::canEditRowAtIndexPath(const XLNIndexPath& indexPath) const
{
    if (indexPath.section != 0)
        return false;
    // value() returns null for a row beyond the end, so an outdated index path simply cannot be
    // edited.
    ReceiptTranDetailMethods* engine = enginesInSection(0).value(indexPath.row);
    return engine && engine->tranMaster() && !engine->tranMaster()->isClosed();
}

XLNTableViewCell* ReceiptTranMasterViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                 const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<ReceiptTranMasterTableViewCell>();
    // The same check that guards deletion decides whether the cell shows its Delete button.
    cell->setModelObject(enginesInSection(indexPath.section).value(indexPath.row), canEditRowAtIndexPath(indexPath));
    // The index path is read from the cell at the moment of the tap, not captured when the cell is
    // made.
    connect(cell, &ReceiptTranMasterTableViewCell::deleteTapped, this,
            [this](ReceiptTranMasterTableViewCell* c) { askToDeleteRowAtIndexPath(c->indexPath()); });
    return cell;
}

QWidget* ReceiptTranMasterViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    if (enginesInSection(section).isEmpty())
        return nullptr; // an empty section shows no header
    return section == 0 ? sectionHeader(QStringLiteral("labelPending"), QStringLiteral("receiptTranMasterSectionPendingTextColor"))
                        : sectionHeader(QStringLiteral("labelCompleted"),
                                        QStringLiteral("receiptTranMasterSectionCompletedTextColor"));
}

void ReceiptTranMasterViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                      const XLNIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    openRow(indexPath);
}

// The detail screen works on the list's own engine, not on a copy, and keeps only a guarded
// pointer to it. The list therefore stays the owner while the receipt is open.
void ReceiptTranMasterViewController::openRow(const XLNIndexPath& indexPath)
{
    ReceiptTranDetailMethods* engine = enginesInSection(indexPath.section).value(indexPath.row);
    if (!engine)
        return;
    auto* screen = newViewController<ReceiptTranDetailViewController>();
    screen->loadWithReceiptTranDetailMethods(engine);
    // With a navigation controller the receipt is pushed onto its stack; otherwise it is presented
    // full screen over this list.
    if (XLNNavigationController* navigation = xlnNavigationController())
        navigation->pushViewController(screen);
    else
        TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::FullScreen, this);
}

void ReceiptTranMasterViewController::searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text)
{
    Q_UNUSED(view);
    filterReceiptTranMasterForString(text);
}

// The search starts from m_origin, not from the rows shown, so shortening the text brings receipts
// back. Any part of the number matches: "12" finds 12, 312 and 1205. Blank text matches
// everything, while a receipt without a number is found by blank text only.
QList<ReceiptTranDetailMethods*> ReceiptTranMasterViewController::receiptsMatching(const QString& text) const
{
    QList<ReceiptTranDetailMethods*> found;
    const QString wanted = text.trimmed();
    for (ReceiptTranDetailMethods* engine : std::as_const(m_origin)) {
        const auto header = engine->tranMaster();
        const QString number = header && header->map() ? QString::number(*header->map()) : QString();
        if (wanted.isEmpty() || number.contains(wanted, Qt::CaseInsensitive))
            found << engine;
    }
    return found;
}

void ReceiptTranMasterViewController::filterReceiptTranMasterForString(const QString& text)
{
    m_shown = receiptsMatching(text);
    reloadTable();
}

// Each path returns true, so a refused code also counts as taken by this screen.
bool ReceiptTranMasterViewController::takeScannedCode(const QString& code)
{
    // Covered (a receipt's own screen, a sheet): nothing changes out of sight.
    if (!XLNScanRouter::isOnTop(this)) {
        XLNScanRouter::refuse(QStringLiteral("alertMessageScanNotHere"), this);
        return true;
    }
    // The check comes before the field is touched, so an unknown number leaves the current filter
    // and rows as they were.
    if (receiptsMatching(code).isEmpty()) {
        XLNScanRouter::refuse(Language::translate(QStringLiteral("alertMessageScanNoDocument")).arg(code), this);
        return true;
    }
    m_searchField->setText(code);
    return true;
}

// True means that the question was shown, not that anything was deleted; the deletion happens in
// the alert callback.
bool ReceiptTranMasterViewController::askToDeleteRowAtIndexPath(const XLNIndexPath& indexPath)
{
    if (!canEditRowAtIndexPath(indexPath))
        return false;
    ReceiptTranDetailMethods* engine = enginesInSection(0).value(indexPath.row);
    // Engine and header need no null check here, because canEditRowAtIndexPath has just tested the
    // same row.
    const auto header = engine->tranMaster();
    // The row is named by its receipt, so a list that changed meanwhile cannot delete another one.
    // The question names the receipt the cashier is about to lose: its number and when it was started.
    const QString started = header->startdate().isValid()
        ? GlobalFormatters::displayDateFormatter().stringFromDate(header->startdate()) + QLatin1Char(' ')
            + GlobalFormatters::displayTimeFormatter().stringFromDate(header->startdate())
        : QStringLiteral("-");
    // The number and the start fill the two placeholders in a single call, so a percent sign in
    // one value is not taken for a placeholder. Either one missing appears as "-".
    const QString message = Language::translate(QStringLiteral("alertMessageDeleteReceipt"))
                                .arg(header->map() ? QString::number(*header->map()) : QStringLiteral("-"), started);
    AlertControllerMethods::showDestructiveQuestion(kDeleteReceiptTitle, message, QStringLiteral("buttonDelete"), this,
                                                    QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header)));
    return true;
}

void ReceiptTranMasterViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // Answers to other alerts of this screen arrive here as well, and only a yes to the delete
    // question may go on.
    if (titleKey != kDeleteReceiptTitle || actionType != AlertControllerMethods::ActionYes)
        return;
    const auto header = headerFrom(info);
    ReceiptTranDetailMethods* engine = nullptr;
    // The row is looked up again by header identity among the open receipts shown. If it was
    // closed or filtered out while the question was open, no engine is found and nothing is
    // deleted.
    for (ReceiptTranDetailMethods* e : enginesInSection(0)) {
        if (e->tranMaster() == header)
            engine = e;
    }
    // The header test matters on its own: a null header would compare equal to that of an engine
    // without one.
    if (!engine || !header || header->isClosed())
        return;
    Error error;
    // The stored data goes first, so a failure leaves both lists unchanged and only shows the
    // error.
    if (!ReceiptTranDetailMethods::deleteAllForReceiptTranMaster(header, &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    // Both lists hold plain pointers, so the engine must leave them before it is released. The
    // deferred delete also lets the table reload before the object disappears.
    m_shown.removeAll(engine);
    m_origin.removeAll(engine);
    engine->deleteLater();
    reloadTable();
}

void ReceiptTranMasterViewController::cellActionViewDidButtonTapped(const QString& action)
{
    if (action != QLatin1String("buttonAddReceipt"))
        return;
    auto* form = newFromXib<ReceiptPolicySelectionViewController>();
    // The form is wrapped in a navigation controller of its own, and that is what the bottom sheet
    // presents.
    auto* navigation = newFromXib<XLNNavigationController>(form);
    TopContainerViewController::presentVCWithSizeFromVC(navigation, TopContainerViewController::BottomSheet, this);
}

void ReceiptTranMasterViewController::notificationCenter(const Notification& notification)
{
    if (notification.name == ReceiptTranMasterNewNotif) {
        const auto header = headerFrom(notification.object);
        if (!header)
            return;
        ReceiptTranDetailMethods* engine = newEngineForHeader(header);
        // The new receipt goes on top of both lists without passing the number filter, so it is
        // shown even while a search text is set.
        m_shown.prepend(engine);
        m_origin.prepend(engine);
        reloadTable();
        // Row 0 of the open section is the receipt just prepended, provided its header is not
        // closed, because enginesInSection keeps the order of m_shown.
        openRow({0, 0});
        return;
    }
    // Completed, unlocked or annotated: the rows follow at once when the list is on screen (the receipt
    // opens over it, so the list never disappears and reappears), else on its next appearance.
    followChangedReceipt(headerFrom(notification.object));
}

void ReceiptTranMasterViewController::followChangedReceipt(const std::shared_ptr<ReceiptTranMaster>& header)
{
    // A row of the same receipt loaded apart from the one that changed reads it again.
    if (header && header->map()) {
        // Going through m_origin also updates rows that the filter hides at the moment.
        for (ReceiptTranDetailMethods* engine : std::as_const(m_origin)) {
            const auto mine = engine->tranMaster();
            // An engine holding the very same header object already sees the change and is
            // skipped. For separate objects, map and pda must both agree before they count as one
            // receipt.
            if (mine && mine != header && mine->map() == header->map() && mine->pda() == header->pda())
                engine->loadWithReceiptTranMaster(header);
        }
    }
    if (isVisible()) {
        // The reload also moves a completed or unlocked receipt to its other section, since
        // sections are derived again from the closed flag.
        reloadTable();
        m_shouldReloadTable = false;
    } else {
        m_shouldReloadTable = true;
    }
}
