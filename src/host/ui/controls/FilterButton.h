#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/FilterSections.h"

#include <QPointer>

class FilterViewController;
class FilterViewControllerDelegate;

// A button that opens a filter screen over the screen it is tied to and keeps the filter's sections and
// choice. A period filter shows the chosen period as its caption; any other filter shows "Filter" and how
// many sections are narrowed.
class FilterButton : public XLNButton {
    Q_OBJECT
public:
    explicit FilterButton(QWidget* parent = nullptr);

    // The screen the filter opens over and tells (when it is a FilterViewControllerDelegate).
    void setXlnViewController(XLNViewController* vc);
    XLNViewController* xlnViewController() const { return m_vc; }
    FilterViewControllerDelegate* filterDelegate() const;

    FilterSections& sections() { return m_sections; }
    const FilterSections& sections() const { return m_sections; }
    void applyFilterArray(const ModelDataPickerObjectList& entries, int section);
    void applyHeaderTranslationKey(const QString& key, int section);
    void setAllowsSingleSelection(bool single) { m_sections.setAllowsSingleSelection(single); }
    void setAllowsMultipleSelectionAtSection(int section, bool multiple);
    // Makes `section` the single-choice section of these periods, with the default period chosen.
    void enablePeriodsFilterAtSection(int section, const ModelDataPickerObjectList& periods);
    ModelDataPickerObjectList periodsArray() const;

    void applySelectedFilterArray(const ModelDataPickerObjectList& entries, int section);
    std::shared_ptr<ModelDataPickerObject> getSelectedFilterObjectAtSection(int section) const;
    ModelDataPickerObjectList getSelectedFilterArrayAtSection(int section) const;
    FilterSelection getSelectedFilterObjectDictionaryForAllSections() const { return m_sections.selection(); }
    void applyDefaultSelectedArrays();
    // The chosen period, when it is a period with both dates.
    std::shared_ptr<class SelectPeriodObject> getSelectedPeriodFilterObject() const;
    // Relative periods follow the clock; when the chosen one moved to another day the screen is told.
    void checkAndRefeshPeriodsFilter(const QDateTime& now = QDateTime::currentDateTime());

    // The filter screen on show, else one kept (never shown) for reports made without it.
    FilterViewController* filterViewController();
    // Opens the filter screen over the tied screen.
    FilterViewController* presentFilterViewController();

    // The filter screen's Apply: takes its sections and reports the changed ones.
    // `periodDatesChanged`: the custom period, already chosen, got other dates.
    void applyFromFilterViewController(FilterViewController* filter, const FilterSections& edited,
                                       bool periodDatesChanged = false);

    void applyLanguage() override;
    void refreshCaption();

private:
    FilterSections m_sections;
    QPointer<XLNViewController> m_vc;
    QPointer<FilterViewController> m_presented;
    QPointer<FilterViewController> m_reporter;
};
