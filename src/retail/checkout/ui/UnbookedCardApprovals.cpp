#include "retail/checkout/ui/UnbookedCardApprovals.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Payway.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

UnbookedCardApprovals::UnbookedCardApprovals(QWidget* parent)
    : XLNViewController(parent)
    , m_hintLabel(new XLNLabel(QStringLiteral("labelCardChargesWithoutSaleHint"), view()))
    , m_rowsLayout(nullptr)
{
    embedContentInScrollArea();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(16);
    m_hintLabel->setWordWrap(true);
    layout->addWidget(m_hintLabel);
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(16);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
    load();
}

bool UnbookedCardApprovals::showIfAny(XLNViewController* vc)
{
    auto* list = newFromXib<UnbookedCardApprovals>();
    if (list->m_rows.isEmpty()) {
        delete list;
        return false;
    }
    TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::Medium, vc);
    return true;
}

void UnbookedCardApprovals::load()
{
    for (const auto& approval : CardApproval::fetchUnbooked())
        addRow(approval, nullptr);
    for (const auto& request : CardRequest::fetchUnanswered(true))
        addRow(nullptr, request);
}

void UnbookedCardApprovals::addRow(const std::shared_ptr<CardApproval>& approval, const std::shared_ptr<CardRequest>& request)
{
    Row row{approval, request};
    row.box = new QWidget(view());
    auto* box = new QVBoxLayout(row.box);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    row.label = new XLNLabel(row.box);
    row.label->setWordWrap(true);
    box->addWidget(row.label);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    row.refunded = new XLNButton(QStringLiteral("buttonCardChargeRefunded"), row.box);
    row.enteredByHand = new XLNButton(QStringLiteral("buttonCardChargeEnteredByHand"), row.box);
    for (XLNButton* button : {row.refunded, row.enteredByHand}) {
        button->setMinimumHeight(56);
        buttons->addWidget(button, 1);
    }
    box->addLayout(buttons);
    m_rowsLayout->addWidget(row.box);
    QWidget* key = row.box;
    connect(row.refunded, &QPushButton::clicked, this, [this, key] { answer(key, CardRequestStates::RefundedOnTerminal); });
    connect(row.enteredByHand, &QPushButton::clicked, this, [this, key] { answer(key, CardRequestStates::EnteredByHand); });
    m_rows.append(row);
}

QString UnbookedCardApprovals::rowText(const Row& row) const
{
    const QString payway = row.approval ? row.approval->payway() : row.request->payway();
    const auto way = Payway::cachedPaywayForCode(payway);
    QString state;
    if (row.request)
        state = QStringLiteral("labelCardChargeListedUnanswered");
    else if (row.approval->state().value_or(0) == CardApproval::Refund)
        state = QStringLiteral("labelCardChargeListedNotTaken");
    else
        state = QStringLiteral("labelCardChargeListedApproved");
    const QString heading = Language::translate(state).arg(way ? Payway::getDescrForPayway(way) : payway);
    if (row.request)
        return heading + QLatin1Char('\n') + CardRequest::describe({row.request});
    // The card by its last digits, spelt out: a list line is read whole, never shortened.
    const CardApproval& a = *row.approval;
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    return heading + QLatin1Char('\n')
        + Language::translate(QStringLiteral("messageCardChargeApprovalLine"))
              .arg(a.refusal() == CardApproval::UnreadableAmount
                       ? QStringLiteral("?")
                       : GlobalFormatters::currencyFormatter().stringFromNumber(a.amount().value_or(0)),
                   orDash(a.cardpan_masked()), orDash(a.auth_code()), orDash(a.rrn()), CardRequest::momentText(a.curdate()));
}

void UnbookedCardApprovals::answer(QWidget* box, const QString& settledAs)
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [box](const Row& r) { return r.box == box; });
    if (it == m_rows.end())
        return;
    Error error;
    const bool stored = it->approval ? CardApproval::settle({it->approval}, &error, settledAs)
                                     : CardRequest::settleByHand({it->request}, &error, settledAs);
    if (!stored) {
        // Not stored: the charge stays listed, here and at the next start.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    it->box->hide();
    it->box->deleteLater();
    m_rows.erase(it);
    if (m_rows.isEmpty())
        closeVC();
}

void UnbookedCardApprovals::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("alertTitleCardApprovalsUnbooked"));
    addNavigationItemType(XLNNavigationItem::Close);
}

void UnbookedCardApprovals::applySkin()
{
    XLNViewController::applySkin();
    for (const Row& row : m_rows) {
        row.label->applyThemeFontName(QStringLiteral("fontBody"));
        for (XLNButton* button : {row.refunded, row.enteredByHand}) {
            button->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
            button->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
        }
    }
}

void UnbookedCardApprovals::applyLanguage()
{
    XLNViewController::applyLanguage();
    for (const Row& row : m_rows)
        row.label->setText(rowText(row));
}

XLNLabel* UnbookedCardApprovals::chargeLabel(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).label : nullptr;
}

XLNButton* UnbookedCardApprovals::refundedButton(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).refunded : nullptr;
}

XLNButton* UnbookedCardApprovals::enteredByHandButton(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).enteredByHand : nullptr;
}
