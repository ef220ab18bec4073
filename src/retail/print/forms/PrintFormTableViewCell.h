#pragma once

#include "retail/print/forms/PrintFormRow.h"

#include <memory>

class PersistentRecord;
class SalesTransactionObject;

// The base of every row layout: it keeps the document being printed; a layout keeps the printed object
// only when it is of the record class it lays out, else its fields stay empty. The bare base draws nothing;
// a layout without a row class of its own prints the plain row below.
class PrintFormTableViewCell {
public:
    virtual ~PrintFormTableViewCell() = default;

    virtual void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                  SalesTransactionObject* tranObject);
    SalesTransactionObject* tranObject() const { return m_tranObject; }

    // What the row prints, in order.
    const QList<PrintFormRow>& rows() const { return m_rows; }

protected:
    QList<PrintFormRow> m_rows;

private:
    SalesTransactionObject* m_tranObject = nullptr;
};

// The row of a layout without a row class of its own: what the printed object is, plainly (a document line
// with its quantity, price and value; a voucher with its value and validity; a gift card with its kind
// and value), so that a form whose layout name is unknown still prints what was sold.
class PrintFormPlainTableViewCell : public PrintFormTableViewCell {
public:
    void loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                          SalesTransactionObject* tranObject) override;
};
