#include "SaleScreenFixture.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QPixmap>

// Every text of the sale screen readable whole, in Greek and English, at both screen sizes, with a
// sale on it. With TAMEIO_SCREENSHOT_DIR set, each case is also saved as a picture.
TEST_F(SaleScreenTest, EveryTextFitsInBothLanguagesAtBothSizes)
{
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("K1"));
    sale->applyDocCode(QStringLiteral("TPY"));
    settle();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        settle();
        for (const QSize& size : FitCheck::screenSizes()) {
            const QStringList clipped = FitCheck::clippedTextsAt(sale, size);
            EXPECT_TRUE(clipped.isEmpty()) << language.toStdString() << " " << size.width() << "x" << size.height()
                                           << ": " << clipped.join(QStringLiteral("; ")).toStdString();
            if (!shots.isEmpty())
                sale->grab().save(QDir(shots).filePath(
                    QStringLiteral("sale_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height())));
        }
    }
    Language::setCurrentLanguage(previous);
}

// The left menu's tiles (document types, gift cards, parked sales …) read whole with the menu open.
TEST_F(SaleScreenTest, TheLeftMenuTilesReadWholeInBothLanguagesAtBothSizes)
{
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    scan(QStringLiteral("K1"));
    settle();
    QTest::mouseClick(sale->leftBottomMenuButton(), Qt::LeftButton);
    settle();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        settle();
        for (const QSize& size : FitCheck::screenSizes()) {
            const QStringList clipped = FitCheck::clippedTextsAt(sale, size);
            EXPECT_TRUE(clipped.isEmpty()) << language.toStdString() << " " << size.width() << "x" << size.height()
                                           << ": " << clipped.join(QStringLiteral("; ")).toStdString();
            if (!shots.isEmpty())
                sale->grab().save(QDir(shots).filePath(
                    QStringLiteral("sale_menu_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height())));
        }
    }
    Language::setCurrentLanguage(previous);
}

// The strip of shortcuts along the bottom is dragged sideways like every list: no desktop bar over the
// tiles' lower edge, each tile whole in the strip's height, and the strip on its bar's background.
TEST_F(SaleScreenTest, TheShortcutStripScrollsByDragWithoutABar)
{
    auto* sale = openFromMenu();
    settle();
    DataPickerCollectionViewController* strip = sale->bottomShortcutsViewController();
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->numberOfItems(), 0);
    for (const QSize& size : FitCheck::screenSizes()) {
        SCOPED_TRACE(size.width());
        FitCheck::clippedTextsAt(sale, size);
        QScrollArea* area = strip->scrollArea();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_TRUE(QScroller::hasScroller(area->viewport())) << "the strip scrolls by dragging";
        if (area->widget()->width() > area->viewport()->width())
            EXPECT_GT(area->horizontalScrollBar()->maximum(), 0) << "the tiles past the end can be dragged in";
        EXPECT_FALSE(area->viewport()->autoFillBackground());
        EXPECT_FALSE(strip->autoFillBackground());
        for (int i = 0; i < strip->numberOfItems(); ++i) {
            const QWidget* tile = strip->cellForItemAtIndex(i);
            const QRect inViewport(tile->mapTo(area->viewport(), QPoint(0, 0)), tile->size());
            EXPECT_GE(inViewport.top(), 0) << i;
            EXPECT_LE(inViewport.bottom(), area->viewport()->height() - 1) << i;
        }
    }
}
