#include "retail/checkout/ui/SalesPaymentViewController.h"

#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Dt.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QtDebug>

#include <algorithm>

// The payment screen's card charges: the exchange it starts on the terminal and the charges it shows, as
// CardCharges stores them. The screen decides nothing about a charge: it hands taps and answers on.

bool SalesPaymentViewController::hasUnansweredCardRequest() const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [](const CardCharges::Pending& p) { return p.holdsAmount(); });
}

QList<std::shared_ptr<CardRequest>> SalesPaymentViewController::listedCardRequests() const
{
    QList<std::shared_ptr<CardRequest>> requests;
    for (const auto& pending : m_pending) {
        if (pending.request)
            requests.append(pending.request);
    }
    return requests;
}

bool SalesPaymentViewController::readCardCharges(Error* error)
{
    const auto sale = salesTranObject();
    const auto header = m_rows.header();
    if (!sale || !header || header->isFinalized())
        return true;
    // The store decides what becomes a row; a refused write leaves the charge pending, shown below. Not read,
    // an approval the terminal gave is neither a row nor pending: what remains would leave it out.
    Error unread;
    CardCharges::shared().takeUp(*sale, m_rows, m_handedOver, &unread);
    // Should that write have failed, the card rows shown and counted are still the store's, not this copy.
    Error storedUnread;
    if (!m_handedOver && !CardCharges::takeStoredCardRows(*sale, m_rows, &storedUnread) && !unread)
        unread = storedUnread;
    Error pendingUnread;
    m_pending = m_handedOver ? QList<CardCharges::Pending>() : CardCharges::pendingForSale(header, m_rows, &pendingUnread);
    if (pendingUnread && !unread)
        unread = pendingUnread;
    double held = 0;
    for (const auto& pending : m_pending) {
        if (pending.holdsAmount())
            held = withRoundedDouble(held + pending.amount());
    }
    m_rows.setPendingValue(held);
    if (unread)
        qWarning().noquote() << "card charges of the sale not read:" << unread.errorMessage() << unread.detail();
    // What remains is shown without what the terminal may hold for the sale: said in words once, when the read
    // starts failing (Done, which asks with `error`, says it its own way and refuses).
    const bool toldBefore = m_cardChargesUnread;
    m_cardChargesUnread = bool(unread);
    if (unread && !toldBefore && !error) {
        const QString text = Language::translate(QStringLiteral("alertMessageCardChargesUnread"))
                                 .arg(unread.errorMessage());
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleCardPayment"),
                                                  text, this);
            },
            Qt::QueuedConnection);
    }
    setError(error, unread);
    return !unread;
}

void SalesPaymentViewController::showStoredCardState()
{
    if (!m_rows.header() || isFinalized())
        return;
    paymentRows();
    readCardCharges();
    keepRowsWithSale();
    checkBottomViewStatusForSumAndCashValue(std::nullopt);
    // The cells are the table's, and the tap that led here may come from one of them.
    QMetaObject::invokeMethod(this, [this] { reloadRows(); }, Qt::QueuedConnection);
}

void SalesPaymentViewController::answerCardRequest(const std::shared_ptr<CardRequest>& request,
                                                   SalesCardRequestCell::Answer answer)
{
    if (!request || isFinalized() || m_handedOver)
        return;
    Error error;
    CardCharges& charges = CardCharges::shared();
    const CardCharges::Outcome outcome = answer == SalesCardRequestCell::Answer::Undo
        ? charges.undoNotApproved(request, &error)
        : charges.cashierAnswered(request, answer == SalesCardRequestCell::Answer::Approved, &error);
    // Failed: the row stays as it was (nothing was written). Taken: the terminal or another screen settled
    // it first; the list shows what is stored now either way.
    if (outcome == CardCharges::Outcome::Failed)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
    showStoredCardState();
}

SalesCardRequestCell* SalesPaymentViewController::cellForCardRequest(const std::shared_ptr<CardRequest>& request) const
{
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).request && m_pending.at(i).request->isEqualToRecord(*request)) {
            return qobject_cast<SalesCardRequestCell*>(
                m_paywayTableView->cellForRowAtIndexPath({0, int(m_rows.rows().size()) + i}));
        }
    }
    return nullptr;
}

void SalesPaymentViewController::cardChargesChanged(qint64 saleMap, const QString& salePda)
{
    const auto header = m_rows.header();
    if (!header || header->map() != saleMap || header->pda() != salePda || m_handedOver || isFinalized())
        return;
    showStoredCardState();
}

// ---- Card payments on the terminal

SalesCardPaywayViewController* SalesPaymentViewController::openCardPaywayForPayway(const std::shared_ptr<Payway>& payway)
{
    auto* card = newFromXib<SalesCardPaywayViewController>();
    card->loadWithRemainingValueAndPayway(m_rows.remainingValue(), payway);
    card->setSalesCardPaywayVCDelegate(this);
    TopContainerViewController::presentVCWithSizeFromVC(card, TopContainerViewController::NarrowTall, this);
    return card;
}

void SalesPaymentViewController::salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(
    SalesCardPaywayViewController* vc, QObject* sender, double cardPayValue, const std::shared_ptr<Payway>& payway)
{
    Q_UNUSED(vc); Q_UNUSED(sender);
    // The cashier cannot leave while the terminal works; every wait of the client is bounded.
    m_waitingForTerminal = true;
    XLNProgressHUD::showHUDAddedTo(this, QStringLiteral("progressCardTerminal"));
    leftBarButtonEnable(false);
    // The client of an earlier request keeps running on its own until it ends: its answer still counts.
    m_socketConnectionMethods = TcpSocketConnectionMethods::newClient();
    m_socketConnectionMethods->setSocketConnectionMethodsDelegate(this);
    TcpSocketConnectionMethods* client = m_socketConnectionMethods;
    connect(client, &TcpSocketConnectionMethods::finished, this, [this] { showStoredCardState(); });
    m_socketConnectionMethods->createTcpSocketConnectionForTransactionObjectWithPaywayAndRemainingValue(
        salesTranObject(), payway, withRoundedDouble(cardPayValue));
    // The request is written before it goes out: from now on it is a row of the list until it is settled.
    if (m_waitingForTerminal)
        showStoredCardState();
}

void SalesPaymentViewController::endWaitingForTerminal(TcpSocketConnectionMethods* client)
{
    // Only the latest request holds the screen; a late answer to an earlier one leaves it as it is.
    if (client != m_socketConnectionMethods.data() || !m_waitingForTerminal)
        return;
    m_waitingForTerminal = false;
    XLNProgressHUD::hideHUDForView(this);
    leftBarButtonEnable(true);
}

void SalesPaymentViewController::tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
    TcpSocketConnectionMethods* client, const TcpSocketConnectionObject& object, const std::shared_ptr<Payway>& payway,
    const Error& error)
{
    Q_UNUSED(object); Q_UNUSED(payway);
    endWaitingForTerminal(client);
    // The answer ends the exchange the alert was about.
    if (m_noAnswerAlert)
        m_noAnswerAlert->dismissWithoutAnswer();
    // What the answer made of the charge is stored already (CardCharges): the screen shows it.
    if (error)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleCardPayment"), this);
    showStoredCardState();
    // This answer became the row that paid what remained: the sale goes on as if Done was tapped. An
    // approval kept for a refund pays nothing, whatever else paid the sale meanwhile: Done stays the cashier's.
    if (!error && client && client == m_socketConnectionMethods.data() && !m_handedOver && !isFinalized()
        && withRoundedDouble(m_rows.remainingValue()) == 0 && !hasUnansweredCardRequest()
        && CardCharges::answerIsRowOf(client->cardRequest(), m_rows))
        didDoneButtonTapped(nullptr);
}

void SalesPaymentViewController::tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client,
                                                                                const Error& error)
{
    endWaitingForTerminal(client);
    showStoredCardState();
    if (!error)
        return;
    if (client && client->wasRequestSent() && error.code() == 0) {
        // The request reached the terminal and no answer came: the card may have been charged. Say so, and
        // keep listening: a late answer still becomes a row.
        m_noAnswerAlert = AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleCardPayment"),
            Language::translate(error.messageTranslationKey()) + QStringLiteral("\n\n")
                + Language::translate(QStringLiteral("alertMessageCardOutcomeUnknown")),
            this);
        return;
    }
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleCardPayment"), this);
}
