#pragma once

#include "core/Error.h"
#include "retail/checkout/CardRequestStates.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CardApproval;
class CardRequest;
class Ct;
class DatabaseConnection;
class Dt;
class SalesPaymentRows;
class SalesTransactionObject;
class TcpSocketConnectionObject;

// The one writer of the card charges: every move of a request, of an approval and of the payment row an
// approval becomes is decided and written here, from what is stored, whichever screen is open. The exchange
// hands over the terminal's answer, the cashier's taps come from the payment screen, the sale books its
// rows; each is one write, and every open screen hears `saleChanged` and shows the store again.
//
// The terminal's answer is the truth: it is always stored. While its sale is open it replaces what the
// cashier answered for the same request (the row takes the terminal's amount, or goes after a decline);
// after the sale was finished with the cashier's "approved", a different answer is kept for the cashier to
// settle (the request Contested, the terminal's approval Disputed). An approval no open sale will book is
// kept for a refund and the cashier is told at once (`toldCashier`: the owner shows no screen itself).
class CardCharges : public QObject {
    Q_OBJECT
public:
    using Outcome = CardRequestStates::Outcome;

    static CardCharges& shared();

    // ---- The exchange

    // Writes the request before it is sent (nothing is sent without it).
    std::shared_ptr<CardRequest> requestSent(const TcpSocketConnectionObject& object, const QString& payway,
                                             std::optional<qint64> saleMap, const QString& salePda,
                                             const QString& terminal, Error* error = nullptr);
    // The exchange ended before anything went out.
    void nothingSent(const std::shared_ptr<CardRequest>& request);
    // The terminal approved `answer` (its amount unset when unreadable) or declined. Stored before anything
    // shows it; true when the cashier was told of it here (the exchange then adds no message of its own).
    // An approval that could not be stored is kept in this process and shown on the request's row.
    bool terminalApproved(const std::shared_ptr<CardRequest>& request, const TcpSocketConnectionObject& answer);
    bool terminalDeclined(const std::shared_ptr<CardRequest>& request);

    // A start step: the approvals the card answer journal holds (their write failed in an earlier run) are
    // stored; never stops a start.
    bool storeJournaledAnswers(Error* error = nullptr);
    // What the start tells of a card answer journal found cut short.
    static QString journalCutText();

    // ---- The cashier

    // "Approved on the terminal" / "Not approved" on a request without an answer. When the terminal's
    // answer came but could not be stored, that answer is stored instead, whatever was tapped.
    Outcome cashierAnswered(const std::shared_ptr<CardRequest>& request, bool approved, Error* error = nullptr);
    Outcome undoNotApproved(const std::shared_ptr<CardRequest>& request, Error* error = nullptr);
    // Takes the row `row` off the open sale (a row of an approval is settled by hand with it, in one write).
    bool takeRowOff(SalesTransactionObject& sale, SalesPaymentRows& rows, const std::shared_ptr<Ct>& row,
                    Error* error = nullptr);

    // ---- A sale's payment rows

    // Gives every approval waiting for the open sale its row and brings the rows in line with the stored
    // approvals (a row the terminal's answer changed takes its amount, one it withdrew goes); the rows and
    // their links are written in one write, so a refused write leaves nothing half done. An approval the
    // sale cannot take (`handedOver`, nothing left to pay, more than remains, an unknown way) is kept for a
    // refund and the cashier told. False only when the write failed (the rows are then as they were).
    bool takeUp(SalesTransactionObject& sale, SalesPaymentRows& rows, bool handedOver, Error* error = nullptr);

    // Keeps the open sale's rows with it as `rows` holds the cashier's own (cash, other ways, gift-card mirrors)
    // and as the store holds those an approval stands for: a screen's older copy of a card row is never written
    // back, one the terminal changed takes its stored amount, one it withdrew stays gone. One write; `rows`
    // then holds those rows, even when the write failed. False when the store could not be read or written.
    bool keepCashierRows(SalesTransactionObject& sale, SalesPaymentRows& rows, Error* error = nullptr);
    // The same rows taken into `rows` without a write (before they are handed over or counted).
    static bool takeStoredCardRows(SalesTransactionObject& sale, SalesPaymentRows& rows, Error* error = nullptr);

    // The terminal's approval of `request` is a row of `rows` now (a sale paid by it may go on as if Done
    // were tapped; one kept for a refund, or still waiting for its row, is no payment of the sale).
    static bool answerIsRowOf(const std::shared_ptr<CardRequest>& request, const SalesPaymentRows& rows);

    // A charge of the open sale not yet a row: a request without an answer (or said not approved), or an
    // approval waiting for a row it could not be given yet.
    struct Pending {
        std::shared_ptr<CardRequest> request;
        std::shared_ptr<CardApproval> approval;
        bool holdsAmount() const;
        double amount() const;
    };
    // `error` says when they could not be read (what was read is answered all the same, to be shown).
    static QList<Pending> pendingForSale(const std::shared_ptr<Dt>& header, const SalesPaymentRows& rows,
                                         Error* error = nullptr);

    // Inside the sale's own finishing write (a finish step of every sale): the approvals its rows stand for
    // are booked; one still waiting for the sale without a row is kept for a refund and told after the write.
    static bool bookWithSale(DatabaseConnection& db, const std::shared_ptr<Dt>& header,
                             const QList<std::shared_ptr<Ct>>& rows, Error* error = nullptr);

    // ---- The start's list

    // The cashier's answer (`settledAs`: CardRequestStates::RefundedOnTerminal or EnteredByHand) to a charge
    // listed at the start: an approval no sale books, a request sent without an answer whose sale is gone, or
    // a disagreement after a finished sale (the Contested request with the terminal's Disputed approval, both
    // settled in one write). True when it was stored or someone settled it meanwhile.
    bool settleListed(const std::shared_ptr<CardApproval>& approval, const QString& settledAs, Error* error = nullptr);
    bool settleListed(const std::shared_ptr<CardRequest>& request, const QString& settledAs, Error* error = nullptr);

signals:
    // A stored state of a charge of the sale changed.
    void saleChanged(qint64 saleMap, const QString& salePda);
    // What the cashier must be told at once of a charge (an answer that differs from what the screen showed,
    // an approval kept for a refund), as it is stored; shown over whatever screen is up (CardChargeAlerts).
    // `about` names the approval it is about ("map|pda"; empty: none): a later word about the same approval
    // says what is true now, and takes the earlier one's place.
    void toldCashier(const QString& text, const QString& about = {});

private:
    CardCharges() = default;
    void changed(std::optional<qint64> saleMap, const QString& salePda);
    void tell(const QString& text, const QString& about = {});
    // A terminal's answer not stored because the cashier's approval it answers could not be read.
    void tellUnreadApproval(const CardRequest& request, const Error& error);
    // Stores the terminal's approval for `request` as the request's stored state requires; `told` gets the
    // text for the cashier (empty: nothing to tell), `about` the approval it is about.
    bool storeTerminalAnswer(const std::shared_ptr<CardRequest>& request, const TcpSocketConnectionObject* answer,
                             QString* told, QString* about, Error* error);
};
