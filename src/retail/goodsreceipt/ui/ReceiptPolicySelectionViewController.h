#pragma once

#include "ui/XLNViewController.h"

#include <QDate>
#include <QList>
#include <QVariantMap>

#include <memory>

class QDateEdit;
class QGridLayout;
class ReceiptPolicy;

// The first step of a new goods receipt: the policy and, for a policy that receives back-office documents,
// the period of their dates. Next saves a free receipt at once, or goes on to the documents of the period.
class ReceiptPolicySelectionViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit ReceiptPolicySelectionViewController(QWidget* parent = nullptr);

    // "policy" (code), "dateFrom" and "dateTo" (start-of-day dates; null unless the policy has type 1).
    QVariantMap criteriaDictionary() const { return m_criteria; }
    QList<std::shared_ptr<ReceiptPolicy>> receiptPolicies();

    // Chooses a policy as a tap on its row does; an unknown code clears the choice.
    void selectPolicyCode(const QString& code);
    // The date rule: a from date after the to date, or any date after today, is refused (false) and the
    // field keeps its value.
    bool applyDateForColumn(const QDate& date, const QString& column);
    // For tests: what "today" is (default: the clock's date).
    void setToday(const QDate& today) { m_today = today; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    bool isDateEditable() const;
    QList<XLNButton*> policyButtons() const { return m_policyButtons; }

    void loadView() override;
    void viewDidLoad() override;
    void didDoneButtonTapped(QObject* sender) override;

private:
    void applyPolicy();
    void refreshDates();

    QVariantMap m_criteria;
    std::optional<QList<std::shared_ptr<ReceiptPolicy>>> m_policies;
    QList<XLNButton*> m_policyButtons;
    QDateEdit* m_fromEdit = nullptr;
    QDateEdit* m_toEdit = nullptr;
    XLNLabel* m_noPolicies = nullptr;
    QDate m_today;
    bool m_refreshing = false;
};
