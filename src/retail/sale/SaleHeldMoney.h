#pragma once

#include "core/Error.h"

#include <QString>

#include <memory>
#include <optional>

class SalesContainerViewController;

// Money taken for a sale outside it (a terminal's charges) that the sale must never lose sight of. The sale
// asks here before it takes less in, turns into a document that pays out, is put aside, deleted or left
// parked; whoever takes such money answers by installing its own answers once, with the module. This base is
// the answer with nothing installed: a sale holds nothing.
class SaleHeldMoney {
public:
    virtual ~SaleHeldMoney() = default;

    // Whether an amount to pay of `payValue` still covers what is held for the sale; else false with the
    // reason for the cashier. A document that does not take money in (`takesMoneyIn` false) covers nothing.
    virtual bool coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue,
                                  Error* error, bool takesMoneyIn = true) const;
    // Whether another document may take the open sale's place on screen; else false with the reason.
    virtual bool mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error) const;
    virtual bool holdsAny(std::optional<qint64> saleMap, const QString& salePda) const;
    // The delete question: `message` (a translation key or a text), with what the sale holds named after it.
    virtual QString deleteQuestion(const QString& message, std::optional<qint64> saleMap, const QString& salePda) const;
    // What the notice of a sale left parked adds for the money it holds; empty when it holds none.
    virtual QString parkedNotice(std::optional<qint64> saleMap, const QString& salePda) const;
    // Opens on `screen` the parked sale whose money must not stay out of sight (after a kill), telling the
    // cashier why; false when there is none or it did not open.
    virtual bool openParkedSaleHoldingMoney(SalesContainerViewController& screen) const;

    static const SaleHeldMoney& installed();
    // Replaces the answers; nullptr goes back to holding nothing.
    static void install(std::unique_ptr<SaleHeldMoney> answers);
};
