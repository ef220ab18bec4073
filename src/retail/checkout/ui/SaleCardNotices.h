#pragma once

#include "retail/sale/SaleHeldMoney.h"

// The sale's questions about money held for it, answered from the card charges its records hold (approved,
// or sent without an answer), and the cashier's notices that name them.
class SaleCardNotices final : public SaleHeldMoney {
public:
    bool coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue, Error* error,
                          bool takesMoneyIn = true) const override;
    bool mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error) const override;
    bool holdsAny(std::optional<qint64> saleMap, const QString& salePda) const override;
    QString deleteQuestion(const QString& message, std::optional<qint64> saleMap, const QString& salePda) const override;
    QString parkedNotice(std::optional<qint64> saleMap, const QString& salePda) const override;
    // After a kill the newest parked sale of this device holding a card charge opens by itself, and its notice
    // names every parked sale holding one with its charges, the one on screen first.
    bool openParkedSaleHoldingMoney(SalesContainerViewController& screen) const override;
};
