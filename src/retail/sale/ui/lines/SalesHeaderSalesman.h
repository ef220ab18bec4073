#pragma once

#include "retail/sale/ui/lines/SalesmanSelectionView.h"

class TransactionMainTableViewController;

// The sale screen's salesman chip on the document header: a tap takes the focus from the item search, a
// salesman chosen for the header recomputes the document.
class SalesHeaderSalesman : public QObject, public SalesmanSelectionViewDelegate {
    Q_OBJECT
public:
    // Makes the chip in the container the first time, then loads it with the document.
    static SalesmanSelectionView* bind(XLNViewController* screen, QWidget* container,
                                       TransactionMainTableViewController* lines,
                                       const std::shared_ptr<TransactionsObject>& tranObject);

    void salesmanSelectionViewDidTappedSelectSalesmanButton(SalesmanSelectionView* view, XLNButton* button) override;
    void salesmanSelectionViewDidSelectSalesmanForModel(SalesmanSelectionView* view,
                                                        const std::shared_ptr<PersistentRecord>& model) override;

private:
    explicit SalesHeaderSalesman(QObject* parent) : QObject(parent) {}
    QPointer<XLNViewController> m_screen;
    QPointer<TransactionMainTableViewController> m_lines;
    std::weak_ptr<TransactionsObject> m_tranObject;
};
