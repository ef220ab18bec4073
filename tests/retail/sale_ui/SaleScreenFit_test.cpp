#include "SaleScreenFixture.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "ui/transaction/TransactionMainTableViewController.h"
#include "ui/transaction/TransactionMenuListMethods.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "db/PersistentRecord.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"

#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QPixmap>

namespace {

// A store that sells and takes back gift cards and issues vouchers: the menu's longest names.
void sellGiftCardsAndVouchers(TempDatabase& db)
{
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten, mydata_cancel_doc_success) VALUES "
            "('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0, 0), ('GCR', 'Gift card return', 5, 1, 0, 0, 1, 'PR', 0, 0)");
    db.exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI', doccode_return_giftcard = 'GCR'");
    db.exec("INSERT INTO giftcard_scenario (code, descr) VALUES ('GC1', 'Cards')");
    db.exec("INSERT INTO voucher_scenario (code, descr) VALUES ('VS1', 'Vouchers')");
    db.exec("UPDATE store SET giftcard_scenario = 'GC1', voucher_scenario = 'VS1', loyalty_active = 1");
    PersistentRecord::uncacheAllModels();
    SalesMenuListMethods::forgetCaches();
}

} // namespace

// Every text of the sale screen readable whole, no smaller than a caption and dark or light enough on what
// lies behind it, in Greek and English, at both screen sizes, with a sale on it. With TAMEIO_SCREENSHOT_DIR set, each case is also saved as a picture.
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
            QStringList clipped = FitCheck::clippedTextsAt(sale, size);
            clipped += FitCheck::smallTexts(sale) + FitCheck::lowContrastTexts(sale);
            EXPECT_TRUE(clipped.isEmpty()) << language.toStdString() << " " << size.width() << "x" << size.height()
                                           << ": " << clipped.join(QStringLiteral("; ")).toStdString();
            if (!shots.isEmpty())
                sale->grab().save(QDir(shots).filePath(
                    QStringLiteral("sale_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height())));
        }
    }
    Language::setCurrentLanguage(previous);
}

// An order's pay button with its amount, and lines whose row under the name shows the colour and size (a
// Greek colour, a long one, a batch beside them), read whole in both languages at both sizes: the
// narrowest, Greek at 1024, first.
TEST_F(SaleScreenTest, AnOrdersAmountAndALinesColourAndSizeReadWhole)
{
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price, item_mode, colorcode, colordescr, sizecode, "
             "sizedescr) VALUES "
             "('TSR', 'Μπλουζάκι βαμβακερό', '5200000000110', 1, 1234.50, 1, 'RD', 'Κόκκινο', 'L', ''), "
             "('TSB', 'Πουκάμισο λινό', '5200000000111', 1, 15.00, 1, 'BK', 'Μπλε σκούρο μεταλλικό', 'XXL', 'XXL')");
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("PAR"));
    settle();
    scan(QStringLiteral("5200000000110"));
    scan(QStringLiteral("5200000000111"));
    scan(QStringLiteral("5200000000110"));
    ASSERT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("PAR"));
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        sale, QStringLiteral("sale_order_variants"), [&]() -> QWidget* { return sale; });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    Language::setCurrentLanguage(previous);
}

// The left menu's tiles (document types, gift cards, vouchers, points, parked sales …) and the document
// types it opens read whole and stand out from their tiles' colours, in a store that sells and takes back gift cards (the longest names).
TEST_F(SaleScreenTest, TheLeftMenuTilesReadWholeInBothLanguagesAtBothSizes)
{
    sellGiftCardsAndVouchers(*db);
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    scan(QStringLiteral("K1"));
    settle();
    DataPickerCollectionViewController* menu = sale->leftBottomMenuViewController();
    const auto tileOf = [menu](int codeid) -> DataPickerCollectionViewCell* {
        const auto entries = menu->dataPickerArray();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i)->codeid() == codeid)
                return menu->cellForItemAtIndex(i);
        }
        return nullptr;
    };
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const bool documentTypes : {false, true}) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            Language::setCurrentLanguage(language);
            settle();
            for (const QSize& size : FitCheck::screenSizes()) {
                FitCheck::clippedTextsAt(sale, size);
                QTest::mouseClick(sale->leftBottomMenuButton(), Qt::LeftButton);
                settle();
                ASSERT_TRUE(sale->isLeftBottomMenuOpen());
                ASSERT_NE(tileOf(TransactionMenuListMethods::Giftcards), nullptr) << "the gift-card tile is offered";
                if (documentTypes) {
                    DataPickerCollectionViewCell* documents = tileOf(TransactionMenuListMethods::Documents);
                    ASSERT_NE(documents, nullptr);
                    QTest::mouseClick(documents, Qt::LeftButton);
                    settle();
                    ASSERT_EQ(menu->numberOfItems(), 6) << "every document type of the store is a tile";
                }
                // Each tile's caption reads on the tile's own colour (a document type's, a destructive verb's).
                QStringList clipped = FitCheck::clippedTextsAt(sale, size);
                clipped += FitCheck::lowContrastTexts(menu);
                EXPECT_TRUE(clipped.isEmpty()) << (documentTypes ? "document types " : "menu ") << language.toStdString()
                                               << " " << size.width() << "x" << size.height() << ": "
                                               << clipped.join(QStringLiteral("; ")).toStdString();
                if (!shots.isEmpty())
                    sale->grab().save(QDir(shots).filePath(QStringLiteral("sale_%1_%2_%3x%4.png")
                                                               .arg(documentTypes ? u"doctypes" : u"menu", language)
                                                               .arg(size.width())
                                                               .arg(size.height())));
                QTest::mouseClick(sale->leftBottomMenuButton(), Qt::LeftButton);
                settle();
                ASSERT_FALSE(sale->isLeftBottomMenuOpen());
            }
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
        if (area->widget()->width() > area->viewport()->width()) {
            EXPECT_GT(area->horizontalScrollBar()->maximum(), 0) << "the tiles past the end can be dragged in";
        }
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

// The summary button beside the shortcut strip as the till has them: on the smallest screen too each shortcut
// is tapped where it lies (whole in the strip, a finger's size at least), its caption whole and no smaller
// than a caption may be, in Greek and English, whatever document type names the documents entry. A strip
// given every entry of the menu keeps its captions so too; it holds them all in reach on a large screen
// and is dragged on the smallest.
TEST_F(SaleScreenTest, EveryShortcutOfAFullStripIsInReachAndReadable)
{
    sellGiftCardsAndVouchers(*db);
    const auto totalsPanel = withTotalsPanel();
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    scan(QStringLiteral("K1"));
    ASSERT_TRUE(sale->summaryButton()->isVisible());
    DataPickerCollectionViewController* strip = sale->bottomShortcutsViewController();
    ASSERT_NE(strip, nullptr);
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    // The documents entry names the current type: a receipt, and the longest, a gift-card return.
    for (const bool everyEntry : {false, true}) {
        for (const QString& doccode : {QStringLiteral("ALP"), QStringLiteral("GCR")}) {
            sale->applyDocCode(doccode);
            settle();
            if (everyEntry) {
                strip->applyDataPickerArray(sale->leftBottomMenuViewController()->dataPickerArray()
                                            + strip->dataPickerArray());
                ASSERT_EQ(strip->numberOfItems(), 8);
            }
            for (const QString& language : FitCheck::languages()) {
                Language::setCurrentLanguage(language);
                settle();
                for (const QSize& size : FitCheck::screenSizes()) {
                    const std::string at = std::to_string(strip->numberOfItems()) + " shortcuts " + doccode.toStdString()
                        + " " + language.toStdString() + " " + std::to_string(size.width()) + "x"
                        + std::to_string(size.height());
                    QStringList problems = FitCheck::clippedTextsAt(sale, size);
                    problems += FitCheck::smallTexts(sale) + FitCheck::lowContrastTexts(sale);
                    EXPECT_TRUE(problems.isEmpty()) << at << ": " << problems.join(QStringLiteral("; ")).toStdString();
                    QWidget* viewport = strip->scrollArea()->viewport();
                    const bool allInReach = !everyEntry || size.width() > 1024;
                    if (!allInReach) {
                        EXPECT_GT(strip->scrollArea()->horizontalScrollBar()->maximum(), 0) << at;
                    }
                    for (int i = 0; i < strip->numberOfItems(); ++i) {
                        QWidget* tile = strip->cellForItemAtIndex(i);
                        if (allInReach) {
                            EXPECT_TRUE(
                                viewport->rect().contains(QRect(tile->mapTo(viewport, QPoint(0, 0)), tile->size())))
                                << at << ": shortcut " << i << " lies past the strip's edge";
                        }
                        EXPECT_GE(tile->width(), XLNMinimumTouchSize) << at;
                        EXPECT_GE(tile->height(), XLNMinimumTouchSize) << at;
                    }
                    if (!shots.isEmpty())
                        sale->grab().save(QDir(shots).filePath(QStringLiteral("sale_strip%1_%2_%3_%4x%5.png")
                                                                   .arg(strip->numberOfItems())
                                                                   .arg(doccode, language)
                                                                   .arg(size.width())
                                                                   .arg(size.height())));
                }
            }
        }
    }
    Language::setCurrentLanguage(previous);
}
