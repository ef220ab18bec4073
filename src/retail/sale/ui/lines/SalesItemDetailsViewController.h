#pragma once

#include "retail/sale/ui/lines/SalesItemDetailsTableViewCell.h"
#include "retail/sale/ui/lines/SalesmanSelectionView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QPointer>

#include <functional>
#include <memory>

class DocumentViewPolicy;
class NumPadViewController;
class Pt;
class QVBoxLayout;
class TransactionsObject;

// A screen that opens the editor read-only (a stored document's line) saves the line's salesman itself.
class SalesItemDetailsHistoryParent {
public:
    virtual ~SalesItemDetailsHistoryParent() = default;
    virtual bool updateSalesmanForDetailModel(const std::shared_ptr<Pt>& pt) = 0;
};

// The line editor: every edit goes to a working copy of the line; Update commits it in one step (the
// copy's columns onto the line, then the document recomputes, or re-applies the line when no amount
// changed). Any other way out leaves the line as it was.
class SalesItemDetailsViewController : public XLNViewController,
                                       public SalesItemDetailsTableViewCellDelegate,
                                       public NumPadViewControllerDelegate,
                                       public SalesmanSelectionViewDelegate,
                                       public TransactionsActionProtocol {
    Q_OBJECT
public:
    explicit SalesItemDetailsViewController(QWidget* parent = nullptr);

    // Opens the stock screen of the line's item (installed by the stock screen; none: the button only
    // shows the stock).
    static std::function<void(SalesItemDetailsViewController*, const std::shared_ptr<TransactionsObject>&,
                              const std::shared_ptr<Pt>&)>&
    stockScreenHook();

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;

    void setParentVC(XLNViewController* parent) { m_parentVC = parent; }
    XLNViewController* parentVC() const { return m_parentVC; }
    void loadWithTransactionObjectForPtModelFromHistory(const std::shared_ptr<TransactionsObject>& tranObject,
                                                        const std::shared_ptr<Pt>& pt, bool fromHistory);
    void loadWithTransactionObjectForPtModel(const std::shared_ptr<TransactionsObject>& tranObject,
                                             const std::shared_ptr<Pt>& pt)
    {
        loadWithTransactionObjectForPtModelFromHistory(tranObject, pt, false);
    }

    std::shared_ptr<Pt> tempPtModel() const { return m_tempPtModel; }
    std::shared_ptr<Pt> originPtModel() const { return m_originPtModel.lock(); }
    bool loadFromHistory() const { return m_loadFromHistory; }
    ModelDataPickerObjectList detailsArray() const { return m_detailsArray; }
    std::shared_ptr<ModelDataPickerObject> discPickerObject() const { return m_discPickerObject.lock(); }
    ModelDataPickerObjectList errorsAndWarningsObjectsArray() const { return m_errorsAndWarnings; }
    SalesItemDetailsTableViewCell* cellForRow(int row) const;
    // The row of a column (the discount row answers "disc_perc" and "disc_value"); nullptr when absent.
    SalesItemDetailsTableViewCell* cellForCode(const QString& code) const;
    SalesmanSelectionView* salesmanSelectionView() const { return m_salesmanSelectionView; }
    XLNLabel* stockItemsLabel() const { return m_stockItemsLabel; }
    XLNLabel* stockSourceLabel() const { return m_stockSourceLabel; }
    NumPadViewController* lastNumPad() const { return m_numPad; }

    // The rows for the document's scenario, view policies and the history flag.
    ModelDataPickerObjectList getDetailsArray();
    // 0 free, 1 locked for good, 2 locked until unlocked.
    int getIsProtectedValueForDocumentViewPolicy(const std::shared_ptr<DocumentViewPolicy>& policy) const;
    // Opens the pad of a row; nullptr when the row takes none.
    NumPadViewController* presentNumPadViewControllerForCell(SalesItemDetailsTableViewCell* cell);
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;
    // After a right unlock password: the remembered row is rebuilt and its pad opens.
    void reloadAndSelectCell();
    void refreshAlertView();
    void reloadDetailsTableView();
    // Commits the working copy; false (the line and the document as they were) when the document refused.
    bool updateOriginPtModel(Error* error = nullptr);
    void didDoneButtonTapped(QObject* sender) override;

    void salesItemDetailsTableViewCellDidCellButtonTapped(SalesItemDetailsTableViewCell* cell, XLNButton* button) override;
    void salesItemDetailsTableViewCellDidDiscLimitButtonTapped(SalesItemDetailsTableViewCell* cell,
                                                               XLNButton* button) override;
    void salesItemDetailsTableViewCellDidUnlockButtonTapped(SalesItemDetailsTableViewCell* cell, XLNButton* button) override;
    void salesItemDetailsTableViewCellDidTapLockedValue(SalesItemDetailsTableViewCell* cell) override;
    // The password prompt of a locked row, with `messageKey` above the field (none: the bare prompt).
    void presentUnlockForCell(SalesItemDetailsTableViewCell* cell);
    void salesmanSelectionViewDidSelectSalesmanForModel(SalesmanSelectionView* view,
                                                        const std::shared_ptr<PersistentRecord>& model) override;
    // The disc-limit screen's choice for the working copy ("disc_limit_policy_data_id", a text): applied
    // when it covers the line, else an alert and the copy as it was.
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController, QObject* button,
                                                              const QVariantMap& userInfo) override;

private:
    // The header's code, description, colour and size.
    QVBoxLayout* buildItemTexts();
    // The stock button with the caption under it that says where its figure comes from.
    QVBoxLayout* buildStockColumn();
    void updateUIViews();
    // The item's picture, else the fallback image.
    void showItemPicture();
    std::shared_ptr<DocumentViewPolicy> policyForRowCode(const QString& code) const;

    QPointer<XLNViewController> m_parentVC;
    std::weak_ptr<TransactionsObject> m_tranObject;
    std::weak_ptr<Pt> m_originPtModel;
    std::shared_ptr<Pt> m_tempPtModel;
    bool m_loadFromHistory = false;
    ModelDataPickerObjectList m_detailsArray;
    std::weak_ptr<ModelDataPickerObject> m_discPickerObject;
    std::shared_ptr<ModelDataPickerObject> m_lastSelectedItemDetailForUnlock;
    ModelDataPickerObjectList m_errorsAndWarnings;
    QList<SalesItemDetailsTableViewCell*> m_cells;
    QPointer<NumPadViewController> m_numPad;

    XLNImageView* m_itemIconImageView = nullptr;
    XLNLabel* m_itemCodeLabel = nullptr;
    XLNLabel* m_itemDescriptionLabel = nullptr;
    QWidget* m_itemDetailsView = nullptr;
    XLNLabel* m_colorLabel = nullptr;
    XLNLabel* m_sizeLabel = nullptr;
    QWidget* m_salesmanSelectionContainerView = nullptr;
    SalesmanSelectionView* m_salesmanSelectionView = nullptr;
    XLNButton* m_stockItemsButton = nullptr;
    XLNLabel* m_stockItemsLabel = nullptr;
    XLNLabel* m_stockSourceLabel = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_alertContainerView = nullptr;
    QVBoxLayout* m_alertLayout = nullptr;
};
