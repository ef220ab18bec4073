#pragma once

#include "retail/shell/register/CashRegisterTranViewControllerDelegate.h"
#include "retail/shell/register/CashRegisterViewControllerDelegate.h"
#include "ui/XLNTableView.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

class PosTranDetail;
class PosTranMaster;
class QLineEdit;

// The screen on which the cashier opens (mode 0), closes (mode 1) or closes again after an unlock (mode 2)
// the device's register. Its container chooses the mode before the screen loads and is its delegate.
//
// Every save of the screen is one transaction whose record list is rebuilt on each attempt, so a retry after
// a failed save never writes a payment row or a transfer twice.
class CashRegisterViewController : public XLNViewController,
                                   public XLNTableViewDataSource,
                                   public CashRegisterTranViewControllerDelegate,
                                   public NumPadViewControllerDelegate,
                                   public ModelDataPickerViewControllerDelegate,
                                   public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    enum ViewType { OpenViewType = 0, CloseViewType = 1, CloseAgainViewType = 2 };
    // Payment-way types that give the closing sections their titles.
    enum PaywayType { CashPaywayType = 1, CardPaywayType = 2, GiftCardPaywayType = 3 };
    // Menu entries of the closing.
    enum CloseMenuCode { CloseWithoutTransferCode = 0, CloseWithTransferCode = 1 };

    // Row codes of the cash section that are no payment way.
    static inline const QString FixedRowCode = QStringLiteral("fixed");
    static inline const QString RemainingRowCode = QStringLiteral("remaining");
    // The card refunds the cancellations left to be made on the terminal by hand: shown beside the card
    // totals, counted in none.
    static inline const QString HandRefundRowCode = QStringLiteral("handRefund");

    explicit CashRegisterViewController(QWidget* parent = nullptr);
    ~CashRegisterViewController() override;

    int cashRegisterViewType() const { return m_cashRegisterViewType; }
    void setCashRegisterViewType(int type) { m_cashRegisterViewType = type; }
    bool isClosingViewType() const;
    CashRegisterViewControllerDelegate* cashRegisterDelegate() const { return m_cashRegisterDelegate.get(); }
    void setCashRegisterDelegate(CashRegisterViewControllerDelegate* delegate) { m_cashRegisterDelegate = delegate; }

    // The opening the screen works on: a copy of the active one (cleaned of an earlier closing), or a new
    // one; built on first use. A tapped past closing replaces it (the container reads it).
    std::shared_ptr<PosTranMaster> posTranMaster();
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }
    // The amount line the screen writes: the opening amount (mode 0) or the counted cash (modes 1, 2).
    std::shared_ptr<PosTranDetail> posTranDetail() const { return m_posTranDetail; }
    // Opening mode: the newest closed opening of the register, nullptr when there is none.
    std::shared_ptr<PosTranMaster> lastPosTranMaster() const { return m_lastPosTranMaster; }
    // The stated amount (mode 0) or the cash total (modes 1, 2).
    std::optional<double> detailAmountToSet() const { return m_detailAmountToSet; }
    // Opening mode: what the register should hold, as computed at the last refresh.
    std::optional<double> expectedAmount() const { return m_expectedAmount; }
    // Opening mode: the closures listed, newest first.
    QList<std::shared_ptr<PosTranMaster>> closuresArray() const { return m_closuresArray; }
    // Closing modes: rows by payment-way type, and the types in section order.
    QMap<int, QList<QVariantMap>> posTranTableDict() const { return m_posTranTableDict; }
    QList<int> posTranTableKeysArray() const { return m_posTranTableKeysArray; }
    // The records of the last save attempt, in the order they are written.
    RecordList modelsToSaveMutableArray() const { return m_modelsToSaveMutableArray; }
    bool shouldRefreshCashRegisterVC() const { return m_shouldRefreshCashRegisterVC; }

    // Views, for the container and for tests.
    XLNTableView* posTranTableView() const { return m_posTranTableView; }
    XLNButton* cashRegisterActionButton() const { return m_cashRegisterActionButton; }
    XLNLabel* cashRegisterLabel() const { return m_cashRegisterLabel; }
    XLNLabel* cashRegisterDateLabel() const { return m_cashRegisterDateLabel; }
    XLNLabel* cashRegisterTimeLabel() const { return m_cashRegisterTimeLabel; }
    XLNTextField* cashRegisterValueTextField() const { return m_cashRegisterValueTextField; }
    XLNTextField* transactionsStartDateTextField() const { return m_transactionsStartDateTextField; }
    bool isTransactionsDateViewVisible() const;
    // Null once the e-invoicing block was removed (mode 0, or no failed document).
    QWidget* myDataStatusContainerView() const { return m_myDataStatusContainerView; }
    XLNLabel* myDataStatusLabel() const;

    // Host hooks.
    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void viewWillAppear() override;
    // Only marks the screen for a reload at its next appearance; the base is not asked.
    void notificationCenter(const Notification& notification) override;

    // The two fields never start editing: the amount opens the number pad, the date the date picker.
    bool textFieldShouldBeginEditing(QLineEdit* textField);
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

    // The action button: open (mode 0) or close (modes 1, 2).
    void didCashRegisterActionButtonTapped(QObject* sender);
    // The one save of the records in modelsToSaveMutableArray; true when they were written.
    bool didSaveModelsArray();
    void updateCashierRegisterViewForPosTranDetail();

    // Transactions date.
    void presentAvailableDateObjectsArrayForTextField(const QList<QDateTime>& dates, QLineEdit* textField);
    ModelDataPickerObjectList getModelDataPickerObjectsForAvailableDatesArray(const QList<QDateTime>& dates) const;
    // A picked date, or the closing menu's answer.
    void didModelDataPickerDoneButtonTappedWithSelectedItem(
        ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item) override;

    // Closing.
    void checkForModelsToDelete();
    void getPosTranTAbleDictForCloseCashRegister();
    void loadPopoverModelDataPickerMenu();
    void closeCashRegisterWithoutTransfer();
    void closeCashRegisterWithTransfer();
    bool cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        CashRegisterTranViewController* vc, QObject* sender, const RecordList& transferModels,
        std::optional<double> transferValue) override;
    void refreshMyDataStatusView();
    void didMyDataStatusButtonTapped(QObject* sender);

    // Table.
    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

protected:
    // The sales history of the opening: its documents paid with these payment ways (and its cash
    // movements), or those whose e-invoicing failed.
    virtual void pushSalesHistoryForSelectedPaywayArray(const QStringList& paywayCodes);
    virtual void pushSalesHistoryForMyDataStatus();
    void pushSalesHistoryViewController(class SalesHistoryViewController* history);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Closing deletes the device's parked sales: they are listed and the cashier is asked first (false
    // while the question is up).
    bool askBeforeDeletingParkedSales();
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    void refreshCashRegisterVC();
    void refreshTransactionsDateView();
    void refreshOpeningClosures();
    void openCashRegister();
    // Settings checks: false (with the error) when the payment row of an opening or a transfer cannot be made.
    bool checkOpenSettings(Error* error) const;
    bool checkCloseSettings(Error* error) const;
    // The opening's values a closing writes: those of the clean-up and the closing mark.
    void preparePosTranMasterForClosing();
    bool saveClosingWithModels(const RecordList& extraModels);
    // Whether the closing's figures were read (reading the sums again when they were not); says why not.
    bool closingFiguresRead();
    // Whether the card charges the parked sales hold were read (kept for after the save); says why not.
    bool parkedCardChargesRead();
    // After a saved closing; answers the resume flag.
    bool completeClosingAfterSave();
    void showErrorAlert(const Error& error);
    QList<QVariantMap> rowsForSection(int section) const;
    void removeMyDataStatusContainerView();
    // The blocks of the screen, top down: the register with its amount, the e-invoicing status, the date.
    XLNView* buildCashRegisterView();
    XLNView* buildMyDataStatusView();
    XLNView* buildTransactionsDateView();

    int m_cashRegisterViewType = OpenViewType;
    DelegatePointer<CashRegisterViewControllerDelegate> m_cashRegisterDelegate;
    std::shared_ptr<PosTranMaster> m_posTranMaster;
    std::shared_ptr<PosTranMaster> m_lastPosTranMaster;
    std::shared_ptr<PosTranDetail> m_posTranDetail;
    std::optional<double> m_detailAmountToSet;
    std::optional<double> m_expectedAmount;
    QList<std::shared_ptr<PosTranMaster>> m_closuresArray;
    QMap<int, QList<QVariantMap>> m_posTranTableDict;
    QList<int> m_posTranTableKeysArray;
    RecordList m_modelsToSaveMutableArray;
    // Rows of an earlier closing whose deletion failed when the screen was built; the closing deletes them.
    RecordList m_modelsToDeleteOnClosing;
    bool m_cleanUpRemovedSignature = false;
    // The failures of the reads a closing is made of; a closing is refused while one is set.
    Error m_earlierClosingUnread;
    Error m_closingSumsUnread;
    Error m_openingFiguresUnread;
    // The cashier agreed that the closing deletes the parked sales listed to them.
    bool m_parkedDeletionAgreed = false;
    // The parked sales the closing deletes hold card charges, as read before the closing was let go.
    bool m_closingDropsCardCharges = false;
    bool m_shouldRefreshCashRegisterVC = true;

    XLNView* m_cashRegisterView = nullptr;
    XLNLabel* m_cashRegisterLabel = nullptr;
    XLNLabel* m_cashRegisterDateLabel = nullptr;
    XLNImageView* m_cashRegisterDateImageView = nullptr;
    XLNLabel* m_cashRegisterTimeLabel = nullptr;
    XLNImageView* m_cashRegisterTimeImageView = nullptr;
    XLNTextField* m_cashRegisterValueTextField = nullptr;
    QPointer<XLNView> m_myDataStatusContainerView;
    XLNLabel* m_myDataStatusTitleLabel = nullptr;
    XLNLabel* m_myDataStatusLabel = nullptr;
    XLNImageView* m_arrowImageView = nullptr;
    XLNButton* m_myDataStatusButton = nullptr;
    XLNView* m_transactionsDateView = nullptr;
    XLNLabel* m_transactionsStartDateLabel = nullptr;
    XLNTextField* m_transactionsStartDateTextField = nullptr;
    XLNImageView* m_transactionsDateUnlockImageView = nullptr;
    XLNTableView* m_posTranTableView = nullptr;
    XLNButton* m_cashRegisterActionButton = nullptr;
};
