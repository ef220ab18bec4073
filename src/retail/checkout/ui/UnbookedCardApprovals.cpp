/*
 * Reads the card charges while the screen is being constructed: load() asks for unbooked
 * approvals, unanswered requests and contested requests, and makes a row with buttons of what it
 * could read. showIfAny() then looks at the rows and at the first read error to decide between
 * presenting the screen and deleting it. A tapped button leads to answer(), which stores the
 * answer through CardCharges and only then drops the row; when the last row goes, the screen
 * closes. Label texts and theme come later, from applyLanguage() and applySkin(), which walk the
 * same m_rows.
 */
#include "retail/checkout/ui/UnbookedCardApprovals.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/ReadRefusal.h"
#include "records/Payway.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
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
    // Nested between the hint and the stretch, so rows appended by addRow() stay under the hint
    // and are packed towards the top.
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(16);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
    // Has to come last: addRow() puts its boxes into m_rowsLayout, which is null until the lines
    // above have run.
    load();
}

bool UnbookedCardApprovals::showIfAny(XLNViewController* vc)
{
    // The constructor has already done the reading, so the rows and the error can be judged before
    // anything is shown.
    auto* list = newFromXib<UnbookedCardApprovals>();
    // Copied out because the list may be deleted below while the error is still needed for the
    // alert and the result.
    const Error unread = list->m_unread;
    const bool any = !list->m_rows.isEmpty();
    if (any)
        TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::Medium, vc);
    else
        delete list;
    // Charges that could not be read are said, over what could: silence would pass for "none held".
    if (unread)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(unread, QStringLiteral("alertTitleError"), vc);
    // A failed read with no rows at all still answers true, since the alert was shown.
    return any || unread;
}

void UnbookedCardApprovals::load()
{
    // Keeps the first failure only: if the unbooked and the contested reads both fail, the alert
    // gives the reason of the unbooked one.
    const auto noteUnread = [this](const Error& error) {
        if (!m_unread)
            m_unread = readRefusal(error, QStringLiteral("alertMessageCardChargesListUnread"));
    };
    // A failed read does not end the method. The other sources are still asked, so the charges
    // that can be read are listed.
    const auto unbooked = CardApproval::fetchUnbooked();
    if (unbooked.failed())
        noteUnread(unbooked.error());
    for (const auto& approval : unbooked.valueOrEmpty())
        addRow({approval, nullptr});
    const auto unanswered = CardRequest::fetchUnanswered(true);
    if (unanswered.failed())
        noteUnread(unanswered.error());
    for (const auto& request : unanswered.valueOrEmpty())
        addRow({nullptr, request});
    const auto contested = CardRequest::fetchContested();
    if (contested.failed())
        noteUnread(contested.error());
    for (const auto& request : contested.valueOrEmpty()) {
        // Unread, a terminal's approval would look like a decline and offer no refund: the row waits.
        const auto terminal = CardApproval::fetchDisputedFor(*request, nullptr);
        if (terminal.failed()) {
            noteUnread(terminal.error());
            continue;
        }
        Row row{nullptr, request};
        row.contested = true;
        // What the sale booked is the cashier's approval the request names; unread, the row waits too.
        const auto mine = request->approval_map()
            ? CardApproval::fetchWithKey({*request->approval_map(), request->approval_pda()})
            : Fetched<std::shared_ptr<CardApproval>>::found(nullptr);
        if (mine.failed()) {
            noteUnread(mine.error());
            continue;
        }
        // The approval named by the request comes first; without one the request's own amount is
        // taken, and an unset amount counts as 0. A request for 15.00 that names no approval gives
        // booked = 15.00.
        row.booked = mine.value() ? mine.value()->amount().value_or(0) : request->amount().value_or(0);
        row.terminal = terminal.value();
        addRow(row);
    }
}

// Works on its own copy of the row, fills in the widget pointers and stores that copy in m_rows.
// load() sets either the approval or the request, never both, and answer() relies on this to pick
// what it settles.
void UnbookedCardApprovals::addRow(Row row)
{
    row.box = new QWidget(view());
    auto* box = new QVBoxLayout(row.box);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    row.label = new XLNLabel(row.box);
    row.label->setWordWrap(true);
    box->addWidget(row.label);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    // A decline after the sale took nothing: there is nothing to refund, only the sale's card amount to settle.
    if (!row.contested || row.terminal)
        row.refunded = new XLNButton(QStringLiteral("buttonCardChargeRefunded"), row.box);
    row.enteredByHand = new XLNButton(row.contested ? QStringLiteral("buttonCardChargeSettledWithCustomer")
                                                    : QStringLiteral("buttonCardChargeEnteredByHand"),
                                      row.box);
    for (XLNButton* button : {row.refunded, row.enteredByHand}) {
        if (!button)
            continue;
        button->setMinimumHeight(56);
        buttons->addWidget(button, 1);
    }
    box->addLayout(buttons);
    m_rowsLayout->addWidget(row.box);
    // The buttons remember the box and not an index: answering a row moves up those after it,
    // while the pointer keeps naming the same row.
    QWidget* key = row.box;
    if (row.refunded)
        connect(row.refunded, &QPushButton::clicked, this, [this, key] { answer(key, CardRequestStates::RefundedOnTerminal); });
    connect(row.enteredByHand, &QPushButton::clicked, this, [this, key] { answer(key, CardRequestStates::EnteredByHand); });
    m_rows.append(row);
}

// Picks a heading by the kind of row and puts under it the approval's details, or the request's
// description where there is no approval.
QString UnbookedCardApprovals::rowText(const Row& row) const
{
    const QString payway = row.approval ? row.approval->payway() : row.request->payway();
    const auto way = Payway::cachedPaywayForCode(payway);
    // A payway that is not in the cache is shown by its bare code.
    const QString wayText = way ? Payway::getDescrForPayway(way) : payway;
    const auto money = [](double value) { return GlobalFormatters::currencyFormatter().stringFromNumber(value); };
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    if (row.contested && !row.terminal)
        return Language::translate(QStringLiteral("labelCardChargeListedDeclinedAfterSale")).arg(money(row.booked), wayText)
            + QLatin1Char('\n') + CardRequest::describe({row.request});
    // The approval the line spells out: the terminal's own one of a disagreement, or the listed one.
    const CardApproval* shown = row.contested ? row.terminal.get() : row.approval.get();
    QString state;
    const auto amountOf = [&](const CardApproval& a) {
        // An unreadable amount becomes "?" so that it is not taken for a charge of zero; an amount
        // that is merely unset is printed as 0.
        return a.refusal() == CardApproval::UnreadableAmount ? QStringLiteral("?") : money(a.amount().value_or(0));
    };
    QString heading;
    // Contested rows hold a request too, so they must be tested before the unanswered ones. The
    // later branches may use shown because a row without a request has an approval.
    if (row.contested)
        heading = Language::translate(QStringLiteral("labelCardChargeListedApprovedOther"))
                      .arg(amountOf(*shown), money(row.booked), wayText);
    else if (row.request)
        heading = Language::translate(QStringLiteral("labelCardChargeListedUnanswered")).arg(wayText);
    else if (shown->state().value_or(0) == CardApproval::Refund)
        heading = Language::translate(QStringLiteral("labelCardChargeListedNotTaken")).arg(wayText);
    else
        heading = Language::translate(QStringLiteral("labelCardChargeListedApproved")).arg(wayText);
    // Only an unanswered request gets here without an approval; a contested row the terminal
    // declined has returned above.
    if (!shown)
        return heading + QLatin1Char('\n') + CardRequest::describe({row.request});
    // The card by its last digits, spelt out: a list line is read whole, never shortened.
    const CardApproval& a = *shown;
    return heading + QLatin1Char('\n')
        + Language::translate(QStringLiteral("messageCardChargeApprovalLine"))
              .arg(amountOf(a), orDash(a.cardpan_masked()), orDash(a.auth_code()), orDash(a.rrn()),
                   CardRequest::momentText(a.curdate()));
}

// Looks the row up by its box. A box that is no longer listed is ignored, so a late second click
// on an answered row stores nothing.
void UnbookedCardApprovals::answer(QWidget* box, const QString& settledAs)
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [box](const Row& r) { return r.box == box; });
    if (it == m_rows.end())
        return;
    Error error;
    const bool stored = it->approval ? CardCharges::shared().settleListed(it->approval, settledAs, &error)
                                     : CardCharges::shared().settleListed(it->request, settledAs, &error);
    if (!stored) {
        // Not stored: the charge stays listed, here and at the next start.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    // Hidden at once but deleted later, because this runs inside the clicked signal of a button
    // within the box. The iterator is used up before erase() invalidates it.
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
            if (!button)
                continue;
            button->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
            button->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
        }
    }
}

// The texts mix translated words with amounts and card data, so they are rebuilt from the row on a
// language change. Nothing else here fills the row labels.
void UnbookedCardApprovals::applyLanguage()
{
    XLNViewController::applyLanguage();
    for (const Row& row : m_rows)
        row.label->setText(rowText(row));
}

// An index outside the list gives nullptr. Indexes shift down by one when an earlier row is
// answered.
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
