// The sale screen driven by a person's hands: taps through the window on the real tiles and buttons, and a
// wedge scanner's bursts of keys into whatever has the focus.

#include "SaleScreenFixture.h"
#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNScannerBurst.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <functional>

namespace {

class SaleTapsTest : public SaleScreenTest {
protected:
    // The sale screen as the cashier has it: its window active, the focus wherever the screen put it.
    SalesContainerViewController* openForHands()
    {
        auto* sale = openFromMenu();
        sale->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(sale, 2000);
        Taps::settle();
        return sale;
    }
    int lines() const { return screen->tranObject() ? int(screen->tranObject()->totalTransactionItems()) : -1; }
    QString doccode() const { return screen->tranObject()->dt()->doccode(); }
};

} // namespace

// Choosing a document type rebuilds the menu's tiles from inside the tapped tile's own tap; every road
// there, each way back, and no empty document left behind among the parked sales.
TEST_F(SaleTapsTest, DocumentTypesAreChosenByTappingTheMenuTiles)
{
    openForHands();
    const struct {
        const char* tile;
        const char* doccode;
    } cases[] = {
        {"labelDocCodeInvoice", "TPY"},
        {"labelDocCodeReturn", "PEP"},
        {"labelDocCodeOrder", "PAR"},
        {"labelDocCodeSales", "ALP"},
        {"labelDocCodeOrder", "PAR"},
    };
    QString current = QStringLiteral("labelDocCodeSales");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        ASSERT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
        ASSERT_TRUE(Taps::tapText(current)) << "the documents entry names the current type";
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(c.tile)));
        EXPECT_EQ(doccode(), QString::fromLatin1(c.doccode));
        current = QString::fromLatin1(c.tile);
        EXPECT_EQ(count("SELECT count(*) FROM dt_temp"), 1) << "only the document on screen";
    }
}

// Park and resume from the shortcut bar, with the lines scanned in between; the resume tile counts what is
// parked.
TEST_F(SaleTapsTest, ParkAndResumeFromTheShortcutTiles)
{
    openForHands();
    Taps::scan(QStringLiteral("5200000000011"));
    Taps::scan(QStringLiteral("5200000000028"));
    ASSERT_EQ(lines(), 2);
    const qint64 parked = *screen->tranObject()->dt()->map();

    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark")));
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {parked}), 1);
    auto* resume = qobject_cast<DataPickerCollectionViewCell*>(
        Taps::findByText(QStringLiteral("labelBottomMenuUnpark"))->parentWidget());
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->bubbleLabel()->text(), QStringLiteral("1"));

    ASSERT_TRUE(Taps::tap(resume));
    EXPECT_EQ(*screen->tranObject()->dt()->map(), parked);
    EXPECT_EQ(lines(), 2);
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(lines(), 3) << "the scan after resuming counts";
}

// A wedge scanner's code reaches the item search after whatever the cashier did last, as long as they are not
// typing into another field: the next scan is never dropped.
TEST_F(SaleTapsTest, AScanAfterEachOfTheCashiersStepsCountsTheItem)
{
    auto* sale = openForHands();
    Taps::scan(QStringLiteral("5200000000011"));
    ASSERT_EQ(lines(), 1);
    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"opened and closed the menu", [] {
             Taps::tapName(QStringLiteral("leftBottomMenuButton"));
             Taps::tapName(QStringLiteral("leftBottomMenuButton"));
         }},
        {"closed the menu by tapping beside it", [] {
             Taps::tapName(QStringLiteral("leftBottomMenuButton"));
             Taps::tapName(QStringLiteral("transactionDisabledView"));
         }},
        {"closed the quantity pad unchanged", [] {
             Taps::tapName(QStringLiteral("quantityChangeButton"));
             ASSERT_NE(Taps::topSheet(), nullptr);
             Taps::pressKey(Qt::Key_Escape);
         }},
        {"closed the line editor", [] {
             Taps::tapName(QStringLiteral("descrLabel"));
             ASSERT_NE(Taps::topSheet(), nullptr);
             Taps::pressKey(Qt::Key_Escape);
         }},
        {"answered an alert", [sale] {
             AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleError"),
                                               QStringLiteral("alertMessageNoActivePosTranMaster"), sale);
             Taps::settle();
             Taps::tapText(QStringLiteral("buttonOK"), Taps::topSheet());
         }},
        {"closed the customer search", [] {
             Taps::tapName(QStringLiteral("selectCustomerButton"));
             ASSERT_NE(Taps::topSheet(), nullptr);
             Taps::pressKey(Qt::Key_Escape);
         }},
    };
    int expected = 1;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        Taps::settle();
        ASSERT_TRUE(Taps::visibleSheets().isEmpty());
        Taps::scan(QStringLiteral("5200000000028"));
        EXPECT_EQ(lines(), ++expected);
        expected = lines();
    }
}

// Keys typed into another field stay there: a customer's name is not taken for an item code.
TEST_F(SaleTapsTest, TypingIntoTheCustomerSearchStaysThere)
{
    openForHands();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("selectCustomerButton")));
    ASSERT_NE(Taps::topSheet(), nullptr);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << "the search opens with its field ready for the keyboard";
    ASSERT_TRUE(Taps::topSheet()->isAncestorOf(field));
    Taps::typeByHand(QStringLiteral("5200"), 0);
    EXPECT_EQ(field->text(), QStringLiteral("5200"));
    EXPECT_EQ(lines(), 0);
}

// Every shortcut lies whole in its strip at both screen sizes, so none waits past the edge for a drag; Resume
// with a sale on screen is not available and, tapped, says why instead of doing nothing.
TEST_F(SaleTapsTest, EveryShortcutIsInReachAndResumeSaysWhyItWaits)
{
    auto* sale = openForHands();
    Taps::scan(QStringLiteral("5200000000011"));
    ASSERT_EQ(lines(), 1);
    DataPickerCollectionViewController* strip = sale->bottomShortcutsViewController();
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(strip->numberOfItems(), 3);
    for (const QSize& size : FitCheck::screenSizes()) {
        SCOPED_TRACE(size.width());
        sale->resize(size);
        Taps::settle();
        QWidget* viewport = strip->scrollArea()->viewport();
        for (int i = 0; i < strip->numberOfItems(); ++i) {
            QWidget* tile = strip->cellForItemAtIndex(i);
            EXPECT_TRUE(viewport->rect().contains(QRect(tile->mapTo(viewport, QPoint(0, 0)), tile->size())))
                << "shortcut " << i << " lies past the strip's edge";
        }
        auto* resume = qobject_cast<DataPickerCollectionViewCell*>(
            Taps::findByText(QStringLiteral("labelBottomMenuUnpark"))->parentWidget());
        ASSERT_NE(resume, nullptr);
        ASSERT_TRUE(Taps::tap(resume));
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.last().messageKey, QStringLiteral("messageResumeWithSaleOpen"));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonOK"), Taps::topSheet()));
        Taps::settle();
        EXPECT_EQ(lines(), 1) << "the sale on screen stays";
    }
    Taps::scan(QStringLiteral("5200000000028"));
    EXPECT_EQ(lines(), 2) << "a scan after the message counts";
}

// A scan while a word, a sheet or the menu lies over the sale, with words typed into the item search first:
// under a word or a sheet no line joins, the cover stays and says why, and the item search and the sheet's
// own field keep what was typed; the menu, which hides lines but holds nothing typed, closes and the item
// joins in sight.
TEST_F(SaleTapsTest, AScanUnderAWordASheetOrTheMenuChangesNothingOutOfSight)
{
    auto* sale = openForHands();
    Taps::scan(QStringLiteral("5200000000011"));
    ASSERT_EQ(lines(), 1);
    auto* search = qobject_cast<QLineEdit*>(Taps::findByName(QStringLiteral("itemSearchField")));
    ASSERT_NE(search, nullptr);
    const struct {
        const char* cover;
        std::function<QLineEdit*()> open; // the cover's field the hand typed into, if any
        bool inSight;
    } cases[] = {
        {"the word of Resume with a sale open",
         []() -> QLineEdit* {
             QWidget* label = Taps::findByText(QStringLiteral("labelBottomMenuUnpark"));
             EXPECT_NE(label, nullptr);
             if (label) {
                 EXPECT_TRUE(Taps::tap(label->parentWidget()));
             }
             return nullptr;
         },
         false},
        {"the customer search",
         []() -> QLineEdit* {
             EXPECT_TRUE(Taps::tapName(QStringLiteral("selectCustomerButton")));
             auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             if (field)
                 Taps::typeByHand(QStringLiteral("Mar"), 120);
             QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
             return field;
         },
         false},
        {"the menu",
         []() -> QLineEdit* {
             EXPECT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
             return nullptr;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        ASSERT_TRUE(Taps::tap(search));
        Taps::typeByHand(QStringLiteral("zz"), 120);
        QLineEdit* field = c.open();
        Taps::settle();
        const QString typed = field ? field->text() : QString();
        const auto sheets = Taps::visibleSheets();
        const int before = lines();
        Taps::scan(QStringLiteral("5200000000028"));
        if (c.inSight) {
            EXPECT_EQ(lines(), before + 1) << "the item did not join in sight";
            EXPECT_FALSE(sale->isLeftBottomMenuOpen()) << "the item joined under the menu";
        } else {
            EXPECT_EQ(lines(), before) << "a line joined out of sight";
            EXPECT_EQ(search->text(), QStringLiteral("zz")) << "the typed search was overwritten";
            for (TopContainerViewController* sheet : sheets)
                EXPECT_TRUE(Taps::visibleSheets().contains(sheet)) << "the cover closed";
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_FALSE(alerts.isEmpty());
            EXPECT_EQ(alerts.last().titleKey, QStringLiteral("alertTitleScanRefused")) << "refused without a word";
            EXPECT_NE(alerts.last().message, alerts.last().messageKey) << "the word is translated";
            if (field) {
                EXPECT_EQ(field->text(), typed) << "the sheet's field lost what was typed";
            }
        }
        while (!AlertControllerMethods::visibleAlerts().isEmpty()
               && AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            Taps::settle();
        for (int i = 0; i < 5 && !Taps::visibleSheets().isEmpty(); ++i)
            Taps::pressKey(Qt::Key_Escape);
        Taps::settle();
        search->clear();
    }
}

// The menu opens the same way every time, its tiles at the same place on the screen: after the start, after
// the document types were shown in it and one chosen, after it was closed from the types, at both sizes. A
// learned tap on a tile lands on it.
TEST_F(SaleTapsTest, TheMenusTilesLieAtTheSamePlaceOnEveryOpening)
{
    auto* sale = openForHands();
    for (const QSize& size : FitCheck::screenSizes()) {
        SCOPED_TRACE(size.width());
        sale->resize(size);
        Taps::settle();
        // Where each tile of the menu lies on the screen, by its caption, with the menu panel's frame.
        const auto opened = [sale]() -> QMap<QString, QRect> {
            QMap<QString, QRect> at;
            QWidget* panel = Taps::findByName(QStringLiteral("leftBottomMenuContainerView"));
            if (!panel)
                return at;
            at.insert(QStringLiteral("the panel"), QRect(panel->mapTo(sale, QPoint(0, 0)), panel->size()));
            for (auto* tile : panel->findChildren<DataPickerCollectionViewCell*>()) {
                if (tile->isVisible())
                    at.insert(tile->titleLabel()->text(), QRect(tile->mapTo(sale, QPoint(0, 0)), tile->size()));
            }
            return at;
        };
        ASSERT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
        const QMap<QString, QRect> first = opened();
        ASSERT_GT(first.size(), 2) << "no menu tiles";
        const struct {
            const char* road;
            std::function<void()> before;
        } roads[] = {
            {"closed by its button", [] { Taps::tapName(QStringLiteral("leftBottomMenuButton")); }},
            {"closed from the document types",
             [] {
                 Taps::tapText(QStringLiteral("labelDocCodeSales"));
                 Taps::tapName(QStringLiteral("leftBottomMenuButton"));
             }},
            {"a document type chosen",
             [] {
                 Taps::tapText(QStringLiteral("labelDocCodeSales"));
                 Taps::tapText(QStringLiteral("labelDocCodeInvoice"));
             }},
            {"a document type chosen back",
             [] {
                 Taps::tapText(QStringLiteral("labelDocCodeInvoice"));
                 Taps::tapText(QStringLiteral("labelDocCodeSales"));
             }},
        };
        for (const auto& r : roads) {
            SCOPED_TRACE(r.road);
            r.before();
            Taps::settle();
            ASSERT_FALSE(Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))) << "the menu stayed open";
            ASSERT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
            const QMap<QString, QRect> again = opened();
            for (auto it = first.cbegin(); it != first.cend(); ++it) {
                if (it.key() == Language::translate(QStringLiteral("labelDocCodeSales"))
                    || it.key() == Language::translate(QStringLiteral("labelDocCodeInvoice")))
                    continue; // the first tile names the document on screen
                EXPECT_EQ(again.value(it.key()), it.value()) << it.key().toStdString() << " moved";
            }
        }
        Taps::tapName(QStringLiteral("leftBottomMenuButton"));
        Taps::settle();
    }
}
