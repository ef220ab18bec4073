#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QPointer>

class ModelDataPickerTableViewController;
class ReceiptTranDetailBoxTableViewCell;

// The left-hand box list of a receipt grouped by box. A till receives box by box, so one box is chosen
// at a time and the item rows narrow to it; the search picks one stored box and filters the list to it.
class ReceiptTranDetailBoxViewController : public XLNViewController,
                                           public XLNTableViewDataSource,
                                           public ReceiptTranDetailMethodsDelegate,
                                           public TopContainerViewControllerDelegate,
                                           public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit ReceiptTranDetailBoxViewController(QWidget* parent = nullptr);
    ~ReceiptTranDetailBoxViewController() override;

    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    void refreshBoxesView();
    void refreshSearchView();

    ModelDataPickerTableViewController* didSearchButtonTapped();
    void didClearButtonTapped();
    // The notes form of a box row.
    XLNViewController* presentNotesForCell(ReceiptTranDetailBoxTableViewCell* cell);
    // Where a scanner's burst typed into a box's notes goes instead (the receipt's scan).

    XLNTableView* boxTableView() const { return m_table; }
    XLNButton* searchButton() const { return m_searchButton; }
    XLNButton* clearButton() const { return m_clearButton; }

    void loadView() override;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void receiptTranDetailMethodsShouldRefreshBoxView(ReceiptTranDetailMethods* methods) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;

private:
    QPointer<ReceiptTranDetailMethods> m_methods;
    QWidget* m_searchView = nullptr;
    XLNButton* m_searchButton = nullptr;
    XLNButton* m_clearButton = nullptr;
    XLNTableView* m_table = nullptr;
};
