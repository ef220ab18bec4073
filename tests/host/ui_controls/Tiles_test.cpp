/*
 * Exercises the tiles of the picker bar and the menu button that opens a list of the same kind of
 * entries. An entry carries its code, caption, bubble number and protection; the views draw it and
 * hand the very same object back to a delegate when it is picked. The tests cover that path for
 * plain, protected and nested entries, and also what the user sees: fading, contrast, caption
 * position and width. Widgets hang on the fixture's window, and events are run where a test
 * depends on layout or on a list opened after a pick.
 */
#include "support/FitCheck.h"
#include "ControlsTestSupport.h"

#include "ui/controls/ActionMenuButton.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QGraphicsOpacityEffect>
#include <QStyle>
#include <QTest>

#include <cstdlib>

namespace {

// Records for both delegate interfaces at once: picks from a bar and from a menu land in the same
// list, while taps on unavailable entries are kept apart.
struct Picks : ModelDataPickerObjectDelegate, ActionMenuButtonDelegate {
    QList<int> codeids;
    QList<int> unavailable;
    void modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
        QObject*, const std::shared_ptr<ModelDataPickerObject>& entry) override
    {
        unavailable << entry->codeid();
    }
    void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject*, const std::shared_ptr<ModelDataPickerObject>& entry) override
    {
        codeids << entry->codeid();
    }
    void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton*,
                                                         const std::shared_ptr<ModelDataPickerObject>& entry) override
    {
        codeids << entry->codeid();
    }
};

using TilesTest = ControlsTest;

TEST_F(TilesTest, ProtectedTilesAreNoPickAndBubblesShowCounts)
{
    auto* bar = newFromXib<DataPickerCollectionViewController>();
    bar->setParent(window.get());
    Picks picks;
    bar->setDelegate(&picks);
    auto park = ModelDataPickerObject::initWithCodeidAndTranslationKey(7, "labelPark");
    auto unpark = ModelDataPickerObject::initWithCodeidAndTranslationKey(8, "labelUnpark");
    unpark->applyBubbleNumber(3);
    auto discard = ModelDataPickerObject::initWithCodeidAndTranslationKey(9, "labelDiscard");
    // Makes this the one entry that can be tapped but not picked.
    discard->setIsProtected(1);
    bar->applyScrollDirection(DataPickerCollectionViewController::Horizontal);
    bar->applyTotalRows(2);
    bar->applyDataPickerArray({park, unpark, discard});

    for (int i = 0; i < 3; ++i)
        bar->didSelectItemAtIndex(i);
    EXPECT_EQ(picks.codeids, (QList<int>{7, 8}));
    // A finger on the protected tile reaches its owner as a tap on something unavailable, never as a pick.
    bar->show();
    QTest::mouseClick(bar->cellForItemAtIndex(2), Qt::LeftButton);
    EXPECT_EQ(picks.codeids, (QList<int>{7, 8}));
    // One 9 comes from the direct call in the loop above, the other from the mouse click.
    EXPECT_EQ(picks.unavailable, (QList<int>{9, 9}));
    // It looks it, red caption or not, with its caption still readable; a tile that becomes available again
    // looks so.
    const auto faded = [bar](int i) { return bar->cellForItemAtIndex(i)->isFaded(); };
    EXPECT_TRUE(faded(2));
    const QStringList faint = FitCheck::lowContrastTexts(bar->cellForItemAtIndex(2));
    EXPECT_TRUE(faint.isEmpty()) << faint.join('\n').toStdString();
    EXPECT_FALSE(faded(1));
    discard->setIsProtected(0);
    // The flag was changed on the entry, not on the tile; the refresh brings the tile in line with
    // it.
    bar->refreshView();
    EXPECT_FALSE(faded(2));
    discard->setIsProtected(1);
    bar->refreshView();
    EXPECT_EQ(bar->cellForItemAtIndex(1)->bubbleLabel()->text(), QStringLiteral("3"));
    // Asks whether the label itself is hidden, which a parent that is not on screen cannot blur.
    EXPECT_TRUE(bar->cellForItemAtIndex(0)->bubbleLabel()->isHidden());
    // Two rows of tiles, whatever the number of entries.
    EXPECT_EQ(bar->totalHeight(), 2 * bar->cellForItemAtIndex(0)->height() + 3 * 8);
    // The window would keep the bar past the end of this test, while the delegate on the stack
    // ends with it.
    delete bar;
}

// A tile's caption sits under its image; a tile without one (the actions under a document's details) has its
// caption in the middle of the card, not at the top of an empty one.
TEST_F(TilesTest, ACaptionWithoutAnImageSitsInTheMiddleOfItsTile)
{
    auto* bar = newFromXib<DataPickerCollectionViewController>();
    bar->setParent(window.get());
    auto plain = ModelDataPickerObject::initWithCodeidAndTranslationKey(1, "buttonPrint");
    auto pictured = ModelDataPickerObject::initWithCodeidAndTranslationKey(2, "labelPark");
    pictured->setImageName(QStringLiteral("card"));
    bar->applyScrollDirection(DataPickerCollectionViewController::Horizontal);
    bar->applyTotalRows(1);
    bar->applyDataPickerArray({plain, pictured});
    bar->resize(600, 120);
    bar->show();
    QCoreApplication::processEvents();
    // Where the caption's text is drawn, as a distance of its middle from the tile's middle.
    const auto offCentre = [bar](int i) {
        DataPickerCollectionViewCell* tile = bar->cellForItemAtIndex(i);
        XLNLabel* caption = tile->titleLabel();
        // A label's own rectangle says nothing about where its text is, so the text's size is
        // placed inside the contents by the label's alignment, as the label does when drawing.
        const QRect text = QStyle::alignedRect(caption->layoutDirection(), caption->alignment(),
                                               caption->fontMetrics().size(0, caption->text()), caption->contentsRect());
        // Positive means below the middle. In a tile 100 high the middle is at y 49, so text
        // centred at 52 gives 3 and passes as centred, while 70 gives 21 and counts as under an
        // image.
        return caption->mapTo(tile, text.center()).y() - tile->rect().center().y();
    };
    EXPECT_LE(std::abs(offCentre(0)), 4) << "the caption of a tile without an image is off its middle";
    EXPECT_GT(offCentre(1), 4) << "the caption of a tile with an image is under it";
    delete bar;
}

// A first pick that holds a list of its own opens that list instead of answering; only the pick
// made there is reported. Two targets share a code on purpose, so the entry itself has to be
// compared to know which one was chosen.
TEST_F(TilesTest, ActionMenuReportsThePickedEntryAndCanAskASecondStep)
{
    auto* owner = newFromXib<XLNViewController>();
    owner->setParent(window.get());
    auto* button = ActionMenuButton::buttonWithType(0);
    button->setParent(owner);
    Picks picks;
    button->setDelegate(&picks);
    auto header = ActionMenuButton::createModelObjectForActionCodeId(0, "labelTitleTransactionMain");
    auto invoice = ActionMenuButton::createModelObjectForActionCodeId(28, "labelDocCodeInvoice");
    auto receipt = ActionMenuButton::createModelObjectForActionCodeId(28, "labelDocCodeSales");
    auto transform = ModelDataPickerObject::create();
    transform->setTranslationKey("labelTransformDocument");
    // The nested list travels inside the entry's object; picking the entry offers these as the
    // second step.
    transform->setObject(QVariant::fromValue(ModelDataPickerObjectList{invoice, receipt}));
    button->setActionPickerMutableArray({header, transform});
    button->setPreActionStep(1);

    button->click();
    // The picker is used through its pointer below, so the test has to stop here if none opened.
    ASSERT_NE(button->currentPicker(), nullptr);
    EXPECT_EQ(button->currentPicker()->modelResultsMutableArray().size(), 2);
    button->currentPicker()->didSelectRow(1); // the list of targets: no answer yet
    EXPECT_TRUE(picks.codeids.isEmpty());
    // The second list is looked at only after events have run, once the first picker has had its
    // chance to close.
    GuiTestApplication::processEvents();
    ASSERT_NE(button->currentPicker(), nullptr);
    ASSERT_EQ(button->currentPicker()->modelResultsMutableArray().size(), 2);
    // Compares the shared pointers, so this is the same entry and not an equal copy.
    EXPECT_EQ(button->currentPicker()->modelResultsMutableArray().at(1), receipt);
    button->currentPicker()->didSelectRow(1);
    EXPECT_EQ(picks.codeids, QList<int>{28});
    // The code 28 would fit the invoice too; only this tells that the receipt was taken.
    EXPECT_EQ(button->selectedDataPickerObject(), receipt);
    EXPECT_EQ(button->text(), QStringLiteral("⋯")); // an action menu keeps its caption
}

// The "⋯" menu's list is as wide as its longest entry, so long words read whole in both languages.
TEST_F(TilesTest, AnActionMenuListsLongEntriesWhole)
{
    // The function passed in builds the open menu and returns the widget to be measured, or null
    // if no list came up.
    expectFitsEverywhere(window.get(), "actionMenu", [&]() -> QWidget* {
        auto* owner = newFromXib<XLNViewController>();
        owner->setParent(window.get());
        // The owner fills the window and is shown, so the button has a real place for the list to
        // open from.
        owner->setGeometry(window->rect());
        owner->show();
        auto* button = ActionMenuButton::buttonWithType(0);
        button->setParent(owner);
        // Sits in the top right corner with 72 - 56 = 16 left free: in a window 400 wide it spans
        // 328 to 384.
        button->setGeometry(window->width() - 72, 8, 56, 48);
        button->show();
        button->setActionPickerMutableArray(
            {ActionMenuButton::createModelObjectForActionCodeId(1, "labelTransformDocument"),
             ActionMenuButton::createModelObjectForActionCodeId(2, "labelRelativeDocumentTo"),
             ActionMenuButton::createModelObjectForActionCodeId(3, "labelTitleTransactionMain")});
        button->click();
        GuiTestApplication::processEvents();
        const auto containers = TopContainerViewController::visibleContainers();
        return containers.isEmpty() ? nullptr : containers.last();
    });
}

// Unlike an action menu, this button takes the caption of the chosen entry. No delegate is set by
// hand; the screen is told because it is the button's view controller and implements the delegate
// interface.
TEST_F(TilesTest, StatusMenuShowsItsSelectionAndTellsTheOwningScreen)
{
    struct Owner : XLNViewController, ActionMenuButtonDelegate {
        int status = 0;
        void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                             const std::shared_ptr<ModelDataPickerObject>&) override
        {
            // Reads the choice from the menu and not from the argument, so the menu must have
            // stored it before it calls here.
            status = menu->selectedDataPickerObject()->codeid();
        }
    };
    auto* owner = newFromXib<Owner>();
    owner->setParent(window.get());
    auto* status = new ActionMenuButton(owner);
    auto success = ActionMenuButton::createModelObjectForActionCodeId(1, "labelSuccessClosing");
    auto doubt = ActionMenuButton::createModelObjectForActionCodeId(2, "labelWithDoubt");
    status->setActionPickerMutableArray({success, doubt});
    status->setXlnViewController(owner);
    status->applySelectedDataPickerObject(success);
    EXPECT_EQ(status->text(), success->displayText());

    status->didButtonTapped();
    ASSERT_NE(status->currentPicker(), nullptr);
    // The list opens with the current choice already marked.
    EXPECT_EQ(status->currentPicker()->selectedItemsArray(), ModelDataPickerObjectList{success});
    // Row 1 is the doubtful entry with code 2; the owner's status starts at 0, so a 2 can only
    // come from the report.
    status->currentPicker()->didSelectRow(1);
    EXPECT_EQ(owner->status, 2);
    EXPECT_EQ(status->text(), doubt->displayText());
}

} // namespace
