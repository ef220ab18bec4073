/*
 * Shows the entries of a ModelDataPicker as table rows and reports the choice to a delegate.
 * Search text is turned into m_shown, the filtered list that row numbers refer to, while the
 * choice itself lives in the picker and so outlasts a change of filter. A tap goes through
 * didSelectRow, which updates the picker, then the visible ticks, then the hook for subclasses.
 * Single choice goes straight on to answerAndClose; multiple choice gets there through the Done
 * item.
 */
#include "ui/controls/ModelDataPickerTableViewController.h"

#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"

#include <QVBoxLayout>

// Starts with an empty picker, so the methods that use m_picker without a check work before
// setModelDataPicker is called.
ModelDataPickerTableViewController::ModelDataPickerTableViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_picker(ModelDataPicker::initWithPickerObjects({}))
    , m_searchField(new XLNTextField(view()))
    , m_tableView(new XLNTableView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_searchField->setMinimumHeight(XLNMinimumTouchSize);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->applyPlaceholderTranslationKey(QStringLiteral("placeholderSearch"));
    m_searchField->hide();
    layout->addWidget(m_searchField);
    layout->addWidget(m_tableView, 1);
    m_tableView->setDataSource(this);
    m_tableView->setEmptyTranslationKey(QStringLiteral("labelNoResults"));
    connect(m_searchField, &QLineEdit::textChanged, this, &ModelDataPickerTableViewController::setSearchText);
    // Enter in the search picks the one entry left.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_shown.size() == 1 && !allowsMultipleSelection())
            didSelectRow(0);
    });
}

void ModelDataPickerTableViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // Without a Done item a multiple choice could not be confirmed.
    if (allowsMultipleSelection()
        && xlnNavigationItem()->rightNavigationItemType() == XLNNavigationItem::NoItem)
        addNavigationItemType(XLNNavigationItem::Right);
    // The picker's title is only a fallback: a title key already set on the navigation item stays.
    if (!m_picker->titleTranslationKey().isEmpty() && xlnNavigationItem()->titleKey().isEmpty())
        applyNavigationTitle(m_picker->titleTranslationKey());
    refreshSearchVisibility();
    // Fills the table from whatever the search field holds; an empty field lists all the entries.
    setSearchText(m_searchField->text());
}

// A null picker is replaced by an empty one, which keeps m_picker non-null. The table's selection
// mode is copied from the new picker, and the text already in the search field is applied to its
// entries.
void ModelDataPickerTableViewController::setModelDataPicker(const std::shared_ptr<ModelDataPicker>& picker)
{
    m_picker = picker ? picker : ModelDataPicker::initWithPickerObjects({});
    m_tableView->setAllowsMultipleSelection(m_picker->allowsMultipleSelection());
    refreshSearchVisibility();
    setSearchText(m_searchField->text());
}

void ModelDataPickerTableViewController::setSearchViewType(int type)
{
    m_searchViewType = type;
    refreshSearchVisibility();
}

void ModelDataPickerTableViewController::setShouldShowHideSearchForResultsCount(bool byCount)
{
    m_searchByCount = byCount;
    refreshSearchVisibility();
}

bool ModelDataPickerTableViewController::isSearchVisible() const
{
    // The count rule, when on, overrides the search view type. It uses the picker's full count,
    // not the filtered one, so the field cannot vanish while someone types. With 8 entries it is
    // hidden, with 9 it shows.
    if (m_searchByCount)
        return m_picker->count() > SearchResultsThreshold;
    return m_searchViewType != 0;
}

void ModelDataPickerTableViewController::refreshSearchVisibility()
{
    m_searchField->setVisible(isSearchVisible());
}

// The flag is held by both the picker and the table and must be changed in both. It is stored in
// the current picker, so a picker set later brings its own value.
void ModelDataPickerTableViewController::setAllowsMultipleSelection(bool allow)
{
    m_picker->setAllowsMultipleSelection(allow);
    m_tableView->setAllowsMultipleSelection(allow);
}

void ModelDataPickerTableViewController::setSearchText(const QString& text)
{
    // Setting the text fires textChanged, which calls this method again; the comparison ends that
    // loop, because the field then already holds the text.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    m_shown = m_picker->filteredObjects(text);
    m_tableView->reloadData();
}

ModelDataPickerObjectList ModelDataPickerTableViewController::selectedItemsArray() const
{
    return m_picker->selectedItemsArray();
}

// An entry's own mark counts only while the option for it is on, and it adds to the real choice
// without entering selectedItemsArray.
bool ModelDataPickerTableViewController::isEntryChecked(const std::shared_ptr<ModelDataPickerObject>& entry) const
{
    if (m_showCheckMarkWithoutSelection && entry && entry->isSelectedAsChecked())
        return true;
    return m_picker->isObjectSelected(entry);
}

void ModelDataPickerTableViewController::didSelectRow(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // A copy of the shared pointer, so the entry stays alive even if the hook below replaces the
    // shown list.
    const auto entry = m_shown.at(row);
    m_picker->selectObject(entry);
    // All visible rows are refreshed, not just the tapped one, because a new single choice also
    // has to clear the tick on the earlier row.
    for (XLNTableViewCell* cell : m_tableView->visibleCells()) {
        if (auto* pickerCell = qobject_cast<ModelDataPickerTableViewCell*>(cell))
            pickerCell->setChecked(isEntryChecked(pickerCell->pickerObject()));
    }
    const bool complete = !allowsMultipleSelection();
    didSelectObjectAndShouldClose(entry, complete);
    if (complete)
        answerAndClose();
}

void ModelDataPickerTableViewController::didSelectObjectAndShouldClose(
    const std::shared_ptr<ModelDataPickerObject>& entry, bool shouldClose)
{
    Q_UNUSED(entry);
    Q_UNUSED(shouldClose);
}

void ModelDataPickerTableViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    answerAndClose();
}

// The delegate hears the answer first and the screen closes afterwards. With single choice and
// nothing chosen, the answer is a null entry.
void ModelDataPickerTableViewController::answerAndClose()
{
    // The delegate may destroy this picker while handling the answer; the guarded pointer then
    // turns null and the close is skipped.
    QPointer<ModelDataPickerTableViewController> self(this);
    if (auto* d = m_delegate.get()) {
        if (allowsMultipleSelection()) {
            d->didModelDataPickerDoneButtonTappedWithSelectedItemsArray(this, m_picker->selectedItemsArray());
        } else {
            const auto chosen = m_picker->selectedItemsArray();
            d->didModelDataPickerDoneButtonTappedWithSelectedItem(this, chosen.isEmpty() ? nullptr : chosen.first());
        }
    }
    if (self)
        didCloseButtonTapped(nullptr);
}

void ModelDataPickerTableViewController::presentAsPopoverFromView(QWidget* anchor)
{
    TopContainerViewController::presentPopoverVCFromViewWithSize(this, anchor, m_preferredSize);
}

int ModelDataPickerTableViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return section == 0 ? static_cast<int>(m_shown.size()) : 0;
}

XLNTableViewCell* ModelDataPickerTableViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                     const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const auto entry = m_shown.at(indexPath.row);
    const auto factory = m_picker->cellFactory();
    // A missing factory, or one that returns null, falls back to the default row.
    ModelDataPickerTableViewCell* cell = factory ? factory() : nullptr;
    if (!cell)
        cell = new ModelDataPickerTableViewCell();
    if (!cell->isAwake())
        cell->xlnDidConstruct();
    // The picker's row height can enlarge a row but not shrink it below the minimum touch size.
    cell->setMinimumHeight(qMax(XLNMinimumTouchSize, m_picker->rowHeight()));
    cell->setPickerObject(entry);
    // A row over a record shows the record; a row of a ready entry shows the entry.
    if (entry->objectRecord<PersistentRecord>())
        cell->setModelObject(entry->object());
    else
        cell->setModelObject(QVariant::fromValue(entry));
    // The tick is stored before updateUI, which ends by drawing it again from that stored state.
    // The entry has to be set by then too, as updateUI reads it.
    cell->setChecked(isEntryChecked(entry));
    cell->updateUI();
    return cell;
}

void ModelDataPickerTableViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                          const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    didSelectRow(indexPath.row);
}
