/*
 * Turns a named period into a range of whole days around a given now, as entries for a picker.
 * periodForCode builds an entry and lets refreshForDate work out its range; calling refreshForDate
 * again with a later now moves the range on. A custom entry takes its range from
 * applyCustomValuesFromDate instead, and refreshForDate leaves that untouched.
 */
#include "ui/controls/SelectPeriodObject.h"

#include "core/Language.h"

#include <utility>

namespace {

const char* selectPeriodKey(SelectPeriodObject::Period period)
{
    switch (period) {
    case SelectPeriodObject::Today: return "labelToday";
    case SelectPeriodObject::Yesterday: return "labelYesterday";
    case SelectPeriodObject::ThisWeek: return "labelThisWeek";
    case SelectPeriodObject::ThisMonth: return "labelThisMonth";
    case SelectPeriodObject::Last30Days: return "labelLast30Days";
    case SelectPeriodObject::Custom: return "labelCustomPeriod";
    }
    return "labelToday";
}

} // namespace

std::shared_ptr<SelectPeriodObject> SelectPeriodObject::periodForCode(Period period, const QDateTime& now)
{
    auto entry = std::make_shared<SelectPeriodObject>();
    entry->m_period = period;
    entry->m_isDefault = period == Today;
    // Both codes are the enum's number, so reordering Period changes which period a code stands
    // for.
    entry->setCodeid(static_cast<int>(period));
    entry->setCode(QString::number(static_cast<int>(period)));
    entry->setTranslationKey(QString::fromLatin1(selectPeriodKey(period)));
    entry->refreshForDate(now);
    return entry;
}

ModelDataPickerObjectList SelectPeriodObject::getPeriodsPickerArrayForGroup(int group, const QDateTime& now)
{
    ModelDataPickerObjectList out;
    // Only group 1 has periods; another group gets an empty list.
    if (group != 1)
        return out;
    for (Period period : {Today, Yesterday, ThisWeek, ThisMonth, Last30Days, Custom})
        out.append(periodForCode(period, now));
    return out;
}

void SelectPeriodObject::applyCustomValuesFromDate(const QDateTime& from, const QDateTime& to)
{
    QDate first = from.date();
    // Without a valid end the period is the single day of from. Ends given the wrong way round are
    // swapped: 12 May to 10 May becomes the start of 10 May to the end of 12 May.
    QDate last = to.isValid() ? to.date() : first;
    if (last < first)
        std::swap(first, last);
    m_from = first.startOfDay();
    m_to = last.endOfDay();
}

bool SelectPeriodObject::refreshForDate(const QDateTime& now)
{
    const QDate today = now.date();
    QDate first;
    QDate last = today;
    switch (m_period) {
    case Today: first = today; break;
    // The previous calendar day, not 24 hours back: on the day the clock changes those differ.
    case Yesterday: first = last = today.addDays(-1); break;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so weeks start on Monday: a Wednesday
    // gives 1 - 3 = -2 days, a Monday 0.
    case ThisWeek: first = today.addDays(1 - today.dayOfWeek()); break;
    case ThisMonth: first = QDate(today.year(), today.month(), 1); break;
    // Today is one of the 30 days, hence 29 back: from 30 June this gives 1 June.
    case Last30Days: first = today.addDays(-29); break;
    case Custom: return false;
    }
    const QDateTime from = first.startOfDay();
    const QDateTime to = last.endOfDay();
    // The bounds depend on the date alone, so a second call on the same day returns false; true
    // tells the caller that the range has moved.
    if (from == m_from && to == m_to)
        return false;
    m_from = from;
    m_to = to;
    return true;
}

QString SelectPeriodObject::periodCaption() const
{
    const QString name = displayText();
    if (!isCustom() || !m_from.isValid() || !m_to.isValid())
        return name;
    const QString format = QStringLiteral("dd/MM/yy");
    // A single day is written once, not as a range from itself to itself.
    if (m_from.date() == m_to.date())
        return m_from.toString(format);
    return QStringLiteral("%1 – %2").arg(m_from.toString(format), m_to.toString(format));
}
