#pragma once

#include "retail/history/ui/TransactionsHistoryViewController.h"

#include <QStringList>

class Dt;
class PosTranMaster;

// The sale documents a cashier reaches from the sale screen (finished and parked sales of the store's sale
// codes) and from the cash-register screen (a register opening's documents with payments and its cash
// movements, preset to some payment ways or to the failed e-invoices).
class SalesHistoryViewController : public TransactionsHistoryViewController {
    Q_OBJECT
public:
    enum Section { TypeSection = 0, StatusSection, PaywaySection, PrintSection, TransformationSection, MyDataSection };
    // Filter kinds (the entries' codeid); 0 is "all".

    explicit SalesHistoryViewController(QWidget* parent = nullptr);
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("SalesHistoryViewController"); }

    void viewDidLoad() override;

    void setCurrentDt(const std::shared_ptr<Dt>& dt) { m_currentDt = dt; }
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& opening) { m_posTranMaster = opening; }
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster; }
    void setSelectedPaywayArray(const QStringList& codes) { m_selectedPaywayArray = codes; }
    QStringList selectedPaywayArray() const { return m_selectedPaywayArray; }
    void setParkedObjectsArray(const QList<RetailTransactionsObject>& rows) { m_parkedObjectsArray = rows; }
    void setLoadForMyDataStatus(bool load) { m_loadForMyDataStatus = load; }
    bool loadFromCashRegister() const;

    QDateTime periodWindowStart() const override;
    QDateTime periodWindowEnd() const override;
    void loadStatusAndTypeFilterButtonWithTranHistoryArray(const QList<RetailTransactionsObject>* rows) override;
    void predicateResultsWithSelectedFilterDictionary(const FilterSelection& selection) override;
    QList<RetailTransactionsObject> fetchTransactionsHistoryArray(Error* error) override;
    XLNViewController* getHistoryDetailViewControllerForTransactionRetailObject(const RetailTransactionsObject& row) override;

    // The cash-movement screen, installed by the module that builds it; without one a movement opens nothing.
    static void setCashMovementFactory(DetailsFactory factory);

private:
    struct FilterLists;
    static FilterLists filterListsForRows(const QList<RetailTransactionsObject>* rows);
    void applyFilterLists(FilterButton* button, const FilterLists& lists) const;
    // The preset choice of each section.
    FilterSelection presetFilterSelection(const FilterLists& lists) const;

    std::weak_ptr<Dt> m_currentDt;
    // Held: the register screen may move to another opening while this list is shown.
    std::shared_ptr<PosTranMaster> m_posTranMaster;
    QStringList m_selectedPaywayArray;
    QList<RetailTransactionsObject> m_parkedObjectsArray;
    bool m_loadForMyDataStatus = false;
};
