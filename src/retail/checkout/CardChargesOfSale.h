#pragma once

#include "core/Error.h"
#include "db/Fetched.h"

#include <QList>
#include <QString>

#include <optional>

// The card charges a sale holds while it is open or parked: the terminal's approvals waiting for it and the
// requests sent without an answer (the card may have been charged). Read from the stored records only; the
// screens that delete, park or lower a sale ask here before the cashier loses sight of money taken.
class CardChargesOfSale {
public:
    struct Charge {
        double amount = 0;
        QString payway;
        bool approved = false; // else sent without an answer
    };
    static Fetched<QList<Charge>> of(std::optional<qint64> saleMap, const QString& salePda);
    // True also when the charges could not be read: the sale may hold one.
    static bool holdsAny(std::optional<qint64> saleMap, const QString& salePda);
    // What the terminal approved or may have approved for the sale: its total may not go below it.
    static Fetched<double> heldAmount(std::optional<qint64> saleMap, const QString& salePda);
    // Whether an amount to pay of `payValue` still covers what the sale's charges hold; else false with the
    // reason for the cashier. Every change that takes less in asks here. A document that does not take money
    // in (`takesMoneyIn` false: a return pays it out) covers nothing. A read that failed covers nothing either.
    static bool coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue,
                                 Error* error, bool takesMoneyIn = true);
    // Whether another document may take the open sale's place on screen (the sale put aside among the parked):
    // not while it holds charges; else false with the reason for the cashier.
    static bool mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error);
    // One line per charge for the cashier: amount, way, approved or waiting for the terminal.
    static QString describe(const QList<Charge>& charges);
    // `message` (a translation key or a text) and, when the sale holds charges, a paragraph that names them and
    // says they will be listed at every start once the sale is gone (or that they could not be read).
    static QString deleteQuestion(const QString& message, std::optional<qint64> saleMap, const QString& salePda);

    // The parked sales of this device that hold a charge, oldest first; a failed read says so in `error`.
    static QList<QPair<qint64, QString>> parkedSalesHoldingCharges(Error* error = nullptr);
};
