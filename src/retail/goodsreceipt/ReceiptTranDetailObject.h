#pragma once

#include "retail/goodsreceipt/ReceiptTranLines.h"

#include <QList>
#include <QString>

#include <memory>

class Item;

// One item in one box with its expected and scanned lines. An aggregate (one item summed over several
// boxes) holds the lines of the per-box objects it was made from and names them in `sourceObjects`; it
// is shown, never edited.
class ReceiptTranDetailObject {
public:
    bool isDocQtyEditable = false;
    QString box_number;

    QString item() const { return m_item; }
    // Changing the item forgets the item record.
    void setItem(const QString& item);
    // The item record, made on first use: the stored item of the code, else a default one.
    std::shared_ptr<Item> itemModel();
    void setItemModel(const std::shared_ptr<Item>& item) { m_itemModel = item; }
    bool hasItemModel() const { return bool(m_itemModel); }

    QList<std::shared_ptr<ReceiptTranDetail>>& docItemsMutableArray() { return m_docItems; }
    QList<std::shared_ptr<ReceiptTranDetail2>>& scanItemsMutableArray() { return m_scanItems; }
    const QList<std::shared_ptr<ReceiptTranDetail>>& getDocItems() const { return m_docItems; }
    const QList<std::shared_ptr<ReceiptTranDetail2>>& getScannedItems() const { return m_scanItems; }

    qint64 docQty() const;
    qint64 scanQty() const;
    qint64 diffQty() const { return scanQty() - docQty(); }
    bool hasDocItems() const { return !m_docItems.isEmpty(); }
    bool hasLines() const { return !m_docItems.isEmpty() || !m_scanItems.isEmpty(); }
    // A line came from a source document.
    bool existingDoc() const;

    // Lines of either kind; a line already held (the same record) is not added twice.
    void addTranDetailModel(const std::shared_ptr<PersistentRecord>& line);
    void addTranDetailModels(const RecordList& lines);
    void removeTranDetailModel(const std::shared_ptr<PersistentRecord>& line);
    void removeTranDetailModels(const RecordList& lines);

    bool isAggregate() const { return !sourceObjects.isEmpty(); }
    QList<std::shared_ptr<ReceiptTranDetailObject>> sourceObjects;

private:
    QString m_item;
    std::shared_ptr<Item> m_itemModel;
    QList<std::shared_ptr<ReceiptTranDetail>> m_docItems;
    QList<std::shared_ptr<ReceiptTranDetail2>> m_scanItems;
};

using ReceiptTranDetailObjectPtr = std::shared_ptr<ReceiptTranDetailObject>;
using ReceiptTranDetailObjects = QList<ReceiptTranDetailObjectPtr>;
