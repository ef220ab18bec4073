#pragma once

#include "app/UserLoginViewController.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "retail/shell/startup/SalesReportInfoObject.h"
#include "retail/shell/startup/SalesmanCollectionViewCell.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QSize>
#include <QStringList>

#include <memory>

class Attendance;
class AttendanceSalesman;
class Iuser;
class QVBoxLayout;
class UserProfilePhotoObject;

// The cashier's start-up screen behind the main screen's user badge: the cashier's shift and register,
// the running totals of the register opening, and the salesmen working at the counter. Everything shown
// is derived again from the current attendance and the retail globals; the screen keeps no state of its own.
class UserStartupRTViewController : public XLNViewController,
                                    public XLNTableViewDataSource,
                                    public XLNCollectionViewDataSource,
                                    public CashierProfileTableViewCellDelegate,
                                    public SalesmanCollectionViewCellDelegate,
                                    public UserLoginViewControllerDelegate,
                                    public AlertControllerMethodsDelegate,
                                    public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:

    explicit UserStartupRTViewController(QWidget* parent = nullptr);
    ~UserStartupRTViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void notificationCenter(const Notification& notification) override;

    // The screen's title: the store's name, then " - " and the device's register name when it has one.
    static QString getTitleDescription();

    // ---- the cashier area
    // Rebuilds the cashier area (or the add-cashier button) and the totals.
    virtual void refreshCashierView();
    void refreshCashierDetailsTableView();
    // Makes a login's attendance current; starts (stores) it only when no cashier shift is active, it is new
    // and its user is a cashier. Users other than types 2 and 3 get nothing.
    void checkAndStartShiftForAttendance(const std::shared_ptr<Attendance>& attendance);
    // Opens the retail login sheet to log in a cashier; answers the sheet.
    XLNViewController* didAddCashierButtonTapped(QObject* sender);

    void cashierProfileTableViewCellDidStartShiftButtonTapped(CashierProfileTableViewCell* cell,
                                                              XLNButton* button) override;
    void cashierProfileTableViewCellDidEndShiftButtonTapped(CashierProfileTableViewCell* cell,
                                                            XLNButton* button) override;
    void cashierProfileTableViewCellDidChangeChashierButtonTapped(CashierProfileTableViewCell* cell,
                                                                  XLNButton* button) override;
    void cashierProfileTableViewCellDidOpenCashRegisterButtonTapped(CashierProfileTableViewCell* cell,
                                                                    XLNButton* button) override;
    void cashierProfileTableViewCellDidCloseCashRegisterButtonTapped(CashierProfileTableViewCell* cell,
                                                                     XLNButton* button) override;
    void cashierProfileTableViewCellDidTapFadedButton(CashierProfileTableViewCell* cell, XLNButton* button) override;
    // A faded way to the shift or the register: the shift belongs to another user, or the register is open.
    void sayWhyCashierRowIsFaded(CashierProfileTableViewCell* cell);
    // The question of another user's shift answered: Yes opens the login. False for any other alert.
    bool answerOtherCashierAlert(int actionType, const QString& titleKey);
    void userLoginViewControllerDidLoginWithAttendance(UserLoginViewController* login,
                                                       std::shared_ptr<Attendance> attendance) override;

    // ---- the salesmen area
    void refreshActiveSalesmenView();
    void refreshSalesmanAttendances();
    void refreshCashierSalesmanView();
    void refreshSalesmenView();
    // One save for the users that have no active attendance yet; the first new one becomes the selected
    // salesman. Answers whether anything was saved.
    bool addNewAttendanceSalesmanForIusers(const QList<std::shared_ptr<Iuser>>& iusers);
    // Finishes the attendance now and drops it from the active list. A failed save leaves it as it was
    // and says why.
    bool closeSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance);
    void removeSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance);
    // Opens the salesman picker (several at once); answers it.
    XLNViewController* didAddSalesmanButtonTapped(QObject* sender);
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                  const ModelDataPickerObjectList& items) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void salesmanCollectionViewCellDidCloseShiftButtonTapped(SalesmanCollectionViewCell* cell,
                                                             XLNButton* button) override;
    void salesmanCollectionViewCellDidSelectAttendanceSalesman(SalesmanCollectionViewCell* cell) override;
    // A tile's photo changed: the cashier's photo follows when it is the same user.
    void shouldRefreshAttendanceWithUserProfilePhotoForIuser(const QString& iuserCode) override;

    // ---- lists
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    // Cashier rows share the table's height in two, totals rows in as many as there are.
    int tableViewHeightForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) const;
    int collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section) override;
    XLNCollectionViewCell* collectionViewCellForItemAtIndexPath(XLNCollectionView* collectionView,
                                                                const XLNIndexPath& indexPath) override;

    // Views, for the layout's owners and for tests.
    XLNView* cashierInfoView() const { return m_cashierInfoView; }
    XLNButton* addCashierButton() const { return m_addCashierButton; }
    XLNTableView* cashierAttendanceTableView() const { return m_cashierAttendanceTableView; }
    XLNTableView* cashierDetailsTableView() const { return m_cashierDetailsTableView; }
    XLNButton* addSalesmanButton() const { return m_addSalesmanButton; }
    XLNLabel* salesmanStartDateLabel() const { return m_salesmanStartDateLabel; }
    XLNCollectionView* salesmanCollectionView() const { return m_salesmanCollectionView; }
    XLNButton* cashierUserButton() const { return m_cashierUserButton; }
    UserProfilePhotoObject* cashierUserProfilePhotoObject() const { return m_cashierUserProfilePhotoObject; }
    XLNLabel* cashierNameLabel() const { return m_cashierNameLabel; }
    QStringList cashierAttendanceArray() const { return m_cashierAttendanceArray; }
    QList<SalesReportInfoObject> cashierDetailsArray() const { return m_cashierDetailsArray; }
    QList<std::shared_ptr<AttendanceSalesman>> salesmanAttendancesArray() const { return m_salesmanAttendancesArray; }

protected:
    void applySalesmanItemSize();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The areas of the screen, top down: the cashier (their profile and rows, or the add button), the
    // opening's totals, the salesmen (a header row and their tiles).
    XLNView* buildCashierView();
    XLNView* buildCashierInfoView();
    XLNView* buildCashierDetailsView();
    void addSalesmenArea(QVBoxLayout* root);
    void presentCashRegisterContainerWithType(int cashRegisterViewType);
    void showSaveError(const Error& error);
    void relayoutTableRows(XLNTableView* tableView);

    XLNView* m_cashierView = nullptr;
    XLNLabel* m_cashierLabel = nullptr;
    XLNView* m_cashierMainView = nullptr;
    XLNView* m_cashierInfoView = nullptr;
    XLNView* m_cashierProfileView = nullptr;
    XLNButton* m_cashierUserButton = nullptr;
    UserProfilePhotoObject* m_cashierUserProfilePhotoObject = nullptr;
    XLNLabel* m_cashierNameLabel = nullptr;
    XLNTableView* m_cashierAttendanceTableView = nullptr;
    XLNButton* m_addCashierButton = nullptr;
    XLNView* m_cashierDetailsView = nullptr;
    XLNLabel* m_detailsLabel = nullptr;
    XLNTableView* m_cashierDetailsTableView = nullptr;
    XLNImageView* m_salesManImageView = nullptr;
    XLNLabel* m_salesmanStartDateLabel = nullptr;
    XLNButton* m_addSalesmanButton = nullptr;
    XLNCollectionView* m_salesmanCollectionView = nullptr;

    QStringList m_cashierAttendanceArray;
    QList<SalesReportInfoObject> m_cashierDetailsArray;
    QList<std::shared_ptr<AttendanceSalesman>> m_salesmanAttendancesArray;
    QSize m_lastTableviewSize;
    QSize m_lastCashierDetailsTableViewSize;
};
