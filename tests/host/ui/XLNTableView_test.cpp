#include "UiTestSupport.h"

#include "ui/XLNTableView.h"

#include <QMouseEvent>
#include <QTest>

namespace {

class Rows : public XLNTableViewController {
public:
    QList<int> sizes = {2, 3};
    QList<XLNIndexPath> selected;
    int numberOfSectionsInTableView(XLNTableView*) override { return static_cast<int>(sizes.size()); }
    int tableViewNumberOfRowsInSection(XLNTableView*, int section) override { return sizes.value(section); }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView*, const XLNIndexPath&) override
    {
        return new XLNTableViewCell;
    }
    void tableViewDidSelectRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override { selected << ip; }
};

class Tiles : public XLNCollectionViewController {
public:
    QList<XLNIndexPath> selected;
    int collectionViewNumberOfItemsInSection(XLNCollectionView*, int) override { return 7; }
    XLNCollectionViewCell* collectionViewCellForItemAtIndexPath(XLNCollectionView*, const XLNIndexPath&) override
    {
        return new XLNCollectionViewCell;
    }
    bool collectionViewShouldSelectItemAtIndexPath(XLNCollectionView*, const XLNIndexPath& ip) override
    {
        return ip.row != 3; // a protected tile
    }
    void collectionViewDidSelectItemAtIndexPath(XLNCollectionView*, const XLNIndexPath& ip) override { selected << ip; }
};

void tap(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

using ListTest = UiTest;

TEST_F(ListTest, TappedRowIsSelectedAndReported)
{
    auto* vc = newFromXib<Rows>();
    vc->setParent(window.get());
    vc->setGeometry(window->rect());
    vc->show();
    XLNTableView* table = vc->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0}), nullptr);

    tap(table->cellForRowAtIndexPath({1, 2}));
    tap(table->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ(vc->selected, (QList<XLNIndexPath>{{1, 2}, {0, 1}}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 1}}));
    EXPECT_GE(table->cellForRowAtIndexPath({0, 0})->minimumHeight(), XLNMinimumTouchSize);

    // A finger that drags across a row scrolls the list; it does not pick the row.
    XLNTableViewCell* dragged = table->cellForRowAtIndexPath({0, 0});
    QTest::mousePress(dragged, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(vc->selected.size(), 2);

    // A reload keeps the selection where the row still exists.
    vc->sizes = {2};
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 1}}));

    table->setAllowsMultipleSelection(true);
    tap(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(table->indexPathsForSelectedRows().size(), 2);
    tap(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 1}}));
}

TEST_F(ListTest, TilesFillTheWidthAndProtectedTilesRefuseTaps)
{
    auto* vc = newFromXib<Tiles>();
    vc->setParent(window.get());
    vc->setGeometry(0, 0, 600, 500);
    vc->collectionView()->setItemSize(QSize(160, 100));
    vc->show();
    GuiTestApplication::processEvents();
    XLNCollectionView* grid = vc->collectionView();
    EXPECT_EQ(grid->numberOfItemsInSection(0), 7);
    EXPECT_EQ(grid->numberOfColumns(), 3);
    const QRect first = grid->cellForItemAtIndexPath({0, 0})->geometry();
    const QRect fourth = grid->cellForItemAtIndexPath({0, 3})->geometry();
    EXPECT_GT(fourth.top(), first.top()); // wrapped to the second row

    tap(grid->cellForItemAtIndexPath({0, 3}));
    EXPECT_TRUE(vc->selected.isEmpty());
    tap(grid->cellForItemAtIndexPath({0, 5}));
    EXPECT_EQ(vc->selected, (QList<XLNIndexPath>{{0, 5}}));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (QList<XLNIndexPath>{{0, 5}}));
}

} // namespace
