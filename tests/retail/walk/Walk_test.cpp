// A new user's walk through the till at both screen sizes, with nothing but taps and a wedge scanner: every
// tile of the main screen, the register opening, the sale screen's menu, shortcuts and buttons, and every
// sheet that opens on the way, left by its ✕ or Back, by Escape and by a tap beside it. After each step on
// the sale screen a scan must count. Built with the sanitizer (./tameio sanitize), a widget used after it
// was freed anywhere on the way fails the walk.

#include "WalkFixture.h"

#include "db/DatabaseConnection.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"

#include <QApplication>

#include <algorithm>

namespace {

class Walk : public WalkTest, public ::testing::WithParamInterface<QSize> {
protected:
    // The items of the sale on screen (-1 without a sale screen).
    static int saleItems()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* sale : top->findChildren<SalesContainerViewController*>()) {
                if (sale->isVisible() && sale->tranObject())
                    return int(sale->tranObject()->totalTransactionItems());
            }
        }
        return -1;
    }
    bool sheetOpened() const { return Taps::topSheet() && Taps::topSheet() != base; }
    // A scan after a step: the item lands on the sale, one row more (or one more of the same row).
    void scanCounts(const QString& after)
    {
        SCOPED_TRACE(("a scan after: " + after).toStdString());
        const int before = saleItems();
        Taps::scan(QStringLiteral("5201234000018"));
        closeEverySheet();
        EXPECT_GT(saleItems(), before) << "the scan was dropped";
    }
};

} // namespace

TEST_P(Walk, EveryTileSheetAndShortcutWithEveryWayOut)
{
    start(GetParam());
    login(QStringLiteral("cashier"), QStringLiteral("1234"));

    // The main screen's tiles, before the register is open (the sale tile says so).
    const QStringList tiles = mainTiles();
    ASSERT_GE(tiles.size(), 4);
    const QString size = QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
    shot(QStringLiteral("walk-main-") + size);
    for (const QString& tile : tiles)
        eachWayOut(tile, [&] { Taps::tapText(tile); });

    // The shift and the register, from the user badge.
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAttendanceStartShift")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
    closeEverySheet();

    // The sale screen, left by its home button at the end.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    ASSERT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr) << "no sale screen";
    base = Taps::topSheet();
    shot(QStringLiteral("walk-sale-") + size);
    scanCounts(QStringLiteral("the sale screen opened"));

    // Every entry of its menu.
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenu")));
    const QStringList entries = tilesIn(QStringLiteral("leftBottomMenuContainerView"));
    Taps::tapText(QStringLiteral("labelBottomMenu"));
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        const auto openEntry = [&] {
            Taps::tapText(QStringLiteral("labelBottomMenu"));
            Taps::tapText(entry, Taps::findByName(QStringLiteral("leftBottomMenuContainerView")));
        };
        openEntry();
        if (sheetOpened()) {
            closeEverySheet();
            eachWayOut(entry, openEntry);
        } else if (Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))) {
            // A level of choices (the document types, under the entry that names the current one): each one
            // in turn, and back to the first.
            const QStringList choices = tilesIn(QStringLiteral("leftBottomMenuContainerView"));
            Taps::tapText(QStringLiteral("labelBottomMenu"));
            for (const QString& choice : choices + choices.mid(0, 1)) {
                SCOPED_TRACE(choice.toStdString());
                Taps::tapText(QStringLiteral("labelBottomMenu"));
                QWidget* panel = Taps::findByName(QStringLiteral("leftBottomMenuContainerView"));
                ASSERT_NE(panel, nullptr);
                const auto tiles = panel->findChildren<DataPickerCollectionViewCell*>();
                auto first = std::find_if(tiles.cbegin(), tiles.cend(), [](auto* t) { return t->isVisible() && t->indexPath().row == 0; });
                ASSERT_NE(first, tiles.cend());
                Taps::tap(*first);
                if (!Taps::tapText(choice, Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))))
                    Taps::tapText(QStringLiteral("labelBottomMenu"));
                closeEverySheet();
                if (Taps::findByName(QStringLiteral("itemSearchField")))
                    scanCounts(choice);
            }
            continue;
        }
        scanCounts(entry);
    }

    // The shortcut bar.
    for (const QString& shortcut : tilesIn(QStringLiteral("bottomMenuContainerControllerView"))) {
        SCOPED_TRACE(shortcut.toStdString());
        Taps::tapText(shortcut, Taps::findByName(QStringLiteral("bottomMenuContainerControllerView")));
        if (sheetOpened()) {
            closeEverySheet();
            eachWayOut(shortcut, [&] {
                Taps::tapText(shortcut, Taps::findByName(QStringLiteral("bottomMenuContainerControllerView")));
            });
        }
        scanCounts(shortcut);
    }

    // The buttons of the screen and of a line.
    for (const char* name : {"masterInfoButton", "selectCustomerButton", "quantityChangeButton", "descrLabel"}) {
        SCOPED_TRACE(name);
        eachWayOut(QString::fromLatin1(name), [&] { Taps::tapName(QString::fromLatin1(name)); });
        scanCounts(QString::fromLatin1(name));
    }

    ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
    base = nullptr;
    closeEverySheet();
    EXPECT_EQ(mainTiles(), tiles) << "back on the main screen";

    // A sale screen left with nothing on it, each way, leaves no empty document among the parked sales.
    for (Way way : {Way::Cross, Way::Escape, Way::Outside}) {
        SCOPED_TRACE(nameOf(way));
        ASSERT_TRUE(Taps::tapText(tiles.first()));
        if (way == Way::Cross)
            Taps::tapName(QStringLiteral("salesCloseButton"));
        else
            leaveTopSheet(way);
        closeEverySheet();
        EXPECT_EQ(mainTiles(), tiles);
        const Rows empty = DatabaseConnection::forCurrentThread().query(QStringLiteral(
            "SELECT map FROM dt_temp WHERE NOT EXISTS (SELECT 1 FROM pt_temp WHERE pt_temp.map = dt_temp.map "
            "AND pt_temp.pda = dt_temp.pda)"));
        EXPECT_TRUE(empty.isEmpty()) << empty.size() << " empty documents among the parked sales";
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, Walk, ::testing::Values(QSize(1024, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
