#pragma once

#include "db/PersistentRecord.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QString>
#include <QVariant>

#include <memory>

// One row of an edit list: a column of a record, its caption and how it is typed.
class EditTableViewItem {
public:
    // The keyboards of a row: text, whole numbers (a number pad without decimals), decimal numbers.
    enum KeyboardType { KeyboardDefault = 0, KeyboardNumberPad = 4, KeyboardDecimalPad = 8 };

    static std::shared_ptr<EditTableViewItem> initWithColumnNameForModel(const QString& column,
                                                                         const std::shared_ptr<PersistentRecord>& model);

    QString columnName() const { return m_column; }
    std::shared_ptr<PersistentRecord> getMainModel() const { return m_model; }

    // A ready caption (a document's description) or a translation key; the text wins.
    void setTitle(const QString& text) { m_title = text; }
    void setTitleTranslationKey(const QString& key) { m_titleKey = key; }
    QString titleText() const;

    int keyboardType() const { return m_keyboardType; }
    void setKeyboardType(int type) { m_keyboardType = type; }
    bool isNumeric() const { return m_keyboardType == KeyboardNumberPad || m_keyboardType == KeyboardDecimalPad; }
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

    // A row chosen from a list: each entry's `code` is the value written, its `descr` the text shown. A
    // row with choices is not typed; a touch opens the list (unless the row is display only).
    void setChoices(const ModelDataPickerObjectList& choices) { m_choices = choices; }
    ModelDataPickerObjectList choices() const { return m_choices; }
    bool hasChoices() const { return !m_choices.isEmpty(); }

    QVariant columnValue() const;
    // The value as the row shows it (numbers in the user's language).
    QString displayValueForValue(const QVariant& value) const;
    QString displayValue() const { return displayValueForValue(columnValue()); }
    // A typed value in the column's form: whole numbers for a number pad row, a null value for empty text.
    QVariant valueForInput(const QVariant& input) const;

private:
    QString m_column;
    std::shared_ptr<PersistentRecord> m_model;
    QString m_title;
    QString m_titleKey;
    int m_keyboardType = KeyboardDefault;
    bool m_displayOnly = false;
    bool m_required = false;
    QString m_leftImageName;
    ModelDataPickerObjectList m_choices;
    QString m_identifier = QStringLiteral("EditTableViewCellIdentifier");
};
