/*
 * Answers a sale's questions about held money by passing them, with the sale's map and pda, to
 * CardChargesOfSale, and keeps no state of its own. Only the parked notice does more: it reads the
 * charges itself and turns them into a translated text, an error message or an empty string.
 */
#include "retail/checkout/SaleCardMoney.h"

#include "core/Language.h"

QString SaleCardMoney::parkedSaleWithCardChargesText(const QList<CardChargesOfSale::Charge>& charges)
{
    return Language::translate(QStringLiteral("alertMessageParkedSaleWithCardCharge"))
        .arg(CardChargesOfSale::describe(charges));
}

bool SaleCardMoney::coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue,
                                     Error* error, bool takesMoneyIn) const
{
    return CardChargesOfSale::coversHeldAmount(saleMap, salePda, payValue, error, takesMoneyIn);
}

bool SaleCardMoney::mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error) const
{
    return CardChargesOfSale::mayBePutAside(saleMap, salePda, error);
}

bool SaleCardMoney::holdsAny(std::optional<qint64> saleMap, const QString& salePda) const
{
    return CardChargesOfSale::holdsAny(saleMap, salePda);
}

QString SaleCardMoney::deleteQuestion(const QString& message, std::optional<qint64> saleMap,
                                      const QString& salePda) const
{
    return CardChargesOfSale::deleteQuestion(message, saleMap, salePda);
}

QString SaleCardMoney::parkedNotice(std::optional<qint64> saleMap, const QString& salePda) const
{
    const auto charges = CardChargesOfSale::of(saleMap, salePda);
    // A failed read must not look like a sale without charges, so its error text becomes the
    // notice.
    if (charges.failed())
        return charges.error().errorMessage();
    return charges.value().isEmpty() ? QString() : parkedSaleWithCardChargesText(charges.value());
}
