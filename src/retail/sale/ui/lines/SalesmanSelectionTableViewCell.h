#pragma once

#include "ui/controls/ModelDataPickerTableViewCell.h"

#include <memory>

class Iuser;

// A picker row of a salesman: its model object is a user, or a salesman attendance whose user it shows.
class SalesmanSelectionTableViewCell : public ModelDataPickerTableViewCell {
    Q_OBJECT
public:
    explicit SalesmanSelectionTableViewCell(QWidget* parent = nullptr);

    // The user the row stands for; nullptr when the model object names none.
    std::shared_ptr<Iuser> rowIuser() const;

    void updateUI() override;

    XLNLabel* salesPersonNameLabel() const { return titleLabel(); }
    XLNImageView* salesPersonImageView() const { return imageView(); }
};
