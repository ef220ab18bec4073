/*
 * Keeps the list of card terminals: reads it from its property list, adds or activates entries,
 * and writes it back. Adding and activating change only the list the caller holds, so
 * updatePlistWithPosArray must follow for a change to reach the disk. The queries for the active
 * terminal read the file afresh and therefore see saved changes only. Entries have no identifier:
 * they are found by equality of the whole dictionary or by one shared text among a few keys.
 */
#include "SetupPos.h"

#include "core/GlobalMethods.h"
#include "core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {
// One match among these is enough for a conflict, so the same type at another ip is still refused.
const QStringList conflictKeys = {QStringLiteral("ip"), QStringLiteral("payway"), QStringLiteral("type")};
const QStringList blankKeys = {QStringLiteral("type"), QStringLiteral("payway"), QStringLiteral("currency"),
                               QStringLiteral("ip"), QStringLiteral("port"), QStringLiteral("timeoutInterval"),
                               QStringLiteral("status")};
const QString activeKey = QStringLiteral("active");

// Shown under "alertTitlePosError" by the terminal screens.
Error posError(const QString& key, const QString& detail)
{
    return Error::errorWithTranslationKey(key, 1, QStringLiteral("SetupPos")).withDetail(detail);
}

// Equal texts that are not empty: a missing or empty value matches nothing.
bool sameText(const QVariant& a, const QVariant& b)
{
    // Compared as text, so a payway stored as the number 5 matches the text "5".
    const QString left = a.toString();
    return !a.isNull() && !b.isNull() && !left.isEmpty() && left == b.toString();
}

bool conflicts(const QVariantMap& a, const QVariantMap& b)
{
    for (const QString& key : conflictKeys) {
        if (sameText(a.value(key), b.value(key)))
            return true;
    }
    return false;
}

void setAllInactive(SetupPos::PosArray& posArray)
{
    for (QVariant& entry : posArray) {
        // toMap gives a copy, so the changed map has to be stored back into the entry. The flag is
        // written as a number here and as a bool when a terminal is added; isActivePos accepts
        // both.
        QVariantMap pos = entry.toMap();
        pos.insert(activeKey, qlonglong(0));
        entry = pos;
    }
}
} // namespace

QString SetupPos::setupPosPath()
{
    return QDir(GlobalMethods::getApplicationLibraryPath()).filePath(QStringLiteral("setupPos.plist"));
}

std::optional<SetupPos::PosArray> SetupPos::getPosMutableArray(Error* error)
{
    if (error)
        *error = Error();
    const QString path = setupPosPath();
    // Having no file is a normal start: unlike nullopt, an empty list can be added to and saved.
    if (!QFileInfo::exists(path))
        return PosArray();
    QVariant value;
    Error readError;
    // A readable property list with another root, such as a dictionary, is refused as well. The
    // read may then have raised no error, and the fixed text below serves as the detail.
    if (!PropertyList::readFile(path, &value, &readError) || value.typeId() != QMetaType::QVariantList) {
        if (error)
            *error = posError(QStringLiteral("alertMessagePosFileUnreadable"),
                              readError ? readError.detail() : QStringLiteral("setupPos.plist is not a list"));
        return std::nullopt;
    }
    return value.toList();
}

bool SetupPos::updatePlistWithPosArray(const std::optional<PosArray>& posArray, Error* error)
{
    if (error)
        *error = Error();
    if (!posArray) {
        if (error)
            *error = posError(QStringLiteral("alertMessageSavePos"), QStringLiteral("no list to save"));
        return false;
    }
    Error readError;
    // The error of this read is handed on, so the caller gets the message about an unreadable file
    // and not the one about saving.
    if (QFileInfo::exists(setupPosPath()) && !getPosMutableArray(&readError)) {
        // Never replace a file we could not read: it may hold terminals another version wrote.
        if (error)
            *error = readError;
        return false;
    }
    Error writeError;
    if (!PropertyList::writeFile(setupPosPath(), QVariant(*posArray), &writeError)) {
        if (error) {
            *error = posError(QStringLiteral("alertMessageSavePos"), writeError.detail());
        }
        return false;
    }
    return true;
}

QVariantMap SetupPos::getPosDictionaryFromPosObject(const QVariant& posObject)
{
    if (posObject.typeId() == QMetaType::QVariantMap)
        return posObject.toMap();
    // Anything but a map, an invalid value included, becomes a blank terminal. Its empty texts
    // match nothing in sameText, so a blank one conflicts with no entry.
    QVariantMap blank;
    for (const QString& key : blankKeys)
        blank.insert(key, QString(""));
    return blank;
}

int SetupPos::checkAndGetPosIndexFromPosObjectInPosMutableArray(const QVariant& posObject, const PosArray& posArray)
{
    const QVariantMap pos = getPosDictionaryFromPosObject(posObject);
    for (int i = 0; i < posArray.size(); ++i) {
        // The first entry sharing one key wins, even if a later one shares all three.
        if (conflicts(posArray.at(i).toMap(), pos))
            return i;
    }
    return -1;
}

std::optional<QVariantMap> SetupPos::checkAndGetPosMutableDictionaryFromPosObjectInPosMutableArray(
    const QVariant& posObject, const PosArray& posArray)
{
    const int index = checkAndGetPosIndexFromPosObjectInPosMutableArray(posObject, posArray);
    if (index < 0)
        return std::nullopt;
    // The caller gets a copy: changing it leaves the list as it was.
    return posArray.at(index).toMap();
}

bool SetupPos::doesPosMutableArrayContainPosObject(const PosArray& posArray, const QVariant& posObject)
{
    return checkAndGetPosIndexFromPosObjectInPosMutableArray(posObject, posArray) >= 0;
}

bool SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(const QVariant& newPos, const QVariant& oldPos,
                                                               std::optional<PosArray>& posArray)
{
    if (!posArray || !newPos.isValid() || newPos.isNull())
        return false;
    QVariantMap pos = getPosDictionaryFromPosObject(newPos);
    pos.insert(activeKey, true);
    // Works on a copy so that a refusal leaves the caller's list whole. Replacing A in [A, B] by a
    // terminal with B's payway finds B in the copy, answers false, and A is still in the list.
    PosArray others = *posArray;
    if (oldPos.isValid() && !oldPos.isNull()) {
        const QVariantMap old = getPosDictionaryFromPosObject(oldPos);
        // The whole dictionary is compared, "active" included, so the old terminal must be passed
        // just as the list holds it. It has to go before the conflict check, or the new one would
        // clash with its own former self.
        others.removeIf([&](const QVariant& entry) { return entry.toMap() == old; });
    }
    if (doesPosMutableArrayContainPosObject(others, pos))
        return false;
    // The new or edited terminal is the one the cashier just set up and tested: it alone is active.
    setAllInactive(others);
    // Appended after the others were cleared, or its own flag would be cleared with theirs.
    others.append(pos);
    posArray = others;
    return true;
}

void SetupPos::editPosWithActiveStatusForPosMutableArray(const QVariant& pos, bool active, PosArray& posArray)
{
    int index = -1;
    const QVariantMap wanted = getPosDictionaryFromPosObject(pos);
    // Looks for an equal entry through the whole list first, so that an earlier terminal sharing
    // only a type is not taken for the one meant.
    for (int i = 0; i < posArray.size() && index < 0; ++i) {
        if (posArray.at(i).toMap() == wanted)
            index = i;
    }
    if (index < 0)
        index = checkAndGetPosIndexFromPosObjectInPosMutableArray(pos, posArray);
    // An unknown terminal changes nothing: whichever one was active stays so.
    if (index < 0)
        return;
    setAllInactive(posArray);
    QVariantMap found = posArray.at(index).toMap();
    found.insert(activeKey, active);
    posArray[index] = found;
}

bool SetupPos::isActivePos(const QVariantMap& pos)
{
    const QVariant value = pos.value(activeKey);
    // Switching on the stored type keeps out QVariant's own conversions: toBool would also accept
    // the text "1" and the number 2.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    case QMetaType::Double:
        return value.toDouble() == 1.0;
    default:
        return false;
    }
}

SetupPos::PosArray SetupPos::getActivePos()
{
    PosArray active;
    const auto all = getPosMutableArray();
    // An unreadable file looks the same to the caller as a list with no active terminal.
    if (!all)
        return active;
    for (const QVariant& entry : *all) {
        if (isActivePos(entry.toMap()))
            active.append(entry);
    }
    return active;
}

QString SetupPos::activePosPayway()
{
    const PosArray active = getActivePos();
    // Also empty when the only active terminal has no payway.
    return active.size() == 1 ? active.first().toMap().value(QStringLiteral("payway")).toString() : QString();
}

bool SetupPos::installDemoPlistIfMissing(Error* error)
{
    Q_UNUSED(error);
    const QString path = setupPosPath();
    if (QFileInfo::exists(path))
        return true;
    // QFile::copy creates no folders, so the folder must exist first. Permissions are set after
    // the copy because a file copied out of the Qt resources is read-only.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Only a missing list is replaced; a failed copy leaves no terminal, which the payment screen handles.
    if (!QFile::copy(DemoPlistPath, path))
        qWarning().noquote() << "demo terminal list not installed";
    else
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
