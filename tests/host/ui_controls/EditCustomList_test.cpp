#include "ControlsTestSupport.h"
#include "ProbeRecord.h"

#include "core/NotificationCenter.h"
#include "ui/controls/EditCustomListViewController.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/NumPadViewController.h"

namespace {

// A settings list of the probe rows, numbered like document sequences: a reset button on every row puts
// back 100, and a number outside 0..999 is refused.
class SequenceList : public EditCustomListViewController {
public:
    QList<std::shared_ptr<ProbeRecord>> rows;
    QStringList applied;
    void buildEditViewController() override
    {
        EditCustomListViewController::buildEditViewController();
        for (const auto& row : rows) {
            auto item = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("seq_nr"), row);
            item->setTitle(row->descr());
            item->setKeyboardType(EditTableViewItem::KeyboardNumberPad);
            addUpdateModel(row);
            addCellItem(item);
        }
    }
    void editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(EditTableViewCell* cell,
                                                                              EditTableViewItem*, bool firstTime,
                                                                              const XLNIndexPath&) override
    {
        if (firstTime && !cell->hasRightButton())
            cell->applyRightButtonImageNameFromBundlePathForState(QStringLiteral("close"), 2, 0);
    }
    void editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(EditTableViewCell* cell, QWidget*,
                                                                            EditTableViewItem*) override
    {
        cell->applyColumnValueAndRefreshDisplayValue(100, true);
    }
    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject*, const QVariant& value, const QString&, const QString&, const std::shared_ptr<PersistentRecord>&,
        EditTableViewItem*) override
    {
        return value.isNull() || (value.toLongLong() >= 0 && value.toLongLong() <= 999);
    }
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& display, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override
    {
        EditCustomListViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            sender, value, display, column, model, item);
        applied << display;
    }
};

class EditCustomListTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ProbeRecord::createTable(db);
        list = newFromXib<SequenceList>();
        list->rows = {ProbeRecord::insert("A", "Απόδειξη", 10), ProbeRecord::insert("B", "Τιμολόγιο", 20),
                      ProbeRecord::insert("C", "Πιστωτικό", 30)};
        list->setParent(window.get());
        list->loadViewIfNeeded();
    }
    void TearDown() override
    {
        delete list;
        ControlsTest::TearDown();
    }
    EditTableViewCell* cell(int row) const
    {
        return qobject_cast<EditTableViewCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
    qint64 stored(const QString& code) { return db.scalar("SELECT seq_nr FROM probe WHERE code = ?", {code}); }
    qint64 writes() { return db.scalar("SELECT count(*) FROM probe_writes"); }

    TempDatabase db;
    SequenceList* list = nullptr;
};

TEST_F(EditCustomListTest, SavesOnlyTheChangedRecordsInOneCall)
{
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(cell(1)->titleLabel()->text(), QStringLiteral("Τιμολόγιο"));
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("20"));
    EXPECT_TRUE(list->getModelsShouldBeUpdated().isEmpty());

    // Typed on the row's number pad.
    NumPadViewController* pad = cell(1)->presentNumPadViewController();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getNumberValue(), 20.0);
    pad->didDigitTapped(2);
    pad->didDigitTapped(5);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 25);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("25"));
    // Typing the value a row already has changes nothing.
    cell(2)->applyColumnValueAndRefreshDisplayValue(30, true);

    ASSERT_EQ(list->getModelsShouldBeUpdated().size(), 1);
    Error error;
    ASSERT_TRUE(list->updateEditModels(&error)) << error.detail().toStdString();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored("B"), 25);
    EXPECT_EQ(stored("A"), 10);
    EXPECT_TRUE(list->getModelsShouldBeUpdated().isEmpty());
    ASSERT_TRUE(list->updateEditModels(&error)); // nothing left to write
    EXPECT_EQ(writes(), 1);
}

TEST_F(EditCustomListTest, AFailedSaveWritesNothingAndKeepsTheEdits)
{
    cell(0)->applyColumnValueAndRefreshDisplayValue(11, true);
    list->rows.at(2)->setSeq_nr(-5); // the database refuses this row
    Error error;
    EXPECT_FALSE(list->updateEditModels(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored("A"), 10);
    EXPECT_EQ(list->rows.at(0)->seq_nr(), 11);

    // Done shows the failure and stays.
    list->didDoneButtonTapped(nullptr);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, QStringLiteral("alertTitleError"));

    list->rows.at(2)->setSeq_nr(31); // corrected: the retry writes both
    ASSERT_TRUE(list->updateEditModels(&error));
    EXPECT_EQ(stored("A"), 11);
    EXPECT_EQ(stored("C"), 31);
}

TEST_F(EditCustomListTest, RightButtonAndRefusedValuesGoThroughTheHooks)
{
    ASSERT_TRUE(cell(0)->hasRightButton());
    cell(0)->rightButton()->click();
    EXPECT_EQ(list->rows.at(0)->seq_nr(), 100);
    EXPECT_EQ(cell(0)->textField()->text(), QStringLiteral("100"));
    EXPECT_EQ(list->applied, QStringList{QStringLiteral("100")});

    EXPECT_FALSE(cell(1)->applyColumnValueAndRefreshDisplayValue(-3, true));
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 20);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("20"));

    // A number the list refuses keeps its pad open and the row as it was.
    NumPadViewController* pad = cell(1)->presentNumPadViewController();
    QPointer<NumPadViewController> guard(pad);
    for (int digit : {1, 0, 0, 0})
        pad->didDigitTapped(digit);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 20);
    EXPECT_EQ(list->applied.size(), 1);

    pad->didClearTapped();
    pad->didDigitTapped(7);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 7);
    EXPECT_EQ(list->applied.last(), QStringLiteral("7"));
}

TEST_F(EditCustomListTest, SavePostsTheUpdateNotification)
{
    QObject observer;
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("ProbeListSaved"),
                                                    [&posted](const Notification&) { ++posted; });
    list->setUpdateNotificationName(QStringLiteral("ProbeListSaved"));
    ASSERT_TRUE(list->updateEditModels());
    EXPECT_EQ(posted, 0); // nothing was written
    cell(2)->applyColumnValueAndRefreshDisplayValue(35, true);
    ASSERT_TRUE(list->updateEditModels());
    EXPECT_EQ(posted, 1);
}

} // namespace
