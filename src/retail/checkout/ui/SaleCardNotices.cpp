/*
 * Reopens the newest parked sale that still holds card charges and tells the cashier about it and
 * the rest in one alert. CardChargesOfSale supplies the parked sales; the last one is loaded into
 * the given screen, while the others are only named in the text. The result is true only when that
 * sale is really on screen and the notice was shown.
 */
#include "retail/checkout/ui/SaleCardNotices.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/ParkedSaleName.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"

bool SaleCardNotices::openParkedSaleHoldingMoney(SalesContainerViewController& screen) const
{
    Error unread;
    const auto parked = CardChargesOfSale::parkedSalesHoldingCharges(&unread);
    if (unread) {
        // Not knowing whether a parked sale holds money, the cashier is told so, not shown an empty sale as all.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(unread, QStringLiteral("alertTitleParkedSaleResumed"),
                                                                            &screen);
        return false;
    }
    if (parked.isEmpty())
        return false;
    // The newest is the one a kill most likely left on screen; every other one holding money is named with it.
    RetailTransactionsObject row;
    // The last entry is the one opened, so the loop further down stops one short of the end.
    row.map = parked.last().first;
    row.pda = parked.last().second;
    screen.loadRetailTransactionsObject(row);
    // The load returns nothing to test, so the screen is asked which sale it now holds; map and
    // pda must both match before anything is said about it.
    const auto object = screen.tranObject();
    if (!object || !object->dt() || object->dt()->map() != row.map || object->dt()->pda() != row.pda)
        return false;
    QStringList texts;
    const auto charges = CardChargesOfSale::of(row.map, row.pda);
    texts << (charges.failed() ? charges.error().errorMessage() : parkedSaleWithCardChargesText(charges.value()));
    QStringList others;
    // With three parked sales i takes 0 and 1, leaving out entry 2, which is on screen. With one
    // sale the loop does not run and its paragraph is dropped.
    for (qsizetype i = 0; i + 1 < parked.size(); ++i) {
        const auto& [map, pda] = parked.at(i);
        const auto held = CardChargesOfSale::of(map, pda);
        // A sale whose header cannot be loaded is still listed, under its map number.
        const auto header = DtTemp::loadWithMapAndPda(map, pda);
        others << Language::translate(QStringLiteral("messageParkedSaleWithCardChargesLine"))
                      .arg(header ? ParkedSaleName::nameOf(*header) : QString::number(map),
                           held.failed() ? held.error().errorMessage() : CardChargesOfSale::describe(held.value()));
    }
    if (!others.isEmpty())
        texts << Language::translate(QStringLiteral("alertMessageOtherParkedSalesWithCardCharges"))
                     .arg(others.join(QStringLiteral("\n")));
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("alertTitleParkedSaleResumed"),
                                                                          texts.join(QStringLiteral("\n\n")), &screen);
    return true;
}
