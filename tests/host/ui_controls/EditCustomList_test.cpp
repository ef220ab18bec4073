/*
 * Checks editing in lists whose rows are bound to database records or to a dictionary. A value
 * typed on the number pad, picked in the calendar, set by a row's button or applied directly to a
 * cell first has to pass the list's should-apply hook, and only then reaches the record or
 * dictionary. Edited records wait in memory until updateEditModels writes the changed ones
 * together, while dictionary rows leave nothing to save. The fixture creates the probe table
 * before inserting records, and hands them to the list before its view loads, because the rows are
 * built from them.
 */
#include "ControlsTestSupport.h"
#include "ProbeRecord.h"

#include "core/NotificationCenter.h"
#include "ui/controls/EditCustomListViewController.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/DatePickerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/NumPadViewController.h"

#include <QTest>

namespace {

// A settings list of the probe rows, numbered like document sequences: a reset button on every row puts
// back 100, and a number outside 0..999 is refused.
class SequenceList : public EditCustomListViewController {
public:
    // Shared with the list's items, so a test can read an edit here before it is saved, or change
    // a record behind the list's back.
    QList<std::shared_ptr<ProbeRecord>> rows;
    // Display texts of accepted values, in order; a refused value leaves no entry.
    QStringList applied;
    void buildEditViewController() override
    {
        EditCustomListViewController::buildEditViewController();
        for (const auto& row : rows) {
            // Binds the row to the seq_nr column of this record, so an accepted edit lands in the
            // record itself.
            auto item = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("seq_nr"), row);
            item->setTitle(row->descr());
            item->setKeyboardType(EditTableViewItem::KeyboardNumberPad);
            // Puts the record among those to be saved. A cell item alone gives just a row:
            // PeriodForm adds no model, and its editModelsArray stays empty.
            addUpdateModel(row);
            addCellItem(item);
        }
    }
    void editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(EditTableViewCell* cell,
                                                                              EditTableViewItem*, bool firstTime,
                                                                              const XLNIndexPath&) override
    {
        // Both conditions keep a cell that already has its button from being given another.
        if (firstTime && !cell->hasRightButton())
            cell->applyRightButtonImageNameFromBundlePathForState(QStringLiteral("close"), 2, 0);
    }
    void editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(EditTableViewCell* cell, QWidget*,
                                                                            EditTableViewItem*) override
    {
        // The reset takes the same path as a typed value: it passes the range check below,
        // refreshes the text and is logged in applied.
        cell->applyColumnValueAndRefreshDisplayValue(100, true);
    }
    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject*, const QVariant& value, const QString&, const QString&, const std::shared_ptr<PersistentRecord>&,
        EditTableViewItem*) override
    {
        // A null value passes, so a row may be emptied. Both ends belong to the range: 0 and 999
        // pass, -3 and 1000 do not.
        return value.isNull() || (value.toLongLong() >= 0 && value.toLongLong() <= 999);
    }
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& display, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override
    {
        // The base handles the accepted value first; the log entry is an addition to it, not a
        // replacement.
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
        // The table has to exist before the inserts below.
        ProbeRecord::createTable(db);
        list = newFromXib<SequenceList>();
        list->rows = {ProbeRecord::insert("A", "Απόδειξη", 10), ProbeRecord::insert("B", "Τιμολόγιο", 20),
                      ProbeRecord::insert("C", "Πιστωτικό", 30)};
        list->setParent(window.get());
        // Loads the view without showing the list, which is enough for the tests to reach its
        // cells.
        list->loadViewIfNeeded();
    }
    void TearDown() override
    {
        // Has to come before the base teardown: Qt deletes children along with their parent, so if
        // the window went first this would delete the list a second time.
        delete list;
        ControlsTest::TearDown();
    }
    EditTableViewCell* cell(int row) const
    {
        // Asks the table each time, so no test holds a cell pointer across a reload. The result is
        // null if the row has no cell of this type.
        return qobject_cast<EditTableViewCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
    // Reads the database and not the record in memory, so an unsaved edit does not show here.
    qint64 stored(const QString& code) { return db.scalar("SELECT seq_nr FROM probe WHERE code = ?", {code}); }
    // The tests read this as the number of record writes so far: one changed record adds one.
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
    // Stops here if no pad opened, since the lines below use the pointer.
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getNumberValue(), 20.0);
    // The first digit replaces the 20 the pad opened with, so 2 and 5 give 25 and not 2025.
    pad->didDigitTapped(2);
    pad->didDigitTapped(5);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 25);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("25"));
    // Typing the value a row already has changes nothing.
    cell(2)->applyColumnValueAndRefreshDisplayValue(30, true);

    // Just record B: A was not touched, and C was given the 30 it already had.
    ASSERT_EQ(list->getModelsShouldBeUpdated().size(), 1);
    Error error;
    ASSERT_TRUE(list->updateEditModels(&error)) << error.detail().toStdString();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored("B"), 25);
    EXPECT_EQ(stored("A"), 10);
    // A successful save leaves no record marked as changed, so the second call succeeds without a
    // write and the count stays at 1.
    EXPECT_TRUE(list->getModelsShouldBeUpdated().isEmpty());
    ASSERT_TRUE(list->updateEditModels(&error)); // nothing left to write
    EXPECT_EQ(writes(), 1);
}

TEST_F(EditCustomListTest, AFailedSaveWritesNothingAndKeepsTheEdits)
{
    cell(0)->applyColumnValueAndRefreshDisplayValue(11, true);
    // Set on the record directly, because through the cell the list's range hook would refuse -5
    // before it could reach the database.
    list->rows.at(2)->setSeq_nr(-5); // the database refuses this row
    Error error;
    EXPECT_FALSE(list->updateEditModels(&error));
    EXPECT_TRUE(error);
    // A's 11 is valid by itself, but it must not be stored when C fails: the records are saved
    // together or not at all.
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored("A"), 10);
    // The edit survives in memory, so a retry needs no retyping.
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
    // The button's value went through the did-apply hook exactly once.
    EXPECT_EQ(list->applied, QStringList{QStringLiteral("100")});

    // A refusal is reported as false, and both the record and the shown text stay at 20.
    EXPECT_FALSE(cell(1)->applyColumnValueAndRefreshDisplayValue(-3, true));
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 20);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("20"));

    // A number the list refuses keeps its pad open and the row as it was.
    NumPadViewController* pad = cell(1)->presentNumPadViewController();
    QPointer<NumPadViewController> guard(pad);
    // Types 1000, one above the highest number the list accepts.
    for (int digit : {1, 0, 0, 0})
        pad->didDigitTapped(digit);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    // If the pad were closing through the event loop, it would be gone after this and the guard
    // would show it.
    GuiTestApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(list->rows.at(1)->seq_nr(), 20);
    // Still the single "100" from the button; the refused values were not logged.
    EXPECT_EQ(list->applied.size(), 1);

    // Drops the refused entry, so that the 7 stands alone.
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
    // The error argument may be left out. With no change pending the call still succeeds, but
    // posts nothing.
    ASSERT_TRUE(list->updateEditModels());
    EXPECT_EQ(posted, 0); // nothing was written
    cell(2)->applyColumnValueAndRefreshDisplayValue(35, true);
    ASSERT_TRUE(list->updateEditModels());
    EXPECT_EQ(posted, 1);
}

// A form over a dictionary (criteria, nothing saved): a kind chosen from a list, a from date that may not be
// after the 10th of May 2026, and a to date shown only.
class PeriodForm : public EditCustomListViewController {
public:
    // The rows write straight into this map, and the test reads the results through the same
    // pointer.
    std::shared_ptr<QVariantMap> criteria = std::make_shared<QVariantMap>();
    void buildEditViewController() override
    {
        auto kind = EditTableViewItem::initWithColumnNameForDictionary(QStringLiteral("kind"), criteria);
        auto entry = [](const QString& code, const QString& descr) {
            auto e = ModelDataPickerObject::create();
            e->setCode(code);
            e->setDescr(descr);
            return e;
        };
        kind->setChoices({entry("A", "Αγορά"), entry("B", "Επιστροφή")});
        addCellItem(kind);
        // With kind added first, from becomes row 1 and to becomes row 2.
        for (const char* column : {"from", "to"}) {
            auto date = EditTableViewItem::initWithColumnNameForDictionary(QString::fromLatin1(column), criteria);
            date->setItemType(EditTableViewItem::ItemTypeDate);
            date->setIsDisplayOnly(QLatin1String(column) == QLatin1String("to"));
            addCellItem(date);
        }
    }
    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject*, const QVariant& value, const QString&, const QString& column, const std::shared_ptr<PersistentRecord>&,
        EditTableViewItem*) override
    {
        // Limits the from column alone; any other column passes. The 10th itself is accepted and
        // the 11th is refused.
        return column != QLatin1String("from") || value.toDateTime().date() <= QDate(2026, 5, 10);
    }
};

TEST_F(EditCustomListTest, DictionaryRowsTakeAChoiceAndDaysFromTheirCalendar)
{
    auto* form = newFromXib<PeriodForm>();
    // Filled in before the form is presented, so that the row has a day to show when it loads.
    form->criteria->insert("to", QDateTime(QDate(2026, 5, 10), QTime(0, 0)));
    TopContainerViewController::presentVCWithSizeFromVC(form, TopContainerViewController::NarrowTall, window.get());
    auto row = [&](int r) { return qobject_cast<EditTableViewCell*>(form->tableView()->cellForRowAtIndexPath({0, r})); };
    ASSERT_NE(row(2), nullptr);
    EXPECT_EQ(row(2)->textField()->text(), "10/05/2026");

    // The list row writes the entry's code and shows its caption; nothing is saved anywhere.
    row(0)->applyPickerSelection({row(0)->editTableViewItem()->choices().at(1)});
    EXPECT_EQ(form->criteria->value("kind"), "B");
    EXPECT_EQ(row(0)->textField()->text(), "Επιστροφή");
    EXPECT_TRUE(form->editModelsArray().isEmpty());

    // A read-only date opens no calendar; an editable one opens on its value.
    QTest::mouseClick(row(2)->textField(), Qt::LeftButton, {}, row(2)->textField()->rect().center());
    // The one container is the form's own; a calendar would have made it two.
    EXPECT_EQ(TopContainerViewController::visibleContainers().size(), 1);
    // The direct calls are turned down as well, not just the tap.
    EXPECT_EQ(row(2)->presentDatePicker(), nullptr);
    EXPECT_FALSE(row(2)->applyDatePickerSelection(QDate(2026, 5, 1)));

    // The cases build on each other: 3 May is taken, 11 May is refused so 3 May remains, and 28
    // February shows that the row still takes a day after a refusal.
    struct Case {
        QDate day;
        bool taken;
        QString shown;
    } cases[] = {{QDate(2026, 5, 3), true, "03/05/2026"},
                 {QDate(2026, 5, 11), false, "03/05/2026"}, // refused: the row keeps its day
                 {QDate(2026, 2, 28), true, "28/02/2026"}};
    for (const Case& c : cases) {
        QTest::mouseClick(row(1)->textField(), Qt::LeftButton, {}, row(1)->textField()->rect().center());
        const auto containers = TopContainerViewController::visibleContainers();
        // The form and the calendar above it. This must hold before last() can be taken as the
        // calendar.
        ASSERT_EQ(containers.size(), 2);
        auto* calendar = qobject_cast<DatePickerViewController*>(containers.last()->containerXLNViewController());
        ASSERT_NE(calendar, nullptr);
        calendar->chooseDate(c.day);
        // The calendar closes even when its day is refused, unlike the number pad, which stays
        // open. The wait allows for a closing that takes some turns of the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(TopContainerViewController::visibleContainers().size(), 1, 60000);
        EXPECT_EQ(row(1)->textField()->text(), c.shown) << c.shown.toStdString();
        // Rebuilds the expected value from the shown text at midnight, so the dictionary and the
        // row are held to the same day.
        EXPECT_EQ(form->criteria->value("from").toDateTime(),
                  QDateTime(QDate::fromString(c.shown, "dd/MM/yyyy"), QTime(0, 0)));
    }
    // Whatever time comes with a value, a date row keeps the start of its day.
    EXPECT_EQ(row(1)->editTableViewItem()->valueForInput(QDateTime(QDate(2026, 1, 2), QTime(15, 30))),
              QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    // An empty text becomes a null value.
    EXPECT_TRUE(row(1)->editTableViewItem()->valueForInput(QString()).isNull());
    // The list of visible containers is shared by the tests, so the form's container must not be
    // left behind.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->dismissWithReturnedObject();
}

TEST_F(EditCustomListTest, TheCalendarFitsInEveryLanguageAndSize)
{
    expectFitsEverywhere(window.get(), QStringLiteral("datePicker"), [&]() -> QWidget* {
        auto* calendar = newFromXib<DatePickerViewController>();
        calendar->setSelectedDate(QDate(2026, 9, 30));
        calendar->presentAsPopoverFromView(window.get());
        // Returning null makes expectFitsEverywhere take the last visible container, here the
        // calendar's popover. That helper also dismisses the containers, so each call builds a new
        // calendar.
        return nullptr;
    });
}

} // namespace
