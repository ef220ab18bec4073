#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ModelDataPickerTableViewCell;

// What a list picker offers: its entries (records of one class, or ready entries), the columns a search
// looks at, the title, the row look, and which entries are chosen. No widget: the picker screens show it.
class ModelDataPicker {
public:
    using CellFactory = std::function<ModelDataPickerTableViewCell*()>;

    // `initWithPickerClassName:andResultsArray:` over records: one entry per record, in the given order.
    static std::shared_ptr<ModelDataPicker> initWithPickerClassNameAndResultsArray(const QString& className,
                                                                                   const RecordList& results);
    // Over ready entries (the class "ModelDataPickerObject").
    static std::shared_ptr<ModelDataPicker> initWithPickerObjects(const ModelDataPickerObjectList& entries);

    QString pickerClassName() const { return m_className; }
    ModelDataPickerObjectList modelResultsArray() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }

    // Record columns a search looks at besides the caption and the code ("code", "descr", "address").
    void setSearchColumns(const QStringList& columns) { m_searchColumns = columns; }
    QStringList searchColumns() const { return m_searchColumns; }
    // The entries whose caption, code, description or searched columns contain every word of the text,
    // ignoring case and Greek accents. An empty text keeps them all.
    ModelDataPickerObjectList filteredObjects(const QString& searchText) const;
    static QString searchKey(const QString& text);

    void setTitleTranslationKey(const QString& key) { m_titleKey = key; }
    QString titleTranslationKey() const { return m_titleKey; }
    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }
    // The row cell class (a subclass of ModelDataPickerTableViewCell); the default cell otherwise.
    void setCellFactory(CellFactory factory) { m_cellFactory = std::move(factory); }
    CellFactory cellFactory() const { return m_cellFactory; }

    void setAllowsMultipleSelection(bool allow) { m_multiple = allow; }
    bool allowsMultipleSelection() const { return m_multiple; }

    // Choice. Preselection marks the entries that stand for the given records (same key) or are the given
    // entries; with single choice only the first one stays chosen.
    void applyPreselectedRecords(const RecordList& records);
    void applyPreselectedObjects(const ModelDataPickerObjectList& entries);
    // Single choice: the entry becomes the choice. Multiple: toggles it. Entries not in the picker are ignored.
    void selectObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    void deselectObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    void deselectAll() { m_selected.clear(); }
    bool isObjectSelected(const std::shared_ptr<ModelDataPickerObject>& entry) const;
    // The chosen entries in the order they were chosen.
    ModelDataPickerObjectList selectedItemsArray() const { return m_selected; }

private:
    bool containsEntry(const std::shared_ptr<ModelDataPickerObject>& entry) const;
    QString searchTextOf(const ModelDataPickerObject& entry) const;

    QString m_className;
    ModelDataPickerObjectList m_entries;
    ModelDataPickerObjectList m_selected;
    QStringList m_searchColumns;
    QString m_titleKey;
    int m_rowHeight = 56;
    CellFactory m_cellFactory;
    bool m_multiple = false;
};
