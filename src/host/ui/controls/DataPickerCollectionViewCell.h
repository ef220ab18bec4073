#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"

// A tile of an entry: its image over its caption, on the entry's background colour, with its bubble
// number in a corner. A protected entry looks disabled.
class DataPickerCollectionViewCell : public XLNCollectionViewCell {
    Q_OBJECT
public:
    explicit DataPickerCollectionViewCell(QWidget* parent = nullptr);

    void setDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) { m_entry = entry; }
    std::shared_ptr<ModelDataPickerObject> dataPickerObject() const { return m_entry; }
    void updateUI() override;
    void applyLanguage() override;

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* bubbleLabel() const { return m_bubbleLabel; }
    // A tile that takes no tap now: its fill is washed out and its frame dashed, its caption stays readable.
    bool isFaded() const { return m_faded; }

    // A compact tile (a strip of two rows) shows its caption alone, centred, with narrower margins.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The room its caption has when the tile is `width` wide.
    static int captionWidthInTile(int width, bool compact);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ModelDataPickerObject> m_entry;
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
    XLNLabel* m_bubbleLabel;
    bool m_compact = false;
    bool m_faded = false;
};
