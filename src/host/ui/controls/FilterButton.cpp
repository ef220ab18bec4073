/*
 * Ties a filter's sections to the screen it serves. Setup calls fill m_sections, and those that
 * can alter the caption redraw it. A click opens a FilterViewController, which works on its own
 * copy of the sections and hands it back through applyFromFilterViewController. There the old and
 * new choices are compared and the screen, if it is a delegate, hears which sections differ.
 * checkAndRefeshPeriodsFilter is the second way to the delegate, for periods that move with the
 * clock.
 */
#include "ui/controls/FilterButton.h"

#include "core/Language.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/FilterViewController.h"
#include "ui/controls/FilterViewControllerDelegate.h"
#include "ui/controls/SelectPeriodObject.h"

FilterButton::FilterButton(QWidget* parent)
    : XLNButton(parent)
{
    applyButtonStyle(XLNButton::Secondary);
    setMinimumHeight(XLNMinimumTouchSize);
    connect(this, &QPushButton::clicked, this, [this] { presentFilterViewController(); });
    refreshCaption();
}

void FilterButton::setXlnViewController(XLNViewController* vc)
{
    m_vc = vc;
}

// Null when no screen is set, when the screen has been destroyed, or when it does not implement
// the delegate; callers have to check.
FilterViewControllerDelegate* FilterButton::filterDelegate() const
{
    return dynamic_cast<FilterViewControllerDelegate*>(m_vc.data());
}

void FilterButton::applyFilterArray(const ModelDataPickerObjectList& entries, int section)
{
    m_sections.applyFilterArray(entries, section);
    refreshCaption();
}

void FilterButton::applyHeaderTranslationKey(const QString& key, int section)
{
    m_sections.applyHeaderTranslationKey(key, section);
}

void FilterButton::setAllowsMultipleSelectionAtSection(int section, bool multiple)
{
    m_sections.setAllowsMultipleSelectionAtSection(section, multiple);
}

void FilterButton::enablePeriodsFilterAtSection(int section, const ModelDataPickerObjectList& periods)
{
    // The order matters: the section number comes first so that the section counts as single
    // choice, and the entries come before the default, which is looked up among them and dropped
    // if it is not there.
    m_sections.setPeriodsSection(section);
    m_sections.applyFilterArray(periods, section);
    m_sections.applySelectedFilterArray(m_sections.defaultSelectedArrayAtSection(section), section);
    refreshCaption();
}

ModelDataPickerObjectList FilterButton::periodsArray() const
{
    const int section = m_sections.periodsSection();
    return section < 0 ? ModelDataPickerObjectList() : m_sections.filterArrayAtSection(section);
}

void FilterButton::applySelectedFilterArray(const ModelDataPickerObjectList& entries, int section)
{
    m_sections.applySelectedFilterArray(entries, section);
    refreshCaption();
}

std::shared_ptr<ModelDataPickerObject> FilterButton::getSelectedFilterObjectAtSection(int section) const
{
    const ModelDataPickerObjectList chosen = m_sections.selectedFilterArrayAtSection(section);
    return chosen.isEmpty() ? nullptr : chosen.first();
}

ModelDataPickerObjectList FilterButton::getSelectedFilterArrayAtSection(int section) const
{
    return m_sections.selectedFilterArrayAtSection(section);
}

void FilterButton::applyDefaultSelectedArrays()
{
    m_sections.applyDefaultSelectedArrays();
    refreshCaption();
}

// Null when there is no period section, nothing is chosen, the entry is not a period, or either
// date is invalid, so a caller that gets a period can use both dates directly.
std::shared_ptr<SelectPeriodObject> FilterButton::getSelectedPeriodFilterObject() const
{
    const int section = m_sections.periodsSection();
    if (section < 0)
        return nullptr;
    auto period = std::dynamic_pointer_cast<SelectPeriodObject>(getSelectedFilterObjectAtSection(section));
    if (!period || !period->fromDate().isValid() || !period->toDate().isValid())
        return nullptr;
    return period;
}

void FilterButton::checkAndRefeshPeriodsFilter(const QDateTime& now)
{
    const int section = m_sections.periodsSection();
    if (section < 0)
        return;
    bool selectedMoved = false;
    const auto chosen = getSelectedFilterObjectAtSection(section);
    for (const auto& entry : m_sections.filterArrayAtSection(section)) {
        const auto period = std::dynamic_pointer_cast<SelectPeriodObject>(entry);
        // refreshForDate stands before the comparison so that it runs for each period of the
        // section. With the test for the chosen entry first, the other periods would keep their
        // old dates.
        if (period && period->refreshForDate(now) && entry == chosen)
            selectedMoved = true;
    }
    refreshCaption();
    if (selectedMoved) {
        if (FilterViewControllerDelegate* delegate = filterDelegate())
            delegate->filterViewControllerRefreshSelectedFilterArrayAtSection(
                filterViewController(), m_sections.selectedFilterArrayAtSection(section), section);
    }
}

// Gives delegates a filter object even when no screen is open. The hidden one is created at the
// first need, is a child of this button and is reused afterwards; its copy of the sections dates
// from its creation.
FilterViewController* FilterButton::filterViewController()
{
    if (m_presented)
        return m_presented;
    if (!m_reporter) {
        m_reporter = new FilterViewController(this);
        m_reporter->hide();
        m_reporter->setFilterButton(this);
    }
    return m_reporter;
}

FilterViewController* FilterButton::presentFilterViewController()
{
    // A second click while the screen is open returns the same screen. m_presented is a QPointer,
    // so it turns null once that screen is destroyed and the next click builds a new one.
    if (m_presented)
        return m_presented;
    auto* filter = newFromXib<FilterViewController>();
    filter->setFilterButton(this);
    m_presented = filter;
    TopContainerViewController::presentVCWithSizeFromVC(filter, TopContainerViewController::NarrowTall,
                                                        m_vc ? static_cast<QWidget*>(m_vc.data()) : window());
    return filter;
}

// Compares the choice per section before and after taking the edited sections. If section 0 goes
// from {A} to {B} and section 1 stays {C}, the delegate gets both sections as applied and just
// section 0 as changed.
void FilterButton::applyFromFilterViewController(FilterViewController* filter, const FilterSections& edited,
                                                 bool periodDatesChanged)
{
    const FilterSelection before = m_sections.selection();
    m_sections = edited;
    const FilterSelection after = m_sections.selection();
    FilterSelection changed;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        // The entries are shared pointers and the custom period is edited in place, so new dates
        // leave the two choices equal. The flag is what makes the period section count as changed.
        const bool periodMoved = periodDatesChanged && it.key() == m_sections.periodsSection();
        if (before.value(it.key()) != it.value() || periodMoved)
            changed.insert(it.key(), it.value());
    }
    // Comes before the early return and the delegate call, so the caption shows new custom dates
    // and is up to date when the screen reacts.
    refreshCaption();
    if (changed.isEmpty())
        return;
    if (FilterViewControllerDelegate* delegate = filterDelegate())
        delegate->filterViewControllerDidApplyFilterDictionary(filter, after, changed);
}

void FilterButton::applyLanguage()
{
    // The caption is put together from translated text and a count or a period, so it has to be
    // rebuilt after the base class has handled the language.
    XLNButton::applyLanguage();
    refreshCaption();
}

// A period section takes precedence over the count of narrowed sections. Without one, two sections
// away from their default give the translated caption followed by "(2)", and none gives the plain
// caption.
void FilterButton::refreshCaption()
{
    const int periods = m_sections.periodsSection();
    if (periods >= 0) {
        const auto period = std::dynamic_pointer_cast<SelectPeriodObject>(getSelectedFilterObjectAtSection(periods));
        setText(period ? period->periodCaption() : Language::translate(QStringLiteral("labelPeriod")));
        return;
    }
    const int count = m_sections.changedSectionsCount();
    const QString caption = Language::translate(QStringLiteral("buttonFilter"));
    setText(count > 0 ? QStringLiteral("%1 (%2)").arg(caption).arg(count) : caption);
}
