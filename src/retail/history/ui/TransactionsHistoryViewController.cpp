/*
 * Lists retail documents by day, newest first, and narrows them by period, by filter choices, by
 * search text and by scanned code. Rows are read on demand: the first access after a reset fetches
 * them, groups them by day and keeps the full set beside the shown one. Search and filter changes
 * rebuild the shown set from the full one, while a new period drops the cached rows so the next
 * access reads again. The table callbacks turn a section number into a day through
 * dateKeysArray(), so those keys must be dropped whenever the shown set is replaced. A failed read
 * is remembered separately from an empty result.
 */
#include "retail/history/ui/TransactionsHistoryViewController.h"

#include "app/AppNotifications.h"
#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/ReadRefusal.h"
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/FilterViewController.h"
#include "ui/controls/SelectPeriodObject.h"
#include "ui/controls/TableViewSectionHeaderView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One factory shared by all lists. As a static local it is built on first use, so it can be
// installed early without depending on the order in which other statics are initialised.
TransactionsHistoryViewController::DetailsFactory& historyDetailsFactory()
{
    static TransactionsHistoryViewController::DetailsFactory factory;
    return factory;
}

} // namespace

// Builds only the frame. Anything that calls overridable methods, such as the period window or the
// fetch, waits for viewWillAppearForFirstTime(), because a derived class is not yet constructed
// here.
TransactionsHistoryViewController::TransactionsHistoryViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_searchTextFieldView(new SearchTextFieldView(view()))
    , m_periodFilterButton(new FilterButton(view()))
    , m_statusAndTypeFilterButton(new FilterButton(view()))
    , m_tableHeaderView(new XLNView(view()))
    , m_tableView(new XLNTableView(view()))
    , m_footerContainerView(new XLNView(view()))
    , m_footerShadowImageView(new XLNImageView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(12);
    bar->addWidget(m_searchTextFieldView, 1);
    bar->addWidget(m_periodFilterButton);
    bar->addWidget(m_statusAndTypeFilterButton);
    layout->addLayout(bar);
    // The layout stays empty for now, but it must exist: viewWillAppearForFirstTime() adds the
    // title row through layout().
    auto* header = new QVBoxLayout(m_tableHeaderView);
    header->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableHeaderView);
    layout->addWidget(m_tableView, 1);
    m_footerShadowImageView->setFixedHeight(6);
    layout->addWidget(m_footerShadowImageView);
    layout->addWidget(m_footerContainerView);
}

// Replaces the factory for each list that uses the default details lookup. With an empty one,
// tapping a row there opens nothing.
void TransactionsHistoryViewController::setDetailsFactory(DetailsFactory factory)
{
    historyDetailsFactory() = std::move(factory);
}

// Returns a copy, so a factory already taken is not changed by a later setDetailsFactory().
TransactionsHistoryViewController::DetailsFactory TransactionsHistoryViewController::detailsFactory()
{
    return historyDetailsFactory();
}

void TransactionsHistoryViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // A scanned code finds the document in the list (a sale over which the list lies takes nothing).
    XLNScanRouter::addScreen(this, nullptr, [this](const QString& code) { return takeScannedCode(code); });
    registerNotification(UIApplicationWillEnterForegroundNotification);
    XLNTheme::applyThemeBackgroundColor(view(), 6);
    m_footerShadowImageView->applyImageName(QStringLiteral("bottomShadow"));
}

// The date may have changed while the app was in the background, so the periods are checked again
// on return.
void TransactionsHistoryViewController::notificationCenter(const Notification& notification)
{
    XLNViewController::notificationCenter(notification);
    if (notification.name == UIApplicationWillEnterForegroundNotification)
        m_periodFilterButton->checkAndRefeshPeriodsFilter();
}

// The order matters: the period is settled first, because the first read depends on it, and the
// table is loaded last.
void TransactionsHistoryViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    loadPeriodFilterButton();
    // No rows have been read yet, hence the null. The same call is repeated with the rows after
    // each successful read.
    loadStatusAndTypeFilterButtonWithTranHistoryArray(nullptr);
    // The titles sit outside the table, so they stay in place while the rows scroll.
    auto* titles = newFromXib<TransactionsHistoryTableViewCell>();
    titles->loadAsHeader();
    m_tableHeaderView->layout()->addWidget(titles);
    // Set only after the period is chosen; until then the table has nobody to ask, so the reload
    // made while loading the period cannot fetch rows.
    m_tableView->setDataSource(this);
    // A busy day holds thousands of rows: cells for those in view only, refilled as rows scroll in.
    m_tableView->setReusesCells(true);
    m_tableView->setCustomSeparatorStyle(true);
    m_tableView->hideEmptyCells();
    applyEmptyText();
    m_searchTextFieldView->addMultiDelegate(this);
    m_searchTextFieldView->setShouldHaveHideView(false);
    loadOrRemoveFooterViews();
    m_tableView->reloadData();
}

void TransactionsHistoryViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    // Cleared only after the refresh, since filterSearch() reads the flag too and, while it is
    // set, tests row by row instead of taking its shortcut.
    if (m_shouldRefreshView) {
        refreshViewAndHistoryTableView();
        m_shouldRefreshView = false;
    }
    // Skipped on the first appearance, when the period filter has only just been loaded. On later
    // ones the day may have changed.
    if (m_appearedBefore)
        m_periodFilterButton->checkAndRefeshPeriodsFilter();
    m_appearedBefore = true;
}

// Presets the period from the window the list was opened for. If that window lies within one day
// or has no valid start, the button's own choice stands.
void TransactionsHistoryViewController::loadPeriodFilterButton()
{
    m_periodFilterButton->setXlnViewController(this);
    m_periodFilterButton->enablePeriodsFilterAtSection(PeriodSection, SelectPeriodObject::getPeriodsPickerArrayForGroup(1));
    m_periodFilterButton->applyHeaderTranslationKey(QStringLiteral("labelPeriod"), PeriodSection);
    const QDateTime start = periodWindowStart();
    const QDateTime end = periodWindowEnd();
    const QDateTime now = QDateTime::currentDateTime();
    // Compares dates, not hours. A window from 3 May 23:50 to 4 May 00:10 spans one day and counts
    // as reaching back; one from 08:00 with no end does not at 18:00 the same day, but does after
    // midnight.
    const bool reachesBack = start.isValid()
                             && ((end.isValid() && start.date().daysTo(end.date()) >= 1)
                                 || (!end.isValid() && start.date().daysTo(now.date()) >= 1));
    if (reachesBack) {
        // The custom period is taken by position, so it must remain the last entry of this group.
        const auto custom = std::dynamic_pointer_cast<SelectPeriodObject>(m_periodFilterButton->periodsArray().last());
        // A window that is still open ends at the present moment.
        custom->applyCustomValuesFromDate(start, end.isValid() ? end : now);
        m_periodFilterButton->applySelectedFilterArray({custom}, PeriodSection);
        applyFilterPeriodObject(custom, true);
        return;
    }
    if (const auto chosen = m_periodFilterButton->getSelectedFilterObjectAtSection(PeriodSection))
        applyFilterPeriodObject(chosen, true);
}

std::shared_ptr<SelectPeriodObject> TransactionsHistoryViewController::getSelectedPeriodFilterObject() const
{
    return m_periodFilterButton->getSelectedPeriodFilterObject();
}

// Does not store the period; it only drops the cached rows so that they are fetched again. An
// entry that is not a period, or one lacking a valid date at either end, leaves the present list
// untouched.
void TransactionsHistoryViewController::applyFilterPeriodObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                                bool refresh)
{
    const auto period = std::dynamic_pointer_cast<SelectPeriodObject>(entry);
    if (!period || !period->fromDate().isValid() || !period->toDate().isValid() || !refresh)
        return;
    // Must come before the reload, or the table would be refilled from the old period's rows.
    resetShownDictionary();
    m_tableView->reloadData();
}

// Acts only when exactly one period was chosen. If the period section did not change, value()
// returns an empty list and nothing is read.
void TransactionsHistoryViewController::checkAndApplyNewFilterDictionary(const FilterSelection& changed)
{
    if (changed.isEmpty())
        return;
    const ModelDataPickerObjectList periods = changed.value(PeriodSection);
    if (periods.size() == 1)
        applyFilterPeriodObject(periods.first(), true);
}

// Returns null when no factory is installed, which didSelectRowAtIndexPath() takes as "nothing to
// open".
XLNViewController* TransactionsHistoryViewController::getHistoryDetailViewControllerForTransactionRetailObject(
    const RetailTransactionsObject& row)
{
    const DetailsFactory factory = historyDetailsFactory();
    return factory ? factory(this, row) : nullptr;
}

// By default there is no footer. Hidden widgets take no room in the layout, so the table gets the
// full height.
void TransactionsHistoryViewController::loadOrRemoveFooterViews()
{
    m_footerContainerView->hide();
    m_footerShadowImageView->hide();
}

// The rows are dropped first, so the default filter choices are applied to newly read documents
// and not to the old ones.
void TransactionsHistoryViewController::refreshViewAndHistoryTableView()
{
    resetShownDictionary();
    m_statusAndTypeFilterButton->applyDefaultSelectedArrays();
    predicateResultsWithSelectedFilterDictionary(m_statusAndTypeFilterButton->getSelectedFilterObjectDictionaryForAllSections());
}

// The keys are derived from the shown dictionary, so the two are dropped together. The full
// dictionary can stay: the methods that use it first call transactionsHistoryMutableDictionary(),
// which replaces it.
void TransactionsHistoryViewController::resetShownDictionary()
{
    m_shownDictionary.reset();
    m_dateKeys.reset();
}

// Reads once after a reset and then answers from the cache, so the table callbacks can call it for
// each cell. The reference shows whatever the member holds at the time; callers that need a day's
// rows copy them out with value().
const TransactionsHistoryViewController::DayDictionary& TransactionsHistoryViewController::transactionsHistoryMutableDictionary()
{
    if (!m_shownDictionary) {
        DayDictionary days;
        ++m_fetchCount;
        Error unread;
        const QList<RetailTransactionsObject> rows = fetchTransactionsHistoryArray(&unread);
        m_readFailed = !unread.isNull();
        applyEmptyText();
        if (m_readFailed) {
            // An unread day is not an empty one: the cashier would take a sale for missing. Nothing is listed
            // (the filter keeps its entries) and the words say why.
            m_dateKeys.reset();
            m_fullDictionary.clear();
            // An empty dictionary, not an absent one: with none, each table callback would read
            // again and raise the alert again. It is in place before the alert goes up, so a
            // request for rows meanwhile finds it.
            m_shownDictionary = DayDictionary();
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                readRefusal(unread, QStringLiteral("alertMessageHistoryUnread")), QStringLiteral("alertTitleError"), this);
            return *m_shownDictionary;
        }
        // Grouped by calendar day, keeping the fetched order within each. Sales at 23:59 and 00:01
        // land in two sections.
        for (const RetailTransactionsObject& row : rows)
            days[row.curdate.date()].append(row);
        m_dateKeys.reset();
        // Both dictionaries are set before the call below. If that step leads back here, through
        // filterSearch() for instance, it finds the cache filled and does not start a second read.
        m_fullDictionary = days;
        m_shownDictionary = days;
        reloadAfterDictionaryInitializationForTranHistoryArray(rows);
    }
    return *m_shownDictionary;
}

void TransactionsHistoryViewController::applyEmptyText()
{
    // An empty list says why it is empty: nothing found, or nothing read.
    m_tableView->setEmptyTranslationKey(m_readFailed ? QStringLiteral("labelListUnread") : QStringLiteral("labelNoResults"));
}

// A failed read stays cached as an empty list until something resets it. This allows another try,
// while rows that were read successfully are kept.
void TransactionsHistoryViewController::forgetFailedRead()
{
    if (m_readFailed)
        resetShownDictionary();
}

// Rebuilds the filter's entries from the rows just read. It runs only after a successful read, so
// a failure leaves the entries as they were.
void TransactionsHistoryViewController::reloadAfterDictionaryInitializationForTranHistoryArray(
    const QList<RetailTransactionsObject>& rows)
{
    loadStatusAndTypeFilterButtonWithTranHistoryArray(&rows);
}

// A section number is an index into this list. With documents on 3, 4 and 5 May, section 0 is 5
// May and section 2 is 3 May.
QList<QDate> TransactionsHistoryViewController::dateKeysArray()
{
    if (!m_dateKeys) {
        // This call may trigger a read, which resets m_dateKeys, so the keys are collected in a
        // local list and stored only afterwards.
        QList<QDate> keys = transactionsHistoryMutableDictionary().keys();
        std::reverse(keys.begin(), keys.end()); // a map's keys ascend; the list shows the newest day first
        m_dateKeys = keys;
    }
    return *m_dateKeys;
}

// Starts from the full dictionary each time, not from the rows on show, so shortening the search
// text brings rows back.
void TransactionsHistoryViewController::filterSearch()
{
    transactionsHistoryMutableDictionary(); // builds the full dictionary when it is absent
    DayDictionary result;
    // With no search text, no filter and no refresh pending, the full set is shown without testing
    // any row.
    if (!m_textFieldPredicate && !m_filterButtonPredicate && !m_shouldRefreshView) {
        result = m_fullDictionary;
    } else {
        for (auto it = m_fullDictionary.constBegin(); it != m_fullDictionary.constEnd(); ++it) {
            QList<RetailTransactionsObject> kept;
            for (const RetailTransactionsObject& row : it.value()) {
                // A row has to pass both the search text and the filter choices.
                if (m_textFieldPredicate.evaluate(row) && m_filterButtonPredicate.evaluate(row))
                    kept.append(row);
            }
            result.insert(it.key(), kept); // a day with no rows keeps its (hidden) section
        }
    }
    m_shownDictionary = result;
    m_dateKeys.reset();
    m_tableView->reloadData();
}

// Returns true on each path, refusals included. The search field is changed only once a match is
// known to exist, so a code that finds nothing leaves the cashier's search as it was.
bool TransactionsHistoryViewController::takeScannedCode(const QString& code)
{
    // Covered (a document's details pushed over the list, a sheet): nothing changes out of sight.
    if (!XLNScanRouter::isOnTop(this)) {
        XLNScanRouter::refuse(QStringLiteral("alertMessageScanNotHere"), this);
        return true;
    }
    const HistoryPredicate byCode = getTextFieldPredicateForFilterString(code);
    // A scan after a failed read tries the read again, so the check below judges the new attempt.
    forgetFailedRead();
    transactionsHistoryMutableDictionary();
    if (m_readFailed) {
        m_tableView->reloadData();
        return true; // not "no such document": the list could not be read, and the alert says so
    }
    bool found = false;
    // Looks through the full set, so text already in the search field cannot hide the document;
    // the chosen filters still apply. It stops at the first match, as only existence matters.
    for (auto it = m_fullDictionary.constBegin(); it != m_fullDictionary.constEnd() && !found; ++it) {
        found = std::any_of(it.value().cbegin(), it.value().cend(), [&](const RetailTransactionsObject& row) {
            return byCode.evaluate(row) && m_filterButtonPredicate.evaluate(row);
        });
    }
    if (!found) {
        XLNScanRouter::refuse(Language::translate(QStringLiteral("alertMessageScanNoDocument")).arg(code), this);
        return true;
    }
    // No filtering happens here; that is left to the search field's text-change callback.
    m_searchTextFieldView->setText(code);
    return true;
}

// Empty text becomes an unset predicate and not a search for "", which lets filterSearch() take
// its shortcut when no filter is set either.
void TransactionsHistoryViewController::textfieldPredicateWithFilterString(const QString& text)
{
    m_textFieldPredicate = text.isEmpty() ? HistoryPredicate() : getTextFieldPredicateForFilterString(text);
    filterSearch();
}

// Turns one filter entry into a test on a row. Some kinds accept the text anywhere in the field;
// print and transformation need the whole text, so a label that is part of a longer one does not
// match it. An unknown kind gives nullopt, which a caller can tell apart from a real predicate.
std::optional<HistoryPredicate> TransactionsHistoryViewController::predicateForFilterKindAndText(int kind,
                                                                                                const QString& text)
{
    switch (kind) {
    case TypeFilter: return HistoryPredicate::contains(QStringLiteral("transaction_descr"), text);
    case StatusFilter: return HistoryPredicate::contains(QStringLiteral("doc_status_descr"), text);
    // A whole code of the row's list: "1" does not match a row paid with "10".
    case PaywayFilter: return HistoryPredicate::paywayCode(text);
    case PrintFilter: return HistoryPredicate::equals(QStringLiteral("print_status_descr"), text);
    case TransformationFilter: return HistoryPredicate::equals(QStringLiteral("transformation_status_descr"), text);
    case MyDataFilter: return HistoryPredicate::contains(QStringLiteral("mydata_status_descr"), text);
    default: return std::nullopt;
    }
}

// One matching field is enough, and part of it will do: "12" finds document number 12 and also
// 312. Scanned codes are matched by the same rule.
HistoryPredicate TransactionsHistoryViewController::getTextFieldPredicateForFilterString(const QString& text)
{
    QList<HistoryPredicate> fields;
    for (const char* field : {"customer_descr", "final_value", "doc_status_descr", "transaction_descr", "seq_nr"})
        fields << HistoryPredicate::contains(QString::fromLatin1(field), text);
    return HistoryPredicate::anyOf(fields);
}

// Counts calendar days, so the result is negative for the past: at 00:10 on 5 May, a sale from
// 23:50 gives -1 and stands under yesterday. Any other day, a future one included, shows its date.
QString TransactionsHistoryViewController::sectionTitleForDay(const QDate& day, const QDateTime& now)
{
    const qint64 days = now.date().daysTo(day);
    if (days == 0)
        return QStringLiteral("labelToday");
    if (days == -1)
        return QStringLiteral("labelYesterday");
    return GlobalFormatters::displayDateFormatter().stringFromDate(day.startOfDay());
}

// Both indexes are checked against the current rows, since asking for the keys can itself start a
// new read that returns fewer days or rows.
void TransactionsHistoryViewController::didSelectRowAtIndexPath(const XLNIndexPath& indexPath)
{
    const QList<QDate> keys = dateKeysArray();
    if (indexPath.section < 0 || indexPath.section >= keys.size())
        return;
    const QList<RetailTransactionsObject> rows = transactionsHistoryMutableDictionary().value(keys.at(indexPath.section));
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return;
    XLNViewController* details = getHistoryDetailViewControllerForTransactionRetailObject(rows.at(indexPath.row));
    if (!details)
        return;
    // Without a navigation controller nothing would take over the new screen, so it is disposed of
    // here.
    if (XLNNavigationController* navigation = xlnNavigationController())
        navigation->pushViewController(details);
    else
        details->deleteLater();
}

// Counts days whose rows are all filtered out as well; they have zero rows and no heading, so the
// section numbers still match dateKeysArray().
int TransactionsHistoryViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return static_cast<int>(dateKeysArray().size());
}

int TransactionsHistoryViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    const QList<QDate> keys = dateKeysArray();
    if (section < 0 || section >= keys.size())
        return 0;
    return static_cast<int>(transactionsHistoryMutableDictionary().value(keys.at(section)).size());
}

// Takes a cell that has scrolled out of view when there is one and builds a new one otherwise. The
// identifier must be set on new cells, or they could not be found again for reuse.
XLNTableViewCell* TransactionsHistoryViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                    const XLNIndexPath& indexPath)
{
    static const QString identifier = QStringLiteral("TransactionsHistoryTableViewCell");
    auto* cell = qobject_cast<TransactionsHistoryTableViewCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = newFromXib<TransactionsHistoryTableViewCell>();
        cell->setReuseIdentifier(identifier);
    }
    const QList<QDate> keys = dateKeysArray();
    const QList<RetailTransactionsObject> rows = transactionsHistoryMutableDictionary().value(keys.value(indexPath.section));
    if (indexPath.row >= 0 && indexPath.row < rows.size()) {
        // The flag and the document go in before updateUI(), which reads both to decide on the
        // error words.
        cell->setIsMyDataEnabled(m_isMyDataEnabled);
        cell->setModelObject(QVariant::fromValue(rows.at(indexPath.row)));
        cell->updateUI();
    }
    // Set on each pass, because a reused cell may still have the taller height of a row with an
    // e-invoicing error.
    cell->setFixedHeight(tableViewHeightForRowAtIndexPath(tableView, indexPath));
    return cell;
}

// Uses the same flag as the cell, so the room reserved matches what the row shows. An index
// outside the rows gets the standard height.
int TransactionsHistoryViewController::tableViewHeightForRowAtIndexPath(XLNTableView* tableView,
                                                                        const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const QList<RetailTransactionsObject> rows = transactionsHistoryMutableDictionary().value(dateKeysArray().value(indexPath.section));
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return TransactionsHistoryTableViewCell::RowHeight;
    return TransactionsHistoryTableViewCell::rowHeightFor(rows.at(indexPath.row), m_isMyDataEnabled);
}

QWidget* TransactionsHistoryViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    const QList<QDate> keys = dateKeysArray();
    if (section < 0 || section >= keys.size() || transactionsHistoryMutableDictionary().value(keys.at(section)).isEmpty())
        return nullptr; // a day whose rows are all filtered out is not seen
    auto* header = newFromXib<TableViewSectionHeaderView>();
    header->setFixedHeight(55);
    header->titleLabel()->applyThemeTextColorName(QStringLiteral("themeColor5"));
    header->addBottomLineWithColorName(QStringLiteral("themeColor16"));
    // The two keys read translated; a date is shown as it is formatted.
    header->titleLabel()->applyTranslationKey(sectionTitleForDay(keys.at(section)));
    return header;
}

void TransactionsHistoryViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                         const XLNIndexPath& indexPath)
{
    // Deselected first, so the row is not left highlighted when the cashier returns from the
    // details.
    tableView->deselectRowAtIndexPath(indexPath);
    didSelectRowAtIndexPath(indexPath);
}

// Runs on each text change, but filters the cached rows and reads again only if they have been
// dropped.
void TransactionsHistoryViewController::searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text)
{
    Q_UNUSED(view);
    textfieldPredicateWithFilterString(text);
}

bool TransactionsHistoryViewController::searchTextFieldViewShouldClear(SearchTextFieldView* view)
{
    Q_UNUSED(view);
    return true; // the text change that follows filters with the empty text
}

// Both filter buttons report here. The period needs only what changed, while the other filter
// needs the full applied selection, because its predicate covers all sections and not just the one
// touched. Closing the filter without a change keeps the list as it is.
void TransactionsHistoryViewController::filterViewControllerDidApplyFilterDictionary(FilterViewController* filter,
                                                                                    const FilterSelection& applied,
                                                                                    const FilterSelection& changed)
{
    if (changed.isEmpty())
        return;
    if (filter && filter->filterButton() == m_periodFilterButton)
        checkAndApplyNewFilterDictionary(changed);
    else
        predicateResultsWithSelectedFilterDictionary(applied);
}

// Only the period button is of interest here. The first entry is the chosen period, and an empty
// selection leaves the rows alone.
void TransactionsHistoryViewController::filterViewControllerRefreshSelectedFilterArrayAtSection(
    FilterViewController* filter, const ModelDataPickerObjectList& selected, int section)
{
    Q_UNUSED(section);
    if (filter && filter->filterButton() == m_periodFilterButton && !selected.isEmpty())
        applyFilterPeriodObject(selected.first(), true);
}
