#pragma once

#include "ui/CellSections.h"
#include "ui/XLNViewController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>

class QGridLayout;
class QVBoxLayout;
class XLNTableView;
class XLNCollectionView;

// What a list asks of its owner. Cells are made fresh on every reload (or, for the rows named, on a row
// reload or insertion) and owned by the list; a list that reuses cells asks only for the rows coming into
// view, and the data source may hand back a cell from `dequeueReusableCellWithIdentifier`, filled anew.
class XLNTableViewDataSource {
public:
    virtual ~XLNTableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(XLNTableView* tableView) { Q_UNUSED(tableView); return 1; }
    virtual int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) = 0;
    virtual XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) = 0;
    // A row's height before its cell is made (a list that reuses cells places the rows out of view by it);
    // none (-1) takes the height of the cells measured so far.
    virtual int tableViewHeightForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath); return -1;
    }
    // A section header: a widget wins over a title key; neither gives no header.
    virtual QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section); return nullptr;
    }
    virtual QString tableViewTitleForHeaderInSection(XLNTableView* tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section); return {};
    }
    virtual void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
    }
};

// A vertical list of cell widgets in a scroll area (touch-scrolled by dragging). Every row's cell is made
// when its rows are loaded, but only the cells in and near the view are placed and shown: the others stay
// hidden, so that a change to one row of a long list costs no more than in a short one. Rows are placed by
// hand from the height each cell asks for, measured when it is made and again whenever it comes into view.
// A list that reuses cells (`setReusesCells`) makes cells only for the rows in and near the view: a row
// scrolled out gives its cell back to a pool by its reuse identifier (a cell without one is deleted), and
// a row scrolling in asks the data source, which takes a pooled cell with `dequeueReusableCellWithIdentifier`
// and fills it again. Its rows out of view are placed by `tableViewHeightForRowAtIndexPath`; their
// selection is kept by row.
class XLNTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit XLNTableView(QWidget* parent = nullptr);

    void setDataSource(XLNTableViewDataSource* dataSource) { m_dataSource = dataSource; }
    XLNTableViewDataSource* dataSource() const { return m_dataSource; }

    void reloadData();
    // Set before the first reload: cells for the rows in and near the view only, reused as rows scroll.
    void setReusesCells(bool reuse) { m_reuse = reuse; }
    bool reusesCells() const { return m_reuse; }
    // A cell given back by a row that left the view, with this reuse identifier, or nullptr when none waits.
    // The data source fills it as a new one; the list places it.
    XLNTableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    // Only the rows named are asked of the data source again; the other cells stay, so that a long list
    // takes a change to one row quickly. The data source must already hold the rows as they now stand.
    void reloadRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths);
    // New rows at these places (numbered as in the list after the change); later rows move down.
    void insertRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths);
    // These rows (numbered as in the list before the change) leave; later rows move up.
    void deleteRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths);
    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    // Any row's cell, in view or not (a cell out of view is hidden and its place is not kept up to date);
    // a list that reuses cells has them only for the rows in and near the view (nullptr for the others).
    XLNTableViewCell* cellForRowAtIndexPath(const XLNIndexPath& indexPath) const;
    // The cells of every row that has one, from the top down.
    QList<XLNTableViewCell*> visibleCells() const;
    // The cells placed in and near the view now, from the top down.
    QList<XLNTableViewCell*> cellsInView() const;
    // Where a row lies in the list's content (its cell without the separator below it); empty for no row.
    QRect rectForRowAtIndexPath(const XLNIndexPath& indexPath);

    // Taps select (one row, or toggle with multiple selection) and tell the data source.
    void selectRowAtIndexPath(const XLNIndexPath& indexPath, bool notify = false);
    void deselectRowAtIndexPath(const XLNIndexPath& indexPath);
    void deselectAll();
    QList<XLNIndexPath> indexPathsForSelectedRows() const;
    bool hasSelection() const { return !indexPathsForSelectedRows().isEmpty(); }
    void setAllowsMultipleSelection(bool allow) { m_multiple = allow; }
    void setAllowsSelection(bool allow) { m_selectable = allow; }
    void scrollToRowAtIndexPath(const XLNIndexPath& indexPath);

    // A thin line between rows (on by default).
    void setCustomSeparatorStyle(bool separators);
    // Rows end with the last cell; the rest of the area stays empty.
    void hideEmptyCells() {}
    // A text shown in place of the list while it has no rows (translation key).
    void setEmptyTranslationKey(const QString& key);

signals:
    void didSelectRowAtIndexPath(const XLNIndexPath& indexPath);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QPointer<XLNTableViewCell> cell;
        int height = 0; // the cell's, as last measured
        int top = 0;
        bool selected = false; // kept here for a row without a cell (a list that reuses cells)
    };
    struct Section {
        QPointer<QWidget> header;
        int headerHeight = 0;
        int top = 0;
        QList<Row> rows;
    };

    void cellTapped(XLNTableViewCell* cell);
    void cellSelectedChanged(XLNTableViewCell* cell, bool selected);
    QList<XLNTableViewCell*> selectedCells() const;
    // Asks the data source for a row's cell, made hidden in the content and measured.
    Row makeRow(const XLNIndexPath& indexPath, bool selected);
    void removeCell(XLNTableViewCell* cell);
    // A list that reuses cells: a row's cell made (or taken from the pool) and placed hidden, or given back.
    void attachCell(int section, int row);
    void recycleCell(Row& row);
    int estimatedHeight(const XLNIndexPath& indexPath);
    bool hasRow(const Row& row) const { return m_reuse || row.cell; }
    void renumberSection(int section);
    int rowTotal() const;
    // The empty text while the list has no rows (and a key), none otherwise.
    void updateEmptyText();
    int measuredHeight(QWidget* widget) const;
    int separatorHeight(const Row& row) const { return m_separators && hasRow(row) ? 1 : 0; }
    // Rows in the content from the top, each after the one above; answers the content's height.
    int computeTops();
    // The index of a section's first row whose cell reaches below y.
    int firstRowBelow(const Section& section, int y) const;
    // Places the rows in and near the view and hides the rest; measures again the cells it places, and
    // when one of them changed its height places the rows again.
    void layoutRows();
    // Rows by (section, row).
    using RowPlaces = QList<std::pair<int, int>>;
    // A new width measures again the rows whose height follows it; the headers are measured every time.
    void measureForWidth(int width);
    // The rows in and near the view, their cells attached and measured; `moved` when tops were laid again.
    RowPlaces measureRowsNearView(bool* moved);
    // The row holding the focus stays placed, out of view or not, so that what is typed still reaches it.
    void keepFocusedRowPlaced(RowPlaces& near);
    // The content's size, the empty text and the section headers.
    void placeContent(int width);
    // The cells of `near` placed and shown, the others hidden (and given back by a list that reuses cells).
    void placeCells(const RowPlaces& near, int width);
    void paintSeparators(const QRect& area);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_emptyLabel;
    XLNTableViewDataSource* m_dataSource = nullptr;
    QList<Section> m_sections;
    QList<QPointer<XLNTableViewCell>> m_placed;
    // A list that reuses cells: the cells rows hold now, and the cells given back, by reuse identifier.
    QList<QPointer<XLNTableViewCell>> m_attached;
    QHash<QString, QList<QPointer<XLNTableViewCell>>> m_pool;
    int m_lastMeasuredHeight = 44;
    bool m_reuse = false;
    // The cells that are selected, however they came to be, so that a change of selection in a long list
    // does not go through every row.
    QList<QPointer<XLNTableViewCell>> m_selectedCells;
    QString m_emptyKey;
    int m_measuredWidth = -1;
    int m_contentHeight = 0;
    bool m_topsDirty = true;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
    bool m_multiple = false;
    bool m_selectable = true;
    bool m_separators = true;
};

class XLNCollectionViewDataSource {
public:
    virtual ~XLNCollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(XLNCollectionView* collectionView)
    {
        Q_UNUSED(collectionView); return 1;
    }
    virtual int collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section) = 0;
    virtual XLNCollectionViewCell* collectionViewCellForItemAtIndexPath(XLNCollectionView* collectionView,
                                                                        const XLNIndexPath& indexPath) = 0;
    virtual void collectionViewDidSelectItemAtIndexPath(XLNCollectionView* collectionView,
                                                        const XLNIndexPath& indexPath)
    {
        Q_UNUSED(collectionView); Q_UNUSED(indexPath);
    }
    // Tiles may refuse a tap (a protected entry).
    virtual bool collectionViewShouldSelectItemAtIndexPath(XLNCollectionView* collectionView,
                                                           const XLNIndexPath& indexPath)
    {
        Q_UNUSED(collectionView); Q_UNUSED(indexPath); return true;
    }
};

// A grid of tiles: as many columns of the item size as fit the width.
class XLNCollectionView : public QScrollArea {
    Q_OBJECT
public:
    explicit XLNCollectionView(QWidget* parent = nullptr);

    void setDataSource(XLNCollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    XLNCollectionViewDataSource* dataSource() const { return m_dataSource; }
    void setItemSize(const QSize& size);
    QSize itemSize() const { return m_itemSize; }
    void setSpacing(int spacing);

    void reloadData();
    int numberOfSections() const { return m_items.sectionCount(); }
    int numberOfItemsInSection(int section) const;
    XLNCollectionViewCell* cellForItemAtIndexPath(const XLNIndexPath& indexPath) const;
    QList<XLNCollectionViewCell*> visibleCells() const;
    void selectItemAtIndexPath(const XLNIndexPath& indexPath, bool notify = false);
    void deselectAll();
    QList<XLNIndexPath> indexPathsForSelectedItems() const;
    void setAllowsMultipleSelection(bool allow) { m_multiple = allow; }
    int numberOfColumns() const;

signals:
    void didSelectItemAtIndexPath(const XLNIndexPath& indexPath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void cellTapped(XLNCollectionViewCell* cell);

    QPointer<QWidget> m_content;
    QGridLayout* m_grid = nullptr;
    XLNCollectionViewDataSource* m_dataSource = nullptr;
    CellSections<XLNCollectionViewCell> m_items;
    QSize m_itemSize{160, 120};
    int m_spacing = 12;
    int m_columns = 0;
    QSize m_laidOutItemSize;
    bool m_multiple = false;
};

// A screen made of one list filling its content.
class XLNTableViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit XLNTableViewController(QWidget* parent = nullptr);
    XLNTableView* tableView() const { return m_tableView; }
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override
    {
        Q_UNUSED(tableView); Q_UNUSED(section); return 0;
    }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void viewWillAppearForFirstTime() override;

private:
    XLNTableView* m_tableView;
};

// A screen made of one grid of tiles filling its content.
class XLNCollectionViewController : public XLNViewController, public XLNCollectionViewDataSource {
    Q_OBJECT
public:
    explicit XLNCollectionViewController(QWidget* parent = nullptr);
    XLNCollectionView* collectionView() const { return m_collectionView; }
    int collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section) override
    {
        Q_UNUSED(collectionView); Q_UNUSED(section); return 0;
    }
    XLNCollectionViewCell* collectionViewCellForItemAtIndexPath(XLNCollectionView* collectionView,
                                                                const XLNIndexPath& indexPath) override;
    void viewWillAppearForFirstTime() override;

private:
    XLNCollectionView* m_collectionView;
};
