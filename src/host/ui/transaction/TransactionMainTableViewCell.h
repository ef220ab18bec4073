#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class Pt;
class TransactionsObject;

// The plain row of a document line: description (and code), quantity, price and value. Amounts are
// right-aligned and never cut: the description gives way.
class TransactionMainTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit TransactionMainTableViewCell(QWidget* parent = nullptr);

    void setPtModel(const std::shared_ptr<Pt>& pt) { m_pt = pt; }
    std::shared_ptr<Pt> ptModel() const { return m_pt; }
    // The document of the line (not owned: the list holds it).
    void setTranObject(const std::shared_ptr<TransactionsObject>& tranObject) { m_tranObject = tranObject; }
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject.lock(); }
    // The row of the last touched line shows it.
    virtual void applyLastSelected(bool selected) { setSelected(selected); }
    void awakeFromNib() override;
    void updateUI() override;
    // Amounts are written in the user's language.
    void applyLanguage() override;

    XLNLabel* descrLabel() const { return m_descr; }
    XLNLabel* qtyLabel() const { return m_qty; }
    XLNLabel* priceLabel() const { return m_price; }
    XLNLabel* valueLabel() const { return m_value; }

private:
    std::shared_ptr<Pt> m_pt;
    std::weak_ptr<TransactionsObject> m_tranObject;
    QVariantList m_shown;
    XLNLabel* m_descr = nullptr;
    XLNLabel* m_code = nullptr;
    XLNLabel* m_qty = nullptr;
    XLNLabel* m_price = nullptr;
    XLNLabel* m_value = nullptr;
};
