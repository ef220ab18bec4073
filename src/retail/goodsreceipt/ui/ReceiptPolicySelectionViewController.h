#pragma once

#include "core/GlobalMethods.h"
#include "ui/controls/EditCustomListViewController.h"

#include <QDate>
#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>

class ReceiptPolicy;

// The first step of a new goods receipt, as an edit list over the criteria: the policy (a list row) and, for
// a policy that receives back-office documents, the period of their dates (two date rows). Next saves a free
// receipt at once, or goes on to the documents of the period.
class ReceiptPolicySelectionViewController : public EditCustomListViewController {
    Q_OBJECT
public:
    explicit ReceiptPolicySelectionViewController(QWidget* parent = nullptr);

    // "policy" (code), "dateFrom" and "dateTo" (start-of-day dates; null unless the policy has type 1).
    QVariantMap criteriaDictionary() const { return *m_criteria; }
    QList<std::shared_ptr<ReceiptPolicy>> receiptPolicies();

    // The rows, once built (null before, or when the store has no policy).
    std::shared_ptr<EditTableViewItem> policyItem() const { return m_policyItem; }
    std::shared_ptr<EditTableViewItem> dateFromItem() const { return m_fromItem; }
    std::shared_ptr<EditTableViewItem> dateToItem() const { return m_toItem; }

    // Chooses a policy as the list row's picker does; an unknown code clears the choice.
    void selectPolicyCode(const QString& code);
    // A day chosen on a date row's calendar ("dateFrom" or "dateTo"); false when the date rule refuses it
    // and the row keeps its value.
    bool applyDateForColumn(const QDate& date, const QString& column);
    // For tests: what "today" is (default: the clock's date).
    void setToday(const QDate& today) { m_today = today; }
    QDate today() const { return m_today.isValid() ? m_today : GlobalMethods::now().date(); }

    bool isDateEditable() const { return m_fromItem && !m_fromItem->isDisplayOnly(); }

    void viewDidLoad() override;
    bool shouldBuildEditViewController() override;
    void buildEditViewController() override;
    void didEndBuildEditViewController() override;
    void didDoneButtonTapped(QObject* sender) override;

    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;

private:
    std::shared_ptr<EditTableViewItem> dateItem(const QString& column, const QString& titleKey);
    void applyPolicy();
    void refreshDateRanges();
    void writeDate(const std::shared_ptr<EditTableViewItem>& item, const QVariant& value, bool displayOnly);

    // Shared with the rows: they read and write it.
    std::shared_ptr<QVariantMap> m_criteria;
    std::optional<QList<std::shared_ptr<ReceiptPolicy>>> m_policies;
    std::shared_ptr<EditTableViewItem> m_policyItem;
    std::shared_ptr<EditTableViewItem> m_fromItem;
    std::shared_ptr<EditTableViewItem> m_toItem;
    QDate m_today;
};
