#pragma once

#include "core/Error.h"
#include "print/ExternalAccessoryManager.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <variant>

// The keys of a printer entry in setupPrinters.plist.
namespace SetupPrintersKeys {
inline const QString kURLString = QStringLiteral("URLString");
inline const QString kPrinterName = QStringLiteral("printerName");
inline const QString kDisplayName = QStringLiteral("displayName");
inline const QString kOrigin = QStringLiteral("origin");
inline const QString kActive = QStringLiteral("active");
inline const QString kPrintForms = QStringLiteral("printForms");
} // namespace SetupPrintersKeys

// A printer as the platform's printer picker gives it (a network printer reached over IPP).
struct NetworkPrinter {
    QUrl url;
    QString displayName;
};

// What a printer entry is built from: a picked printer, a connected accessory or an existing entry.
using PrinterObject = std::variant<NetworkPrinter, ExternalAccessory, QVariantMap>;

// The device's printers, kept in Library/setupPrinters.plist: an array of entries with "URLString",
// "printerName", "displayName", "origin" (0 network printer, 1 web print server, 2 Bluetooth), "active"
// and "printForms". Two entries are the same printer when their URLs are equal and so is their display
// name or their printer name. A Bluetooth printer's "URLString" is the print assistant's address without
// its password, which only the setting keeps; an entry read or written with one loses it.
class SetupPrinters {
public:
    enum Origin { OriginAirPrint = 0, OriginWeb = 1, OriginBluetooth = 2 };

    static QString setupPrintersPath();
    // The file's list, or an empty one when there is no file. A file that is not a readable array gives
    // false with the error (and an empty list); the next save replaces it.
    static bool getPrintersMutableArray(QVariantList* printers, Error* error = nullptr);
    static QVariantList getPrintersMutableArray();
    static bool updatePlistWithPrintersArray(const QVariantList& printers, Error* error = nullptr);

    // A new entry of the four keys, or an empty map when the object does not give a whole entry.
    static QVariantMap getPrinterDictionaryFromPrinterObject(const PrinterObject& object);
    // The index of the first entry denoting the same printer; -1 when none.
    static int indexOfPrinterObject(const PrinterObject& object, const QVariantList& printers);
    static bool doesPrintersMutableArrayContainPrinterObject(const QVariantList& printers, const PrinterObject& object);
    // Adds a printer (false when it is already there or gives no entry) or, with the old entry, replaces it
    // by the new one at the end of the list. The new entry is active.
    static bool addNewPrinterObject(const PrinterObject& object, const QVariantMap* oldPrinter,
                                    QVariantList& printers);
    // A list value sets "printForms", a number or boolean sets "active"; anything else changes nothing.
    static bool editPrinter(const QVariantMap& printer, const QVariant& userInfo, QVariantList& printers);

    // The active entries of the file whose forms include the code, in list order.
    static QVariantList getPrintersForPrintFormCode(const QString& printFormCode);
    static QVariantList printersForPrintFormCode(const QVariantList& printers, const QString& printFormCode);

    static bool isActive(const QVariantMap& printer);
    // The address of the print-assistant service of Bluetooth receipt printers (setting "PrintAssistantURL").
    static QString printAssistantURL();
    // Which addresses a printer of an origin may have: ipp/ipps for printers, http/https for web servers.
    static bool isAcceptableURL(const QString& url, int origin);
    // An entry received from elsewhere (the back office): known origin, acceptable address, names present.
    static bool isValidPrinterEntry(const QVariant& entry);
};
