#pragma once

#include "db/DatabaseConnection.h"
#include "db/Fetched.h"
#include "db/PersistentRecord.h"
#include "retail/checkout/CardRequestStates.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include <QDateTime>

class CardApproval;

// A card payment sent to the terminal, written down before it is sent: after a kill while the terminal
// worked it tells that the card may have been charged, and its amount stays held (a row of its sale's
// payment list) until the terminal's answer or the cashier settles it. Its states and their moves are
// CardRequestStates'.
class CardRequest : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(CardRequest)
public:
    using State = CardRequestStates::RequestState;
    using enum CardRequestStates::RequestState;
    using Outcome = CardRequestStates::Outcome;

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
    // with the error when it could not be written (then it must not be sent). CardCharges::requestSent.
    static std::shared_ptr<CardRequest> recordSent(const TcpSocketConnectionObject& object, const QString& payway,
                                                   std::optional<qint64> saleMap, const QString& salePda,
                                                   const QString& terminal, Error* error = nullptr);
    // The request's own reference, as the terminal shows it.
    QString referenceText() const;

    // The request as stored; a null one when none is stored under that key.
    static Fetched<std::shared_ptr<CardRequest>> fetchStored(qint64 map, const QString& pda,
                                                             DatabaseConnection* db = nullptr);
    // Requests of the sale sent without an answer, oldest first, whether their exchange still runs in this
    // process or died with an earlier one.
    static Fetched<QList<std::shared_ptr<CardRequest>>> fetchUnansweredForSale(std::optional<qint64> saleMap,
                                                                              const QString& salePda);
    // Those and the ones the cashier said were not approved (which may be undone while the sale is open):
    // the card requests its payment list shows, oldest first.
    static Fetched<QList<std::shared_ptr<CardRequest>>> fetchListedForSale(std::optional<qint64> saleMap,
                                                                          const QString& salePda);
    // Every request of this device sent without an answer whose exchange is not running, oldest first;
    // with `saleGone` only those whose sale is no longer parked (no payment screen will ask about them).
    static Fetched<QList<std::shared_ptr<CardRequest>>> fetchUnanswered(bool saleGone = false);
    // A request's moment as the cashier reads it, in the till's language ("16 Δεκ 2026 10:41").
    static QString momentText(const QDateTime& moment);
    // One line per request for the cashier: amount, reference, time.
    static QString describe(const QList<std::shared_ptr<CardRequest>>& requests);

    // The exchanges running in this process, by the request's key.
    static void setRunning(const std::shared_ptr<CardRequest>& request, bool running);
    static bool isRunning(const CardRequest& request);

    // The terminal's approval of a request that could not be stored (a full disk, a lock held too long):
    // kept in the card answer journal (false when it reached no disk and waits in memory only), shown on the
    // request's pending row, and stored at the next refresh of its sale, when the cashier answers the row or
    // at the next start.
    static bool noteUnstoredAnswer(const CardRequest& request, const TcpSocketConnectionObject& answer);
    static std::optional<TcpSocketConnectionObject> unstoredAnswer(const CardRequest& request);
    static void forgetUnstoredAnswer(const CardRequest& request);
    // Requests whose sale was finished with the cashier's "approved" and whose terminal then answered
    // otherwise (Contested), oldest first: listed for the cashier until settled (CardCharges::settleListed).
    // The terminal's own approval, if it approved, is the Disputed approval of the same sale and reference.
    static Fetched<QList<std::shared_ptr<CardRequest>>> fetchContested();
};
