#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SalesTransactionObject;

// What the walk sells, read from the demo packet's "print_walk" entry: lines (item, quantity, the QR text
// a change card of the line prints) and the vouchers the sale hands out (value or percentage).
struct PrintWalkRecipe {
    struct Line {
        QString item;
        double qty = 1;
        QString qrcode;
    };
    struct Voucher {
        qint64 typeOfCalc = 1;
        std::optional<double> value;
        std::optional<double> pcntValue;
    };
    QList<Line> lines;
    QList<Voucher> vouchers;

    static std::optional<PrintWalkRecipe> fromPacketFileWithError(const QString& path, Error* error);
};

// The developer walk's demo sale: the store, register and document code the developer picks, then the
// recipe's lines paid in cash, finished through the same sale object as the till, its issued vouchers
// topped up to the recipe's, and read back as the history reads a finished document.
class PrintWalkSale {
public:
    struct Choice {
        QString code;
        QString descr;
    };
    static QList<Choice> stores();
    static QList<Choice> registersOfStore(const QString& store);
    // The sale codes (customer documents, neither returns nor cancellations) that the register has a print setup for.
    static QList<Choice> documentCodesOfRegister(const QString& store, const QString& cashRegister);

    // Leaves the session on that store, register and the first cashier. Null with the error when the sale
    // cannot be made (a sale refused before its finish leaves nothing behind).
    static std::shared_ptr<SalesTransactionObject> makeSaleWithError(const QString& store, const QString& cashRegister,
                                                                     const QString& doccode,
                                                                     const PrintWalkRecipe& recipe, Error* error);
};
