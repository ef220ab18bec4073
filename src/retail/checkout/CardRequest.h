#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QDateTime>

class CardApproval;
class TcpSocketConnectionObject;

// A card payment sent to the terminal, written down before it is sent: after a kill while the terminal
// worked it tells that the card may have been charged, and its amount stays held until the terminal's
// answer or the cashier settles it.
class CardRequest : public PersistentRecord {
    TAMEIO_RECORD(CardRequest)
public:
    enum State { Sent = 0, Answered = 1, ConfirmedApproved = 2, ConfirmedNotApproved = 3, NotSent = 4, SettledByHand = 5 };

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(dt_map, setDt_map)
    TAMEIO_TEXT(dt_pda, setDt_pda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(payway, setPayway)
    TAMEIO_NUMBER(amount, setAmount)
    TAMEIO_TEXT(terminal, setTerminal)
    TAMEIO_INT(session_number, setSession_number)
    TAMEIO_INT(state, setState)
    TAMEIO_INT(approval_map, setApproval_map)
    TAMEIO_TEXT(approval_pda, setApproval_pda)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)

    // Writes the request of `object` (its amount and reference) for the sale before it is sent; nullptr
    // with the error when it could not be written (then it must not be sent).
    static std::shared_ptr<CardRequest> recordSent(const TcpSocketConnectionObject& object, const QString& payway,
                                                   std::optional<qint64> saleMap, const QString& salePda,
                                                   const QString& terminal, Error* error = nullptr);
    // The terminal answered (`approval`: the approval stored for it, if any).
    bool markAnswered(const std::shared_ptr<CardApproval>& approval, Error* error = nullptr);
    // Nothing reached the terminal: the card cannot have been charged.
    bool markNotSent(Error* error = nullptr);
    // The cashier read the terminal: approved writes an approval of the amount asked, carrying the
    // request's reference, waiting for the sale (so it becomes its row, once); not approved drops it.
    bool settleByCashier(bool approved, Error* error = nullptr);
    // The request's own reference, as the terminal shows it.
    QString referenceText() const;

    // Requests of the sale sent without an answer, oldest first, leaving out those whose exchange still
    // runs in this process (their answer may yet come).
    static QList<std::shared_ptr<CardRequest>> fetchUnansweredForSale(std::optional<qint64> saleMap,
                                                                     const QString& salePda);
    // Every request of this device sent without an answer whose exchange is not running, oldest first;
    // with `saleGone` only those whose sale is no longer parked (no payment screen will ask about them).
    static QList<std::shared_ptr<CardRequest>> fetchUnanswered(bool saleGone = false);
    // One line per request for the cashier: amount, reference, time.
    static QString describe(const QList<std::shared_ptr<CardRequest>>& requests);
    // Marks requests listed for the cashier as settled by hand; true when all were written.
    static bool settleByHand(const QList<std::shared_ptr<CardRequest>>& requests, Error* error = nullptr);

    // The exchanges running in this process, by the request's key.
    static void setRunning(const std::shared_ptr<CardRequest>& request, bool running);
    static bool isRunning(const CardRequest& request);
};
