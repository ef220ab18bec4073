#include "UiTestSupport.h"

#include "ui/XLNTableView.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row that shows its name; every seventh row is taller.
class NamedCell : public XLNTableViewCell {
public:
    explicit NamedCell(const QString& name, int height)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        label = new QLabel(name, this);
        layout->addWidget(label);
        fill(name, height);
    }
    void fill(const QString& name, int height)
    {
        label->setText(name);
        setObjectName(name);
        setMinimumHeight(height);
    }
    QLabel* label;
};

class LongRows : public XLNTableViewController {
public:
    QStringList names;
    int asked = 0;
    int made = 0;
    bool reuse = false;
    QList<XLNIndexPath> tapped;
    explicit LongRows(int count = 5000, bool reuseCells = false)
        : reuse(reuseCells)
    {
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("row %1").arg(i);
        tableView()->setReusesCells(reuse);
    }
    static int heightOf(const QString& name) { return name.endsWith(QLatin1Char('7')) ? 90 : 48; }
    int tableViewNumberOfRowsInSection(XLNTableView*, int) override { return static_cast<int>(names.size()); }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override
    {
        ++asked;
        const QString& name = names.at(ip.row);
        if (reuse) {
            if (auto* cell = static_cast<NamedCell*>(tableView()->dequeueReusableCellWithIdentifier(QStringLiteral("named")))) {
                cell->fill(name, heightOf(name));
                return cell;
            }
        }
        ++made;
        auto* cell = new NamedCell(name, heightOf(name));
        if (reuse)
            cell->setReuseIdentifier(QStringLiteral("named"));
        return cell;
    }
    int tableViewHeightForRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override
    {
        return reuse ? heightOf(names.at(ip.row)) : -1;
    }
    void tableViewDidSelectRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override { tapped << ip; }
};

class LongListTest : public UiTest {
protected:
    void SetUp() override { setUpRows(false); }
    void setUpRows(bool reuse)
    {
        UiTest::SetUp();
        rows = newFromXib<LongRows>(5000, reuse);
        rows->setParent(window.get());
        rows->setGeometry(0, 0, 400, 600);
        rows->show();
        GuiTestApplication::processEvents();
        table = rows->tableView();
    }

    // The cells on screen now, from the top: each must lie right under the one above it (and its
    // separator), at the height it asks for, and carry the row it stands for.
    QStringList onScreen()
    {
        GuiTestApplication::processEvents();
        QList<XLNTableViewCell*> shown;
        for (XLNTableViewCell* cell : table->visibleCells()) {
            if (!cell->isVisible())
                continue;
            const QRect inView(cell->mapTo(table->viewport(), QPoint(0, 0)), cell->size());
            if (inView.intersects(table->viewport()->rect()))
                shown << cell;
        }
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        QStringList out;
        for (int i = 0; i < shown.size(); ++i) {
            XLNTableViewCell* cell = shown.at(i);
            const XLNIndexPath ip = cell->indexPath();
            EXPECT_EQ(table->cellForRowAtIndexPath(ip), cell);
            EXPECT_EQ(cell->height(), LongRows::heightOf(rows->names.at(ip.row))) << ip.row;
            EXPECT_EQ(cell->geometry(), table->rectForRowAtIndexPath(ip)) << ip.row;
            if (i > 0) {
                EXPECT_EQ(ip.row, shown.at(i - 1)->indexPath().row + 1);
                EXPECT_EQ(cell->y(), shown.at(i - 1)->geometry().bottom() + 2) << "one separator between rows";
            }
            out << QStringLiteral("%1@%2").arg(static_cast<NamedCell*>(cell)->label->text()).arg(ip.row);
        }
        return out;
    }

    LongRows* rows = nullptr;
    XLNTableView* table = nullptr;
};

TEST_F(LongListTest, OnlyTheRowsNearTheViewArePlacedAndTheEndShowsTheLastRows)
{
    ASSERT_EQ(table->numberOfRowsInSection(0), 5000);
    // About a screenful (600 px of rows of 48 px or more), with some rows beyond it either side.
    EXPECT_LE(table->cellsInView().size(), 40);
    EXPECT_GE(table->cellsInView().size(), 10);
    const QStringList top = onScreen();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.first(), "row 0@0");

    // The content is as tall as every row and separator: the bar reaches the last row.
    int expected = 0;
    for (const QString& name : std::as_const(rows->names))
        expected += LongRows::heightOf(name) + 1;
    EXPECT_EQ(table->widget()->height(), expected);

    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    const QStringList end = onScreen();
    ASSERT_FALSE(end.isEmpty());
    EXPECT_EQ(end.last(), "row 4999@4999");
    EXPECT_LE(table->cellsInView().size(), 40);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isVisible());

    // A row tapped down there is the one selected and reported.
    XLNTableViewCell* last = table->cellForRowAtIndexPath({0, 4998});
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rows->tapped, (QList<XLNIndexPath>{{0, 4998}}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 4998}}));
    EXPECT_TRUE(last->isSelected());

    // Back in the middle by row: the row shows, and a far row's cell answers while out of view.
    table->scrollToRowAtIndexPath({0, 2500});
    const QStringList middle = onScreen();
    EXPECT_TRUE(middle.contains("row 2500@2500")) << middle.join(", ").toStdString();
    auto* far = static_cast<NamedCell*>(table->cellForRowAtIndexPath({0, 10}));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->label->text(), "row 10");
    EXPECT_EQ(far->indexPath().row, 10);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 5000}), nullptr);
}

TEST_F(LongListTest, RowEditsInTheMiddleKeepPlacesNumbersAndSelection)
{
    table->scrollToRowAtIndexPath({0, 2500});
    EXPECT_TRUE(onScreen().contains("row 2500@2500"));
    // Row 2500 at the top of the view, for what follows.
    table->verticalScrollBar()->setValue(table->rectForRowAtIndexPath({0, 2500}).top());
    table->selectRowAtIndexPath({0, 2502});
    rows->asked = 0;

    // Two rows in above the selected one: only they are asked for, and the selection moves with its row.
    rows->names.insert(2501, QStringLiteral("new b"));
    rows->names.insert(2501, QStringLiteral("new a"));
    table->insertRowsAtIndexPaths({{0, 2501}, {0, 2502}});
    EXPECT_EQ(rows->asked, 2);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 2504}}));
    QStringList shown = onScreen();
    const qsizetype at = shown.indexOf("row 2500@2500");
    ASSERT_GE(at, 0) << shown.join(", ").toStdString();
    EXPECT_EQ(shown.mid(at, 4), (QStringList{"row 2500@2500", "new a@2501", "new b@2502", "row 2501@2503"}));

    // A row made again takes its new text and height in place; the rows under it move to suit.
    rows->names[2503] = QStringLiteral("changed 7");
    table->reloadRowsAtIndexPaths({{0, 2503}});
    EXPECT_EQ(rows->asked, 3);
    shown = onScreen();
    EXPECT_TRUE(shown.contains("changed 7@2503")) << shown.join(", ").toStdString();

    // Rows out, numbered as before: the rest close up, the selection keeps to its row.
    rows->names.remove(2501, 2);
    rows->names.removeAt(0);
    table->deleteRowsAtIndexPaths({{0, 2501}, {0, 0}, {0, 2502}});
    EXPECT_EQ(table->numberOfRowsInSection(0), 4999);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 2501}}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2501})->objectName(), "row 2502");
    table->scrollToRowAtIndexPath({0, 2501});
    shown = onScreen();
    EXPECT_TRUE(shown.contains("row 2502@2501")) << shown.join(", ").toStdString();
    EXPECT_EQ(rows->asked, 3);
}

TEST_F(LongListTest, ACellThatGrowsMovesTheRowsUnderIt)
{
    // In view: the rows under it move down once it has asked for more room.
    auto* second = static_cast<NamedCell*>(table->cellForRowAtIndexPath({0, 1}));
    second->setMinimumHeight(120);
    rows->names[1] = QStringLiteral("grown");
    second->label->setText(QStringLiteral("grown"));
    GuiTestApplication::processEvents();
    EXPECT_EQ(second->height(), 120);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->y(), second->geometry().bottom() + 2);

    // Out of view: it takes its new height when it comes into view.
    auto* far = static_cast<NamedCell*>(table->cellForRowAtIndexPath({0, 3000}));
    far->setMinimumHeight(150);
    table->scrollToRowAtIndexPath({0, 3000});
    GuiTestApplication::processEvents();
    EXPECT_TRUE(far->isVisible());
    EXPECT_EQ(far->height(), 150);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3001})->y(), far->geometry().bottom() + 2);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3001}).top(), far->geometry().bottom() + 2);
}

// Sections with titles and an empty text, in a list long enough to scroll.
class TitledRows : public XLNTableViewController {
public:
    QList<int> sizes = {3, 400};
    int numberOfSectionsInTableView(XLNTableView*) override { return static_cast<int>(sizes.size()); }
    int tableViewNumberOfRowsInSection(XLNTableView*, int section) override { return sizes.value(section); }
    QString tableViewTitleForHeaderInSection(XLNTableView*, int section) override
    {
        return QStringLiteral("Section %1").arg(section);
    }
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView*, const XLNIndexPath& ip) override
    {
        return new NamedCell(QStringLiteral("%1.%2").arg(ip.section).arg(ip.row), 48);
    }
};

TEST_F(LongListTest, SectionTitlesSitAboveTheirRowsAndTheEmptyTextComesAndGoes)
{
    auto* vc = newFromXib<TitledRows>();
    vc->setParent(window.get());
    vc->setGeometry(500, 0, 400, 600);
    vc->tableView()->setEmptyTranslationKey(QStringLiteral("labelNoRows"));
    vc->show();
    GuiTestApplication::processEvents();
    XLNTableView* titled = vc->tableView();
    const auto labels = titled->widget()->findChildren<XLNLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 2);
    const QRect first = titled->rectForRowAtIndexPath({0, 0});
    const QRect lastOfFirst = titled->rectForRowAtIndexPath({0, 2});
    const QRect next = titled->rectForRowAtIndexPath({1, 0});
    EXPECT_EQ(labels.at(0)->geometry().bottom() + 1, first.top());
    EXPECT_EQ(labels.at(1)->geometry().top(), lastOfFirst.bottom() + 2);
    EXPECT_EQ(labels.at(1)->geometry().bottom() + 1, next.top());

    // Every row out: the empty text shows; one row back: it goes.
    QList<XLNIndexPath> all;
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < vc->sizes.at(s); ++r)
            all << XLNIndexPath{s, r};
    }
    vc->sizes = {0, 0};
    titled->deleteRowsAtIndexPaths(all);
    GuiTestApplication::processEvents();
    // The two titles, and the empty text while there are no rows.
    const auto shownLabels = [&] {
        int n = 0;
        for (XLNLabel* label : titled->widget()->findChildren<XLNLabel*>(Qt::FindDirectChildrenOnly))
            n += label->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shownLabels(), 3);
    vc->sizes = {0, 1};
    titled->insertRowsAtIndexPaths({{1, 0}});
    GuiTestApplication::processEvents();
    EXPECT_EQ(shownLabels(), 2);
    ASSERT_NE(titled->cellForRowAtIndexPath({1, 0}), nullptr);
    EXPECT_TRUE(titled->cellForRowAtIndexPath({1, 0})->isVisible());
}

} // namespace

class ReusedLongListTest : public LongListTest {
protected:
    void SetUp() override { setUpRows(true); }
};

// A list that reuses cells makes about a screenful of them and fills them again as rows scroll in; the
// selection belongs to the row, not to whichever cell shows it.
TEST_F(ReusedLongListTest, AScreenfulOfCellsServesEveryRowAndTheSelectionStaysWithItsRow)
{
    EXPECT_LE(rows->made, 40);
    EXPECT_LE(table->visibleCells().size(), 40);
    EXPECT_EQ(onScreen().value(0), "row 0@0");
    int expected = 0;
    for (const QString& name : std::as_const(rows->names))
        expected += LongRows::heightOf(name) + 1;
    EXPECT_EQ(table->widget()->height(), expected) << "rows never made are placed by their given height";

    // Down the list a screen at a time: every screen shows its own rows, from the same few cells.
    QScrollBar* bar = table->verticalScrollBar();
    for (int step = 0; step < 12; ++step) {
        bar->setValue(bar->value() + 600);
        const QStringList shown = onScreen();
        ASSERT_FALSE(shown.isEmpty());
        for (const QString& row : shown) {
            const QStringList parts = row.split(QLatin1Char('@'));
            EXPECT_EQ(parts.first(), QStringLiteral("row %1").arg(parts.last())) << "a refilled cell shows its own row";
        }
    }
    bar->setValue(bar->maximum());
    ASSERT_EQ(onScreen().value(onScreen().size() - 1), "row 4999@4999");
    EXPECT_LE(rows->made, 60);
    EXPECT_LE(table->visibleCells().size(), 60);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 10}), nullptr) << "a row far out of view holds no cell";

    XLNTableViewCell* last = table->cellForRowAtIndexPath({0, 4998});
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rows->tapped, (QList<XLNIndexPath>{{0, 4998}}));
    bar->setValue(0);
    onScreen();
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 4998}}));
    for (XLNTableViewCell* cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected()) << "a cell reused from the selected row is not shown selected";
    table->selectRowAtIndexPath({0, 1});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (QList<XLNIndexPath>{{0, 1}})) << "one row at a time";
    table->scrollToRowAtIndexPath({0, 4998});
    onScreen();
    ASSERT_NE(table->cellForRowAtIndexPath({0, 4998}), nullptr);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 4998})->isSelected());

    // A row's change reaches its cell; rows inserted and deleted keep the places right.
    rows->names[4997] = QStringLiteral("changed");
    table->reloadRowsAtIndexPaths({{0, 4997}});
    EXPECT_TRUE(onScreen().contains("changed@4997"));
    rows->names.removeAt(4996);
    table->deleteRowsAtIndexPaths({{0, 4996}});
    rows->names.insert(0, QStringLiteral("first"));
    table->insertRowsAtIndexPaths({{0, 0}});
    table->scrollToRowAtIndexPath({0, 0});
    EXPECT_EQ(onScreen().value(0), "first@0");
    EXPECT_LE(rows->made, 60);
}
