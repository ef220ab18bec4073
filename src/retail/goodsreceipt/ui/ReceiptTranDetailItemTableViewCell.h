#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailObject.h"
#include "ui/XLNViewController.h"

#include <QPointer>

#include <limits>
#include <optional>
#include <utility>

class ReceiptTranDetailMethods;

// One item-and-box row of a goods receipt with its expected, scanned and difference quantities. The same
// cell is the column header and the totals of the item view, and the row, header, box subtotal and grand
// total of the completion screen.
class ReceiptTranDetailItemTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    enum CellType : uint {
        NotLoaded = std::numeric_limits<uint>::max(),
        ItemRow = 0,
        ItemHeader = 1,
        ItemTotals = 2,
        CompletionRow = 3,
        CompletionHeader = 4,
        CompletionSubtotal = 5,
        CompletionTotal = 6,
    };

    explicit ReceiptTranDetailItemTableViewCell(QWidget* parent = nullptr);

    uint cellType() const { return m_cellType; }
    ReceiptTranDetailObjectPtr tranDetailObject() const { return m_object.lock(); }

    void loadAsHeader();
    void loadAsHeaderForCompletionVC();
    void loadSummaryViewWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    void loadSummaryViewForCompletionVC(ReceiptTranDetailMethods* methods, bool asSectionFooter,
                                        const ReceiptTranDetailObjects& objects);
    void loadDetailViewWithTranDetailMethodsForRow(ReceiptTranDetailMethods* methods, int row);
    void loadDetailViewWithTranDetailObject(const ReceiptTranDetailObjectPtr& object, bool forCompletionVC);
    // The numbers: sums over the engine's visible rows (item totals) or the given list (completion
    // totals), else the row's own.
    void loadValuesViewWithDifferencesTranDetailObjectsArray(const ReceiptTranDetailObjects& objects);
    void loadValuesView() { loadValuesViewWithDifferencesTranDetailObjectsArray(m_summaryObjects); }
    void refreshSummaryView() { loadValuesView(); }
    // Item totals already summed by the list that shows the rows (a long receipt is not summed twice).
    void refreshSummaryViewWithTotals(qint64 docQty, qint64 scanQty);

    void didScanQtyButtonTapped();
    void didDocQtyButtonTapped();

    XLNLabel* itemDescrLabel() const { return m_descrLabel; }
    XLNLabel* itemCodeLabel() const { return m_codeLabel; }
    XLNLabel* docQtyLabel() const { return m_docQtyLabel; }
    XLNLabel* scanQtyLabel() const { return m_scanQtyLabel; }
    XLNLabel* diffQtyLabel() const { return m_diffQtyLabel; }
    // Transparent buttons over the two quantities: they take the tap, the labels show the number.
    QPushButton* scanQtyButton() const { return m_scanQtyButton; }
    QPushButton* docQtyButton() const { return m_docQtyButton; }
    QWidget* itemInfoView() const { return m_itemInfoView; }
    // The theme colour of the difference now (rows of the item view only).
    QString diffQtyColorName() const { return m_diffColorName; }

    // The theme colour of a difference: positive, negative or zero.
    static QString colorNameForDifference(qint64 diff);

signals:
    // A quantity tap selected this row (the owner selects it in its table).
    void rowSelectionRequested(ReceiptTranDetailItemTableViewCell* cell);
    // A swipe to the left on an item row: the owner asks to delete it, as its red button does.
    void deleteRequested(ReceiptTranDetailItemTableViewCell* cell);

private:
    void commonLoadForType(uint type);
    void applySkinForCellType();
    bool isOpenReceipt() const;

    uint m_cellType = NotLoaded;
    std::optional<std::pair<qint64, qint64>> m_givenTotals;
    std::weak_ptr<ReceiptTranDetailObject> m_object;
    QPointer<ReceiptTranDetailMethods> m_methods;
    ReceiptTranDetailObjects m_summaryObjects;
    QString m_diffColorName;
    QWidget* m_itemInfoView;
    XLNLabel* m_descrLabel;
    XLNLabel* m_codeLabel;
    XLNLabel* m_docQtyLabel;
    XLNLabel* m_scanQtyLabel;
    XLNLabel* m_diffQtyLabel;
    QPushButton* m_scanQtyButton;
    QPushButton* m_docQtyButton;
};
