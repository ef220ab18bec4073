/*
 * Builds picker entries and derives their caption, font role and action number from the stored
 * fields on each call, while a carried record or list travels in one QVariant whose type is tested
 * before it is read.
 */
#include "ui/controls/ModelDataPickerObject.h"

#include "core/Language.h"

#include <cmath>

std::shared_ptr<ModelDataPickerObject> ModelDataPickerObject::initWithCodeidAndTranslationKey(
    int codeid, const QString& translationKey)
{
    auto entry = create();
    entry->setCodeid(codeid);
    entry->setTranslationKey(translationKey);
    return entry;
}

std::shared_ptr<ModelDataPickerObject> ModelDataPickerObject::initWithRecord(
    const std::shared_ptr<PersistentRecord>& record)
{
    auto entry = create();
    entry->setObjectRecord(record);
    if (record) {
        entry->setCode(record->columnValue(QStringLiteral("code")).toString());
        entry->setDescr(record->columnValue(QStringLiteral("descr")).toString());
    }
    return entry;
}

// Rounds the stored double to the nearest whole number, halves away from zero, so 2.5 gives 3. A
// missing number and a real 0 look alike here; hasCodeid tells them apart.
int ModelDataPickerObject::codeid() const
{
    return m_codeid ? static_cast<int>(std::lround(*m_codeid)) : 0;
}

void ModelDataPickerObject::setObjectRecord(const std::shared_ptr<PersistentRecord>& record)
{
    // A null record leaves an invalid QVariant rather than a wrapped null pointer, so the entry
    // carries no object.
    m_object = record ? QVariant::fromValue(record) : QVariant();
}

ModelDataPickerObjectList ModelDataPickerObject::objectEntries() const
{
    if (m_object.canConvert<ModelDataPickerObjectList>())
        return m_object.value<ModelDataPickerObjectList>();
    return {};
}

QString ModelDataPickerObject::displayText() const
{
    if (!m_translationKey.isEmpty())
        return Language::translate(m_translationKey);
    if (!m_descr.isEmpty())
        return m_descr;
    return m_code;
}

// Setting either value is enough to leave the picker's own font: size 0 with style 4 gives
// fontBodyBold, size 5 with style 4 gives fontSubtitle.
QString ModelDataPickerObject::labelFontRole() const
{
    if (m_labelFontSize == 0 && m_labelFontStyle == 0)
        return {};
    const bool bold = m_labelFontStyle == 4;
    if (m_labelFontSize >= 5)
        return bold ? QStringLiteral("fontSubtitle") : QStringLiteral("fontBody");
    return bold ? QStringLiteral("fontBodyBold") : QStringLiteral("fontBody");
}
