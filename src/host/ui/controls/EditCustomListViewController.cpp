/*
 * Runs an edit form from two lists: the rows, grouped by section, which the table reads through
 * the data source methods, and the records those edits may change. Both are filled by the subclass
 * hooks during reloadEditViewController. Saving goes from the Done item to updateEditModels, which
 * checks required rows, gathers the new or changed records, writes them in one call and then posts
 * the notification. The form closes only when that succeeds.
 */
#include "ui/controls/EditCustomListViewController.h"

#include "core/NumberMethods.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/EditTableViewCell.h"

#include <QVBoxLayout>

EditCustomListViewController::EditCustomListViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_tableView(new XLNTableView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setDataSource(this);
    m_tableView->setAllowsSelection(false);
}

// Building waits until here because virtual calls made in the base constructor would not reach a
// subclass's build hooks.
void EditCustomListViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    reloadEditViewController();
}

// Both lists are emptied first, or a second build would double the rows. If building is declined
// the form is left empty, and the table is reloaded all the same.
void EditCustomListViewController::reloadEditViewController()
{
    m_models.clear();
    m_sections.clear();
    if (shouldBuildEditViewController()) {
        buildEditViewController();
        didEndBuildEditViewController();
    }
    m_tableView->reloadData();
}

// Adding a record again has no effect, so a builder may name the same one for several of its rows.
void EditCustomListViewController::addUpdateModel(const std::shared_ptr<PersistentRecord>& record)
{
    if (record && !m_models.contains(record))
        m_models.append(record);
}

void EditCustomListViewController::addCellItemForSection(const std::shared_ptr<EditTableViewItem>& item, int section)
{
    if (!item || section < 0)
        return;
    // Sections may be filled in any order: an item for section 2 in an empty form creates 0, 1 and
    // 2, and the first two have no rows until something is added.
    while (m_sections.size() <= section)
        m_sections.append(QList<std::shared_ptr<EditTableViewItem>>());
    m_sections[section].append(item);
}

QList<std::shared_ptr<EditTableViewItem>> EditCustomListViewController::cellItems() const
{
    QList<std::shared_ptr<EditTableViewItem>> out;
    for (const auto& section : m_sections)
        out += section;
    return out;
}

RecordList EditCustomListViewController::getModelsShouldBeUpdated()
{
    RecordList out;
    for (const auto& record : m_models) {
        if (record->isNew() || record->hasChanges())
            out.append(record);
    }
    return out;
}

// Required rows are checked before anything is written, and the error names the first one missing
// in section order.
bool EditCustomListViewController::updateEditModels(Error* error)
{
    for (const auto& item : cellItems()) {
        if (item->isRequired() && isNull(item->columnValue())) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageEditValueRequired"))
                                .withArguments({item->titleText()}));
            return false;
        }
    }
    const RecordList records = getModelsShouldBeUpdated();
    // With nothing to write the save succeeds, but no notification is posted.
    if (records.isEmpty())
        return true;
    Error failure;
    if (!updateModelsArray(records, &failure)) {
        setError(error, failure);
        return false;
    }
    // Posted only after the write went through, so listeners that read again find the saved
    // values.
    if (!m_updateNotificationName.isEmpty())
        postNotificationNamed(m_updateNotificationName);
    return true;
}

EditTableViewCell* EditCustomListViewController::getEditCellNibForIdentifierAndTableView(const QString& identifier,
                                                                                         XLNTableView* tableView)
{
    Q_UNUSED(identifier);
    Q_UNUSED(tableView);
    return new EditTableViewCell();
}

// Searches only the cells now visible, comparing items by address, so a row scrolled out of view
// gives null.
EditTableViewCell* EditCustomListViewController::cellForEditTableViewItem(const EditTableViewItem* item) const
{
    for (XLNTableViewCell* cell : m_tableView->visibleCells()) {
        auto* edit = qobject_cast<EditTableViewCell*>(cell);
        if (edit && edit->editTableViewItem() == item)
            return edit;
    }
    return nullptr;
}

// The value goes in through the row's cell. Without a visible cell nothing is applied and the
// result is false.
bool EditCustomListViewController::applyColumnValueAndRefreshDisplayValue(EditTableViewItem* item,
                                                                          const QVariant& value, bool refresh)
{
    if (EditTableViewCell* cell = cellForEditTableViewItem(item))
        return cell->applyColumnValueAndRefreshDisplayValue(value, refresh);
    return false;
}

void EditCustomListViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    // A text still being typed counts.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    Error error;
    if (!updateEditModels(&error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
        return;
    }
    didCloseButtonTapped(nullptr);
}

int EditCustomListViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return static_cast<int>(m_sections.size());
}

int EditCustomListViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    // An unknown section has no rows, which keeps at() from being called with a bad index.
    return section >= 0 && section < m_sections.size() ? static_cast<int>(m_sections.at(section).size()) : 0;
}

XLNTableViewCell* EditCustomListViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                               const XLNIndexPath& indexPath)
{
    // No bounds are checked here: the index path must agree with the counts given by the two
    // methods above.
    const auto& item = m_sections.at(indexPath.section).at(indexPath.row);
    EditTableViewCell* cell = getEditCellNibForIdentifierAndTableView(item->identifier(), tableView);
    // A cell that is already awake must not be constructed twice, and one that is not has to be
    // before a row is loaded into it.
    if (!cell->isAwake())
        cell->xlnDidConstruct();
    // The delegates are set before loading, so anything the cell reports while it loads already
    // reaches this form.
    cell->setEditDelegate(this);
    cell->setCellDelegate(this);
    cell->loadWithEditTableViewItem(item);
    // Runs last, so a subclass can adjust a cell that already holds its row.
    editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(cell, item.get(), true, indexPath);
    return cell;
}
