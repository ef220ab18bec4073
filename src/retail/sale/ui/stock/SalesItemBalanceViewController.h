#pragma once

#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <memory>

class Pt;
class SalesItemBalanceTableViewCell;
class TransactionsObject;

// Where the item of a line is in stock: per store from the back office when it answers, else the
// device's own record with a notice. Retail stores (type "R") are listed first; the all-stores switch
// adds the others. A row opens the store's detail on the same navigation stack.
class SalesItemBalanceViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit SalesItemBalanceViewController(QWidget* parent = nullptr);

    // The line editor's stock button: the screen over `from`, in a navigation stack of its own.
    static SalesItemBalanceViewController* presentForPtFromViewController(const std::shared_ptr<TransactionsObject>& tran,
                                                                          const std::shared_ptr<Pt>& pt,
                                                                          XLNViewController* from);
    // Makes the line editor's stock button open this screen.
    static void installInLineEditor();

    // Set before the view loads.
    void setTranObject(const std::shared_ptr<TransactionsObject>& tran) { m_tranObject = tran; }
    void setTempPtModel(const std::shared_ptr<Pt>& pt) { m_tempPtModel = pt; }
    std::shared_ptr<Pt> tempPtModel() const { return m_tempPtModel; }

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;

    void loadViewForPt();
    // Asks the back office off the GUI thread; the entries are applied when the answer comes.
    void loadItemBalanceMutableArray();
    // The entries of the retail stores.
    ModelDataPickerObjectList filterItemBalanceArray() const;
    void didAllStoreButtonTapped(QObject* sender);

    ModelDataPickerObjectList itemBalancesArray() const { return m_itemBalancesArray; }
    ModelDataPickerObjectList itemBalancesFilteredArray() const { return m_itemBalancesFilteredArray; }
    bool isLoading() const { return m_loading; }
    // True when the entries are the device's own record (the back office did not answer).
    bool isShowingLocalOnly() const { return m_localOnly; }
    bool isAllStoresSelected() const { return m_allStoresSelected; }
    XLNButton* allStoreButton() const { return m_allStoreButton; }
    XLNImageView* allStoreImageView() const { return m_allStoreImageView; }
    XLNLabel* noticeLabel() const { return m_noticeLabel; }
    XLNLabel* itemCodeLabel() const { return m_itemCodeLabel; }
    XLNLabel* itemDescriptionLabel() const { return m_itemDescriptionLabel; }
    XLNTableView* salesItemBalanceTableView() const { return m_tableView; }
    SalesItemBalanceTableViewCell* headerCell() const { return m_headerCell; }
    SalesItemBalanceTableViewCell* cellForRow(int row) const;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

signals:
    // The entries are in (online or local).
    void itemBalancesLoaded();

private:
    void applyOnlineRecords(const QList<std::shared_ptr<class ItemBalanceInventory>>& records);
    void applyLocalRecord();
    void applyCheckBoxState();
    void reloadTable();

    std::shared_ptr<Pt> m_tempPtModel;
    std::weak_ptr<TransactionsObject> m_tranObject;
    ModelDataPickerObjectList m_itemBalancesArray;
    ModelDataPickerObjectList m_itemBalancesFilteredArray;
    bool m_loading = false;
    bool m_localOnly = false;
    bool m_allStoresSelected = false;

    XLNView* m_mainInfoView = nullptr;
    XLNLabel* m_itemCodeLabel = nullptr;
    XLNLabel* m_itemDescriptionLabel = nullptr;
    XLNButton* m_allStoreButton = nullptr;
    XLNImageView* m_allStoreImageView = nullptr;
    XLNLabel* m_allStoreLabel = nullptr;
    XLNLabel* m_noticeLabel = nullptr;
    XLNView* m_headerView = nullptr;
    SalesItemBalanceTableViewCell* m_headerCell = nullptr;
    XLNTableView* m_tableView = nullptr;
};
