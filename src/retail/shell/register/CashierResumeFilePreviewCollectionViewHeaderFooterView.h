#pragma once

#include "ui/controls/FilePreviewCollectionViewCell.h"

// A group's caption above its rows, and its total below them, in the cashier report.
class CashierResumeFilePreviewCollectionViewHeaderFooterView : public FilePreviewCollectionViewHeaderFooterReusableView {
    Q_OBJECT
public:
    explicit CashierResumeFilePreviewCollectionViewHeaderFooterView(QWidget* parent = nullptr);

    void applyLanguage() override;
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;
    // A caption alone; a total right-aligned with its amount.
    void loadAsHeader() override;
    void loadAsFooter() override;
};
