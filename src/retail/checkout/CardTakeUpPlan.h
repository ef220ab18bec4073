#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the open sale's payment rows become for the card approvals stored for it, decided from what is stored
// and the rows the screen holds, nothing else: the rows appended for approvals still without one (each with
// the approval it stands for), the rows whose amount the terminal's answer changed, the rows a withdrawn
// approval leaves, and the approvals the sale cannot take (kept for a refund, each told to the cashier with
// its refusal). A value: CardCharges reads the facts and writes the plan in one transaction.
struct CardTakeUpFacts {
    struct Approval {
        std::optional<qint64> line;
        QString payway;
        double amount = 0;
        // Its way and the sale's payment document type are known: a row can be made of it.
        bool wayKnown = true;
    };
    struct Row {
        std::optional<qint64> line;
        QString payway;
        double value = 0;
        bool fromGiftCard = false;
    };
    // The approvals waiting for the sale, in the order they came.
    QList<Approval> waiting;
    // The cashier's approvals with a row that the terminal's answer replaced.
    QList<Approval> replaced;
    // The payment rows as they stand, in display order.
    QList<Row> rows;
    double total = 0;
    // What the requests still without an answer hold.
    double pending = 0;
    // Done was tapped: the rows went to the document.
    bool handedOver = false;
    // The sale's document takes money in: one that pays out (a return) takes no approval.
    bool takesMoneyIn = true;
};

struct CardTakeUpPlan {
    struct Appended {
        int approval = 0; // in `waiting`
        qint64 line = 0;
        double amount = 0;
    };
    struct Amount {
        int row = 0; // in `rows`
        double value = 0;
    };
    struct Refused {
        int approval = 0; // in `waiting`
        QString refusal;
    };

    // After the rows kept, in this order.
    QList<Appended> appended;
    QList<Amount> amounts;
    // In `rows`, ascending.
    QList<int> removed;
    // Each is told to the cashier once written.
    QList<Refused> refused;

    bool isEmpty() const { return !writesRows() && refused.isEmpty(); }
    bool writesRows() const { return !appended.isEmpty() || !amounts.isEmpty() || !removed.isEmpty(); }

    static CardTakeUpPlan decide(const CardTakeUpFacts& facts);

    // The rows of `facts.rows` an approval stands for: a waiting approval's row, whatever amount it shows, or
    // the row of a replaced one. They are the owner's; every other row is the cashier's.
    static QList<int> approvalRows(const CardTakeUpFacts& facts);
    // The row `facts.rows` holds for the waiting approval `approval`; -1 for none.
    static int rowOfWaiting(const CardTakeUpFacts& facts, int approval);
};
