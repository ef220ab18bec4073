#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class DatabaseConnection;

// The states of a card payment's two records, and every move between them, in one place.
//
// A card request (table card_request) is written before a byte goes to the terminal, so that a kill while
// the terminal works leaves the trace that the card may have been charged. A card approval (table
// card_approval) is written the moment the terminal approves, before anything shows it; a payment row is
// made only from a stored approval. The screens read these states and never hold them: a change is the
// intent written, the act, the outcome written.
//
// The decisions (which move, when, with which row) are CardCharges'; every change of state goes through `move`: one UPDATE guarded by the state the caller expects. When no
// row changed, someone else (the terminal's late answer, the cashier, another screen) settled the record
// first, and the caller does nothing more.
class CardRequestStates {
public:
    enum RequestState {
        // Written before it was sent; its outcome is unknown until the terminal answers or the cashier says
        // what the terminal shows. Its amount is held on its sale's payment list meanwhile.
        Sent = 0,
        // The terminal answered: `approval_map`/`approval_pda` name the approval stored for it, none for a
        // decline.
        Answered = 1,
        // The cashier read "approved" on the terminal: an approval of it was written (named as above).
        ConfirmedApproved = 2,
        // The cashier read "not approved": undone while its sale is open, or overtaken by the terminal's
        // own late answer.
        ConfirmedNotApproved = 3,
        // Nothing reached the terminal (no link): the card cannot have been charged.
        NotSent = 4,
        // Its sale gone: listed at a start and settled by the cashier by hand.
        SettledByHand = 5,
        // The cashier read "approved" and its sale was finished with it; the terminal's own answer came after
        // and differs (a decline, or another amount: that approval is stored as Disputed, naming this request's
        // reference). Listed for the cashier until settled by hand.
        Contested = 6,
    };

    enum ApprovalState {
        // Waiting for its sale: a row of it (`ct_line`) until the sale is finished.
        Waiting = 0,
        // In a finished sale's payment rows: that row's amount and way are fixed.
        Booked = 1,
        // Settled by the cashier after it was listed (its sale gone, finished without it, or its row
        // taken off and refunded on the terminal).
        Settled = 2,
        // Not taken as a payment (`refusal` says why: above the amount asked, its amount unreadable, or no
        // longer needed): listed for a refund, never a row.
        Refund = 3,
        // The cashier's approval whose request the terminal answered while it waited for its sale or a refund:
        // the terminal's answer stands instead (its row, if any, became the terminal's approval's or went).
        Replaced = 4,
        // The terminal's approval that came after its sale was finished with the cashier's "approved" of
        // another amount: listed for the cashier until settled.
        Disputed = 5,
        // The terminal's approval that came after its sale was finished with the cashier's "approved" of the
        // same amount: kept for its card data, nothing to settle.
        Matched = 6,
    };

    // What the cashier said was done with a charge listed without a sale (column `settled_as` of a request
    // settled by hand or an approval settled).
    static inline const QString RefundedOnTerminal = QStringLiteral("refunded");
    static inline const QString EnteredByHand = QStringLiteral("by_hand");

    enum class Record { Request, Approval };

    struct Move {
        Record record;
        int from;
        int to;
        const char* why;
    };
    // The allowed moves, the whole table.
    static const QList<Move>& moves();
    static bool allows(Record record, int from, int to);

    enum class Outcome {
        Moved,
        // The record was not in the expected state: someone else settled it first.
        Taken,
        // The write failed (the error says why); nothing changed.
        Failed,
    };
    // The one write of a state change: the record `map`/`pda` goes from `from` to `to` (with the other
    // columns of `alsoSet`) only when it is still in `from`. A move the table does not allow is refused
    // as Failed and written nowhere.
    static Outcome move(DatabaseConnection& db, Record record, qint64 map, const QString& pda, int from, int to,
                        const QVariantMap& alsoSet = {}, Error* error = nullptr);
    // As `move`, from the first of `froms` the record is in.
    static Outcome moveFromAny(DatabaseConnection& db, Record record, qint64 map, const QString& pda,
                               const QList<int>& froms, int to, const QVariantMap& alsoSet = {},
                               Error* error = nullptr);
};
