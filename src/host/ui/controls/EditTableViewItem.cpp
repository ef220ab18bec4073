#include "ui/controls/EditTableViewItem.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"

#include <cmath>

std::shared_ptr<EditTableViewItem> EditTableViewItem::initWithColumnNameForModel(
    const QString& column, const std::shared_ptr<PersistentRecord>& model)
{
    auto item = std::make_shared<EditTableViewItem>();
    item->m_column = column;
    item->m_model = model;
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
    return m_keyboardType == KeyboardDecimalPad ? 2 : 0;
}

QVariant EditTableViewItem::columnValue() const
{
    return m_model ? m_model->columnValue(m_column) : QVariant();
}

QString EditTableViewItem::displayValueForValue(const QVariant& value) const
{
    if (isNull(value))
        return {};
    if (!m_choices.isEmpty()) {
        const QString code = value.toString();
        for (const auto& entry : m_choices) {
            if (entry && entry->code() == code)
                return entry->descr().isEmpty() ? code : entry->descr();
        }
        return code;
    }
    if (value.metaType().id() == QMetaType::QDateTime)
        return GlobalFormatters::displayDateTimeFormatter().stringFromDate(value.toDateTime());
    if (m_keyboardType == KeyboardNumberPad)
        return GlobalFormatters::numFormatter().stringFromNumber(value);
    if (m_keyboardType == KeyboardDecimalPad)
        return GlobalFormatters::decimalFormatter().stringFromNumber(value);
    return value.toString();
}

QVariant EditTableViewItem::valueForInput(const QVariant& input) const
{
    if (isNull(input))
        return {};
    if (m_keyboardType == KeyboardNumberPad) {
        const std::optional<double> n = optionalNumber(input);
        return n ? QVariant(static_cast<qint64>(std::llround(*n))) : QVariant();
    }
    if (m_keyboardType == KeyboardDecimalPad) {
        const std::optional<double> n = optionalNumber(input);
        return n ? QVariant(*n) : QVariant();
    }
    const QString text = input.toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
}
