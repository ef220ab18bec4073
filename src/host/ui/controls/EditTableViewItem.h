#pragma once

#include "db/PersistentRecord.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class ModelDataPicker;

// One row of an edit list: a column of a record, its caption and how it is typed.
class EditTableViewItem {
public:
    // The keyboards of a row: text, whole numbers (a number pad without decimals), decimal numbers.
    enum KeyboardType { KeyboardDefault = 0, KeyboardNumberPad = 4, KeyboardDecimalPad = 8 };

    // What a row holds: typed text or a number (the keyboard type says which), or a date chosen on a
    // calendar (a start-of-day date; shown in the display date format).
    enum ItemType { ItemTypeText = 0, ItemTypeDate = 1 };

    static std::shared_ptr<EditTableViewItem> initWithColumnNameForModel(const QString& column,
                                                                         const std::shared_ptr<PersistentRecord>& model);
    // A row over a key of a dictionary instead of a record column (forms that ask without saving, such as
    // criteria); the row reads and writes the shared dictionary, which others may hold as well.
    static std::shared_ptr<EditTableViewItem> initWithColumnNameForDictionary(
        const QString& column, const std::shared_ptr<QVariantMap>& dictionary);

    QString columnName() const { return m_column; }
    std::shared_ptr<PersistentRecord> getMainModel() const { return m_model; }
    std::shared_ptr<QVariantMap> dictionaryModel() const { return m_dictionary; }

    int itemType() const { return m_itemType; }
    void setItemType(int type) { m_itemType = type; }
    bool isDateRow() const { return m_itemType == ItemTypeDate; }
    // The days a date row takes (no limit when invalid): the calendar fades the others.
    void setDateRange(const QDate& minimum, const QDate& maximum)
    {
        m_minimumDate = minimum;
        m_maximumDate = maximum;
    }
    QDate minimumDate() const { return m_minimumDate; }
    QDate maximumDate() const { return m_maximumDate; }

    // A ready caption (a document's description) or a translation key; the text wins.
    void setTitle(const QString& text) { m_title = text; }
    void setTitleTranslationKey(const QString& key) { m_titleKey = key; }
    QString titleText() const;

    int keyboardType() const { return m_keyboardType; }
    void setKeyboardType(int type) { m_keyboardType = type; }
    bool isNumeric() const { return m_keyboardType == KeyboardNumberPad || m_keyboardType == KeyboardDecimalPad; }
    // A decimal row holding money shows its value in the locale's money format (12,50 €).
    void setShowsCurrency(bool shows) { m_showsCurrency = shows; }
    bool showsCurrency() const { return m_showsCurrency; }
    // Decimals a number pad offers for this row (none for whole numbers).
    int decimalDigits() const;

    bool isDisplayOnly() const { return m_displayOnly; }
    void setIsDisplayOnly(bool displayOnly) { m_displayOnly = displayOnly; }
    // A row that must hold a value before the list saves.
    bool isRequired() const { return m_required; }
    void setIsRequired(bool required) { m_required = required; }

    QString leftImageName() const { return m_leftImageName; }
    void setLeftImageNameFromBundlePath(const QString& name, int bundle)
    {
        Q_UNUSED(bundle);
        m_leftImageName = name;
    }

    // The row's cell kind; lists with cells of their own tell them apart by it.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    // ---- List rows: the value is chosen from a picker's entries (a tap on the row opens it, unless the row
    // is display only). The picker keeps the choice; `valueForEntry` gives the column value of a chosen
    // entry (no function: the column is not written, the choice is read from the row). The row shows the
    // caption of the entry that gives its value, or the chosen entries' captions.
    void setModelDataPicker(const std::shared_ptr<ModelDataPicker>& picker) { m_picker = picker; }
    std::shared_ptr<ModelDataPicker> modelDataPicker() const { return m_picker; }
    bool isPickerRow() const { return m_picker != nullptr; }
    void setValueForEntry(std::function<QVariant(const std::shared_ptr<ModelDataPickerObject>&)> f)
    {
        m_valueForEntry = std::move(f);
    }
    bool writesColumnFromEntry() const { return static_cast<bool>(m_valueForEntry); }
    QVariant valueForEntry(const std::shared_ptr<ModelDataPickerObject>& entry) const
    {
        return m_valueForEntry ? m_valueForEntry(entry) : QVariant();
    }
    QList<std::shared_ptr<ModelDataPickerObject>> selectedItemsArray() const;
    // The object of the first chosen entry (null when none or when it carries none).
    QVariant firstSelectedObject() const;
    // Whether the choice was changed by the user since the row was built.
    bool valueChanged() const { return m_valueChanged; }
    void setValueChanged(bool changed) { m_valueChanged = changed; }
    // A row chosen from a list: each entry's `code` is the value written, its `descr` the text shown.
    void setChoices(const ModelDataPickerObjectList& choices);
    ModelDataPickerObjectList choices() const;
    bool hasChoices() const { return isPickerRow(); }

    QVariant columnValue() const;
    // Writes the row's column (of the record or the dictionary); nothing is asked or told.
    void setColumnValue(const QVariant& value);
    // The value as the row shows it (numbers in the user's language).
    QString displayValueForValue(const QVariant& value) const;
    QString displayValue() const { return displayValueForValue(columnValue()); }
    // A text the row shows in place of its value (a number not given yet); the value itself stays.
    void setShownTextInPlaceOfValue(const QString& text) { m_shownText = text; }
    // A typed value in the column's form: whole numbers for a number pad row, the start of the day for a
    // date row, a null value for empty text.
    QVariant valueForInput(const QVariant& input) const;

private:
    QString m_column;
    std::shared_ptr<PersistentRecord> m_model;
    std::shared_ptr<QVariantMap> m_dictionary;
    int m_itemType = ItemTypeText;
    QString m_title;
    QString m_titleKey;
    int m_keyboardType = KeyboardDefault;
    bool m_showsCurrency = false;
    bool m_displayOnly = false;
    bool m_required = false;
    QString m_leftImageName;
    QDate m_minimumDate;
    QDate m_maximumDate;
    QString m_identifier = QStringLiteral("EditTableViewCellIdentifier");
    std::shared_ptr<ModelDataPicker> m_picker;
    std::function<QVariant(const std::shared_ptr<ModelDataPickerObject>&)> m_valueForEntry;
    bool m_valueChanged = false;
    QString m_shownText;
};
