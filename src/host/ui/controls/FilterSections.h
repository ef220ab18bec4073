#pragma once

#include "ui/controls/FilterViewControllerDelegate.h"

#include <QList>
#include <QString>

// The menu of a filter: numbered sections of entries, each with a header key, single or multiple choice,
// a default choice and the current choice. No widget: the filter button keeps one and the filter screen
// edits a copy of it.
class FilterSections {
public:
    void applyFilterArray(const ModelDataPickerObjectList& entries, int section);
    void applyHeaderTranslationKey(const QString& key, int section);
    QString headerTranslationKey(int section) const { return m_headers.value(section); }
    // Every section follows the general mode unless it was given its own.
    void setAllowsSingleSelection(bool single) { m_singleSelection = single; }
    void setAllowsMultipleSelectionAtSection(int section, bool multiple) { m_multiple.insert(section, multiple); }
    bool allowsMultipleSelectionAtSection(int section) const;

    QList<int> sections() const { return m_entries.keys(); }
    ModelDataPickerObjectList filterArrayAtSection(int section) const { return m_entries.value(section); }

    // The choice a reset goes back to; without one, the section's default period or its first entry.
    void applyDefaultSelectedArray(const ModelDataPickerObjectList& entries, int section);
    ModelDataPickerObjectList defaultSelectedArrayAtSection(int section) const;
    void applyDefaultSelectedArrays();

    // The choice; entries not in the section are left out, a single-choice section keeps the first one.
    void applySelectedFilterArray(const ModelDataPickerObjectList& entries, int section);
    ModelDataPickerObjectList selectedFilterArrayAtSection(int section) const { return m_selected.value(section); }
    FilterSelection selection() const;
    bool isSelected(const std::shared_ptr<ModelDataPickerObject>& entry, int section) const;
    // A tap on an entry: single choice takes it; multiple choice toggles it, and an entry with codeid 0
    // ("all") clears the others while any other entry clears the "all" entry. The choice never ends empty.
    void toggleEntry(const std::shared_ptr<ModelDataPickerObject>& entry, int section);

    // The section of periods, or -1.
    int periodsSection() const { return m_periodsSection; }
    void setPeriodsSection(int section) { m_periodsSection = section; }

    // Sections whose choice is not the default one (for a count on the button).
    int changedSectionsCount() const;

private:
    QMap<int, ModelDataPickerObjectList> m_entries;
    QMap<int, ModelDataPickerObjectList> m_selected;
    QMap<int, ModelDataPickerObjectList> m_defaults;
    QMap<int, QString> m_headers;
    QMap<int, bool> m_multiple;
    bool m_singleSelection = true;
    int m_periodsSection = -1;
};
