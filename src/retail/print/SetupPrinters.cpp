/*
 * Keeps the device's printers as a list of maps in a property list, and finds, adds, edits and
 * filters entries in it. Reading and writing the file both pass the list through the same password
 * removal. The add, edit and lookup methods work on a list the caller holds and save nothing, so a
 * change lasts once the caller hands that list to updatePlistWithPrintersArray. Lookups first turn
 * the given object into an entry and then compare entries, so a freshly picked printer and a saved
 * one are matched by the same rule.
 */
#include "retail/print/SetupPrinters.h"

#include "core/AddressPassword.h"
#include "core/GlobalMethods.h"
#include "core/PropertyList.h"
#include "core/SettingsBundle.h"
#include "print/PrintMethods.h"

#include <QDir>

using namespace SetupPrintersKeys;

namespace {

// The one maker whose Bluetooth receipt printers print through the print-assistant service.
const QString kAccessoryMaker = QStringLiteral("EPSON");

// The URL alone is not enough, since printers behind one print server share it. A missing key
// reads as an empty text, so two entries that both lack a display name agree on it.
bool samePrinter(const QVariantMap& a, const QVariantMap& b)
{
    const QString url = a.value(kURLString).toString();
    if (url != b.value(kURLString).toString())
        return false;
    return a.value(kDisplayName).toString() == b.value(kDisplayName).toString()
        || a.value(kPrinterName).toString() == b.value(kPrinterName).toString();
}

// A Bluetooth printer's entry holds the print assistant's address without its password: the password
// stays in the setting, the one place it is kept, and the entry is matched to it when printing. An entry
// written before, password and all, loses it here, on its way in from the file and out to it.
QVariantMap withoutAssistantPassword(QVariantMap entry)
{
    const QVariant origin = entry.value(kOrigin);
    const QVariant url = entry.value(kURLString);
    if (origin.isValid() && origin.toInt() == SetupPrinters::OriginBluetooth && url.typeId() == QMetaType::QString
        && AddressPassword::isIn(url.toString()))
        entry.insert(kURLString, AddressPassword::removed(url.toString()));
    return entry;
}

QVariantList withoutAssistantPasswords(const QVariantList& printers)
{
    QVariantList out;
    out.reserve(printers.size());
    // Elements that are not maps pass through as they are, so the result keeps the length and the
    // indexes of the given list.
    for (const QVariant& p : printers)
        out << (p.typeId() == QMetaType::QVariantMap ? QVariant(withoutAssistantPassword(p.toMap())) : p);
    return out;
}

} // namespace

QString SetupPrinters::setupPrintersPath()
{
    return QDir(GlobalMethods::getApplicationLibraryPath()).filePath(QStringLiteral("setupPrinters.plist"));
}

bool SetupPrinters::getPrintersMutableArray(QVariantList* printers, Error* error)
{
    // Cleared before anything can fail, so a caller that ignores the result does not go on with an
    // earlier list.
    printers->clear();
    QVariant value;
    if (!PropertyList::readFile(setupPrintersPath(), &value, error))
        return false;
    if (value.isNull())
        return true;
    if (value.typeId() != QMetaType::QVariantList) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessagePropertyListUnreadable"))
                               .withArguments({setupPrintersPath()}));
        return false;
    }
    *printers = withoutAssistantPasswords(value.toList());
    return true;
}

// Drops the error: an unreadable file and an absent one both come back as an empty list, and the
// other overload tells them apart.
QVariantList SetupPrinters::getPrintersMutableArray()
{
    QVariantList printers;
    getPrintersMutableArray(&printers);
    return printers;
}

bool SetupPrinters::updatePlistWithPrintersArray(const QVariantList& printers, Error* error)
{
    return PropertyList::writeFile(setupPrintersPath(), withoutAssistantPasswords(printers), error);
}

// An existing entry comes back unchecked with all its keys. A picked printer named "Till" becomes
// printerName "Till", displayName "(AIR) Till" and origin 0.
QVariantMap SetupPrinters::getPrinterDictionaryFromPrinterObject(const PrinterObject& object)
{
    if (const auto* entry = std::get_if<QVariantMap>(&object))
        return *entry;
    QString url, printerName, displayName;
    int origin = -1;
    if (const auto* printer = std::get_if<NetworkPrinter>(&object)) {
        url = printer->url.toString();
        printerName = printer->displayName;
        // An empty name must not become a bare "(AIR) ", or the completeness check below would let
        // it through.
        displayName = printer->displayName.isEmpty() ? QString() : QStringLiteral("(AIR) %1").arg(printer->displayName);
        origin = OriginAirPrint;
    } else if (const auto* accessory = std::get_if<ExternalAccessory>(&object)) {
        printerName = accessory->name;
        displayName = accessory->name.isEmpty() ? QString() : QStringLiteral("(BT) %1").arg(accessory->name);
        origin = OriginBluetooth;
        // An accessory of another maker keeps an empty URL and so gives no entry. The password
        // goes here too, because saved entries are without it and the URLs must compare equal.
        if (accessory->manufacturer == kAccessoryMaker)
            url = AddressPassword::removed(printAssistantURL());
    }
    if (url.isEmpty() || printerName.isEmpty() || displayName.isEmpty() || origin < 0)
        return {};
    // "active" and "printForms" are not set here: addNewPrinterObject adds the first and
    // editPrinter the second.
    return {{kURLString, url}, {kPrinterName, printerName}, {kDisplayName, displayName}, {kOrigin, origin}};
}

int SetupPrinters::indexOfPrinterObject(const PrinterObject& object, const QVariantList& printers)
{
    const QVariantMap candidate = getPrinterDictionaryFromPrinterObject(object);
    if (candidate.isEmpty())
        return -1;
    for (int i = 0; i < printers.size(); ++i) {
        if (samePrinter(printers.at(i).toMap(), candidate))
            return i;
    }
    return -1;
}

bool SetupPrinters::doesPrintersMutableArrayContainPrinterObject(const QVariantList& printers,
                                                                 const PrinterObject& object)
{
    return indexOfPrinterObject(object, printers) >= 0;
}

bool SetupPrinters::addNewPrinterObject(const PrinterObject& object, const QVariantMap* oldPrinter,
                                        QVariantList& printers)
{
    QVariantMap candidate = getPrinterDictionaryFromPrinterObject(object);
    // Checked before the old entry is removed, so a failed edit leaves the list as it was.
    if (candidate.isEmpty())
        return false;
    // Overrides an "active" of false when the object is itself an existing entry.
    candidate.insert(kActive, true);
    if (!oldPrinter) {
        if (indexOfPrinterObject(object, printers) >= 0)
            return false;
        printers.append(candidate);
        return true;
    }
    // Editing moves the printer to the end and switches it on again; no duplicate check.
    const int old = indexOfPrinterObject(*oldPrinter, printers);
    // An old entry that is no longer in the list is no failure; the new one is still appended.
    if (old >= 0)
        printers.removeAt(old);
    // Nothing is carried over from the removed entry: its "printForms" survive if the object is an
    // entry that holds them, not if it is a newly picked printer.
    printers.append(candidate);
    return true;
}

bool SetupPrinters::editPrinter(const QVariantMap& printer, const QVariant& userInfo, QVariantList& printers)
{
    QString key;
    QVariant value = userInfo;
    switch (userInfo.typeId()) {
    case QMetaType::QVariantList:
        key = kPrintForms;
        break;
    case QMetaType::QStringList:
        key = kPrintForms;
        // Converted because isValidPrinterEntry accepts "printForms" just as a variant list.
        value = QVariant(userInfo.toList());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // The number is stored as given, and isActive counts 1 alone as on: 0 and 2 both switch
        // the printer off.
        key = kActive;
        break;
    default:
        return false;
    }
    const int index = indexOfPrinterObject(printer, printers);
    if (index < 0)
        return false;
    // toMap() gives a copy, so the changed entry has to be put back into the list.
    QVariantMap entry = printers.at(index).toMap();
    entry.insert(key, value);
    printers[index] = entry;
    return true;
}

QVariantList SetupPrinters::getPrintersForPrintFormCode(const QString& printFormCode)
{
    return printersForPrintFormCode(getPrintersMutableArray(), printFormCode);
}

QVariantList SetupPrinters::printersForPrintFormCode(const QVariantList& printers, const QString& printFormCode)
{
    QVariantList out;
    for (const QVariant& v : printers) {
        const QVariantMap entry = v.toMap();
        if (!isActive(entry))
            continue;
        const QVariantList forms = entry.value(kPrintForms).toList();
        for (const QVariant& f : forms) {
            if (f.typeId() == QMetaType::QString && f.toString() == printFormCode) {
                out << entry;
                // A code listed twice in one entry still yields the printer once.
                break;
            }
        }
    }
    return out;
}

// true converts to 1, so booleans and numbers work alike. A missing value or the text "1" is not
// active.
bool SetupPrinters::isActive(const QVariantMap& printer)
{
    const QVariant v = printer.value(kActive);
    bool ok = false;
    return v.isValid() && v.typeId() != QMetaType::QString && v.toDouble(&ok) == 1 && ok;
}

// The address may still hold its password, so whoever stores it must remove that first.
QString SetupPrinters::printAssistantURL()
{
    return SettingsBundle::readFromSettingsValueForKey(PrintMethods::PrintAssistantUrlKey).toString().trimmed();
}

bool SetupPrinters::isAcceptableURL(const QString& text, int origin)
{
    // Strict parsing refuses a malformed address instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (origin == OriginAirPrint)
        return scheme == QLatin1String("ipp") || scheme == QLatin1String("ipps");
    if (origin == OriginWeb || origin == OriginBluetooth)
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return false;
}

bool SetupPrinters::isValidPrinterEntry(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap entry = value.toMap();
    const QVariant origin = entry.value(kOrigin);
    // The type is tested first because toInt() would turn a missing origin into 0, a legal one.
    if (origin.typeId() != QMetaType::LongLong && origin.typeId() != QMetaType::Int)
        return false;
    const QVariant url = entry.value(kURLString);
    if (url.typeId() != QMetaType::QString || !isAcceptableURL(url.toString(), origin.toInt()))
        return false;
    for (const QString& k : {kPrinterName, kDisplayName}) {
        if (entry.value(k).typeId() != QMetaType::QString || entry.value(k).toString().isEmpty())
            return false;
    }
    // Forms may be absent, but when present they must be a list. Its elements are not checked
    // here; printersForPrintFormCode passes over those that are not texts.
    const QVariant forms = entry.value(kPrintForms);
    return !forms.isValid() || forms.typeId() == QMetaType::QVariantList;
}
