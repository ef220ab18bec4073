#pragma once

#include "db/PersistentRecord.h"
#include "ui/XLNViewController.h"

#include <QVariant>

// A row that shows one object (a record, a picker entry, a row of a query): the owner sets the object
// with setModelObject and then calls updateUI, which subclasses fill.
class ModelTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit ModelTableViewCell(QWidget* parent = nullptr);

    void setModelObject(const QVariant& object) { m_modelObject = object; }
    void setModelObject(const std::shared_ptr<PersistentRecord>& record);
    QVariant modelObject() const { return m_modelObject; }
    // The object as a record of class T, or nullptr.
    template <class T>
    std::shared_ptr<T> modelRecord() const
    {
        if (m_modelObject.canConvert<std::shared_ptr<PersistentRecord>>())
            return std::dynamic_pointer_cast<T>(m_modelObject.value<std::shared_ptr<PersistentRecord>>());
        if (m_modelObject.canConvert<std::shared_ptr<T>>())
            return m_modelObject.value<std::shared_ptr<T>>();
        return nullptr;
    }

private:
    QVariant m_modelObject;
};
