#include "retail/checkout/ui/SaleCardNotices.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"

namespace {

QString parkedSaleWithCardChargesText(const QList<CardChargesOfSale::Charge>& charges)
{
    return Language::translate(QStringLiteral("alertMessageParkedSaleWithCardCharge"))
        .arg(CardChargesOfSale::describe(charges));
}

} // namespace

bool SaleCardNotices::coversHeldAmount(std::optional<qint64> saleMap, const QString& salePda, double payValue,
                                       Error* error, bool takesMoneyIn) const
{
    return CardChargesOfSale::coversHeldAmount(saleMap, salePda, payValue, error, takesMoneyIn);
}

bool SaleCardNotices::mayBePutAside(std::optional<qint64> saleMap, const QString& salePda, Error* error) const
{
    return CardChargesOfSale::mayBePutAside(saleMap, salePda, error);
}

bool SaleCardNotices::holdsAny(std::optional<qint64> saleMap, const QString& salePda) const
{
    return CardChargesOfSale::holdsAny(saleMap, salePda);
}

QString SaleCardNotices::deleteQuestion(const QString& message, std::optional<qint64> saleMap,
                                        const QString& salePda) const
{
    return CardChargesOfSale::deleteQuestion(message, saleMap, salePda);
}

QString SaleCardNotices::parkedNotice(std::optional<qint64> saleMap, const QString& salePda) const
{
    const auto charges = CardChargesOfSale::of(saleMap, salePda);
    return charges.isEmpty() ? QString() : parkedSaleWithCardChargesText(charges);
}

bool SaleCardNotices::openParkedSaleHoldingMoney(SalesContainerViewController& screen) const
{
    const auto parked = CardChargesOfSale::parkedSalesHoldingCharges();
    if (parked.isEmpty())
        return false;
    RetailTransactionsObject row;
    row.map = parked.first().first;
    row.pda = parked.first().second;
    screen.loadRetailTransactionsObject(row);
    const auto object = screen.tranObject();
    if (!object || !object->dt() || object->dt()->map() != row.map || object->dt()->pda() != row.pda)
        return false;
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        QStringLiteral("alertTitleParkedSaleResumed"), parkedSaleWithCardChargesText(CardChargesOfSale::of(row.map, row.pda)),
        &screen);
    return true;
}
