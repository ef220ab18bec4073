#pragma once

#include "ui/controls/ModelDataPickerObject.h"

class ModelDataPickerTableViewController;

// The answer of a list picker. A single-choice picker answers with the entry, a multiple-choice one with
// the chosen entries in the order they were chosen. An entry over a record carries it as its object.
class ModelDataPickerViewControllerDelegate {
public:
    virtual ~ModelDataPickerViewControllerDelegate() = default;
    virtual void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                                    const std::shared_ptr<ModelDataPickerObject>& item)
    {
        Q_UNUSED(picker); Q_UNUSED(item);
    }
    virtual void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                          const ModelDataPickerObjectList& items)
    {
        Q_UNUSED(picker); Q_UNUSED(items);
    }
};
