#pragma once

#include "db/PersistentRecord.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class ModelDataPickerObject;
using ModelDataPickerObjectList = QList<std::shared_ptr<ModelDataPickerObject>>;

// One entry of a menu, a picker or a filter. Menus read the action from `codeid`; value lists use it for
// an amount, so it is a number that may be missing rather than an int that defaults to 0.
class ModelDataPickerObject {
public:
    ModelDataPickerObject() = default;
    virtual ~ModelDataPickerObject() = default;

    static std::shared_ptr<ModelDataPickerObject> create() { return std::make_shared<ModelDataPickerObject>(); }
    static std::shared_ptr<ModelDataPickerObject> initWithCodeidAndTranslationKey(int codeid,
                                                                                   const QString& translationKey);
    // An entry that stands for a record: `object` is the record, `code` and `descr` its columns of that name.
    static std::shared_ptr<ModelDataPickerObject> initWithRecord(const std::shared_ptr<PersistentRecord>& record);

    bool hasCodeid() const { return m_codeid.has_value(); }
    // The action number of a menu entry (0 when there is none).
    int codeid() const;
    void setCodeid(int codeid) { m_codeid = codeid; }
    // The number as given, for entries that carry an amount.
    std::optional<double> codeidValue() const { return m_codeid; }
    void setCodeidValue(std::optional<double> value) { m_codeid = value; }

    QString code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }
    QString descr() const { return m_descr; }
    void setDescr(const QString& descr) { m_descr = descr; }
    QString translationKey() const { return m_translationKey; }
    void setTranslationKey(const QString& key) { m_translationKey = key; }

    // What the entry carries: a record, a date, a list of entries ...
    QVariant object() const { return m_object; }
    void setObject(const QVariant& object) { m_object = object; }
    void setObjectRecord(const std::shared_ptr<PersistentRecord>& record);
    // The carried record as T, or nullptr when the entry carries no record of that class.
    template <class T>
    std::shared_ptr<T> objectRecord() const
    {
        if (m_object.canConvert<std::shared_ptr<PersistentRecord>>())
            return std::dynamic_pointer_cast<T>(m_object.value<std::shared_ptr<PersistentRecord>>());
        if (m_object.canConvert<std::shared_ptr<T>>())
            return m_object.value<std::shared_ptr<T>>();
        return nullptr;
    }
    // The carried list of entries (a menu step that offers a choice among them), else empty.
    ModelDataPickerObjectList objectEntries() const;

    // The protection code of the entry; missing when the entry sets none. Zero or missing is free.
    std::optional<int> isProtected() const { return m_isProtected; }
    void setIsProtected(std::optional<int> code) { m_isProtected = code; }
    bool isProtectedEntry() const { return m_isProtected.value_or(0) != 0; }

    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    // Kept for callers that pass it: every image comes from the one theme table.
    int imageBundlePath() const { return m_imageBundlePath; }
    void setImageBundlePath(int bundle) { m_imageBundlePath = bundle; }
    QString imageTintColorName() const { return m_imageTintColorName; }
    void setImageTintColorName(const QString& name) { m_imageTintColorName = name; }
    QString imageBackgroundColorName() const { return m_imageBackgroundColorName; }
    void setImageBackgroundColorName(const QString& name) { m_imageBackgroundColorName = name; }
    // A mark of its own, shown by pickers that show check marks without selection (a way already used).
    bool isSelectedAsChecked() const { return m_selectedAsChecked; }
    void setSelectedAsChecked(bool checked) { m_selectedAsChecked = checked; }
    QString labelTextColorName() const { return m_labelTextColorName; }
    // The caption's font by the kit's codes: size (5 large, 4 and below body) and style (4 bold, 2 regular);
    // 0 keeps the picker's own. `labelFontRole` is the theme font they name (empty: the picker's own).
    void setLabelFontSize(int size) { m_labelFontSize = size; }
    void setLabelFontStyle(int style) { m_labelFontStyle = style; }
    int labelFontSize() const { return m_labelFontSize; }
    int labelFontStyle() const { return m_labelFontStyle; }
    QString labelFontRole() const;
    void setLabelTextColorName(const QString& name) { m_labelTextColorName = name; }

    ModelDataPickerObjectList modelDataPickerObjectsArray() const { return m_children; }
    void setModelDataPickerObjectsArray(const ModelDataPickerObjectList& entries) { m_children = entries; }

    // A small count shown on the entry's tile (parked sales ...); 0 shows none.
    void applyBubbleNumber(int number) { m_bubbleNumber = number; }
    int getBubbleNumber() const { return m_bubbleNumber; }

    // The caption a person reads: the translation of the key, else the description, else the code.
    QString displayText() const;

private:
    std::optional<double> m_codeid;
    QString m_code;
    QString m_descr;
    QString m_translationKey;
    QVariant m_object;
    std::optional<int> m_isProtected;
    QString m_imageName;
    int m_imageBundlePath = 0;
    bool m_selectedAsChecked = false;
    QString m_imageTintColorName;
    QString m_imageBackgroundColorName;
    int m_labelFontSize = 0;
    int m_labelFontStyle = 0;
    QString m_labelTextColorName;
    ModelDataPickerObjectList m_children;
    int m_bubbleNumber = 0;
};
