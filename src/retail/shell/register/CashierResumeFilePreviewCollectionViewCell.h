#pragma once

#include "ui/controls/FilePreviewCollectionViewCell.h"

// One amount row of the cashier report: its caption and amount over a thin line.
class CashierResumeFilePreviewCollectionViewCell : public FilePreviewCollectionViewCell {
    Q_OBJECT
public:
    explicit CashierResumeFilePreviewCollectionViewCell(QWidget* parent = nullptr);

    void applySkin() override;
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;

    XLNImageView* bottomLineImageView() const { return m_bottomLineImageView; }

    // The caption (the key's translation, else the code) and the amount (`codeid` as currency, else
    // `descr`); a label the object gives nothing for keeps its text. Shared with the report's headers.
    static void fillLabelsFromObject(XLNLabel* titleLabel, XLNLabel* descrLabel, const FilePreviewObject& object);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    XLNImageView* m_bottomLineImageView;
};
