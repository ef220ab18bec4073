#pragma once

#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/FilterSections.h"

#include <QPointer>

class FilterButton;
class QDateEdit;
class QWidget;

// The screen of a filter button: its sections with their entries, ticked while chosen. Nothing changes
// until Apply; the close item leaves everything as it was. In a period section, the custom period shows two
// date fields for its first and last day.
class FilterViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit FilterViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;

    // The button this screen edits (its sections are copied now and written back on Apply).
    void setFilterButton(FilterButton* button);
    FilterButton* filterButton() const { return m_button; }
    // The period entries of the button, empty when it is not a period filter.
    ModelDataPickerObjectList periodsArray() const;

    const FilterSections& editedSections() const { return m_sections; }
    XLNTableView* filterTableView() const { return m_tableView; }
    QDateEdit* customFromDateEdit() const { return m_fromEdit; }
    QDateEdit* customToDateEdit() const { return m_toEdit; }

    // A tap on the entry at that place (as the list does).
    void didSelectEntry(int section, int row);
    // Apply: writes the choice back to the button, closes and tells the button's screen.
    void didDoneButtonTapped(QObject* sender) override;

    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    int sectionNumberAt(int index) const;
    void refreshCustomDates();

    QPointer<FilterButton> m_button;
    FilterSections m_sections;
    XLNTableView* m_tableView;
    QWidget* m_customRow;
    QDateEdit* m_fromEdit;
    QDateEdit* m_toEdit;
};
