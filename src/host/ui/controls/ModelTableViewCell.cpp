/*
 * Wraps a record in a QVariant; a null pointer leaves the cell without an object.
 */
#include "ui/controls/ModelTableViewCell.h"

ModelTableViewCell::ModelTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
{
}

void ModelTableViewCell::setModelObject(const std::shared_ptr<PersistentRecord>& record)
{
    m_modelObject = record ? QVariant::fromValue(record) : QVariant();
}
