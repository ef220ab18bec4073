#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <memory>

// One amount row of the transfer screen: the entry's translation key as title, its `codeid` as the amount.
class CashRegisterTranTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit CashRegisterTranTableViewCell(QWidget* parent = nullptr);

    void setDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    std::shared_ptr<ModelDataPickerObject> dataPickerObject() const { return m_entry.lock(); }

    void updateUI() override;
    void applySkin() override;
    void applyLanguage() override;

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }

private:
    std::weak_ptr<ModelDataPickerObject> m_entry;
    XLNLabel* m_titleLabel;
    XLNLabel* m_valueLabel;
};
