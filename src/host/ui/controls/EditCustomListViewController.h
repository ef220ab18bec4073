#pragma once

#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/EditDelegateValue.h"
#include "ui/controls/EditTableViewCellDelegate.h"
#include "ui/controls/EditTableViewItem.h"

#include <QList>

class EditTableViewCell;

// A form of rows bound to record columns. A subclass builds its rows in buildEditViewController (records
// with addUpdateModel, rows with addCellItem); the user edits them; updateEditModels (also the Done item)
// writes the changed records in one transaction. Cells and values report to the hooks below.
class EditCustomListViewController : public XLNViewController,
                                     public XLNTableViewDataSource,
                                     public EditDelegateValue,
                                     public EditTableViewCellDelegate {
    Q_OBJECT
public:
    explicit EditCustomListViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;

    // Building. The base builds when the view loads; reloadEditViewController builds again from scratch.
    virtual bool shouldBuildEditViewController() { return true; }
    virtual void buildEditViewController() {}
    virtual void didEndBuildEditViewController() {}
    void reloadEditViewController();

    void addUpdateModel(const std::shared_ptr<PersistentRecord>& record);
    void addCellItem(const std::shared_ptr<EditTableViewItem>& item) { addCellItemForSection(item, 0); }
    void addCellItemForSection(const std::shared_ptr<EditTableViewItem>& item, int section);
    RecordList editModelsArray() const { return m_models; }
    QList<std::shared_ptr<EditTableViewItem>> cellItems() const;

    // The records to write: those of addUpdateModel that are new or changed. Subclasses may answer
    // others, or none to stop the save.
    virtual RecordList getModelsShouldBeUpdated();
    // Writes getModelsShouldBeUpdated() in one call: all or none. Nothing to write is a success. A row
    // marked required without a value stops the save with an error. After a save the notification set
    // with setUpdateNotificationName is posted.
    bool updateEditModels(Error* error = nullptr);
    void setUpdateNotificationName(const QString& name) { m_updateNotificationName = name; }
    QString updateNotificationName() const { return m_updateNotificationName; }

    // The summary of the list for a settings row.
    virtual QString displayValue() { return {}; }

    // The cell for a row identifier (rows of a kind of their own use a subclass of EditTableViewCell).
    virtual EditTableViewCell* getEditCellNibForIdentifierAndTableView(const QString& identifier,
                                                                       XLNTableView* tableView);
    EditTableViewCell* cellForEditTableViewItem(const EditTableViewItem* item) const;
    // Puts a value into a row as if it was typed.
    bool applyColumnValueAndRefreshDisplayValue(EditTableViewItem* item, const QVariant& value, bool refresh);

    XLNTableView* tableView() const { return m_tableView; }

    // Done saves and closes; a failed save shows why and keeps the form open with what was typed.
    void didDoneButtonTapped(QObject* sender) override;

    // Table.
    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    XLNTableView* m_tableView;
    RecordList m_models;
    QList<QList<std::shared_ptr<EditTableViewItem>>> m_sections;
    QString m_updateNotificationName;
};
