// The salesmen area of the start-up screen: the tiles of the active salesman attendances, adding
// attendances for chosen salesmen, closing one after a confirmation, and picking the selected salesman.
#include "retail/shell/startup/UserStartupRTViewController.h"

#include "core/GlobalMethods.h"
#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/CashierShiftSwitches.h"
#include "retail/sale/ui/lines/SalesmanSelectionTableViewCell.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QSet>

namespace {

// The title key doubles as the identity of the question: the alert handler below knows its answer
// by comparing this key.
const QString kCloseSalesmanAlertTitle = QStringLiteral("alertTitleCloseSalesmanAttendance");

} // namespace

// The order matters: the array is taken from the globals first, because reloading the tiles counts
// and builds them from that array.
void UserStartupRTViewController::refreshActiveSalesmenView()
{
    refreshSalesmanAttendances();
    refreshCashierSalesmanView();
    refreshSalesmenView();
}

// The tiles are served from this member, not from the globals, so the count and the cells agree
// with each other until the next refresh.
void UserStartupRTViewController::refreshSalesmanAttendances()
{
    m_salesmanAttendancesArray = GlobalsRetail::activeSalesmanAttendancesArray();
}

void UserStartupRTViewController::refreshCashierSalesmanView()
{
    // The cashier's own salesman attendance is one of the tiles, never shown in the cashier area.
    static_assert(!CashierSalesmanShiftOnCashierView);
    if (m_salesmanStartDateLabel)
        m_salesmanStartDateLabel->setText(QString());
}

void UserStartupRTViewController::refreshSalesmenView()
{
    if (m_salesmanCollectionView)
        m_salesmanCollectionView->reloadData();
}

int UserStartupRTViewController::collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section)
{
    Q_UNUSED(section);
    return collectionView == m_salesmanCollectionView ? static_cast<int>(m_salesmanAttendancesArray.size()) : 0;
}

XLNCollectionViewCell* UserStartupRTViewController::collectionViewCellForItemAtIndexPath(
    XLNCollectionView* collectionView, const XLNIndexPath& indexPath)
{
    // An index past the end of the array gives no cell.
    if (collectionView != m_salesmanCollectionView || indexPath.item() >= m_salesmanAttendancesArray.size())
        return nullptr;
    auto* cell = newFromXib<SalesmanCollectionViewCell>();
    cell->setDelegate(this);
    cell->setAttendanceSalesman(m_salesmanAttendancesArray.at(indexPath.item()));
    return cell;
}

// Opens the picker and returns at once; the attendances are made later, when Done reaches
// didModelDataPickerDoneButtonTappedWithSelectedItemsArray. The sender must be the add-salesman
// button for that handler to accept the choice.
XLNViewController* UserStartupRTViewController::didAddSalesmanButtonTapped(QObject* sender)
{
    RecordList rows;
    for (const auto& iuser : Iuser::fetchAvailableSalesmanIusers())
        rows.append(iuser);
    // The picker goes by the class name of AttendanceSalesman although its rows are Iuser records;
    // the Done handler therefore reads the chosen items back as Iuser.
    auto modelDataPicker = ModelDataPicker::initWithPickerClassNameAndResultsArray(
        AttendanceSalesman::staticRecordClass().className, rows);
    modelDataPicker->setTitleTranslationKey(QStringLiteral("labelSelectSalesman"));
    modelDataPicker->setRowHeight(65);
    modelDataPicker->setCellFactory([] { return new SalesmanSelectionTableViewCell; });

    auto* picker = newFromXib<ModelDataPickerTableViewController>();
    // The sender travels with the picker, so that the Done handler can tell which button opened
    // it.
    picker->setUserInfoObject(QVariant::fromValue(sender));
    picker->setDelegate(this);
    picker->setShouldShowHideSearchForResultsCount(true);
    picker->setModelDataPicker(modelDataPicker);
    picker->setAllowsMultipleSelection(true);
    picker->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                         QStringLiteral("buttonDone"));
    picker->addNavigationItemType(XLNNavigationItem::Close);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::AlmostFull,
                                                                  this);
    return picker;
}

void UserStartupRTViewController::didModelDataPickerDoneButtonTappedWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    // A picker opened from anything but the add-salesman button is ignored here, as is a Done with
    // nothing chosen.
    if (!picker || items.isEmpty() || picker->userInfoObject().value<QObject*>() != m_addSalesmanButton)
        return;
    QList<std::shared_ptr<Iuser>> iusers;
    for (const auto& item : items) {
        // Items that carry no Iuser are left out rather than failing the whole choice.
        if (const auto iuser = item ? item->objectRecord<Iuser>() : nullptr)
            iusers.append(iuser);
    }
    addNewAttendanceSalesmanForIusers(iusers);
}

// Makes one attendance for each user who has none yet, saves them together and selects the first.
// Returns true only when something was saved. With A active and the list A, B, B, the set starts
// as {A}: A is skipped, B is added, the second B is found in the set, and one attendance results.
bool UserStartupRTViewController::addNewAttendanceSalesmanForIusers(const QList<std::shared_ptr<Iuser>>& iusers)
{
    QSet<QString> taken;
    for (const auto& active : GlobalsRetail::activeSalesmanAttendancesArray())
        taken.insert(active->iuser());

    AttendanceSalesmanList added;
    RecordList toSave;
    for (const auto& iuser : iusers) {
        if (!iuser || iuser->code().isEmpty() || taken.contains(iuser->code()))
            continue;
        // Entering the code at once also catches a user who stands twice in the same list.
        taken.insert(iuser->code());
        auto attendance = AttendanceSalesman::initWithDefaultValues();
        attendance->setIuser(iuser->code());
        added.append(attendance);
        toSave.append(attendance);
    }
    if (added.isEmpty())
        return false;

    Error error;
    // The save comes before any change to the globals: when it fails, the active list and the
    // selected salesman stay as they were.
    if (!updateModelsArray(toSave, &error)) {
        showSaveError(error);
        return false;
    }
    GlobalsRetail::applySalesmanAttendance(added.first());
    if (GlobalsRetail* globals = GlobalsRetail::sharedGlobalsRetail())
        globals->addActiveSalesmanAttendances(added);
    // Last, since it reads back the list that the globals have just been given.
    refreshActiveSalesmenView();
    return true;
}

void UserStartupRTViewController::salesmanCollectionViewCellDidCloseShiftButtonTapped(SalesmanCollectionViewCell* cell,
                                                                                      XLNButton* button)
{
    Q_UNUSED(button);
    // The tile holds its attendance weakly, so it may be gone by the time of the tap; then there
    // is nothing to ask about.
    const auto attendance = cell ? cell->attendanceSalesman() : nullptr;
    if (!attendance)
        return;
    // The attendance rides in the alert's info and is closed only on Yes. It is wrapped as a
    // PersistentRecord pointer, and the handler must unwrap that same type, since QVariant would
    // otherwise give back an empty pointer.
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, kCloseSalesmanAlertTitle,
                                      QStringLiteral("alertMessageCloseSalesmanAttendance"), this,
                                      QVariant::fromValue(std::shared_ptr<PersistentRecord>(attendance)));
}

// Receives the answers to the alerts this screen raises and sorts them by title key.
void UserStartupRTViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // The questions about another cashier's shift are used up here whatever the answer, so No to
    // them goes no further either.
    if (answerOtherCashierAlert(actionType, titleKey))
        return;
    if (titleKey != kCloseSalesmanAlertTitle || actionType != AlertControllerMethods::ActionYes)
        return;
    const auto attendance =
        std::dynamic_pointer_cast<AttendanceSalesman>(info.value<std::shared_ptr<PersistentRecord>>());
    if (attendance)
        closeSalesmanAttendance(attendance);
}

// Stamps the finish time and saves it; the tile goes only after the save succeeded. Ending a
// cashier's shift also comes through here, for the cashier's own salesman attendance.
bool UserStartupRTViewController::closeSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    if (!attendance)
        return false;
    attendance->setFinish(GlobalMethods::now());
    attendance->prepareUpdate();
    Error error;
    if (!updateModelsArray({attendance}, &error)) {
        // Still open, in memory as in the database.
        attendance->resetToOriginalRecord();
        showSaveError(error);
        return false;
    }
    removeSalesmanAttendance(attendance);
    return true;
}

// Expects an attendance whose finish is already saved: nothing is written here. The globals drop
// it and settle their list before the screen reads that list again.
void UserStartupRTViewController::removeSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    GlobalsRetail::removeActiveSalesmanAttendance(attendance);
    if (GlobalsRetail* globals = GlobalsRetail::sharedGlobalsRetail())
        globals->refreshActiveSalesmanAttendancesAndSelectNewAttendance(true);
    refreshActiveSalesmenView();
}

void UserStartupRTViewController::salesmanCollectionViewCellDidSelectAttendanceSalesman(SalesmanCollectionViewCell* cell)
{
    if (!cell)
        return;
    GlobalsRetail::applySalesmanAttendance(cell->attendanceSalesman());
    // Only the selection changed, not the list, so the tiles are rebuilt from the array already
    // held.
    refreshSalesmenView();
}
