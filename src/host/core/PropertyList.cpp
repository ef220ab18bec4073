/*
 * Converts between QVariant trees and libplist node trees, and reads and writes them as files.
 * Reading parses bytes into a node tree and copies it recursively into Qt values; writing builds a
 * node tree, serialises it to XML and replaces the file in one step. The Qt side owns its copies,
 * so each node tree is freed before the public call that made it returns. Failures reach callers
 * as a false result or flag, with an error for the file calls.
 */
#include "core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace {

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime& referenceDate()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return d;
}

// Only root nodes belong in this holder: freeing a root frees its children too, so wrapping a
// child would free it twice.
struct PlistDeleter {
    void operator()(plist_t p) const { if (p) plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            // The key is allocated for the caller and a null key marks the end, while the item
            // still belongs to the dictionary and must not be freed.
            plist_dict_next_item(node, it, &key, &item);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(item));
            free(key);
        }
        // The iterator is a separate allocation, released once after the loop.
        free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        // Items are borrowed from the array, so only their converted copies outlive the tree.
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        // The text is copied into the QString before the library's buffer is freed.
        const QString text = QString::fromUtf8(s);
        free(s);
        return text;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative integers travel as their two's complement.
        return static_cast<qlonglong>(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return v != 0;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Microseconds are cut to whole milliseconds, and the UTC moment is handed out in local
        // time.
        return referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000).toLocalTime();
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &d, &length);
        const QByteArray bytes(d, static_cast<qsizetype>(length));
        free(d);
        return bytes;
    }
    // Other node types, such as a UID, become an invalid QVariant, which toNode would write back
    // as an empty string.
    default:
        return {};
    }
}

// Builds a new node tree that the caller owns. Setting a child into a dictionary or array passes
// its ownership to the parent, so only the outermost node has to be freed.
plist_t toNode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto i = map.begin(); i != map.end(); ++i)
            plist_dict_set_item(dict, i.key().toUtf8().constData(), toNode(i.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // A negative number is stored by its bit pattern: -1 becomes the largest unsigned 64-bit
        // value, and toVariant's cast turns it back into -1.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        // Rounds down so the leftover part is never negative for dates before 2001: -1500 ms gives
        // -2 seconds and 500000 microseconds, where plain division would give -1 second and a
        // negative remainder.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    default:
        // Nulls have no property-list form: an empty string keeps the key present.
        return plist_new_string(value.isNull() ? "" : value.toString().toUtf8().constData());
    }
}

Error unreadable(const QString& path)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessagePropertyListUnreadable"))
        .withArguments({QFileInfo(path).fileName()});
}

} // namespace

QVariant PropertyList::fromData(const QByteArray& data, bool* ok)
{
    if (ok)
        *ok = false;
    // The upper bound keeps the size within the 32-bit length the parser takes.
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max())
        return {};
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    PlistPtr holder(root);
    if (!root)
        return {};
    // Set only once a root exists, so callers can tell a failed parse from a root that converts to
    // an invalid QVariant.
    if (ok)
        *ok = true;
    return toVariant(root);
}

bool PropertyList::readFile(const QString& path, QVariant* value, Error* error)
{
    // Cleared first, so a missing file or a failure never leaves the caller's earlier value in
    // place.
    if (value)
        *value = QVariant();
    QFile file(path);
    // A missing file counts as success with an invalid value. An existing but empty file does not:
    // fromData refuses empty data and the call fails.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, unreadable(path).withDetail(file.errorString()));
        return false;
    }
    bool ok = false;
    const QVariant read = fromData(file.readAll(), &ok);
    if (!ok) {
        setError(error, unreadable(path));
        return false;
    }
    if (value)
        *value = read;
    return true;
}

QByteArray PropertyList::toXml(const QVariant& value)
{
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    const QByteArray bytes(xml, static_cast<qsizetype>(length));
    // The buffer comes from the library and goes back through its own free function, after the
    // bytes have been copied.
    plist_to_xml_free(xml);
    return bytes;
}

bool PropertyList::writeFile(const QString& path, const QVariant& value, Error* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves the previous file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(value)) < 0 || !file.commit()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessagePropertyListNotSaved"))
                            .withArguments({QFileInfo(path).fileName()})
                            .withDetail(file.errorString()));
        return false;
    }
    // The device's lists (terminals, printers and their addresses): the owner's only, as the data folder.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
