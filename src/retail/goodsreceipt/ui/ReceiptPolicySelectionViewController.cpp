/*
 * Runs the form that starts a new goods receipt: the user picks a policy and, where it works from
 * documents, a period, and Next either saves a receipt or opens the document list. The rows and
 * this controller share one map, m_criteria, so a value written through a row is at once what the
 * checks and Next read. A change of policy goes through applyPolicy(), which resets both dates,
 * their editability and Next. A change of date must first pass the "should apply" delegate method,
 * and afterwards refreshDateRanges() moves the limits of the calendars.
 */
#include "retail/goodsreceipt/ui/ReceiptPolicySelectionViewController.h"

#include "core/NumberMethods.h"
#include "db/PersistentRecord.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"
#include "retail/goodsreceipt/ui/ReceiptDocSelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPicker.h"

#include <algorithm>

namespace {
// These are at once the column names of the rows and the keys of the map handed to the document
// list, so both sides depend on the spelling.
const QString kPolicy = QStringLiteral("policy");
const QString kFrom = QStringLiteral("dateFrom");
const QString kTo = QStringLiteral("dateTo");

// Dates are kept as local midnight. "dateTo" is therefore the start of the last day, not its end.
QDateTime startOfDay(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}
} // namespace

ReceiptPolicySelectionViewController::ReceiptPolicySelectionViewController(QWidget* parent)
    : EditCustomListViewController(parent)
    , m_criteria(std::make_shared<QVariantMap>())
{
    m_criteria->insert(kPolicy, QString());
    m_criteria->insert(kFrom, QVariant());
    m_criteria->insert(kTo, QVariant());
}

// Fetched on the first call and kept as long as the controller lives. The optional tells "not
// fetched yet" from "fetched, but the store has none", so an empty answer is not asked for again.
QList<std::shared_ptr<ReceiptPolicy>> ReceiptPolicySelectionViewController::receiptPolicies()
{
    if (!m_policies)
        m_policies = ReceiptPolicy::fetchReceiptPoliciesForLoggedInStore();
    return *m_policies;
}

void ReceiptPolicySelectionViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelAddReceiptTitle"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonNext"));
    rightBarButtonEnable(!m_criteria->value(kPolicy).toString().isEmpty());
    // Next waits for a policy: a tap on it before says to choose one, or that the store has none.
    if (XLNButton* next = rightBarButton())
        XLNFadedReason::attach(next, [this] {
            AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                              receiptPolicies().isEmpty() ? QStringLiteral("alertMessageStoreHasNoReceiptPolicy")
                                                                          : QStringLiteral("alertMessageChooseReceiptPolicyFirst"),
                                              this);
        });
}

void ReceiptPolicySelectionViewController::refreshDateRanges()
{
    if (!m_fromItem || !m_toItem)
        return;
    // The calendar fades what the period refuses: a day after today, "from" after "to".
    const QDate from = m_criteria->value(kFrom).toDateTime().date();
    const QDate to = m_criteria->value(kTo).toDateTime().date();
    // With today at 20 May and a period of 1 to 10 May, "from" may go up to 10 May and "to" may
    // lie between 1 and 20 May. Validity is tested before std::min because an invalid QDate sorts
    // before every valid one and would be picked.
    m_fromItem->setDateRange(QDate(), to.isValid() ? std::min(to, today()) : today());
    m_toItem->setDateRange(from, today());
}

bool ReceiptPolicySelectionViewController::shouldBuildEditViewController()
{
    // Without a policy there is nothing to ask: the form stays empty and Next disabled.
    return !receiptPolicies().isEmpty();
}

// Date rows start locked; applyPolicy() opens them through writeDate() once a policy that works
// from documents is chosen.
std::shared_ptr<EditTableViewItem> ReceiptPolicySelectionViewController::dateItem(const QString& column,
                                                                                  const QString& titleKey)
{
    auto item = EditTableViewItem::initWithColumnNameForDictionary(column, m_criteria);
    item->setTitleTranslationKey(titleKey);
    item->setItemType(EditTableViewItem::ItemTypeDate);
    item->setIsDisplayOnly(true);
    item->setIsRequired(true);
    return item;
}

void ReceiptPolicySelectionViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    ModelDataPickerObjectList choices;
    for (const auto& policy : receiptPolicies()) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(policy->code());
        // A policy without a description is listed by its code, so the picker has no blank entry.
        entry->setDescr(policy->descr().isEmpty() ? policy->code() : policy->descr());
        choices << entry;
    }
    m_policyItem = EditTableViewItem::initWithColumnNameForDictionary(kPolicy, m_criteria);
    m_policyItem->setTitleTranslationKey(QStringLiteral("labelReceiptPolicy"));
    m_policyItem->setChoices(choices);
    m_policyItem->setIsDisplayOnly(choices.size() == 1);
    addCellItem(m_policyItem);
    m_fromItem = dateItem(kFrom, QStringLiteral("labelFdate"));
    addCellItem(m_fromItem);
    m_toItem = dateItem(kTo, QStringLiteral("labelTdate"));
    addCellItem(m_toItem);
}

// The policy can only be applied at this point, after the build, because applyPolicy() returns at
// once while either date row is missing.
void ReceiptPolicySelectionViewController::didEndBuildEditViewController()
{
    EditCustomListViewController::didEndBuildEditViewController();
    // One policy: it is the choice, already applied.
    if (receiptPolicies().size() == 1) {
        m_policyItem->setColumnValue(receiptPolicies().first()->code());
        applyPolicy();
    }
}

void ReceiptPolicySelectionViewController::selectPolicyCode(const QString& code)
{
    if (!m_policyItem)
        return;
    std::shared_ptr<ModelDataPickerObject> chosen;
    // Codes must match exactly, and if two entries share a code the last one wins. With no match,
    // chosen stays null and the selection is cleared.
    for (const auto& entry : m_policyItem->choices()) {
        if (entry->code() == code)
            chosen = entry;
    }
    const QList<std::shared_ptr<ModelDataPickerObject>> entries =
        chosen ? QList<std::shared_ptr<ModelDataPickerObject>>{chosen} : QList<std::shared_ptr<ModelDataPickerObject>>{};
    // With a cell on screen the choice goes through its picker, and applyPolicy() is left to the
    // "did apply" delegate method. The path without a cell has to call it itself.
    if (EditTableViewCell* cell = cellForEditTableViewItem(m_policyItem.get())) {
        cell->applyPickerSelection(entries);
        return;
    }
    // Not on screen: the same as the row would do.
    m_policyItem->setColumnValue(chosen ? QVariant(chosen->code()) : QVariant());
    applyPolicy();
}

// Returns false for a column other than the two dates, and for a row that is locked because the
// policy has no period.
bool ReceiptPolicySelectionViewController::applyDateForColumn(const QDate& date, const QString& column)
{
    const auto item = column == kFrom ? m_fromItem : column == kTo ? m_toItem : nullptr;
    if (!item || item->isDisplayOnly())
        return false;
    if (EditTableViewCell* cell = cellForEditTableViewItem(item.get()))
        return cell->applyDatePickerSelection(date);
    // Without a cell nothing else asks the date rule, so it is asked here before the value is
    // written. The model is null because the rows edit a map, not a record.
    const QVariant value = item->valueForInput(date);
    if (!editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, value, item->displayValueForValue(value), column, nullptr, item.get()))
        return false;
    item->setColumnValue(value);
    return true;
}

// Writes without asking the date rule, which lets applyPolicy() replace the two ends one after the
// other. If "to" were still 5 May, a new "from" of 13 May would otherwise be refused. The value is
// set before the cell is touched, so the cell shows the new one; a change of editability needs a
// full reload, otherwise refreshing the text is enough.
void ReceiptPolicySelectionViewController::writeDate(const std::shared_ptr<EditTableViewItem>& item,
                                                     const QVariant& value, bool displayOnly)
{
    item->setColumnValue(value);
    EditTableViewCell* cell = cellForEditTableViewItem(item.get());
    if (item->isDisplayOnly() != displayOnly) {
        item->setIsDisplayOnly(displayOnly);
        if (cell)
            cell->loadWithEditTableViewItem(item);
    } else if (cell) {
        cell->refreshDisplayValue();
    }
}

// Makes the dates and Next follow the policy in the criteria. Days the user had picked are
// overwritten, and any policy that does not work from documents leaves both dates null and locked.
void ReceiptPolicySelectionViewController::applyPolicy()
{
    if (!m_fromItem || !m_toItem)
        return;
    const auto policy = ReceiptPolicy::cachedReceiptPolicyForCode(m_criteria->value(kPolicy).toString());
    if (policy && policy->isFromDocuments()) {
        // By calendar day: "N days back" stays at midnight across a change of summer time.
        const int period = int(policy->def_documents_period().value_or(0));
        // With a period of 7 and today at 20 May, the rows get 13 May and 20 May. A missing, zero
        // or negative period gives today for both.
        writeDate(m_fromItem, startOfDay(period > 0 ? today().addDays(-period) : today()), false);
        writeDate(m_toItem, startOfDay(today()), false);
    } else {
        writeDate(m_fromItem, QVariant(), true);
        writeDate(m_toItem, QVariant(), true);
    }
    rightBarButtonEnable(!m_criteria->value(kPolicy).toString().isEmpty());
    // Comes last because it reads the limits from the dates just written.
    refreshDateRanges();
}

bool ReceiptPolicySelectionViewController::editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    // The base class may refuse first; the date rule only adds to its answer. Columns other than
    // the two dates need nothing more.
    if (!EditCustomListViewController::editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            sender, value, displayValue, column, model, item))
        return false;
    if (column != kFrom && column != kTo)
        return true;
    // The period: from not after to, and neither after today. A refused day leaves the row as it was.
    const QDate date = value.toDateTime().date();
    // An empty date is refused too, so the user cannot clear a date row.
    if (!date.isValid())
        return false;
    // The new day stands in for its own end, and the other end comes from the criteria. With 13 to
    // 20 May stored, "to" may become 13 May, a period of one day, but not 12 May. If the other end
    // is still null, only the limit of today applies.
    const QDate from = column == kFrom ? date : m_criteria->value(kFrom).toDateTime().date();
    const QDate to = column == kTo ? date : m_criteria->value(kTo).toDateTime().date();
    if (from.isValid() && to.isValid() && from > to)
        return false;
    return date <= today();
}

void ReceiptPolicySelectionViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    EditCustomListViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        sender, value, displayValue, column, model, item);
    // Rows are told apart by identity. A new policy resets the whole period, while a new day only
    // moves the limits: "from" at 15 May makes the calendar of "to" begin there.
    if (item == m_policyItem.get())
        applyPolicy();
    else if (m_fromItem && m_toItem)
        refreshDateRanges();
}

void ReceiptPolicySelectionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    const auto policy = ReceiptPolicy::cachedReceiptPolicyForCode(m_criteria->value(kPolicy).toString());
    // An empty or unknown code ends here, with nothing saved and no screen opened.
    if (!policy)
        return;
    if (policy->type().value_or(0) == ReceiptPolicy::FromDocuments) {
        auto* next = newFromXib<ReceiptDocSelectionViewController>();
        // The contents of the map are passed, not the shared pointer, so the next screen is not
        // tied to the rows of this form.
        next->setCriteriaDictionary(*m_criteria);
        // The new controller has no parent yet, so without a navigation controller to take it, it
        // must be deleted here.
        if (XLNNavigationController* navigation = xlnNavigationController())
            navigation->pushViewController(next);
        else
            delete next;
        return;
    }
    // Only a free policy goes on to save a receipt; any other remaining type does nothing.
    if (policy->type().value_or(0) != ReceiptPolicy::Free)
        return;
    const auto header = ReceiptDocSelectionObject::getReceiptTranMasterForPolicy(policy->code());
    Error error;
    if (!updateModelsArray({header}, &error)) {
        // Nothing was written; the form stays as it was so the user can try again.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    // Posted only after the save succeeded, and before the form closes. The cast matters because
    // QVariant keeps the exact pointer type, and a receiver asking for
    // std::shared_ptr<PersistentRecord> would not find a derived one. The header is the only
    // record saved, so no user info goes with it.
    postNotificationNamed(ReceiptTranMasterNewNotif, QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header)));
    didCloseButtonTapped(nullptr);
}
