/*
 * Holds the entries of a picker, filters them by search text and keeps track of the selected ones.
 * Entries are compared by pointer, so an equal copy does not count as the same entry; records are
 * first matched to the entries that hold them. Filtering leaves the selection alone, and
 * m_multiple decides whether a choice replaces the last one or toggles.
 */
#include "ui/controls/ModelDataPicker.h"

#include "core/TextMethods.h"

#include <QRegularExpression>

std::shared_ptr<ModelDataPicker> ModelDataPicker::initWithPickerClassNameAndResultsArray(const QString& className,
                                                                                         const RecordList& results)
{
    auto picker = std::make_shared<ModelDataPicker>();
    picker->m_className = className;
    for (const auto& record : results) {
        if (record)
            picker->m_entries.append(ModelDataPickerObject::initWithRecord(record));
    }
    return picker;
}

std::shared_ptr<ModelDataPicker> ModelDataPicker::initWithPickerObjects(const ModelDataPickerObjectList& entries)
{
    auto picker = std::make_shared<ModelDataPicker>();
    picker->m_className = QStringLiteral("ModelDataPickerObject");
    for (const auto& entry : entries) {
        // Nulls are dropped here because filtering and record matching dereference the entries
        // without a check.
        if (entry)
            picker->m_entries.append(entry);
    }
    return picker;
}

QString ModelDataPicker::searchKey(const QString& text)
{
    return ::searchKey(text);
}

QString ModelDataPicker::searchTextOf(const ModelDataPickerObject& entry) const
{
    QStringList parts{entry.displayText(), entry.code(), entry.descr()};
    if (const auto record = entry.objectRecord<PersistentRecord>()) {
        for (const QString& column : m_searchColumns)
            parts.append(record->columnValue(column).toString());
    }
    // The newline keeps the end of one part and the start of the next from running together into a
    // false match.
    return searchKey(parts.join(QLatin1Char('\n')));
}

ModelDataPickerObjectList ModelDataPicker::filteredObjects(const QString& searchText) const
{
    // Both sides pass through searchKey, so they are compared in the same form. Each word must
    // occur somewhere in the entry's text, in any order and not necessarily in one field: "12 tea"
    // finds an entry with code 12 and tea in its description.
    const QStringList words =
        searchKey(searchText).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return m_entries;
    ModelDataPickerObjectList out;
    for (const auto& entry : m_entries) {
        const QString haystack = searchTextOf(*entry);
        bool all = true;
        for (const QString& word : words) {
            if (!haystack.contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            out.append(entry);
    }
    return out;
}

bool ModelDataPicker::containsEntry(const std::shared_ptr<ModelDataPickerObject>& entry) const
{
    return entry && m_entries.contains(entry);
}

// The result follows the order of the records, not of the entries. A record without a matching
// entry is passed over, and with several matches the first entry wins.
void ModelDataPicker::applyPreselectedRecords(const RecordList& records)
{
    ModelDataPickerObjectList chosen;
    for (const auto& record : records) {
        if (!record)
            continue;
        for (const auto& entry : m_entries) {
            const auto own = entry->objectRecord<PersistentRecord>();
            if (own && own->isEqualToRecord(*record)) {
                chosen.append(entry);
                break;
            }
        }
    }
    applyPreselectedObjects(chosen);
}

void ModelDataPicker::applyPreselectedObjects(const ModelDataPickerObjectList& entries)
{
    // The old selection goes even when the new list is empty. In single mode the first usable
    // entry is kept: null, B, C selects B.
    m_selected.clear();
    for (const auto& entry : entries) {
        if (!containsEntry(entry) || m_selected.contains(entry))
            continue;
        m_selected.append(entry);
        if (!m_multiple)
            break;
    }
}

void ModelDataPicker::selectObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (!containsEntry(entry))
        return;
    // In single mode, choosing the selected entry again keeps it selected; in multiple mode it is
    // removed, so A, B, A leaves B.
    if (!m_multiple) {
        m_selected = {entry};
        return;
    }
    if (m_selected.contains(entry))
        m_selected.removeAll(entry);
    else
        m_selected.append(entry);
}

// Works in both modes and can leave a single-choice picker with nothing selected; an entry that is
// not selected changes nothing.
void ModelDataPicker::deselectObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    m_selected.removeAll(entry);
}

bool ModelDataPicker::isObjectSelected(const std::shared_ptr<ModelDataPickerObject>& entry) const
{
    return entry && m_selected.contains(entry);
}
