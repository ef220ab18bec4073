/*
 * Turns a dictionary value into a flat list of objects: a typed list passes as it is, nulls
 * included, a lone null gives nothing, and variant lists are flattened in order by recursion.
 */
#include "ui/controls/FilePreviewObject.h"

FilePreviewObjectList FilePreviewObject::objectsFromValue(const QVariant& value)
{
    if (value.canConvert<FilePreviewObjectList>())
        return value.value<FilePreviewObjectList>();
    if (value.canConvert<std::shared_ptr<FilePreviewObject>>()) {
        if (auto object = value.value<std::shared_ptr<FilePreviewObject>>())
            return {object};
        return {};
    }
    if (value.typeId() == QMetaType::QVariantList) {
        FilePreviewObjectList out;
        for (const QVariant& v : value.toList())
            out.append(objectsFromValue(v));
        return out;
    }
    return {};
}
