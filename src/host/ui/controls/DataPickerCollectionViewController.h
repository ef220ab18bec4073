#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerObjectDelegate.h"

#include <QSize>

class DataPickerCollectionViewCell;
class QGridLayout;
class QScrollArea;

// Entries as tiles (a shortcut bar, a menu). Vertical scrolling fills rows as wide as the view allows;
// horizontal scrolling fills a fixed number of rows, column after column. A tap on a tile that is not
// protected tells the delegate.
class DataPickerCollectionViewController : public XLNViewController {
    Q_OBJECT
public:
    enum ScrollDirection { Vertical = 0, Horizontal = 1 };

    explicit DataPickerCollectionViewController(QWidget* parent = nullptr);

    void setDelegate(ModelDataPickerObjectDelegate* delegate) { m_delegate = delegate; }
    void applyDataPickerArray(const ModelDataPickerObjectList& entries);
    ModelDataPickerObjectList dataPickerArray() const { return m_entries; }
    // Rebuilds the tiles from the entries (after their captions, bubbles or protection changed).
    void refreshView();

    void setHideNavBar(bool hide);
    void applyScrollDirection(int direction);
    void applyTotalRows(int rows);
    void applyItemSize(const QSize& size);
    // The tiles share the whole width (the item size is then their minimum), in rows as even as the count
    // allows, and grow taller with their width (a main menu on a large screen). In a horizontal strip the
    // item size is their maximum instead: they narrow to share the width when they do not fit at it, their
    // captions taking a smaller (never under a caption's size) font; when they still do not fit they drop
    // their icons for captions on up to two lines, then go in two rows; the strip grows to hold them.
    void applyFillsWidth(bool fills);
    bool fillsWidth() const { return m_fillsWidth; }
    // The height the tiles need, for a panel that sizes itself to them.
    int totalHeight() const;
    // The height the tiles of a vertical picker that does not fill its width need at `width`: known before
    // the picker is first laid out (a panel not yet shown), the same every time.
    int totalHeightForWidth(int width) const;

    // The scrolling area of the tiles.
    QScrollArea* scrollArea() const { return m_scrollArea; }

    int numberOfItems() const { return static_cast<int>(m_cells.size()); }
    DataPickerCollectionViewCell* cellForItemAtIndex(int index) const;
    void didSelectItemAtIndex(int index);

    void applySkin() override;
    void applyLanguage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columnCount() const;
    int rowCount() const;
    void placeTiles();
    void placeStripTiles(const QSize& viewport);

    DelegatePointer<ModelDataPickerObjectDelegate> m_delegate;
    ModelDataPickerObjectList m_entries;
    QList<DataPickerCollectionViewCell*> m_cells;
    QScrollArea* m_scrollArea;
    QWidget* m_content;
    QGridLayout* m_grid;
    int m_direction = Vertical;
    int m_totalRows = 1;
    QSize m_itemSize{128, 96};
    int m_spacing = 8;
    int m_placedColumns = -1;
    int m_stripRows = 1;
    bool m_fillsWidth = false;
    QSize m_placedViewport;
};
