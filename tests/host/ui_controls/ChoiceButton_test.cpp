#include "ControlsTestSupport.h"

#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class ChoiceButtonTest : public ControlsTest {};

void tapAt(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    GuiTestApplication::processEvents();
}

} // namespace

// The choice reads on the button; a tap lists the entries in large rows, a tap on one takes it and closes the
// list, a tap outside the list keeps what was chosen.
TEST_F(ChoiceButtonTest, ATapListsTheEntriesAndATapOnOneChoosesIt)
{
    auto* button = new ChoiceButton(window.get());
    button->setGeometry(40, 40, 300, 56);
    button->show();
    button->addItem("Κάρτα τράπεζας", "02");
    button->addItem("Κάρτα πίστωσης", "03");
    button->addItem("Amex", "04");
    EXPECT_EQ(button->currentData().toString(), "02");
    EXPECT_TRUE(button->text().startsWith("Κάρτα τράπεζας"));
    QSignalSpy changed(button, &ChoiceButton::currentIndexChanged);

    tapAt(button, button->rect().center());
    QPointer<ModelDataPickerTableViewController> list = button->choicesList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->modelDataTableView()->numberOfRowsInSection(0), 3);
    auto* row = list->modelDataTableView()->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(row);
    EXPECT_GE(row->height(), 48);
    tapAt(row, row->rect().center());
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(button->currentData().toString(), "04");
    EXPECT_TRUE(button->text().startsWith("Amex"));
    EXPECT_EQ(changed.count(), 1);

    // Outside: the list goes, the choice stays.
    tapAt(button, button->rect().center());
    list = button->choicesList();
    ASSERT_TRUE(list);
    ASSERT_FALSE(TopContainerViewController::visibleContainers().isEmpty());
    TopContainerViewController* overlay = TopContainerViewController::visibleContainers().last();
    tapAt(overlay, QPoint(overlay->width() - 5, overlay->height() - 5));
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(button->currentData().toString(), "04");
    EXPECT_EQ(changed.count(), 1);
    delete button;
}
