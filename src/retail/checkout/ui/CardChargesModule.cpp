#include "retail/checkout/ui/CardChargesModule.h"

#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardChargesBooking.h"
#include "retail/checkout/ui/SaleCardNotices.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"

#include <QHash>
#include <QPointer>

void CardChargesModule::install()
{
    // Twice would book each approval twice and show each alert twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    CardChargesBooking::install();
    SaleHeldMoney::install(std::make_unique<SaleCardNotices>());
    QObject::connect(&CardCharges::shared(), &CardCharges::toldCashier, [](const QString& text, const QString& about) {
        // One word per approval on screen: a later one says what is true now, and the earlier one goes, so that
        // the cashier never reads two that contradict each other.
        static QHash<QString, QPointer<AlertControllerMethods>> shown;
        shown.removeIf([](const auto& entry) { return entry.value().isNull(); });
        if (!about.isEmpty()) {
            // One still held (told while a sale was being finished) goes too, before it is ever shown.
            if (const QPointer<AlertControllerMethods> earlier = shown.take(about))
                earlier->dismissWithoutAnswer();
        }
        // Told from elsewhere: one told while a sale is being finished is read over the page that follows it.
        AlertControllerMethods* alert =
            AlertControllerMethods::tellWithTitleAndMessage(QStringLiteral("alertTitleCardPayment"), text);
        if (!about.isEmpty() && alert)
            shown.insert(about, alert);
    });
}
