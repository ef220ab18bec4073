#pragma once

#include "ui/controls/EditTableViewCell.h"

// A row of the document-sequence list: the host's edit row, kept as its own class so its look can change
// without touching other lists.
class DocumentSequenceEditTableViewCell : public EditTableViewCell {
    Q_OBJECT
public:
    explicit DocumentSequenceEditTableViewCell(QWidget* parent = nullptr);
};
