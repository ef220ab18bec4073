#pragma once

#include "retail/sale/ui/lines/SalesItemDetailsTableViewCell.h"
#include "retail/sale/ui/lines/SalesmanSelectionView.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QPointer>

#include <functional>
#include <memory>

class QVBoxLayout;
class TransactionsObject;
class VariableTran;

// The editor of one variable line: variable, value, VAT, net value, notes and salesman, with the document's
// validation errors of the line. Every edit goes to a copy; Update writes the changed columns back into the
// line (the document recomputes it). From a finished document's details only the salesman can change, and
// Update hands the line to the details screen, which saves it.
class TransactionVariableDetailViewController : public XLNScrollViewController,
                                                public XLNTableViewDataSource,
                                                public SalesItemDetailsTableViewCellDelegate,
                                                public SalesmanSelectionViewDelegate,
                                                public ModelDataPickerViewControllerDelegate,
                                                public NumPadViewControllerDelegate {
    Q_OBJECT
public:
    explicit TransactionVariableDetailViewController(QWidget* parent = nullptr);

    void loadWithTransactionObjectForVariableTranModel(const std::shared_ptr<TransactionsObject>& tran,
                                                       const std::shared_ptr<VariableTran>& line,
                                                       bool fromHistory = false);
    void setParentVC(XLNViewController* parent) { m_parentVC = parent; }
    // From the history: who saves the changed line (the details screen's salesman update).
    void setHistoryUpdateHandler(std::function<void(const std::shared_ptr<VariableTran>&)> handler)
    {
        m_historyUpdate = std::move(handler);
    }
    bool loadFromHistory() const { return m_fromHistory; }
    std::shared_ptr<VariableTran> originModel() const { return m_origin; }
    std::shared_ptr<VariableTran> tempModel() const { return m_temp; }
    ModelDataPickerObjectList detailsArray() const { return m_details; }
    ModelDataPickerObjectList errorsAndWarningsObjectsArray() const { return m_errors; }
    XLNTableView* detailsTableView() const { return m_detailsTableView; }
    SalesmanSelectionView* salesmanSelectionView() const { return m_salesmanView; }

    ModelDataPickerObjectList getDetailsArray() const;
    // The columns whose value in the copy differs from the line.
    QStringList updatesColumnsArray() const;
    void updateOriginPtModel();
    void refreshAlertView();
    void updateUIViews();
    // The value pad of a row (nothing for a protected row).
    void presentNumPadViewControllerForRow(int row);
    // Sets the copy's variable as the picker's answer does.
    void applyVariable(const std::shared_ptr<PersistentRecord>& variable);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void salesItemDetailsTableViewCellDidCellButtonTapped(SalesItemDetailsTableViewCell* cell, XLNButton* button) override;
    void salesmanSelectionViewDidSelectSalesmanForModel(SalesmanSelectionView* view,
                                                        const std::shared_ptr<PersistentRecord>& model) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

private:
    std::weak_ptr<TransactionsObject> m_tran;
    std::shared_ptr<VariableTran> m_origin;
    std::shared_ptr<VariableTran> m_temp;
    QPointer<XLNViewController> m_parentVC;
    std::function<void(const std::shared_ptr<VariableTran>&)> m_historyUpdate;
    bool m_fromHistory = false;
    ModelDataPickerObjectList m_details;
    ModelDataPickerObjectList m_errors;
    XLNTableView* m_detailsTableView = nullptr;
    QWidget* m_alertView = nullptr;
    QVBoxLayout* m_alertLayout = nullptr;
    QWidget* m_salesmanContainerView = nullptr;
    SalesmanSelectionView* m_salesmanView = nullptr;
};
