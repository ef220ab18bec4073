/*
 * Gives a demo device its printers without touching a list or setting that is already filled. The
 * printer list is read once, extended in memory with a network printer and, when some forms need
 * it, a print server, and stored at the end in one write; the Bluetooth values go one by one into
 * the settings.
 */
#include "retail/demo/DemoPrinter.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "print/ExternalAccessoryManager.h"
#include "print/PrintMethods.h"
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
    // The entry just added is the last one; the forms are assigned to it.
    SetupPrinters::editPrinter(printers.last().toMap(), forms, printers);
    // The forms the server lays out itself (a server-side layout name) print as JSON to the server.
    QVariantList serverForms;
    for (const Row& r : DatabaseConnection::forCurrentThread().query(
             QStringLiteral("SELECT code FROM print_form WHERE ifnull(datawindow_name, '') <> '' ORDER BY code")))
        serverForms << r.value(QStringLiteral("code"));
    const QVariantMap server{{SetupPrintersKeys::kOrigin, SetupPrinters::OriginWeb},
                             {SetupPrintersKeys::kURLString, QString::fromLatin1(kPrintServerUrl)},
                             {SetupPrintersKeys::kPrinterName, QStringLiteral("demo")},
                             {SetupPrintersKeys::kDisplayName, QStringLiteral("Tameio demo print server")}};
    // Without server-side forms the print server would have nothing to print and is left out.
    if (!serverForms.isEmpty() && SetupPrinters::addNewPrinterObject(server, nullptr, printers))
        SetupPrinters::editPrinter(printers.last().toMap(), serverForms, printers);
    return SetupPrinters::updatePlistWithPrintersArray(printers, error);
}

bool DemoPrinter::applyBluetoothSettingsWithError(Error* error)
{
    const QList<QPair<QString, QString>> settings{
        {PrintMethods::PrintAssistantUrlKey, QString::fromLatin1(kPrintAssistantUrl)},
        {ExternalAccessoryManager::AccessoriesSettingKey, QString::fromLatin1(kBluetoothAccessory)}};
    for (const auto& [key, value] : settings) {
        // The value is joined and trimmed before the test, so a list holding only blanks, such as
        // one with an empty and a space entry, counts as unset and is filled.
        if (!SettingsBundle::readFromSettingsValueForKey(key).toStringList().join(QString()).trimmed().isEmpty())
            continue;
        if (!SettingsBundle::writeToSettingsValueForKey(value, key, error))
            return false;
    }
    return true;
}
