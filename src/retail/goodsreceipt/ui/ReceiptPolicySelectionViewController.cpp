#include "retail/goodsreceipt/ui/ReceiptPolicySelectionViewController.h"

#include "db/PersistentRecord.h"
#include "retail/goodsreceipt/ReceiptPolicy.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"
#include "retail/goodsreceipt/ui/ReceiptDocSelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kPolicy = QStringLiteral("policy");
const QString kFrom = QStringLiteral("dateFrom");
const QString kTo = QStringLiteral("dateTo");

QDateTime startOfDay(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}
} // namespace

ReceiptPolicySelectionViewController::ReceiptPolicySelectionViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

QList<std::shared_ptr<ReceiptPolicy>> ReceiptPolicySelectionViewController::receiptPolicies()
{
    if (!m_policies)
        m_policies = ReceiptPolicy::fetchReceiptPoliciesForLoggedInStore();
    return *m_policies;
}

void ReceiptPolicySelectionViewController::loadView()
{
    auto* outer = new QVBoxLayout(view());
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(12);

    auto* policyTitle = new XLNLabel(QStringLiteral("labelReceiptPolicy"), view());
    policyTitle->applyThemeFontName(QStringLiteral("fontSmall"));
    outer->addWidget(policyTitle);
    auto* policies = new QWidget(view());
    auto* grid = new QGridLayout(policies);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int index = 0;
    for (const auto& policy : receiptPolicies()) {
        auto* button = new XLNButton(policies);
        button->setText(policy->descr().isEmpty() ? policy->code() : policy->descr());
        button->setProperty("policyCode", policy->code());
        button->setCheckable(true);
        button->setMinimumHeight(56);
        button->applyButtonStyle(XLNButton::Secondary);
        connect(button, &QPushButton::clicked, this, [this, code = policy->code()] { selectPolicyCode(code); });
        grid->addWidget(button, index / 3, index % 3);
        m_policyButtons << button;
        ++index;
    }
    outer->addWidget(policies);
    m_noPolicies = new XLNLabel(QStringLiteral("labelNoResults"), view());
    m_noPolicies->setWordWrap(true);
    m_noPolicies->setVisible(m_policyButtons.isEmpty());
    outer->addWidget(m_noPolicies);

    auto* dates = new QWidget(view());
    auto* dateGrid = new QGridLayout(dates);
    dateGrid->setContentsMargins(0, 0, 0, 0);
    dateGrid->setHorizontalSpacing(16);
    auto makeEdit = [this, dates](const QString& column) {
        auto* edit = new QDateEdit(dates);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setMinimumHeight(56);
        edit->setMinimumWidth(200);
        XLNTheme::applyThemeFontName(edit, QStringLiteral("fontBody"));
        edit->setSpecialValueText(QStringLiteral(" "));
        edit->setMinimumDate(QDate(2000, 1, 1));
        connect(edit, &QDateEdit::dateChanged, this, [this, edit, column](const QDate& date) {
            if (m_refreshing)
                return;
            if (!applyDateForColumn(date, column))
                refreshDates();
            Q_UNUSED(edit);
        });
        return edit;
    };
    m_fromEdit = makeEdit(kFrom);
    m_toEdit = makeEdit(kTo);
    dateGrid->addWidget(new XLNLabel(QStringLiteral("labelFdate"), dates), 0, 0);
    dateGrid->addWidget(new XLNLabel(QStringLiteral("labelTdate"), dates), 0, 1);
    dateGrid->addWidget(m_fromEdit, 1, 0);
    dateGrid->addWidget(m_toEdit, 1, 1);
    outer->addWidget(dates);
    outer->addStretch(1);
}

void ReceiptPolicySelectionViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelAddReceiptTitle"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonNext"));
    rightBarButtonEnable(false);
    // One policy: it is the choice, already applied.
    if (receiptPolicies().size() == 1) {
        selectPolicyCode(receiptPolicies().first()->code());
        m_policyButtons.first()->setEnabled(false);
    } else {
        applyPolicy();
    }
}

void ReceiptPolicySelectionViewController::selectPolicyCode(const QString& code)
{
    bool known = false;
    for (const auto& p : receiptPolicies())
        known = known || p->code() == code;
    m_criteria.insert(kPolicy, known ? code : QString());
    for (XLNButton* b : m_policyButtons)
        b->setChecked(known && b->property("policyCode").toString() == code);
    applyPolicy();
}

void ReceiptPolicySelectionViewController::applyPolicy()
{
    const auto policy = ReceiptPolicy::cachedReceiptPolicyForCode(m_criteria.value(kPolicy).toString());
    if (policy && policy->isFromDocuments()) {
        // By calendar day: "N days back" stays at midnight across a change of summer time.
        const int period = int(policy->def_documents_period().value_or(0));
        m_criteria.insert(kTo, startOfDay(today()));
        m_criteria.insert(kFrom, startOfDay(period > 0 ? today().addDays(-period) : today()));
    } else {
        m_criteria.insert(kFrom, QVariant());
        m_criteria.insert(kTo, QVariant());
    }
    refreshDates();
    rightBarButtonEnable(!m_criteria.value(kPolicy).toString().isEmpty());
}

bool ReceiptPolicySelectionViewController::isDateEditable() const
{
    return m_fromEdit && m_fromEdit->isEnabled();
}

void ReceiptPolicySelectionViewController::refreshDates()
{
    if (!m_fromEdit)
        return;
    m_refreshing = true;
    const bool editable = m_criteria.value(kFrom).toDateTime().isValid();
    for (auto [edit, column] : {std::pair{m_fromEdit, kFrom}, std::pair{m_toEdit, kTo}}) {
        const QDateTime value = m_criteria.value(column).toDateTime();
        edit->setMaximumDate(today());
        edit->setDate(value.isValid() ? value.date() : edit->minimumDate());
        if (edit->isEnabled() != editable)
            edit->setEnabled(editable);
    }
    m_refreshing = false;
}

bool ReceiptPolicySelectionViewController::applyDateForColumn(const QDate& date, const QString& column)
{
    if (!date.isValid() || !m_criteria.value(kFrom).toDateTime().isValid())
        return false;
    const QDate from = column == kFrom ? date : m_criteria.value(kFrom).toDateTime().date();
    const QDate to = column == kTo ? date : m_criteria.value(kTo).toDateTime().date();
    if (from > to || date > today())
        return false;
    m_criteria.insert(column, startOfDay(date));
    return true;
}

void ReceiptPolicySelectionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    const auto policy = ReceiptPolicy::cachedReceiptPolicyForCode(m_criteria.value(kPolicy).toString());
    if (!policy)
        return;
    if (policy->type().value_or(0) == ReceiptPolicy::FromDocuments) {
        auto* next = newFromXib<ReceiptDocSelectionViewController>();
        next->setCriteriaDictionary(m_criteria);
        if (XLNNavigationController* navigation = xlnNavigationController())
            navigation->pushViewController(next);
        else
            delete next;
        return;
    }
    if (policy->type().value_or(0) != ReceiptPolicy::Free)
        return;
    const auto header = ReceiptDocSelectionObject::getReceiptTranMasterForPolicy(policy->code());
    Error error;
    if (!updateModelsArray({header}, &error)) {
        // Nothing was written; the form stays as it was so the user can try again.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    postNotificationNamed(ReceiptTranMasterNewNotif, QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header)));
    didCloseButtonTapped(nullptr);
}
