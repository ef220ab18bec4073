#pragma once

#include "retail/checkout/CardRequestStates.h"

#include <QString>

#include <optional>

// What the terminal's answer to a request makes of the stored charge, decided from what is stored and nothing
// else: the state of the terminal's approval, the cashier's approval it replaces, the payment row of that one,
// the request's move and what the cashier is told. A value: CardCharges reads the facts and writes the plan in
// one transaction.
struct CardAnswerFacts {
    int requestState = CardRequestStates::Sent;
    double asked = 0;
    // Its sale is open or parked: a payment screen will take an approval up.
    bool saleOpen = false;
    // That sale's document takes money in (a return, or a document that pays out, never holds an approval).
    bool saleTakesMoneyIn = true;
    // Its total as stored (unset: not read): a sale with nothing to pay takes no approval.
    std::optional<double> saleTotal;
    // The terminal's answer: an approval (its amount read or not), else a decline.
    bool approved = false;
    bool readable = false;
    double amount = 0;
    // The cashier's "approved on the terminal" the request names, if any.
    std::optional<int> mineState;
    double mineAmount = 0;
    bool mineHasRow = false;
    QString mineRefusal;
};

struct CardAnswerPlan {
    enum class Row {
        Kept,
        // The cashier's approval's row holds the terminal's amount, and stands for the terminal's approval.
        TakesTerminalAmount,
        Removed,
    };
    enum class Tell {
        Nothing,
        // The terminal's approval is kept for a refund (`refusal` says why).
        Refusal,
        ApprovedAfterNotApproved,
        // Approved for less than was asked: the rest is still to pay.
        Partial,
        DeclinedApproved,
        RefusedApproved,
        ApprovedOther,
        DisagreesAfterSale,
    };

    // The terminal's approval as it is written (an approval only).
    int approvalState = CardRequestStates::Waiting;
    QString refusal;
    // It carries the request's reference (kept beside a finished sale's row).
    bool carriesReference = false;
    // The cashier's approval moves (to Replaced).
    std::optional<int> mineTo;
    Row row = Row::Kept;
    // The request's move; none: it stays as it is.
    std::optional<int> requestTo;
    // The request names the terminal's approval after the move (none after a decline, never the one replaced).
    bool namesAnswer = false;
    Tell tell = Tell::Nothing;

    static CardAnswerPlan decide(const CardAnswerFacts& facts);
};
