/*
 * Tests a list from which the user picks one or several records, following a choice from the
 * search filter through the list controller to the delegate's answer. The fixture stores three
 * records in a temporary database, and tests wrap them in a ModelDataPicker. Preselection and
 * multiple choice are set on that picker before the list receives it, and the delegate is set
 * before the list is shown. Rows are then tapped by index, which refers to the filtered list, and
 * PickerAnswer holds what came back.
 */
#include "ControlsTestSupport.h"
#include "support/FitCheck.h"
#include "ProbeRecord.h"

#include "ui/controls/ModelDataPickerTableViewCell.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

namespace {

// Counts the two kinds of answer separately, so a test can show that the right one came, how
// often, and that the other did not.
struct PickerAnswer : ModelDataPickerViewControllerDelegate {
    int single = 0;
    int multiple = 0;
    std::shared_ptr<ModelDataPickerObject> item;
    ModelDataPickerObjectList items;
    QVariant userInfo;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& chosen) override
    {
        ++single;
        item = chosen;
        // Read during the call because a single choice closes the list, after which the picker
        // pointer can no longer be used.
        userInfo = picker->userInfoObject();
    }
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController*,
                                                                  const ModelDataPickerObjectList& chosen) override
    {
        ++multiple;
        items = chosen;
    }
};

class ModelDataPickerTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ProbeRecord::createTable(db);
        records = {ProbeRecord::insert("S1", "Κεντρικό Κατάστημα", 1), ProbeRecord::insert("S2", "Αεροδρόμιο", 2),
                   ProbeRecord::insert("S3", "Λιμάνι Πειραιά", 3)};
        // Only S3 gets this amount, and 77 is in no code or description, so a search for it can
        // succeed only through the amount column.
        records.at(2)->setAmount(77);
    }
    RecordList recordList() const
    {
        RecordList out;
        // Keeps the order of records, so in an unfiltered list row 0 is S1, row 1 is S2 and row 2
        // is S3.
        for (const auto& r : records)
            out.append(r);
        return out;
    }
    // The code of the record an entry stands for.
    static QString codeOf(const std::shared_ptr<ModelDataPickerObject>& entry)
    {
        // A null entry, or one without such a record, gives an empty code, so a wrong answer fails
        // the comparison instead of crashing the test.
        auto record = entry ? entry->objectRecord<ProbeRecord>() : nullptr;
        return record ? record->code() : QString();
    }
    TempDatabase db;
    QList<std::shared_ptr<ProbeRecord>> records;
};

TEST_F(ModelDataPickerTest, SearchIgnoresCaseAndGreekAccentsAndLooksAtTheSearchedColumns)
{
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray("ProbeRecord", recordList());
    // Only the amount is named here, yet the cases below also expect matches in the description
    // and the code, so those are searched without being listed.
    picker->setSearchColumns({QStringLiteral("amount")});
    // Empty text and text of spaces alone both keep the whole list. In the last case each word
    // matches some record, but no single record has both, so nothing remains.
    const struct {
        QString text;
        QStringList codes;
    } cases[] = {
        {QString(), {"S1", "S2", "S3"}},
        {"  ", {"S1", "S2", "S3"}},
        {"ΚΑΤΑΣΤΗΜΑ", {"S1"}},
        {"αεροδρομιο", {"S2"}},   // no accent typed, final sigma folded
        {"λιμ πειρ", {"S3"}},     // every word must match
        {"s2", {"S2"}},           // the code
        {"77", {"S3"}},           // a searched column
        {"λιμ αερο", {}},
    };
    for (const auto& c : cases) {
        QStringList codes;
        for (const auto& entry : picker->filteredObjects(c.text))
            codes << codeOf(entry);
        // Compares the codes as a list, so the filter must also keep the records in their original
        // order.
        EXPECT_EQ(codes, c.codes) << c.text.toStdString();
    }
}

TEST_F(ModelDataPickerTest, SingleChoiceAnswersTheTappedRecordAndCloses)
{
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    // The list is destroyed once it closes, and a QPointer then turns null. It is the way to
    // observe this, since the raw pointer would dangle.
    QPointer<ModelDataPickerTableViewController> guard(list);
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray("ProbeRecord", recordList());
    picker->applyPreselectedRecords({ProbeRecord::loadWithKey({"S3"})}); // another instance, same key
    list->setModelDataPicker(picker);
    list->setSearchViewType(2);
    list->setUserInfoObject(QStringLiteral("storeField"));
    PickerAnswer answer;
    list->setDelegate(&answer);
    TopContainerViewController::presentVCWithSizeFromVC(list, 1, window.get());

    EXPECT_TRUE(list->isSearchVisible());
    ASSERT_EQ(list->modelDataTableView()->numberOfRowsInSection(0), 3);
    // Row 2 is S3, the preselected record. It was loaded anew, so the tick shows that records are
    // matched by key and not by address.
    auto* preselected = qobject_cast<ModelDataPickerTableViewCell*>(list->modelDataTableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(preselected, nullptr);
    EXPECT_TRUE(preselected->isChecked());

    list->setSearchText(QStringLiteral("αερο"));
    ASSERT_EQ(list->modelResultsMutableArray().size(), 1);
    // With "αερο" as filter the only row left is S2, so index 0 must answer S2. An index applied
    // to the full list would give S1.
    list->didSelectRow(0);
    EXPECT_EQ(answer.single, 1);
    EXPECT_EQ(codeOf(answer.item), QStringLiteral("S2"));
    EXPECT_EQ(answer.userInfo.toString(), QStringLiteral("storeField"));
    // The destruction may wait for the event loop, so the events are run before the guard is
    // checked.
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ModelDataPickerTest, MultipleChoiceAnswersTheTickedRecordsInTheOrderChosen)
{
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray("ProbeRecord", recordList());
    picker->setAllowsMultipleSelection(true);
    // The two records are ticked from the start, in the order S1, S2, and the taps below change
    // this list.
    picker->applyPreselectedRecords({records.at(0), records.at(1)});
    list->setModelDataPicker(picker);
    list->setShouldShowHideSearchForResultsCount(true); // three rows need no search
    PickerAnswer answer;
    list->setDelegate(&answer);
    TopContainerViewController::presentVCWithSizeFromVC(list, 4, window.get());
    list->loadViewIfNeeded();

    EXPECT_FALSE(list->isSearchVisible());
    // Several choices need an explicit end, so a navigation item on the right is expected here,
    // whereas a single choice ends with the tap.
    EXPECT_EQ(list->xlnNavigationItem()->rightNavigationItemType(), static_cast<int>(XLNNavigationItem::Right));
    list->didSelectRow(0);           // untick S1
    list->setSearchText("λιμάνι");
    list->didSelectRow(0);           // tick S3 from a filtered list
    // Clearing the filter makes row 0 mean S1 again, and the tick S3 got while the list was
    // filtered has to survive this.
    list->setSearchText(QString());
    list->didSelectRow(0);           // tick S1 again: now the last chosen
    EXPECT_EQ(answer.multiple, 0);   // nothing until Done

    list->didDoneButtonTapped(nullptr);
    EXPECT_EQ(answer.multiple, 1);
    EXPECT_EQ(answer.single, 0);
    QStringList codes;
    for (const auto& entry : answer.items)
        codes << codeOf(entry);
    // From S1, S2 the first tap leaves S2, the second makes it S2, S3 and the third S2, S3, S1.
    // Row order would be S1, S2, S3, so this tells the order of choice from the order of display.
    EXPECT_EQ(codes, (QStringList{"S2", "S3", "S1"}));
}

TEST_F(ModelDataPickerTest, ReadyEntriesAreAnsweredAsThemselves)
{
    // These entries are made from a number and a translation key, with no record behind them, so
    // the answer has to be the entry object itself.
    auto without = ModelDataPickerObject::initWithCodeidAndTranslationKey(0, "labelCloseWithoutTransfer");
    auto with = ModelDataPickerObject::initWithCodeidAndTranslationKey(1, "labelCloseWithTransfer");
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    list->setModelDataPicker(ModelDataPicker::initWithPickerObjects({without, with}));
    PickerAnswer answer;
    list->setDelegate(&answer);
    list->presentAsPopoverFromView(window.get());
    auto* cell = qobject_cast<ModelDataPickerTableViewCell*>(list->modelDataTableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    // Compares shared pointers, so a copy with the same content would fail.
    EXPECT_EQ(cell->modelObject().value<std::shared_ptr<ModelDataPickerObject>>(), with);
    list->didSelectRow(1);
    EXPECT_EQ(answer.item, with);
    EXPECT_EQ(answer.item->codeid(), 1);
}

TEST_F(ModelDataPickerTest, ARowShowsARecordsCodeButNotTheInnerCodeOfAFixedChoice)
{
    // This entry is a fixed choice with a translated label, and its code "0" is internal, so the
    // detail label must stay empty. The second entry has a description and no translation key, so
    // its code S01 is shown.
    auto all = ModelDataPickerObject::initWithCodeidAndTranslationKey(0, "labelAll");
    all->setCode("0");
    auto store = ModelDataPickerObject::create();
    store->setDescr("Κεντρικό");
    store->setCode("S01");
    const struct {
        std::shared_ptr<ModelDataPickerObject> entry;
        QString detail;
    } cases[] = {{all, ""}, {store, "S01"}};
    for (const auto& c : cases) {
        // The cell is used without a table: it gets its entry first, and updateUI() then fills the
        // label that is read.
        ModelDataPickerTableViewCell cell;
        cell.setPickerObject(c.entry);
        cell.updateUI();
        EXPECT_EQ(cell.detailLabel()->text(), c.detail) << c.entry->displayText().toStdString();
    }
}



TEST_F(ModelDataPickerTest, PickerListReadsWhole)
{
    // The list and its picker are made inside the lambda, so each call starts with a new list and
    // never touches one that has already been closed.
    expectFitsEverywhere(window.get(), QStringLiteral("picker"), [&]() -> QWidget* {
        auto* list = newFromXib<ModelDataPickerTableViewController>();
        auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray("ProbeRecord", recordList());
        list->setModelDataPicker(picker);
        list->setSearchViewType(2);
        TopContainerViewController::presentVCWithSizeFromVC(list, 1, window.get());
        return nullptr;
    });
}
} // namespace
