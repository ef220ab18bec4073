#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The card-payment terminals of the device, kept in setupPos.plist in the Library folder: an XML property
// list whose root is an array of terminal dictionaries ("type", "payway", "currency", "ip", "port",
// "timeoutInterval", "status", "active"). At most one terminal is active; a card payment goes to a
// terminal only when exactly one is.
//
// A file that exists but is not an array is never overwritten: its list reads as missing (nullopt), an add
// to it answers false and a save reports "alertTitlePosError".
class SetupPos {
public:
    using PosArray = QVariantList;

    static QString setupPosPath();
    // The stored terminals; an empty list without a file; nullopt (and the error) for an unreadable file.
    static std::optional<PosArray> getPosMutableArray(Error* error = nullptr);
    // Writes the list atomically; false without a list, when the file on disk is unreadable or the write fails.
    static bool updatePlistWithPosArray(const std::optional<PosArray>& posArray, Error* error = nullptr);

    // A copy of a terminal dictionary, or a blank terminal (every text key empty, no "active").
    static QVariantMap getPosDictionaryFromPosObject(const QVariant& posObject);
    // The index of the first terminal sharing "ip", "payway" or "type" (equal non-empty texts), or -1.
    static int checkAndGetPosIndexFromPosObjectInPosMutableArray(const QVariant& posObject, const PosArray& posArray);
    static std::optional<QVariantMap> checkAndGetPosMutableDictionaryFromPosObjectInPosMutableArray(
        const QVariant& posObject, const PosArray& posArray);
    static bool doesPosMutableArrayContainPosObject(const PosArray& posArray, const QVariant& posObject);

    // Adds a terminal (no old one) or replaces the old one; the new terminal goes last, as the only active
    // one. A terminal that conflicts with another one is refused (false, list unchanged). A replace checks the
    // others only, so a terminal may keep its own address, way and name.
    static bool addNewPosObjectWithOldPosObjectToPosMutableArray(const QVariant& newPos, const QVariant& oldPos,
                                                                std::optional<PosArray>& posArray);
    // Makes the terminal the active one (or, with false, leaves none active). The terminal is found by
    // equality first, then by a shared "ip", "payway" or "type".
    static void editPosWithActiveStatusForPosMutableArray(const QVariant& pos, bool active, PosArray& posArray);

    // The active terminals of the file, read again on every call.
    static PosArray getActivePos();
    // The payment way of the only active terminal; empty when none or several are active.
    static QString activePosPayway();
    // A data folder without setupPos.plist gets the demo terminal list (one active "Demo terminal" on
    // 127.0.0.1:18490); an existing list, even an empty one, is left alone.
    static bool installDemoPlistIfMissing(Error* error = nullptr);
    static inline const QString DemoPlistPath = QStringLiteral(":/demo/setupPos.plist");
    // Active: the number 1 or true. The text "1", 0, false or no value are not.
    static bool isActivePos(const QVariantMap& pos);
};
