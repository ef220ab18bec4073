#pragma once

#include "retail/history/HistoryPredicate.h"
#include "retail/history/RetailTransactionsObject.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/FilterViewControllerDelegate.h"
#include "ui/controls/SearchTextFieldView.h"

#include <QDate>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

class FilterButton;
class SelectPeriodObject;
class TransactionsHistoryTableViewCell;

// The base of the history lists: rows grouped by day, newest day first, under "Today", "Yesterday" or the
// date; a column-title row, a search field, a period button and a status-and-type filter button. What is
// listed, filtered and searched, and what a tap opens, the subclasses decide through the hooks below.
class TransactionsHistoryViewController : public XLNViewController,
                                          public XLNTableViewDataSource,
                                          public SearchViewTextFieldDelegate,
                                          public FilterViewControllerDelegate {
    Q_OBJECT
public:
    using DayDictionary = QMap<QDate, QList<RetailTransactionsObject>>;
    // Makes the screen a row opens (the document details, the cash movement), or none.
    using DetailsFactory = std::function<XLNViewController*(TransactionsHistoryViewController*,
                                                            const RetailTransactionsObject&)>;
    static constexpr int PeriodSection = 2;

    explicit TransactionsHistoryViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillAppearForFirstTime() override;
    void notificationCenter(const Notification& notification) override;

    // The document details screen, installed by the module that builds it; without one a tap opens nothing.
    static void setDetailsFactory(DetailsFactory factory);
    static DetailsFactory detailsFactory();

    // What a filter entry's codeid says it filters by; both lists use these.
    enum FilterKind { TypeFilter = 1, StatusFilter = 2, PaywayFilter = 3, PrintFilter = 4, TransformationFilter = 5,
                      MyDataFilter = 6 };
    // The rows one chosen filter entry keeps, from the entry's text (a payment way: its code); none for an
    // unknown kind.
    static std::optional<HistoryPredicate> predicateForFilterKindAndText(int kind, const QString& text);

    // Hooks.
    // The rows of the chosen period; a read that fails sets `error` (the list then shows nothing and says why).
    virtual QList<RetailTransactionsObject> fetchTransactionsHistoryArray(Error* error)
    {
        Q_UNUSED(error);
        return {};
    }
    virtual void loadPeriodFilterButton();
    virtual void loadStatusAndTypeFilterButtonWithTranHistoryArray(const QList<RetailTransactionsObject>* rows)
    {
        Q_UNUSED(rows);
    }
    virtual void predicateResultsWithSelectedFilterDictionary(const FilterSelection& selection) { Q_UNUSED(selection); }
    // The search field looks in the customer, the total, the status, the type and the number.
    virtual HistoryPredicate getTextFieldPredicateForFilterString(const QString& text);
    virtual XLNViewController* getHistoryDetailViewControllerForTransactionRetailObject(const RetailTransactionsObject& row);
    virtual void loadOrRemoveFooterViews();
    virtual void refreshViewAndHistoryTableView();
    // The period the list starts with when it reaches back to an earlier day; none in the base.
    virtual QDateTime periodWindowStart() const { return {}; }
    virtual QDateTime periodWindowEnd() const { return {}; }

    // A scanned code: the list narrows to the documents it finds, or a word says none matches.
    bool takeScannedCode(const QString& code);
    // Applies both predicates to the full dictionary and reloads.
    void filterSearch();
    void textfieldPredicateWithFilterString(const QString& text);
    void applyFilterPeriodObject(const std::shared_ptr<ModelDataPickerObject>& entry, bool refresh);
    void checkAndApplyNewFilterDictionary(const FilterSelection& changed);

    // The shown rows by day (fetched on first read while absent) and their days, newest first.
    const DayDictionary& transactionsHistoryMutableDictionary();
    const DayDictionary& transactionsHistoryDictionary() const { return m_fullDictionary; }
    QList<QDate> dateKeysArray();
    void resetShownDictionary();
    // The header text key of a day: "labelToday", "labelYesterday", or the formatted date.
    static QString sectionTitleForDay(const QDate& day, const QDateTime& now = QDateTime::currentDateTime());

    void setShouldRefreshView(bool refresh) { m_shouldRefreshView = refresh; }
    bool shouldRefreshView() const { return m_shouldRefreshView; }
    void setIsMyDataEnabled(bool enabled) { m_isMyDataEnabled = enabled; }
    bool isMyDataEnabled() const { return m_isMyDataEnabled; }
    void setIsTransformationEnabled(bool enabled) { m_isTransformationEnabled = enabled; }
    bool isTransformationEnabled() const { return m_isTransformationEnabled; }
    void setParentVC(XLNViewController* parent) { m_parentVC = parent; }
    XLNViewController* parentVC() const { return m_parentVC; }
    void setFilterButtonPredicate(const HistoryPredicate& predicate) { m_filterButtonPredicate = predicate; }
    const HistoryPredicate& filterButtonPredicate() const { return m_filterButtonPredicate; }
    const HistoryPredicate& textFieldPredicate() const { return m_textFieldPredicate; }

    SearchTextFieldView* searchTextFieldView() const { return m_searchTextFieldView; }
    XLNTableView* transactionsHistoryTableView() const { return m_tableView; }
    FilterButton* periodFilterButton() const { return m_periodFilterButton; }
    FilterButton* statusAndTypeFilterButton() const { return m_statusAndTypeFilterButton; }
    XLNView* tableHeaderView() const { return m_tableHeaderView; }
    XLNView* footerContainerView() const { return m_footerContainerView; }
    // The period chosen on the period button, when it has both dates.
    std::shared_ptr<SelectPeriodObject> getSelectedPeriodFilterObject() const;

    // A tap on the row at that place.
    void didSelectRowAtIndexPath(const XLNIndexPath& indexPath);

    // Data source.
    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    int tableViewHeightForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    // Search and filter callbacks.
    void searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text) override;
    bool searchTextFieldViewShouldClear(SearchTextFieldView* view) override;
    void filterViewControllerDidApplyFilterDictionary(FilterViewController* filter, const FilterSelection& applied,
                                                      const FilterSelection& changed) override;
    void filterViewControllerRefreshSelectedFilterArrayAtSection(FilterViewController* filter,
                                                                 const ModelDataPickerObjectList& selected,
                                                                 int section) override;

    // How many times the rows were fetched (each build of the shown dictionary is one).
    int fetchCount() const { return m_fetchCount; }

private:
    void reloadAfterDictionaryInitializationForTranHistoryArray(const QList<RetailTransactionsObject>& rows);
    // A failed read's empty list stands until the list is built again (a refresh, another period), which reads
    // again; a scan, too, reads again rather than report a document missing from a list that was never read.
    void forgetFailedRead();
    void applyEmptyText();

    DayDictionary m_fullDictionary;
    std::optional<DayDictionary> m_shownDictionary;
    std::optional<QList<QDate>> m_dateKeys;
    HistoryPredicate m_textFieldPredicate;
    HistoryPredicate m_filterButtonPredicate;
    bool m_shouldRefreshView = false;
    bool m_isMyDataEnabled = false;
    bool m_isTransformationEnabled = false;
    bool m_appearedBefore = false;
    bool m_readFailed = false;
    int m_fetchCount = 0;
    QPointer<XLNViewController> m_parentVC;
    SearchTextFieldView* m_searchTextFieldView;
    FilterButton* m_periodFilterButton;
    FilterButton* m_statusAndTypeFilterButton;
    XLNView* m_tableHeaderView;
    XLNTableView* m_tableView;
    XLNView* m_footerContainerView;
    XLNImageView* m_footerShadowImageView;
};
