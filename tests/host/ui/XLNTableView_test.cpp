#include "UiTestSupport.h"

#include "ui/XLNTableView.h"

#include <QMouseEvent>
#include <QTest>

#include <algorithm>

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

// Rows named by their texts, as the data source holds them now; counts the cells it is asked for.
class NamedRows : public XLNTableViewController {
public:
    QList<QStringList> names = {{"a", "b", "c"}, {"x", "y"}};
    QStringList asked;
    QList<XLNIndexPath> selected;
    int numberOfSectionsInTableView(XLNTableView*) override { return static_cast<int>(names.size()); }
    int tableViewNumberOfRowsInSection(XLNTableView*, int section) override
    {
        return static_cast<int>(names.value(section).size());
    }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override
    {
        auto* cell = new XLNTableViewCell;
        cell->setObjectName(names.at(ip.section).at(ip.row));
        asked << cell->objectName();
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override { selected << ip; }
};

// The names of a section's cells from the top of the screen down, each with the row it says it is.
QStringList shownRows(XLNTableView* table, int section)
{
    GuiTestApplication::processEvents();
    QList<XLNTableViewCell*> cells;
    for (int r = 0; r < table->numberOfRowsInSection(section); ++r)
        cells << table->cellForRowAtIndexPath({section, r});
    std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QStringList out;
    for (XLNTableViewCell* c : cells) {
        out << QStringLiteral("%1@%2").arg(c->objectName()).arg(c->indexPath().row)
                + (c->isVisible() ? QString() : QStringLiteral(" hidden"));
    }
    return out;
}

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

TEST_F(ListTest, RowEditsAskOnlyForTheRowsNamedAndKeepTheOthers)
{
    auto* vc = newFromXib<NamedRows>();
    vc->setParent(window.get());
    vc->setGeometry(window->rect());
    vc->show();
    XLNTableView* table = vc->tableView();
    ASSERT_EQ(shownRows(table, 0), (QStringList{"a@0", "b@1", "c@2"}));
    XLNTableViewCell* a = table->cellForRowAtIndexPath({0, 0});
    QPointer<XLNTableViewCell> c = table->cellForRowAtIndexPath({0, 2});
    table->selectRowAtIndexPath({0, 2});
    vc->asked.clear();

    // A changed row: made again in its place, still selected; its neighbours are the same cells.
    vc->names[0][2] = "c2";
    table->reloadRowsAtIndexPaths({{0, 2}});
    EXPECT_EQ(vc->asked, QStringList{"c2"});
    EXPECT_EQ(shownRows(table, 0), (QStringList{"a@0", "b@1", "c2@2"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), a);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 2}}));
    EXPECT_TRUE(c.isNull() || !c->isVisible());

    // Rows added at the top, in the middle and at the end: only they are asked for; later rows move down
    // and answer to their new numbers, the other section is untouched.
    vc->asked.clear();
    vc->names[0] = QStringList{"0", "a", "b", "m", "c2", "z"};
    table->insertRowsAtIndexPaths({{0, 5}, {0, 0}, {0, 3}});
    EXPECT_EQ(vc->asked, (QStringList{"0", "m", "z"}));
    EXPECT_EQ(shownRows(table, 0), (QStringList{"0@0", "a@1", "b@2", "m@3", "c2@4", "z@5"}));
    EXPECT_EQ(shownRows(table, 1), (QStringList{"x@0", "y@1"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 4}}));
    tap(table->cellForRowAtIndexPath({0, 3}));
    EXPECT_EQ(vc->selected, (QList<XLNIndexPath>{{0, 3}}));

    // Rows removed (numbered as before): the rest close up and are renumbered.
    vc->asked.clear();
    vc->names[0] = QStringList{"a", "m", "z"};
    table->deleteRowsAtIndexPaths({{0, 0}, {0, 4}, {0, 2}});
    EXPECT_TRUE(vc->asked.isEmpty());
    EXPECT_EQ(shownRows(table, 0), (QStringList{"a@0", "m@1", "z@2"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 1}}));
    EXPECT_EQ(table->visibleCells().size(), 5);

    // A first row in an empty section has nothing to go by: the whole list is made again, correctly.
    vc->names[1].clear();
    table->deleteRowsAtIndexPaths({{1, 0}, {1, 1}});
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    vc->names[1] = QStringList{"n"};
    table->insertRowsAtIndexPaths({{1, 0}});
    EXPECT_EQ(shownRows(table, 1), QStringList{"n@0"});
    EXPECT_EQ(shownRows(table, 0), (QStringList{"a@0", "m@1", "z@2"}));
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
