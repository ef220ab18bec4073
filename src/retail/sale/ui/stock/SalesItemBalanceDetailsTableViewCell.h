/*
 * Declares a list row that shows one store entry and can hand it back, as long as something else
 * keeps that entry alive.
 */
#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

// A store of the detail screen's list: its name and an arrow.
class SalesItemBalanceDetailsTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesItemBalanceDetailsTableViewCell(QWidget* parent = nullptr);

    void applySkin() override;
    void applyLanguage() override;
    void setDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    std::shared_ptr<ModelDataPickerObject> dataPickerObject() const { return m_entry.lock(); }
    XLNLabel* storeLabel() const { return m_storeLabel; }

private:
    // Weak, so dataPickerObject() gives null once the entry's last owner lets go.
    std::weak_ptr<ModelDataPickerObject> m_entry;
    XLNLabel* m_storeLabel = nullptr;
    XLNImageView* m_arrowImageView = nullptr;
};
