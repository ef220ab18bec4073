/*
 * Reads, writes, converts and formats the value behind one row of an edit list. The value lives in
 * a record or a shared dictionary, and columnValue and setColumnValue hide which. valueForInput
 * turns raw input into the form to be stored, and displayValueForValue turns a stored value into
 * the text shown. A picker, when set, adds a list of entries whose selection either gives the
 * column value or stands as the choice itself.
 */
#include "ui/controls/EditTableViewItem.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "ui/controls/ModelDataPicker.h"

#include <cmath>

std::shared_ptr<EditTableViewItem> EditTableViewItem::initWithColumnNameForModel(
    const QString& column, const std::shared_ptr<PersistentRecord>& model)
{
    auto item = std::make_shared<EditTableViewItem>();
    item->m_column = column;
    item->m_model = model;
    return item;
}

// The record stays null for such a row, so getMainModel gives null and edit delegates must expect
// a null model.
std::shared_ptr<EditTableViewItem> EditTableViewItem::initWithColumnNameForDictionary(
    const QString& column, const std::shared_ptr<QVariantMap>& dictionary)
{
    auto item = std::make_shared<EditTableViewItem>();
    item->m_column = column;
    item->m_dictionary = dictionary;
    return item;
}

QString EditTableViewItem::titleText() const
{
    if (!m_title.isEmpty())
        return m_title;
    return m_titleKey.isEmpty() ? m_column : Language::translate(m_titleKey);
}

int EditTableViewItem::decimalDigits() const
{
    // Limits only what the pad is told to offer; valueForInput does not round, so 1.234 from
    // elsewhere is kept whole.
    return m_keyboardType == KeyboardDecimalPad ? 2 : 0;
}

QVariant EditTableViewItem::columnValue() const
{
    // The dictionary comes first here and in setColumnValue, so reads and writes reach the same
    // place. A missing key reads as a null value.
    if (m_dictionary)
        return m_dictionary->value(m_column);
    return m_model ? m_model->columnValue(m_column) : QVariant();
}

void EditTableViewItem::setColumnValue(const QVariant& value)
{
    if (m_column.isEmpty())
        return;
    if (m_dictionary)
        m_dictionary->insert(m_column, isNull(value) ? QVariant() : value);
    else if (m_model)
        m_model->setColumnValue(m_column, value);
}

QList<std::shared_ptr<ModelDataPickerObject>> EditTableViewItem::selectedItemsArray() const
{
    return m_picker ? m_picker->selectedItemsArray() : QList<std::shared_ptr<ModelDataPickerObject>>();
}

void EditTableViewItem::setChoices(const ModelDataPickerObjectList& choices)
{
    // Picker and function are cleared together, and the row stops being a list row. A function
    // left behind would still make writesColumnFromEntry true.
    if (choices.isEmpty()) {
        m_picker.reset();
        m_valueForEntry = nullptr;
        return;
    }
    m_picker = ModelDataPicker::initWithPickerObjects(choices);
    m_valueForEntry = [](const std::shared_ptr<ModelDataPickerObject>& entry) {
        // An entry without a code stands for no value, so choosing it empties the column.
        return entry->code().isEmpty() ? QVariant() : QVariant(entry->code());
    };
}

ModelDataPickerObjectList EditTableViewItem::choices() const
{
    return m_picker ? m_picker->modelResultsArray() : ModelDataPickerObjectList();
}

QVariant EditTableViewItem::firstSelectedObject() const
{
    const auto chosen = selectedItemsArray();
    return chosen.isEmpty() ? QVariant() : chosen.first()->object();
}

QString EditTableViewItem::displayValueForValue(const QVariant& value) const
{
    if (!m_shownText.isNull())
        return m_shownText;
    // Comes before the null check: the choice of such a row lives in the picker, and its column
    // may well be null. Two chosen entries A and B show as "A, B".
    if (m_picker && !m_valueForEntry) {
        QStringList captions;
        for (const auto& entry : m_picker->selectedItemsArray())
            captions << entry->displayText();
        return captions.join(QStringLiteral(", "));
    }
    if (isNull(value))
        return {};
    if (m_picker) {
        // A value that matches no entry falls through and is formatted like that of a plain row,
        // so it stays visible.
        for (const auto& entry : m_picker->modelResultsArray()) {
            if (entry && m_valueForEntry(entry) == value)
                return entry->displayText();
        }
    }
    // A date read back from the database is its stored text ("2026-12-15 07:04:21.459"): shown as a date
    // all the same, never as that text.
    QDateTime date = value.typeId() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
    if (value.typeId() == QMetaType::QString)
        date = GlobalFormatters::dbDateTimeFormatter().dateFromString(value.toString());
    // The fallback covers a value that neither test above caught, such as a QDate, which converts
    // to the start of its day.
    if (isDateRow())
        return GlobalFormatters::displayDateFormatter().stringFromDate(date.isValid() ? date : value.toDateTime());
    if (date.isValid())
        return GlobalFormatters::displayDateTimeFormatter().stringFromDate(date);
    if (m_keyboardType == KeyboardNumberPad)
        return GlobalFormatters::numFormatter().stringFromNumber(value);
    if (m_keyboardType == KeyboardDecimalPad && m_showsCurrency)
        return GlobalFormatters::currencyFormatter().stringFromNumber(value);
    if (m_keyboardType == KeyboardDecimalPad)
        return GlobalFormatters::decimalFormatter().stringFromNumber(value);
    return value.toString();
}

// The result must survive a second pass unchanged, because editingFinished converts the text and
// applyColumnValueAndRefreshDisplayValue converts it again: 3 stays 3 and midnight stays midnight.
QVariant EditTableViewItem::valueForInput(const QVariant& input) const
{
    if (isNull(input))
        return {};
    if (m_keyboardType == KeyboardNumberPad) {
        const std::optional<double> n = optionalNumber(input);
        // Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Input that gives no
        // number becomes null, not 0.
        return n ? QVariant(static_cast<qint64>(std::llround(*n))) : QVariant();
    }
    if (m_keyboardType == KeyboardDecimalPad) {
        const std::optional<double> n = optionalNumber(input);
        return n ? QVariant(*n) : QVariant();
    }
    if (isDateRow()) {
        // A date row holds days: whatever time came with the value, the row keeps the start of its day.
        QDate day;
        if (input.typeId() == QMetaType::QDate)
            day = input.toDate();
        else if (input.typeId() == QMetaType::QDateTime)
            day = input.toDateTime().date();
        else
            day = GlobalFormatters::displayDateFormatter().dateFromString(input.toString()).date();
        return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
    }
    // Kept as a date and time; going on to toString would store it as text.
    if (input.typeId() == QMetaType::QDateTime)
        return input;
    const QString text = input.toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
}
