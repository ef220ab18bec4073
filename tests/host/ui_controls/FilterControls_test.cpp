/*
 * Exercises the filter controls: the calendar periods, the sections with their selections, the
 * filter button with the screen it opens, the search field and the icon views. A filter test fills
 * the button's sections, presents the filter screen, picks entries by table position and then
 * applies or closes. The button keeps the applied selection and tells its screen, here a probe
 * that records what it was told. Periods are built from a given moment rather than the real clock,
 * so the expected dates are fixed. Events are processed after closing or applying, before the
 * results are read.
 */
#include "ControlsTestSupport.h"

#include "core/TextMethods.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/FilterViewController.h"
#include "ui/controls/SearchTextFieldView.h"
#include "ui/controls/SelectPeriodObject.h"
#include "ui/controls/TableViewSectionHeaderView.h"

#include <QDateEdit>

#include <ctime>

namespace {

// An entry with codeid 0 stands for "all" and carries a translation key, so its text follows the
// language; the others carry their text as it is.
std::shared_ptr<ModelDataPickerObject> filterEntry(int codeid, const QString& text)
{
    auto entry = ModelDataPickerObject::create();
    entry->setCodeid(codeid);
    if (codeid == 0)
        entry->setTranslationKey(text);
    else
        entry->setDescr(text);
    return entry;
}

// The screen a filter button reports to.
class FilterProbeScreen : public XLNViewController, public FilterViewControllerDelegate {
public:
    void filterViewControllerDidApplyFilterDictionary(FilterViewController* filter, const FilterSelection& all,
                                                      const FilterSelection& changed) override
    {
        ++applied;
        reporter = filter;
        lastAll = all;
        lastChanged = changed;
    }
    void filterViewControllerRefreshSelectedFilterArrayAtSection(FilterViewController*,
                                                                 const ModelDataPickerObjectList& selected,
                                                                 int section) override
    {
        ++refreshed;
        refreshedSection = section;
        refreshedSelection = selected;
    }
    int applied = 0;
    int refreshed = 0;
    int refreshedSection = -1;
    FilterViewController* reporter = nullptr;
    FilterSelection lastAll;
    FilterSelection lastChanged;
    ModelDataPickerObjectList refreshedSelection;
};

// Keeps the texts in the order they were told, and lets a test refuse the clearing through
// allowClear.
struct SearchProbe : SearchViewTextFieldDelegate {
    QStringList texts;
    bool allowClear = true;
    void searchTextFieldViewDidChangeText(SearchTextFieldView*, const QString& text) override { texts << text; }
    bool searchTextFieldViewShouldClear(SearchTextFieldView*) override { return allowClear; }
};

class FilterControlsTest : public ControlsTest {};

} // namespace

TEST_F(FilterControlsTest, PeriodGroupOneListsTheCalendarPeriodsWithTodayAsDefaultAndCustomLast)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 15)); // a Wednesday
    const auto periods = SelectPeriodObject::getPeriodsPickerArrayForGroup(1, now);
    ASSERT_EQ(periods.size(), 6);
    struct Case { int index; QDate from; QDate to; const char* key; };
    // The week starts on Monday the 14th. The last 30 days count today: 14 days from 17 to 30
    // November and 16 in December. Each period runs to the last millisecond of its final day,
    // although it is only 10:15.
    const Case cases[] = {
        {0, QDate(2026, 12, 16), QDate(2026, 12, 16), "labelToday"},
        {1, QDate(2026, 12, 15), QDate(2026, 12, 15), "labelYesterday"},
        {2, QDate(2026, 12, 14), QDate(2026, 12, 16), "labelThisWeek"},
        {3, QDate(2026, 12, 1), QDate(2026, 12, 16), "labelThisMonth"},
        {4, QDate(2026, 11, 17), QDate(2026, 12, 16), "labelLast30Days"},
    };
    for (const Case& c : cases) {
        // The picker list holds the base type, so the cast is needed to reach the dates.
        const auto p = std::dynamic_pointer_cast<SelectPeriodObject>(periods.at(c.index));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->translationKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(p->fromDate(), c.from.startOfDay()) << c.key;
        EXPECT_EQ(p->toDate().date(), c.to) << c.key;
        EXPECT_EQ(p->toDate().time(), QTime(23, 59, 59, 999)) << c.key;
        EXPECT_EQ(p->isDefaultPeriod(), c.index == 0);
    }
    const auto custom = std::dynamic_pointer_cast<SelectPeriodObject>(periods.last());
    ASSERT_TRUE(custom && custom->isCustom());
    EXPECT_FALSE(custom->fromDate().isValid());
    // The dates are given the wrong way round and with times. The earlier one becomes the start
    // and both are widened to whole days: 3 December 00:00 to 10 December 23:59:59.999.
    custom->applyCustomValuesFromDate(QDateTime(QDate(2026, 12, 10), QTime(15, 0)), QDateTime(QDate(2026, 12, 3), QTime(9, 0)));
    EXPECT_EQ(custom->fromDate(), QDate(2026, 12, 3).startOfDay());
    EXPECT_EQ(custom->toDate(), QDate(2026, 12, 10).endOfDay());
    // Dates chosen by hand do not follow the clock, so three days later there is nothing to
    // refresh.
    EXPECT_FALSE(custom->refreshForDate(now.addDays(3)));
    EXPECT_TRUE(SelectPeriodObject::getPeriodsPickerArrayForGroup(2, now).isEmpty());
}

TEST_F(FilterControlsTest, YesterdayIsThePreviousCalendarDayOnTheDayTheClockChanges)
{
    // The time zone belongs to the whole process, so the old value is kept and put back at the
    // end. tzset makes the C library take up the change.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Athens");
    tzset();
    // The clocks went forward at 03:00 on 29 March 2026; at 00:30 on the 30th, 24 hours back is still the 28th.
    const QDateTime now(QDate(2026, 3, 30), QTime(0, 30));
    // At 00:30 summer time on the 30th, 24 hours back is 23:30 winter time on the 28th, as the
    // 29th had only 23 hours. Yesterday must therefore be counted in calendar days.
    const auto yesterday = SelectPeriodObject::periodForCode(SelectPeriodObject::Yesterday, now);
    EXPECT_EQ(yesterday->fromDate().date(), QDate(2026, 3, 29));
    EXPECT_EQ(yesterday->fromDate().time(), QTime(0, 0));
    EXPECT_EQ(yesterday->toDate().date(), QDate(2026, 3, 29));
    // A null array means that TZ was not set at all, which is not the same as set to an empty
    // text, so the variable is removed in that case.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(FilterControlsTest, SectionsKeepAChoiceOfTheirOwnEntriesAndAllClearsTheOthers)
{
    FilterSections sections;
    const auto all = filterEntry(0, QStringLiteral("labelAll"));
    // Cash and card share codeid 3 on purpose: entries must be told apart as objects, or toggling
    // card would take cash out again instead of joining it.
    const auto cash = filterEntry(3, QStringLiteral("Cash"));
    const auto card = filterEntry(3, QStringLiteral("Card"));
    const auto statusAll = filterEntry(0, QStringLiteral("labelAll"));
    const auto parked = filterEntry(2, QStringLiteral("Parked"));
    sections.applyFilterArray({all, cash, card}, 0);
    sections.applyFilterArray({statusAll, parked}, 1);
    sections.setAllowsMultipleSelectionAtSection(0, true);
    sections.applyDefaultSelectedArrays();
    EXPECT_EQ(sections.selectedFilterArrayAtSection(0), ModelDataPickerObjectList({all}));

    // Choosing the first real entry drops "all" from the selection, and a second one joins it
    // because this section allows several.
    sections.toggleEntry(cash, 0);
    sections.toggleEntry(card, 0);
    EXPECT_EQ(sections.selectedFilterArrayAtSection(0), ModelDataPickerObjectList({cash, card}));
    sections.toggleEntry(cash, 0);
    sections.toggleEntry(card, 0); // never empty: back to the default
    EXPECT_EQ(sections.selectedFilterArrayAtSection(0), ModelDataPickerObjectList({all}));
    // The other direction: "all" pushes out the chosen card rather than standing beside it.
    sections.toggleEntry(card, 0);
    sections.toggleEntry(all, 0);
    EXPECT_EQ(sections.selectedFilterArrayAtSection(0), ModelDataPickerObjectList({all}));

    // Single choice keeps one; an entry of another section is not taken.
    sections.applySelectedFilterArray({parked, statusAll}, 1);
    EXPECT_EQ(sections.selectedFilterArrayAtSection(1), ModelDataPickerObjectList({parked}));
    // Cash belongs to section 0, so section 1 ends up with nothing selected. That differs from its
    // default and makes it the one changed section, while section 0 is back at "all".
    sections.applySelectedFilterArray({cash}, 1);
    EXPECT_TRUE(sections.selectedFilterArrayAtSection(1).isEmpty());
    EXPECT_EQ(sections.changedSectionsCount(), 1);
}

TEST_F(FilterControlsTest, ApplyReportsOnlyChangedSectionsAndCloseChangesNothing)
{
    auto* screen = newFromXib<FilterProbeScreen>();
    screen->setParent(window.get());
    // The button is a local with a parent, so it must be destroyed before that parent. It is,
    // since the screen belongs to the fixture's window, which outlives the test body.
    FilterButton button(screen);
    button.setXlnViewController(screen);
    const auto all = filterEntry(0, QStringLiteral("labelAll"));
    const auto printed = filterEntry(4, QStringLiteral("Printed"));
    const auto typeAll = filterEntry(0, QStringLiteral("labelAll"));
    const auto receipt = filterEntry(1, QStringLiteral("Receipt"));
    button.applyFilterArray({typeAll, receipt}, 0);
    button.applyHeaderTranslationKey(QStringLiteral("labelType"), 0);
    button.applyFilterArray({all, printed}, 3);
    button.applyHeaderTranslationKey(QStringLiteral("labelPrintStatus"), 3);
    button.applyDefaultSelectedArrays();

    // Closed without Apply: nothing changes, nothing is told.
    FilterViewController* filter = button.presentFilterViewController();
    // The numbers are table section and row, not the button's section numbers: with sections 0 and
    // 3 filled, table section 1 is the button's section 3, and row 1 is "Printed".
    filter->didSelectEntry(1, 1);
    filter->closeVC();
    GuiTestApplication::processEvents();
    EXPECT_EQ(button.getSelectedFilterObjectAtSection(3), all);
    EXPECT_EQ(screen->applied, 0);

    filter = button.presentFilterViewController();
    ASSERT_EQ(filter->filterTableView()->numberOfSections(), 2);
    filter->didSelectEntry(1, 1);
    filter->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_EQ(screen->applied, 1);
    // The report goes by the button's own section number, 3, not by table position 1. The full
    // selection also holds the untouched section 0.
    EXPECT_EQ(screen->lastChanged.keys(), QList<int>({3}));
    EXPECT_EQ(screen->lastChanged.value(3), ModelDataPickerObjectList({printed}));
    EXPECT_EQ(screen->lastAll.value(0), ModelDataPickerObjectList({typeAll}));
    EXPECT_EQ(button.getSelectedFilterObjectAtSection(3), printed);
    EXPECT_TRUE(button.text().contains(QStringLiteral("(1)")));

    // Apply without a change tells nothing.
    filter = button.presentFilterViewController();
    // "Printed" is still chosen and differs from the default, yet nothing is told: a change is
    // measured against the selection the screen was opened with.
    filter->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_EQ(screen->applied, 1);
}

TEST_F(FilterControlsTest, ThePeriodFilterTakesCustomDatesAndFollowsTheClock)
{
    auto* screen = newFromXib<FilterProbeScreen>();
    screen->setParent(window.get());
    FilterButton button(screen);
    button.setXlnViewController(screen);
    const QDateTime monday(QDate(2026, 12, 14), QTime(23, 0));
    // The periods sit in section 2 and nothing else is filled, so in the filter screen they are
    // table section 0.
    button.enablePeriodsFilterAtSection(2, SelectPeriodObject::getPeriodsPickerArrayForGroup(1, monday));
    auto chosen = button.getSelectedPeriodFilterObject();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->period(), SelectPeriodObject::Today);
    EXPECT_EQ(button.text(), tr_(QStringLiteral("labelToday")));

    // Past midnight the chosen "today" moves and the screen is told; the same day tells nothing.
    button.checkAndRefeshPeriodsFilter(monday.addSecs(1800));
    EXPECT_EQ(screen->refreshed, 0);
    // From Monday 23:00, 1800 seconds lead to 23:30 on the same day and 7200 to 01:00 on Tuesday,
    // so just the second call moves the period.
    button.checkAndRefeshPeriodsFilter(monday.addSecs(7200));
    EXPECT_EQ(screen->refreshed, 1);
    EXPECT_EQ(screen->refreshedSection, 2);
    // chosen was fetched before the refresh and shows the new date, so the period is changed in
    // place and not replaced by another object.
    EXPECT_EQ(chosen->fromDate().date(), QDate(2026, 12, 15));

    // The custom period: its two dates come from the date fields on Apply.
    FilterViewController* filter = button.presentFilterViewController();
    EXPECT_FALSE(filter->periodsArray().isEmpty());
    EXPECT_FALSE(filter->customFromDateEdit()->parentWidget()->isVisibleTo(filter));
    // Row 5 is the custom period, the last of the six. Choosing it brings up the date fields,
    // whose parent was hidden until now.
    filter->didSelectEntry(0, 5);
    EXPECT_TRUE(filter->customFromDateEdit()->parentWidget()->isVisibleTo(filter));
    // The dates are set after the custom period is chosen and reach the button only with Apply.
    filter->customFromDateEdit()->setDate(QDate(2026, 12, 1));
    filter->customToDateEdit()->setDate(QDate(2026, 12, 3));
    filter->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_EQ(screen->applied, 1);
    ASSERT_EQ(screen->lastChanged.value(2).size(), 1);
    chosen = button.getSelectedPeriodFilterObject();
    ASSERT_TRUE(chosen && chosen->isCustom());
    EXPECT_EQ(chosen->fromDate(), QDate(2026, 12, 1).startOfDay());
    EXPECT_EQ(chosen->toDate(), QDate(2026, 12, 3).endOfDay());
    EXPECT_EQ(button.text(), QStringLiteral("01/12/26 – 03/12/26"));

    // Other dates for the custom period already chosen count as a change.
    filter = button.presentFilterViewController();
    // The chosen entry remains the same object, so comparing entries alone would miss this; the
    // dates have to be compared as well.
    filter->customToDateEdit()->setDate(QDate(2026, 12, 5));
    filter->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_EQ(screen->applied, 2);
    EXPECT_EQ(chosen->toDate(), QDate(2026, 12, 5).endOfDay());
}

TEST_F(FilterControlsTest, SearchFieldTellsEveryDelegateAndAsksBeforeClearing)
{
    SearchTextFieldView search(window.get());
    SearchProbe first;
    SearchProbe second;
    search.addMultiDelegate(&first);
    search.addMultiDelegate(&second);
    // The first delegate is added twice but must be told once, hence the single text expected
    // below.
    search.addMultiDelegate(&first);
    search.setText(QStringLiteral("αλ"));
    EXPECT_EQ(first.texts, QStringList({QStringLiteral("αλ")}));
    EXPECT_EQ(second.texts, first.texts);
    // One refusal is enough to keep the text, even though the other delegate agrees.
    second.allowClear = false;
    search.clearText();
    EXPECT_EQ(search.text(), QStringLiteral("αλ"));
    second.allowClear = true;
    search.clearText();
    EXPECT_EQ(search.text(), QString());
    EXPECT_EQ(first.texts.last(), QString());
    // The search key evens out both case and accents: "ΑΛΕΞΊΟΥ" and "αλεξιου" give the same key.
    EXPECT_EQ(searchKey(QStringLiteral("Γιάννης ΑΛΕΞΊΟΥ")), searchKey(QStringLiteral("γιαννης αλεξιου")));
}

// A long list's rows show the same icons: one rendering per icon, size and tint, not one per row.
TEST_F(FilterControlsTest, ImageViewsOfOneIconAndSizeShareOnePicture)
{
    XLNImageView a(window.get()), b(window.get()), other(window.get()), tinted(window.get()), larger(window.get());
    for (XLNImageView* v : {&a, &b, &other, &tinted})
        v->resize(32, 32);
    larger.resize(48, 48);
    // Against a, each of the other three differs in a single respect: other in its icon, tinted in
    // its tint and larger in its size.
    for (XLNImageView* v : {&a, &b, &tinted, &larger})
        v->applyImageName(QStringLiteral("rightArrowButton"));
    other.applyImageName(QStringLiteral("calendar"));
    tinted.applyTintColorName(QStringLiteral("themeColor16"));
    ASSERT_FALSE(a.pixmap().isNull());
    // Pixmaps have equal cache keys when they share the same picture data, so this tells sharing
    // from two pictures that merely look alike.
    EXPECT_EQ(a.pixmap().cacheKey(), b.pixmap().cacheKey());
    for (XLNImageView* v : {&other, &tinted, &larger})
        EXPECT_NE(a.pixmap().cacheKey(), v->pixmap().cacheKey());
    EXPECT_EQ(larger.pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
}

TEST_F(FilterControlsTest, ImageViewShowsTheImageOfItsStateAndNoneForAStateWithout)
{
    XLNImageView image(window.get());
    image.resize(32, 32);
    image.setImageNameForState(QStringLiteral("rightArrowButton"), 2);
    image.setCurrentState(2);
    EXPECT_EQ(image.imageName(), QStringLiteral("rightArrowButton"));
    EXPECT_FALSE(image.pixmap().isNull());
    // State 0 was given no image. The icon of state 2 must go, not linger, or the view would show
    // a state it is no longer in.
    image.setCurrentState(0);
    EXPECT_TRUE(image.imageName().isEmpty());
    EXPECT_TRUE(image.pixmap().isNull());
    EXPECT_EQ(image.currentState(), 0);

    TableViewSectionHeaderView header(window.get());
    // A repeated call must leave the line in place.
    header.addBottomLineWithColorName(QStringLiteral("themeColor16"));
    header.addBottomLineWithColorName(QStringLiteral("themeColor16"));
    EXPECT_TRUE(header.hasBottomLine());
}

TEST_F(FilterControlsTest, FilterScreenFitsInEveryLanguageAndSize)
{
    auto* screen = newFromXib<FilterProbeScreen>();
    screen->setParent(window.get());
    FilterButton button(screen);
    button.setXlnViewController(screen);
    button.applyFilterArray({filterEntry(0, QStringLiteral("labelAll")), filterEntry(2, QStringLiteral("Σε αναμονή"))}, 1);
    button.applyHeaderTranslationKey(QStringLiteral("labelStatus"), 1);
    button.enablePeriodsFilterAtSection(2, SelectPeriodObject::getPeriodsPickerArrayForGroup(1));
    button.applyHeaderTranslationKey(QStringLiteral("labelPeriod"), 2);
    expectFitsEverywhere(window.get(), QStringLiteral("filter"), [&]() -> QWidget* {
        FilterViewController* filter = button.presentFilterViewController();
        // Table section 1 is the period section here, and row 5 its custom period. Choosing it
        // opens the date fields, so the fit is checked with the screen at its fullest.
        filter->didSelectEntry(1, 5);
        return nullptr;
    });
}
