#pragma once

#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QSize>

class ModelDataPickerTableViewCell;

// A list picker over a ModelDataPicker, with an optional search field. Single choice answers at the first
// tap and closes; multiple choice ticks rows and answers with the Done item. The list the user sees is the
// picker's entries filtered by the search text.
class ModelDataPickerTableViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    // Above this many entries a picker that shows its search by result count shows it.
    static constexpr int SearchResultsThreshold = 8;

    explicit ModelDataPickerTableViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;

    void setModelDataPicker(const std::shared_ptr<ModelDataPicker>& picker);
    std::shared_ptr<ModelDataPicker> modelDataPicker() const { return m_picker; }
    void setDelegate(ModelDataPickerViewControllerDelegate* delegate) { m_delegate = delegate; }

    // What the caller wants back with the answer (the field or button that opened the picker ...).
    void setUserInfoObject(const QVariant& info) { m_userInfo = info; }
    QVariant userInfoObject() const { return m_userInfo; }
    void setMyInfoObject(const QVariant& info) { m_myInfo = info; }
    QVariant myInfoObject() const { return m_myInfo; }

    // 0: no search field; any other type shows one.
    void setSearchViewType(int type);
    void setShouldShowHideSearchForResultsCount(bool byCount);
    bool isSearchVisible() const;
    void setAllowsMultipleSelection(bool allow);
    // Rows show the entries' own check marks (ModelDataPickerObject::isSelectedAsChecked) besides the choice.
    void setShowCellCheckMarkWithoutSelection(bool show) { m_showCheckMarkWithoutSelection = show; }
    bool showCellCheckMarkWithoutSelection() const { return m_showCheckMarkWithoutSelection; }
    bool allowsMultipleSelection() const { return m_picker && m_picker->allowsMultipleSelection(); }
    void setPreferredContentSize(const QSize& size) { m_preferredSize = size; }
    QSize preferredContentSize() const { return m_preferredSize; }

    XLNTextField* searchTextField() const { return m_searchField; }
    void setSearchText(const QString& text);
    XLNTableView* modelDataTableView() const { return m_tableView; }
    // The entries shown now (after the search) and the chosen ones.
    ModelDataPickerObjectList modelResultsMutableArray() const { return m_shown; }
    ModelDataPickerObjectList selectedItemsArray() const;

    // A tap on a shown row.
    void didSelectRow(int row);
    // After every change of the choice; shouldClose is set when a single choice is complete.
    virtual void didSelectObjectAndShouldClose(const std::shared_ptr<ModelDataPickerObject>& entry, bool shouldClose);
    // Multiple choice: answers with the ticked entries and closes.
    void didDoneButtonTapped(QObject* sender) override;

    // A popover next to the anchor, of the preferred size.
    void presentAsPopoverFromView(QWidget* anchor);

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    void refreshSearchVisibility();
    bool isEntryChecked(const std::shared_ptr<ModelDataPickerObject>& entry) const;
    void answerAndClose();

    std::shared_ptr<ModelDataPicker> m_picker;
    DelegatePointer<ModelDataPickerViewControllerDelegate> m_delegate;
    QVariant m_userInfo;
    QVariant m_myInfo;
    int m_searchViewType = 0;
    bool m_showCheckMarkWithoutSelection = false;
    bool m_searchByCount = false;
    QSize m_preferredSize{480, 400};
    XLNTextField* m_searchField;
    XLNTableView* m_tableView;
    ModelDataPickerObjectList m_shown;
};
