#include "retail/demo/DemoPrinter.h"

#include "retail/print/SetupPrinters.h"

#include <QStringList>

bool DemoPrinter::addWhenNoPrinterWithError(Error* error)
{
    QVariantList printers;
    if (!SetupPrinters::getPrintersMutableArray(&printers, error))
        return false;
    if (!printers.isEmpty())
        return true;
    const NetworkPrinter printer{QUrl(QString::fromLatin1(kUrl)), QStringLiteral("Tameio demo")};
    if (!SetupPrinters::addNewPrinterObject(printer, nullptr, printers))
        return true;
    const QStringList forms{QStringLiteral("RCP79"), QStringLiteral("INVA4"), QStringLiteral("VCH"),
                            QStringLiteral("CARD"), QStringLiteral("GIFT")};
    SetupPrinters::editPrinter(printers.last().toMap(), forms, printers);
    return SetupPrinters::updatePlistWithPrintersArray(printers, error);
}
