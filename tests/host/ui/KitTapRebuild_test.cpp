// A tap whose handler rebuilds the list it came from: the tapped tile or row is still alive while the
// handler runs (Qt returns into it), leaves the screen at once and is gone once the event is over.

#include "UiTestSupport.h"
#include "support/Taps.h"

#include "ui/XLNTableView.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"

#include <QPointer>

namespace {

ModelDataPickerObjectList tiles(std::initializer_list<int> codeids)
{
    ModelDataPickerObjectList out;
    for (int id : codeids)
        out << ModelDataPickerObject::initWithCodeidAndTranslationKey(id, QStringLiteral("tile %1").arg(id));
    return out;
}

// Every pick replaces the tiles, as a menu that opens a level of choices does.
struct RebuildingPicks : ModelDataPickerObjectDelegate {
    DataPickerCollectionViewController* bar = nullptr;
    QPointer<QWidget> tapped;
    QList<int> picked;
    bool tappedAliveAfterRebuild = false;
    bool tappedShownAfterRebuild = true;
    void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject*, const std::shared_ptr<ModelDataPickerObject>& entry) override
    {
        picked << entry->codeid();
        bar->applyDataPickerArray(tiles({entry->codeid() * 10 + 1, entry->codeid() * 10 + 2}));
        tappedAliveAfterRebuild = !tapped.isNull();
        tappedShownAfterRebuild = tapped && tapped->isVisible();
    }
};

// Every tap on a row reloads the whole list.
class ReloadingRows : public XLNTableViewController {
public:
    QPointer<QWidget> tapped;
    QList<int> picked;
    bool tappedAliveAfterReload = false;
    int tableViewNumberOfRowsInSection(XLNTableView*, int) override { return 3; }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override
    {
        auto* cell = new XLNTableViewCell;
        cell->setObjectName(QStringLiteral("row%1").arg(ip.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(XLNTableView* table, const XLNIndexPath& ip) override
    {
        picked << ip.row;
        table->reloadData();
        tappedAliveAfterReload = !tapped.isNull();
    }
};

} // namespace

TEST_F(UiTest, ATileThatRebuildsItsBarIsDeletedOnlyAfterItsTap)
{
    auto* bar = newFromXib<DataPickerCollectionViewController>();
    bar->setParent(window.get());
    bar->setGeometry(window->rect());
    RebuildingPicks picks;
    picks.bar = bar;
    bar->setDelegate(&picks);
    bar->applyDataPickerArray(tiles({1, 2, 3}));
    bar->show();
    Taps::settle();

    picks.tapped = bar->cellForItemAtIndex(1);
    ASSERT_TRUE(Taps::tap(picks.tapped));
    EXPECT_EQ(picks.picked, (QList<int>{2}));
    EXPECT_TRUE(picks.tappedAliveAfterRebuild) << "deleted inside its own mouse handler";
    EXPECT_FALSE(picks.tappedShownAfterRebuild) << "an old tile stays on screen";
    EXPECT_TRUE(picks.tapped.isNull()) << "the old tile is never deleted";

    // The new level is there and takes taps the same way, twice over.
    for (const int next : {21, 212}) {
        picks.tapped = Taps::findByText(QStringLiteral("tile %1").arg(next));
        ASSERT_TRUE(Taps::tap(picks.tapped));
        EXPECT_TRUE(picks.tappedAliveAfterRebuild);
    }
    EXPECT_EQ(picks.picked, (QList<int>{2, 21, 212}));
    delete bar;
}

TEST_F(UiTest, ARowThatReloadsItsListIsDeletedOnlyAfterItsTap)
{
    auto* rows = newFromXib<ReloadingRows>();
    rows->setParent(window.get());
    rows->setGeometry(window->rect());
    rows->show();
    rows->tableView()->reloadData();
    Taps::settle();

    rows->tapped = rows->tableView()->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(Taps::tapName(QStringLiteral("row2"), rows));
    EXPECT_EQ(rows->picked, (QList<int>{2}));
    EXPECT_TRUE(rows->tappedAliveAfterReload) << "deleted inside its own mouse handler";
    ASSERT_TRUE(Taps::tapName(QStringLiteral("row1"), rows));
    EXPECT_EQ(rows->picked, (QList<int>{2, 1}));
    delete rows;
}
