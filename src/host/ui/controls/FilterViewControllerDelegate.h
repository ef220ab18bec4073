#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QMap>

class FilterViewController;

// The chosen entries of a filter, per section number.
using FilterSelection = QMap<int, ModelDataPickerObjectList>;

// What a filter tells the screen that owns its button.
class FilterViewControllerDelegate {
public:
    virtual ~FilterViewControllerDelegate() = default;
    // The user applied the filter: the choice of every section, and the sections whose choice changed
    // (with their new choice). Nothing is reported when nothing changed.
    virtual void filterViewControllerDidApplyFilterDictionary(FilterViewController* filter,
                                                              const FilterSelection& applied,
                                                              const FilterSelection& changed)
    {
        Q_UNUSED(filter); Q_UNUSED(applied); Q_UNUSED(changed);
    }
    // A section's choice changed without the user (a relative period followed the clock to a new day).
    virtual void filterViewControllerRefreshSelectedFilterArrayAtSection(FilterViewController* filter,
                                                                         const ModelDataPickerObjectList& selected,
                                                                         int section)
    {
        Q_UNUSED(filter); Q_UNUSED(selected); Q_UNUSED(section);
    }
};
