#pragma once

#include "core/Error.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethodsDelegate.h"
#include "retail/goodsreceipt/ReceiptTranDoc.h"
#include "retail/goodsreceipt/ReceiptTranGrouping.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>

class Item;
class ReceiptPolicy;
class SalesTransactionObject;

// The goods-receipt engine of one receipt: its header, boxes, source documents and item-and-box objects,
// the box selection and filters, the rows the screens show, scanning and typed quantities, and the
// receipt and difference documents made at completion. Used on the GUI thread; a load reads the database
// on a worker thread and hands the result back. Every change is written before memory follows it, and a
// failed write leaves memory as it was.
class ReceiptTranDetailMethods : public QObject {
    Q_OBJECT
public:
    explicit ReceiptTranDetailMethods(QObject* parent = nullptr);
    ~ReceiptTranDetailMethods() override;

    // ---- Loading and listeners
    // Starts over with this header and loads it in the background; returns at once. A newer load wins.
    void loadWithReceiptTranMaster(const std::shared_ptr<ReceiptTranMaster>& tranMaster);
    bool isLoading() const { return m_loading; }
    // The last load failed (or was cancelled): nothing may be written until a load succeeds, as the lines
    // and their numbers are not known.
    bool loadFailed() const { return m_loadFailed; }
    void addDelegate(ReceiptTranDetailMethodsDelegate* delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(ReceiptTranDetailMethodsDelegate* delegate) { m_delegates.removeDelegate(delegate); }

    // Item records by code of every item in the receipt's lines (one query); of one source document's lines.
    static QHash<QString, std::shared_ptr<Item>> fetchItemModelsForReceiptTranMaster(
        const std::shared_ptr<ReceiptTranMaster>& tranMaster);
    static QHash<QString, std::shared_ptr<Item>> fetchItemModelsForReceiptTranDoc(
        const std::shared_ptr<ReceiptTranDoc>& doc);
    // The status filters, each the status `applyStatusFilter` takes and its caption's translation key: all,
    // matched, with a difference, overplus, deficit (0 to 4).
    struct StatusFilter {
        uint status;
        QString translationKey;
    };
    static QList<StatusFilter> statusFilters();

    // ---- State
    bool shouldBeGroupedByBox() const { return m_g.shouldBeGroupedByBox; }
    std::shared_ptr<ReceiptTranMaster> tranMaster() const { return m_tranMaster; }
    std::shared_ptr<ReceiptPolicy> receiptPolicy() const;
    ReceiptTranDetailObjects visibleDetailObjectsArray() const { return m_g.visibleRows; }
    ReceiptTranBoxes visibleTranBoxesArray() const { return m_g.visibleBoxes; }
    ReceiptTranBoxes receiptTranBoxArray() const { return m_g.storedBoxes; }
    ReceiptTranBoxes tranBoxesArray() const { return m_g.boxes; }
    QList<std::shared_ptr<ReceiptTranDoc>> receiptTranDocsArray() const { return m_docs; }
    ReceiptTranDetailObjects tranDetailObjectsArray() const { return m_g.objects; }
    std::shared_ptr<SalesTransactionObject> receiptTran() const { return m_receiptTran; }
    std::shared_ptr<SalesTransactionObject> differenceTran() const { return m_differenceTran; }
    QString boxFilterString() const { return m_g.boxFilter; }
    QString itemFilterString() const { return m_g.itemFilter; }
    uint statusFilter() const { return m_g.statusFilter; }
    qint64 scanMaxLine() const { return m_scanMaxLine; }
    qint64 docMaxLine() const { return m_docMaxLine; }
    ReceiptTranDetailObjects getTranDetailObjectsForBoxAndItem(const QString& box, const QString& item) const
    {
        return m_g.getTranDetailObjectsForBoxAndItem(box, item);
    }

    // ---- Boxes and their selection
    void applySelectedTranBoxes(const ReceiptTranBoxes& boxes);
    void addSelectedTranBox(const ReceiptTranBoxPtr& box);
    void removeSelectedTranBox(const ReceiptTranBoxPtr& box);
    bool isSelectedTranBox(const ReceiptTranBoxPtr& box) const { return box && m_g.selectedBoxes.contains(box); }
    ReceiptTranBoxes getSelectedTranBoxesArray() const { return m_g.selectedBoxes; }
    // The row of the one selected box among the visible boxes; -1 when none, several or filtered out.
    int getSelectedTranBoxRow() const;
    ReceiptTranBoxPtr getVisibleTranBoxForRow(int row) const;
    void applyBoxFilter(const QString& text);
    bool hasBoxFilter() const { return !m_g.boxFilter.isEmpty(); }
    // Saves a stored box (its completed switch); a box made in memory (no `map`) is refused.
    bool updateTranBox(const ReceiptTranBoxPtr& box, Error* error = nullptr);

    // ---- Items
    void applyItemFilter(const QString& text);
    void applyStatusFilter(uint status);
    ReceiptTranDetailObjectPtr getVisibleTranDetailObjectForRow(int row) const;
    void applySelectedTranDetailObject(const ReceiptTranDetailObjectPtr& object) { m_g.selected = object; }
    ReceiptTranDetailObjectPtr getSelectedTranDetailObject() const;
    int getRowForSelectedTranDetailObject() const { return getRowForTranDetailObject(getSelectedTranDetailObject()); }
    int getRowForTranDetailObject(const ReceiptTranDetailObjectPtr& object) const;
    // An open receipt, a row of one box, and no line from a source document.
    bool canDeleteTranDetailObjectAtRow(int row) const;
    // A row of one box on an open receipt that is not loading (a row summing boxes is read only).
    bool canEditTranDetailObject(const ReceiptTranDetailObjectPtr& object) const;

    // ---- Scanning and quantities
    // Adds one of each item to the box in force (the single selected box); in merge mode (one item, a
    // policy that merges) the number pad is asked for instead. False when nothing could be written.
    bool addItemModels(const QList<std::shared_ptr<Item>>& items);
    // Search results with the items already in the box in force first (marked selected); only that one
    // when exactly one is.
    QList<std::shared_ptr<Item>> getSortedItemModelsFrom(QList<std::shared_ptr<Item>>& items);
    // The same order for the rows the item search is about to list (each with its item's `code`), those in
    // the box marked (`selectedInList`).
    template <class Hit>
    QList<Hit> getSortedItemSearchHits(QList<Hit> hits) const
    {
        for (Hit& hit : hits)
            hit.selectedInList = hasItemInBoxInForce(hit.code);
        return boxItemsFirst(hits, [](const Hit& hit) { return hit.selectedInList; }, [](const Hit&) {});
    }
    bool shouldMergeScanQty() const;
    // Sets the typed quantity of the named columns ("scanQty", "docQty") in one transaction.
    bool applyValueToColumnsForTranDetailObject(qint64 value, const QStringList& columns,
                                                const ReceiptTranDetailObjectPtr& object);
    bool removeTranDetailObject(const ReceiptTranDetailObjectPtr& object);
    // Accept (true) sets each visible row's scanned quantity to its expected one; cancel deletes the
    // scanned lines. Rows summing boxes act on the objects of each box.
    bool acceptAll(bool accept);
    bool presentNumPadForTranDetailObject(const ReceiptTranDetailObjectPtr& object, QObject* fromView,
                                          const QString& column);
    // Writes a change (saves, then deletes, in one transaction) and places it into the objects.
    bool updateModelsAndDeleteModels(const RecordList& toSave, const RecordList& toDelete,
                                     const ReceiptTranDetailObjectPtr& object,
                                     const QHash<QString, std::shared_ptr<Item>>& items);
    // The line to change of an object: its first of the kind, or a new one (`line` from the max line).
    std::shared_ptr<ReceiptTranDetail2> getScannedItemFromTranDetailObject(const ReceiptTranDetailObjectPtr& object,
                                                                          const QString& box, const QString& item,
                                                                          qint64 defQty = 1);
    std::shared_ptr<ReceiptTranDetail> getDocItemFromTranDetailObject(const ReceiptTranDetailObjectPtr& object,
                                                                     const QString& box, const QString& item,
                                                                     qint64 defQty = 1);

    // ---- Aggregates
    ReceiptTranDetailObjects getPreviewTranDetailObjectsArray() const;
    ReceiptTranDetailObjects getReceiptTranDetailObjectsArray() const;
    ReceiptTranDetailObjects getDifferencesTranDetailObjectsArray() const;
    QMap<QString, ReceiptTranDetailObjects> getGroupedByBoxDifferencesTranDetailObjectsDictionary() const;

    // ---- Completion, unlocking, deletion
    bool shouldFinalize() const;
    bool shouldCreateReceiptTran() const;
    bool shouldCreateDifferenceTran() const;
    bool shouldFinalizeWithDocCreation() const { return shouldFinalize() && (shouldCreateReceiptTran() || shouldCreateDifferenceTran()); }
    void createDocs();
    enum DocType { ReceiptDoc = 0, DifferenceDoc = 1 };
    std::shared_ptr<SalesTransactionObject> createTransactionWithDocCode(const QString& doccode,
                                                                        const ReceiptTranDetailObjects& objects,
                                                                        const std::shared_ptr<ReceiptTranDoc>& tranDoc,
                                                                        int type);
    // Finalises the documents and closes the receipt in one transaction.
    bool finalizeReceiptTranWithError(Error* error);
    // Reopens a completed receipt and deletes its documents in one transaction.
    bool unlockReceiptTranWithError(Error* error);
    // Deletes a receipt with its lines, boxes and source documents in one transaction.
    static bool deleteAllForReceiptTranMaster(const std::shared_ptr<ReceiptTranMaster>& tranMaster, Error* error);

    // The source document whose values the documents take: the one with the highest line.
    std::shared_ptr<ReceiptTranDoc> lastReceiptTranDoc() const;

signals:
    void loadingStarted();
    void loadingFinished();

private:
    struct LoadResult;
    static void runLoad(LoadResult& result);
    void applyLoad(const std::shared_ptr<LoadResult>& result);
    // A load that threw or was cancelled: the screens stop waiting and are told why.
    void failLoad(quint64 generation, const Error& error);
    // While read, or when the last read did not succeed: no write may go to the receipt.
    bool isUnread() const { return m_loading || m_loadFailed; }
    void refreshVisibleDetailObjects(bool refreshView, bool itemsOnly);
    void refreshView();
    void refreshBoxView();
    void reportError(const Error& error);
    QString boxInForce() const;
    bool hasItemInBoxInForce(const QString& itemCode) const;
    // The entries whose item is already in the box first, each marked, in the order found; only that one when
    // exactly one is, so Enter takes it.
    template <class T, class InBox, class Mark>
    static QList<T> boxItemsFirst(const QList<T>& entries, InBox inBox, Mark mark)
    {
        QList<T> found;
        QList<T> others;
        for (const T& entry : entries) {
            if (inBox(entry)) {
                mark(entry);
                found << entry;
            } else {
                others << entry;
            }
        }
        if (found.size() == 1)
            return found;
        return found + others;
    }
    // A new scanned or expected line; the box in force is written unless it is a pseudo box.
    std::shared_ptr<ReceiptTranDetail2> newScannedLine(const QString& box, const QString& item, qint64 qty,
                                                       const ReceiptTranDetailObjectPtr& object);
    std::shared_ptr<ReceiptTranDetail> newDocLine(const QString& box, const QString& item, qint64 qty);
    // The per-box objects a row stands for.
    static ReceiptTranDetailObjects perBoxObjects(const ReceiptTranDetailObjectPtr& row);

    ReceiptTranGrouping m_g;
    std::shared_ptr<ReceiptTranMaster> m_tranMaster;
    QList<std::shared_ptr<ReceiptTranDoc>> m_docs;
    std::shared_ptr<SalesTransactionObject> m_receiptTran;
    std::shared_ptr<SalesTransactionObject> m_differenceTran;
    MultiDelegateMethods<ReceiptTranDetailMethodsDelegate> m_delegates;
    qint64 m_scanMaxLine = 0;
    qint64 m_docMaxLine = 0;
    bool m_loading = false;
    bool m_loadFailed = false;
    quint64 m_loadGeneration = 0;
};
