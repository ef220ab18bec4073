#pragma once

#include "ui/XLNViewController.h"

// A section header of a list: a caption and an optional image at its left.
class XLNTableViewHeaderView : public XLNView {
    Q_OBJECT
public:
    explicit XLNTableViewHeaderView(QWidget* parent = nullptr);

    XLNLabel* headerTitleLabel() const { return m_titleLabel; }
    XLNImageView* headerImageView() const { return m_imageView; }
    // Hides the image and gives its room to the caption.
    void setDisableImageView(bool disable);
    bool isImageViewDisabled() const { return m_imageDisabled; }

private:
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
    bool m_imageDisabled = false;
};
