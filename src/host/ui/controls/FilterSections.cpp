/*
 * Holds the entries, defaults and current choice of a filter in maps keyed by section number,
 * where the keys of m_entries decide which sections exist. Choices are checked against those
 * entries, so a section's entries have to be set before its choice or default is applied. Entries
 * are shared pointers compared by identity: copying a FilterSections copies the lists, while the
 * entry objects stay shared between the copies.
 */
#include "ui/controls/FilterSections.h"

#include "ui/controls/SelectPeriodObject.h"

void FilterSections::applyFilterArray(const ModelDataPickerObjectList& entries, int section)
{
    m_entries.insert(section, entries);
    // A choice of entries the section no longer holds would filter on something the user cannot see.
    applySelectedFilterArray(m_selected.value(section), section);
}

void FilterSections::applyHeaderTranslationKey(const QString& key, int section)
{
    m_headers.insert(section, key);
}

// The period section is single choice whatever else was set. Other sections use their own setting
// if they have one, otherwise the opposite of m_singleSelection.
bool FilterSections::allowsMultipleSelectionAtSection(int section) const
{
    if (section == m_periodsSection)
        return false;
    return m_multiple.value(section, !m_singleSelection);
}

void FilterSections::applyDefaultSelectedArray(const ModelDataPickerObjectList& entries, int section)
{
    m_defaults.insert(section, entries);
}

// Looks for an explicit default first, then the first period marked as default, then the first
// entry. An empty section without an explicit default gives an empty list.
ModelDataPickerObjectList FilterSections::defaultSelectedArrayAtSection(int section) const
{
    if (m_defaults.contains(section))
        return m_defaults.value(section);
    const ModelDataPickerObjectList entries = m_entries.value(section);
    for (const auto& entry : entries) {
        const auto period = std::dynamic_pointer_cast<SelectPeriodObject>(entry);
        if (period && period->isDefaultPeriod())
            return {entry};
    }
    if (entries.isEmpty())
        return {};
    return {entries.first()};
}

void FilterSections::applyDefaultSelectedArrays()
{
    for (int section : m_entries.keys())
        applySelectedFilterArray(defaultSelectedArrayAtSection(section), section);
}

// Keeps the order of the given entries and drops nulls, duplicates and strangers. In a
// single-choice section holding B and C, the input {X, B, C} gives {B}; an empty input clears the
// choice.
void FilterSections::applySelectedFilterArray(const ModelDataPickerObjectList& entries, int section)
{
    const ModelDataPickerObjectList all = m_entries.value(section);
    ModelDataPickerObjectList chosen;
    for (const auto& entry : entries) {
        if (entry && all.contains(entry) && !chosen.contains(entry))
            chosen.append(entry);
        if (!chosen.isEmpty() && !allowsMultipleSelectionAtSection(section))
            break;
    }
    m_selected.insert(section, chosen);
}

FilterSelection FilterSections::selection() const
{
    FilterSelection out;
    for (int section : m_entries.keys())
        out.insert(section, m_selected.value(section));
    return out;
}

bool FilterSections::isSelected(const std::shared_ptr<ModelDataPickerObject>& entry, int section) const
{
    return m_selected.value(section).contains(entry);
}

// With multiple choice and an "all" entry with codeid 0: from {all}, tapping A gives {A}, tapping
// B then gives {A, B}, and tapping "all" gives {all} again.
void FilterSections::toggleEntry(const std::shared_ptr<ModelDataPickerObject>& entry, int section)
{
    if (!entry || !m_entries.value(section).contains(entry))
        return;
    if (!allowsMultipleSelectionAtSection(section)) {
        m_selected.insert(section, {entry});
        return;
    }
    ModelDataPickerObjectList chosen = m_selected.value(section);
    const bool isAll = entry->hasCodeid() && entry->codeid() == 0;
    if (chosen.contains(entry)) {
        chosen.removeAll(entry);
    } else if (isAll) {
        chosen = {entry};
    } else {
        chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                    [](const auto& e) { return e->hasCodeid() && e->codeid() == 0; }),
                     chosen.end());
        chosen.append(entry);
    }
    // Unticking the last chosen entry falls back to the section's default instead of leaving
    // nothing chosen.
    if (chosen.isEmpty())
        chosen = defaultSelectedArrayAtSection(section);
    m_selected.insert(section, chosen);
}

int FilterSections::changedSectionsCount() const
{
    int count = 0;
    for (int section : m_entries.keys()) {
        if (section == m_periodsSection)
            continue;
        // An empty choice differs from a default that has an entry, so newly filled sections count
        // as changed until their defaults are applied. The period section is left out because the
        // button shows the period itself.
        if (m_selected.value(section) != defaultSelectedArrayAtSection(section))
            ++count;
    }
    return count;
}
