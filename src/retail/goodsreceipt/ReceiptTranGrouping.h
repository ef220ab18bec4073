#pragma once

#include "retail/goodsreceipt/ReceiptTranBox.h"
#include "retail/goodsreceipt/ReceiptTranDetailObject.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

using ReceiptTranBoxPtr = std::shared_ptr<ReceiptTranBox>;
using ReceiptTranBoxes = QList<ReceiptTranBoxPtr>;

// The in-memory grouping of a receipt's lines into item-and-box objects, the box list with its pseudo
// boxes, the box selection, the three filters and the rows they leave. Plain data with no database
// access except item records made on first use, so that a load can build a whole one off the GUI thread
// and hand it over.
class ReceiptTranGrouping {
public:
    bool shouldBeGroupedByBox = false;
    // New objects may have their expected quantity typed (an open free receipt).
    bool docQtyEditable = false;

    ReceiptTranBoxes storedBoxes;   // as loaded
    ReceiptTranBoxes boxes;         // stored and pseudo boxes
    ReceiptTranBoxes visibleBoxes;  // after the box filter
    ReceiptTranBoxes selectedBoxes;
    ReceiptTranDetailObjects objects;
    ReceiptTranDetailObjects selectedBoxesRows; // before the item and status filters
    ReceiptTranDetailObjects visibleRows;
    QString boxFilter;
    QString itemFilter;
    uint statusFilter = 0;
    std::weak_ptr<ReceiptTranDetailObject> selected;

    void setStoredBoxes(const ReceiptTranBoxes& stored);
    bool isStoredBoxNumber(const QString& box) const { return m_storedNumbers.contains(box); }

    // The box a line is grouped under.
    QString groupingBoxFor(const QString& lineBox) const;

    struct Placement {
        ReceiptTranDetailObjects added;
        ReceiptTranDetailObjects updated;
        ReceiptTranBoxes modifiedBoxes;
    };
    // Puts lines into their objects, making objects as needed.
    Placement addReceiptTranDetailModels(const RecordList& lines);

    struct Removal {
        ReceiptTranDetailObjects deleted;
        ReceiptTranBoxes modifiedBoxes;
    };
    // Takes lines out of the objects that hold them; objects left empty are dropped.
    Removal removeReceiptTranDetailModels(const RecordList& lines, const ReceiptTranDetailObjectPtr& from);

    // The object of an item in a box; with no box or "[AllBoxes]", every object of the item.
    ReceiptTranDetailObjects getTranDetailObjectsForBoxAndItem(const QString& box, const QString& item) const;
    ReceiptTranDetailObjectPtr objectForBoxAndItem(const QString& box, const QString& item) const;
    // Takes an object without lines out of the list.
    void dropEmptyObject(const ReceiptTranDetailObjectPtr& object)
    {
        if (object && !object->hasLines() && objects.contains(object))
            dropObject(object);
    }

    // Brings the pseudo boxes of the box list up to date; the boxes added, removed or taken over.
    ReceiptTranBoxes checkForCustomBoxes();
    // Recomputes the visible boxes; false when `check` is asked and the text did not change.
    bool applyBoxFilter(const QString& text, bool check);
    void refreshVisibleRows(bool itemsOnly);
    // Puts new objects into the kept rows in item order (no regrouping); false when a full recomputation
    // is needed instead (several boxes selected, or rows not yet computed).
    bool insertIntoSelectedBoxesRows(const ReceiptTranDetailObjects& added);
    ReceiptTranDetailObjects applyItemAndStatusFilters(const ReceiptTranDetailObjects& rows) const;
    bool isVisible(const ReceiptTranDetailObjectPtr& object) const;

    // One aggregate per item of `objects`, with `boxText` as box number; no order.
    ReceiptTranDetailObjects getGroupedByItemTranDetailObjects(const ReceiptTranDetailObjects& objects,
                                                              const QString& boxText) const;

    static bool sameText(const QString& a, const QString& b) { return a.isEmpty() == b.isEmpty() && (a.isEmpty() || a == b); }

private:
    static QString key(const QString& box, const QString& item) { return box + QChar(0x1f) + item; }
    ReceiptTranDetailObjectPtr makeObject(const QString& box, const QString& item);
    void dropObject(const ReceiptTranDetailObjectPtr& object);

    QSet<QString> m_storedNumbers;
    QHash<QString, ReceiptTranDetailObjectPtr> m_byBoxItem;
    QHash<QString, ReceiptTranDetailObjects> m_byItem;
    QHash<QString, ReceiptTranDetailObjects> m_byBox;
};
