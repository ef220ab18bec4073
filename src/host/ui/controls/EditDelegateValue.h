#pragma once

#include "db/PersistentRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class EditTableViewItem;

// Who hears of a value typed for a column: the number pad and the edit lists report here. `model` may be
// null (a value asked for without a record) and so may `item` (a value typed outside an edit list). A null
// value is a value that was emptied.
class EditDelegateValue {
public:
    virtual ~EditDelegateValue() = default;
    // May refuse the value before it is applied; the editor then stays as it is.
    virtual bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
    {
        Q_UNUSED(sender); Q_UNUSED(value); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
        return true;
    }
    virtual void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
    {
        Q_UNUSED(sender); Q_UNUSED(value); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    }
    // Every keystroke of a text field, before anything is applied.
    virtual void editDelegateValueDidChangedTextForCurrentTextToColumnForModelAndEditTableViewItem(
        QObject* sender, const QString& text, const QString& previousText, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
    {
        Q_UNUSED(sender); Q_UNUSED(text); Q_UNUSED(previousText); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    }
};
