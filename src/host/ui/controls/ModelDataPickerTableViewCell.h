#pragma once

#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelTableViewCell.h"

// A row of a list picker. Its model object is what the entry stands for (the record, or the entry itself
// for lists of ready entries); the base row shows the entry's caption, its code, its image and a check
// mark while it is chosen.
class ModelDataPickerTableViewCell : public ModelTableViewCell {
    Q_OBJECT
public:
    explicit ModelDataPickerTableViewCell(QWidget* parent = nullptr);

    void setPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) { m_entry = entry; }
    std::shared_ptr<ModelDataPickerObject> pickerObject() const { return m_entry; }
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    void updateUI() override;

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* detailLabel() const { return m_detailLabel; }
    // Shown before the title while the row has an image.
    XLNImageView* imageView() const { return m_imageView; }

private:
    std::shared_ptr<ModelDataPickerObject> m_entry;
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
    XLNLabel* m_detailLabel;
    XLNLabel* m_checkLabel;
    bool m_checked = false;
};
