#pragma once

#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/SaleHeldMoney.h"

// The sale's questions about money held for it, answered from the card charges its records hold (approved,
// or sent without an answer): a rule of the sale's money, so a program without screens answers them alike.
class SaleCardMoney : public SaleHeldMoney {
public:
    bool coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue, Error* error,
                          bool takesMoneyIn = true) const override;
    bool mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error) const override;
    bool holdsAny(std::optional<qint64> saleMap, const QString& salePda) const override;
    QString deleteQuestion(const QString& message, std::optional<qint64> saleMap, const QString& salePda) const override;
    QString parkedNotice(std::optional<qint64> saleMap, const QString& salePda) const override;

protected:
    // The notice of a parked sale holding `charges`.
    static QString parkedSaleWithCardChargesText(const QList<CardChargesOfSale::Charge>& charges);
};
