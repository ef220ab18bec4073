#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QObject>

// Who hears of an entry picked in a tile bar or a menu list.
class ModelDataPickerObjectDelegate {
public:
    virtual ~ModelDataPickerObjectDelegate() = default;
    virtual void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
    {
        Q_UNUSED(sender); Q_UNUSED(entry);
    }
    // A tap on an entry that is shown but not available now (protected): the owner says why.
    virtual void modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
    {
        Q_UNUSED(sender); Q_UNUSED(entry);
    }
};
