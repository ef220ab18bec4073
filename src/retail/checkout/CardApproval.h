#pragma once

#include "db/DatabaseConnection.h"
#include "db/Fetched.h"
#include "db/PersistentRecord.h"
#include "retail/checkout/CardRequestStates.h"

#include <QDateTime>

class CardRequest;
class TcpSocketConnectionObject;

// An amount a card terminal approved, stored the moment it arrives (before it is shown), so that a card
// charged is never lost: it becomes a payment row of its sale, is kept with the sale across a restart,
// and is listed for the cashier when its sale is gone or finished without it.
class CardApproval : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(CardApproval)
public:
    // Its states and their moves are CardRequestStates'.
    using State = CardRequestStates::ApprovalState;
    using enum CardRequestStates::ApprovalState;
    using Outcome = CardRequestStates::Outcome;

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(dt_map, setDt_map)
    TAMEIO_TEXT(dt_pda, setDt_pda)
    TAMEIO_INT(ct_line, setCt_line)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_INT(map_tran_pos, setMap_tran_pos)
    TAMEIO_TEXT(payway, setPayway)
    TAMEIO_NUMBER(amount, setAmount)
    TAMEIO_TEXT(card_type, setCard_type)
    TAMEIO_TEXT(cardpan_masked, setCardpan_masked)
    TAMEIO_TEXT(auth_code, setAuth_code)
    TAMEIO_TEXT(rrn, setRrn)
    TAMEIO_TEXT(stan, setStan)
    TAMEIO_TEXT(terminal_id, setTerminal_id)
    TAMEIO_DATE(confirmation_date, setConfirmation_date)
    TAMEIO_INT(state, setState)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_TEXT(refusal, setRefusal)
    TAMEIO_TEXT(reference, setReference)

    // The approval of `object` (amount rounded to cents, card data; only the last four digits of the card
    // number are kept) for the sale `saleMap`/`salePda`, not yet written: waiting for its sale, or for a refund
    // when its amount is unreadable (stored as 0 with the refusal saying so). CardCharges writes it.
    static std::shared_ptr<CardApproval> fromAnswer(const TcpSocketConnectionObject& object, const QString& payway,
                                                    std::optional<qint64> saleMap, const QString& salePda);
    // The approvals booked with a finished sale's rows.
    static Fetched<QList<std::shared_ptr<CardApproval>>> fetchBookedForSale(std::optional<qint64> saleMap,
                                                                           const QString& salePda);
    // Why an approval is no payment of its sale (its refusal): its amount could not be read, it is above the
    // amount asked, its sale no longer takes it, its payment way is unknown here, its sale pays out.
    static inline const QString UnreadableAmount = QStringLiteral("alertMessageCardApprovalWithoutAmount");
    static inline const QString AboveRequest = QStringLiteral("alertMessageCardApprovalAboveRequest");
    static inline const QString NotRecorded = QStringLiteral("alertMessageCardApprovalNotRecorded");
    static inline const QString UnknownWay = QStringLiteral("alertMessageCardApprovalUnknownWay");
    // Its sale became a document that does not take money in (a return): an approval is never money paid out.
    static inline const QString PaysOut = QStringLiteral("alertMessageCardApprovalOnDocumentPayingOut");
    // The approvals of a sale still waiting for it, oldest first.
    static Fetched<QList<std::shared_ptr<CardApproval>>> fetchWaitingForSale(std::optional<qint64> saleMap,
                                                                            const QString& salePda,
                                                                            DatabaseConnection* db = nullptr);
    // The approvals nobody will book: waiting, while their sale is neither parked nor open in this run
    // (`openSales`: the keys "map|pda" of the sales open now), and those kept for a refund; oldest first.
    static Fetched<QList<std::shared_ptr<CardApproval>>> fetchUnbooked(const QStringList& openSales = {});
    // One line per approval for the cashier: amount, card, authorisation, reference, time.
    static QString describe(const QList<std::shared_ptr<CardApproval>>& approvals);
    // The terminal's own approval of `request` that came after its sale was finished with the cashier's
    // "approved" of another amount (Disputed, named by the request's reference); nullptr after a decline.
    static Fetched<std::shared_ptr<CardApproval>> fetchDisputedFor(const CardRequest& request,
                                                                   DatabaseConnection* db = nullptr);

    static QString saleKey(std::optional<qint64> map, const QString& pda);
};
