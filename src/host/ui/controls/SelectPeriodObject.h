#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QDateTime>

#include <memory>

// One period of a period filter: a name and the from/to instants it stands for. Relative periods (today,
// this week ...) are worked out from the clock and follow it when the day changes; the custom period keeps
// the two dates the user picked. A period entry is a picker entry, so filter menus list it like any other.
class SelectPeriodObject : public ModelDataPickerObject {
public:
    enum Period { Today = 1, Yesterday, ThisWeek, ThisMonth, Last30Days, Custom };

    // The entries of a period group, in menu order. Group 1 (the history lists): today (the default),
    // yesterday, this week, this month, the last 30 days and, always last, the custom period.
    static ModelDataPickerObjectList getPeriodsPickerArrayForGroup(int group,
                                                                   const QDateTime& now = QDateTime::currentDateTime());
    static std::shared_ptr<SelectPeriodObject> periodForCode(Period period,
                                                             const QDateTime& now = QDateTime::currentDateTime());

    Period period() const { return m_period; }
    bool isCustom() const { return m_period == Custom; }
    // The entry a filter selects when nothing else was chosen.
    bool isDefaultPeriod() const { return m_isDefault; }

    // Start of the first day and end (23:59:59.999) of the last day; invalid while a custom period is unset.
    QDateTime fromDate() const { return m_from; }
    QDateTime toDate() const { return m_to; }
    // The custom period takes the days of the two dates (swapped when given the wrong way round).
    void applyCustomValuesFromDate(const QDateTime& from, const QDateTime& to);
    // Works a relative period out again for `now`; true when its dates changed. The custom period keeps its own.
    bool refreshForDate(const QDateTime& now = QDateTime::currentDateTime());

    // The caption: the period's name, and for a custom period with dates its two days.
    QString periodCaption() const;

private:
    Period m_period = Today;
    bool m_isDefault = false;
    QDateTime m_from;
    QDateTime m_to;
};
