/*
 * Shows a button's filter sections as a ticked list and edits a private copy of them.
 * setFilterButton takes the copy, taps change it through toggleEntry, and Apply sends it back to
 * the button, which tells its screen; closing in another way drops it. The table counts sections
 * by position while FilterSections uses its own numbers, so table callbacks translate through
 * sectionNumberAt. The entry objects are shared with the button, which is why the custom period's
 * dates are written to it on Apply and not while they are edited.
 */
#include "ui/controls/FilterViewController.h"

#include "ui/TopContainerViewController.h"
#include "ui/XLNDateEdit.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"
#include "ui/controls/SelectPeriodObject.h"
#include "ui/controls/TableViewSectionHeaderView.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The date fields take m_customRow as their parent, so that member has to stay declared before
// them in the class: members are initialised in declaration order.
FilterViewController::FilterViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_tableView(new XLNTableView(view()))
    , m_customRow(new QWidget(view()))
    , m_fromEdit(new XLNDateEdit(m_customRow))
    , m_toEdit(new XLNDateEdit(m_customRow))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tableView, 1);
    auto* dates = new QHBoxLayout(m_customRow);
    dates->setContentsMargins(16, 8, 16, 8);
    dates->setSpacing(12);
    auto* fromLabel = new XLNLabel(QStringLiteral("labelFrom"), m_customRow);
    auto* toLabel = new XLNLabel(QStringLiteral("labelTo"), m_customRow);
    // Today is the starting value for a custom period that has no dates yet; setFilterButton
    // replaces it when the chosen period has some.
    for (QDateEdit* edit : {m_fromEdit, m_toEdit})
        edit->setDate(QDate::currentDate());
    dates->addWidget(fromLabel);
    dates->addWidget(m_fromEdit, 1);
    dates->addWidget(toLabel);
    dates->addWidget(m_toEdit, 1);
    m_customRow->hide();
    layout->addWidget(m_customRow);
    m_tableView->setDataSource(this);
    m_tableView->setAllowsMultipleSelection(true);
}

void FilterViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // The title depends on the copied sections, so setFilterButton has to be called before the
    // view loads. A later call reloads the rows but leaves the title.
    applyNavigationTitle(m_sections.periodsSection() >= 0 ? QStringLiteral("labelPeriod")
                                                          : QStringLiteral("buttonFilter"));
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonApply"));
    m_tableView->reloadData();
    refreshCustomDates();
}

// Also serves a null button, which gives an empty list of sections. Calling it again throws away
// edits that were not applied.
void FilterViewController::setFilterButton(FilterButton* button)
{
    m_button = button;
    m_sections = button ? button->sections() : FilterSections();
    const int periods = m_sections.periodsSection();
    const auto chosen = std::dynamic_pointer_cast<SelectPeriodObject>(
        periods >= 0 && !m_sections.selectedFilterArrayAtSection(periods).isEmpty()
            ? m_sections.selectedFilterArrayAtSection(periods).first()
            : nullptr);
    // The fields start from the dates of the chosen period, custom or not, so switching from a
    // fixed period to the custom one begins with the range that was in use.
    if (chosen && chosen->fromDate().isValid()) {
        m_fromEdit->setDate(chosen->fromDate().date());
        m_toEdit->setDate(chosen->toDate().date());
    }
    // Before the view is loaded there is nothing to redraw; viewDidLoad does the first reload
    // itself.
    if (isViewLoaded()) {
        m_tableView->reloadData();
        refreshCustomDates();
    }
}

ModelDataPickerObjectList FilterViewController::periodsArray() const
{
    return m_button ? m_button->periodsArray() : ModelDataPickerObjectList();
}

// Turns a table position into a section number. With sections numbered 0, 2 and 5, position 1
// gives 2; the numbers come from map keys and so are in ascending order. A position out of range
// gives -1.
int FilterViewController::sectionNumberAt(int index) const
{
    const QList<int> numbers = m_sections.sections();
    return index >= 0 && index < numbers.size() ? numbers.at(index) : -1;
}

void FilterViewController::refreshCustomDates()
{
    const int periods = m_sections.periodsSection();
    bool custom = false;
    if (periods >= 0) {
        for (const auto& entry : m_sections.selectedFilterArrayAtSection(periods)) {
            const auto period = std::dynamic_pointer_cast<SelectPeriodObject>(entry);
            custom = custom || (period && period->isCustom());
        }
    }
    m_customRow->setVisible(custom);
}

// Positions out of range end at the row check, since an unknown section has no entries.
void FilterViewController::didSelectEntry(int section, int row)
{
    const int number = sectionNumberAt(section);
    const ModelDataPickerObjectList entries = m_sections.filterArrayAtSection(number);
    if (row < 0 || row >= entries.size())
        return;
    m_sections.toggleEntry(entries.at(row), number);
    // Only the ticks change; the rows stay where the finger is.
    for (int r = 0; r < entries.size(); ++r) {
        // Each row of the section is updated because one tap can untick others, as in single
        // choice or with the "all" entry. Rows for which the table gives no such cell are skipped.
        if (auto* cell = qobject_cast<ModelDataPickerTableViewCell*>(m_tableView->cellForRowAtIndexPath({section, r})))
            cell->setChecked(m_sections.isSelected(entries.at(r), number));
    }
    refreshCustomDates();
}

// Works in a fixed order: write the custom dates, copy what the button needs, close, then hand
// over. Without a container the closing step is skipped and the choice is still applied.
void FilterViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    bool datesChanged = false;
    const int periods = m_sections.periodsSection();
    if (periods >= 0 && !m_sections.selectedFilterArrayAtSection(periods).isEmpty()) {
        const auto period =
            std::dynamic_pointer_cast<SelectPeriodObject>(m_sections.selectedFilterArrayAtSection(periods).first());
        if (period && period->isCustom()) {
            const QDateTime from = m_fromEdit->date().startOfDay();
            const QDateTime to = m_toEdit->date().startOfDay();
            // The old dates have to be read before the call below, because it changes the very
            // object the button also holds. Comparing with what the period holds afterwards tells
            // the button whether anything moved, which it cannot see from the choice alone.
            const QDateTime oldFrom = period->fromDate();
            const QDateTime oldTo = period->toDate();
            period->applyCustomValuesFromDate(from, to);
            datesChanged = oldFrom != period->fromDate() || oldTo != period->toDate();
        }
    }
    // A QPointer, so that a button destroyed while the screen closes is noticed by the check
    // below.
    QPointer<FilterButton> button = m_button;
    const FilterSections edited = m_sections;
    // Close first: the screen that is told may open another filter or reload under it.
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject();
    if (button)
        button->applyFromFilterViewController(this, edited, datesChanged);
}

int FilterViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return static_cast<int>(m_sections.sections().size());
}

int FilterViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return static_cast<int>(m_sections.filterArrayAtSection(sectionNumberAt(section)).size());
}

// The row has to be within the count given for that section, since at() does not accept others.
// This holds as long as the table is reloaded whenever m_sections gets other entries.
XLNTableViewCell* FilterViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                       const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const int number = sectionNumberAt(indexPath.section);
    const auto entry = m_sections.filterArrayAtSection(number).at(indexPath.row);
    auto* cell = newFromXib<ModelDataPickerTableViewCell>();
    cell->setMinimumHeight(XLNMinimumTouchSize);
    cell->setPickerObject(entry);
    cell->setModelObject(QVariant::fromValue(entry));
    // The tick comes from the edited copy, so a cell built again after a reload shows choices that
    // are not applied yet.
    cell->setChecked(m_sections.isSelected(entry, number));
    cell->updateUI();
    return cell;
}

QWidget* FilterViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    // A section without a header key gets no header view.
    const QString key = m_sections.headerTranslationKey(sectionNumberAt(section));
    if (key.isEmpty())
        return nullptr;
    auto* header = newFromXib<TableViewSectionHeaderView>();
    header->titleLabel()->applyTranslationKey(key);
    header->titleLabel()->applyThemeTextColorName(QStringLiteral("filterSectionHeaderTextColor"));
    header->applyThemeBackgroundColorName(QStringLiteral("filterSectionHeaderBackgroundColor"));
    return header;
}

void FilterViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath)
{
    // The ticks show the choice; the list's own highlight would disagree with a single choice.
    tableView->deselectRowAtIndexPath(indexPath);
    didSelectEntry(indexPath.section, indexPath.row);
}
