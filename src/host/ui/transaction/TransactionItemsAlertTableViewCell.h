#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

// One validation message of a line: the mark tinted by its weight and the message.
class TransactionItemsAlertTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit TransactionItemsAlertTableViewCell(QWidget* parent = nullptr);

    void awakeFromNib() override;
    void applyLanguage() override;
    void setEntry(const std::shared_ptr<ModelDataPickerObject>& entry);
    XLNLabel* messageLabel() const { return m_label; }

private:
    std::shared_ptr<ModelDataPickerObject> m_entry;
    XLNImageView* m_image = nullptr;
    XLNLabel* m_label = nullptr;
};
