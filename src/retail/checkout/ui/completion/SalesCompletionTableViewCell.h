#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class ModelDataPickerObject;
class SalesCompletionTableViewCell;

// `SalesCompletionCellProtocol`: the row's button was tapped; `type` is the row's code id.
class SalesCompletionCellProtocol {
public:
    virtual ~SalesCompletionCellProtocol() = default;
    virtual void salesCompletionTableViewCellDidButtonTappedForType(SalesCompletionTableViewCell* cell, QObject* button,
                                                                    int type) = 0;
};

// One option row of the completion screen (change cards, vouchers): image, title, "(count)" and a button
// in the row's own colour that opens the item selection of its job.
class SalesCompletionTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesCompletionTableViewCell(QWidget* parent = nullptr);
    void applySkin() override;
    void applyLanguage() override;

    void setPickerObject(const std::shared_ptr<ModelDataPickerObject>& row);
    std::shared_ptr<ModelDataPickerObject> pickerObject() const { return m_pickerObject; }
    void setSalesCompletionCellDelegate(SalesCompletionCellProtocol* delegate) { m_delegate = delegate; }
    void didActionButtonTapped(QObject* sender);

    XLNLabel* optionTitleLabel() const { return m_optionTitleLabel; }
    XLNLabel* optionDataLabel() const { return m_optionDataLabel; }
    XLNButton* actionButton() const { return m_actionButton; }

private:
    void refresh();
    std::shared_ptr<ModelDataPickerObject> m_pickerObject;
    SalesCompletionCellProtocol* m_delegate = nullptr;
    XLNView* m_optionView;
    XLNView* m_optionDetailsView;
    XLNImageView* m_optionImageView;
    XLNLabel* m_optionTitleLabel;
    XLNLabel* m_optionDataLabel;
    XLNButton* m_actionButton;
};
