#pragma once

#include "core/Error.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/CriteriaMethods.h"

#include <QList>
#include <QMap>
#include <QStringList>

class QDateEdit;
class QHBoxLayout;
class QVBoxLayout;

// A searchable list of records: a search view with the criteria (periods as two dates, texts as fields)
// and a search button, the results table, a "no results" label and a footer of action buttons. The
// subclass answers the criteria and runs the search; the base shows what it found.
class ModelSearchTableViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit ModelSearchTableViewController(QWidget* parent = nullptr);

    // Hooks.
    virtual QList<Criterio> loadCriteriaForUserAndModelSearchView() { return {}; }
    // Runs the search; the subclass keeps what it found. The base answers the number of results.
    virtual int executeSystemQueryOrProcedureForCriteria(const QList<Criterio>& criteria, Error* error);
    virtual int numberOfSearchResults() const { return 0; }
    // A footer button was tapped (its translation key).
    virtual void cellActionViewDidButtonTapped(const QString& action) { Q_UNUSED(action); }

    // The criteria as the search view holds them now.
    QList<Criterio> criteria() const;
    void setCriterioValue(const QString& column, const QVariant& value);
    // Runs the search now / after a delay (the first appearance).
    void tapSearchViewSearchButton();
    void tapSearchViewSearchButtonAfterDelay(int milliseconds);

    void addButtonsToFooterViewFromStringArray(const QStringList& keys);
    QList<XLNButton*> footerButtons() const { return m_footerButtons; }
    XLNTableView* searchResultsTableView() const { return m_tableView; }
    QWidget* searchView() const { return m_searchView; }
    // A place in the search view for the subclass's own controls (before the criteria).
    QHBoxLayout* searchViewAccessoryLayout() const { return m_accessoryLayout; }
    XLNLabel* noResultsLabel() const { return m_noResults; }
    void applyNoResultsVisible(bool visible);

    void loadView() override;
    void viewDidLoad() override;

signals:
    void searchFinished(int count);

private:
    void buildCriteriaViews();

    QWidget* m_searchView = nullptr;
    QHBoxLayout* m_accessoryLayout = nullptr;
    QHBoxLayout* m_criteriaLayout = nullptr;
    XLNTableView* m_tableView = nullptr;
    XLNLabel* m_noResults = nullptr;
    QWidget* m_footer = nullptr;
    QList<XLNButton*> m_footerButtons;
    QList<Criterio> m_criteria;
    QMap<QString, QWidget*> m_criterioEditors;
    QMap<QString, std::pair<QDateEdit*, QDateEdit*>> m_periodEditors;
};
