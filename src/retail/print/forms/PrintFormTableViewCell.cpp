/*
 * Turns one printed record into print rows. The base load stores the document and empties the row
 * list; the plain cell calls it first, finds the record's class by casting, collects three texts
 * and lays them out as a single row of columns.
 */
#include "retail/print/forms/PrintFormTableViewCell.h"

#include "records/GiftcardTran.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintFormFormatters.h"

// The record is left to the derived layouts. They call this before adding rows, since a cell
// loaded twice would otherwise keep the rows of its first record.
void PrintFormTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>&,
                                                              SalesTransactionObject* tranObject)
{
    m_tranObject = tranObject;
    m_rows.clear();
}

void PrintFormPlainTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>& printObject,
                                                                   SalesTransactionObject* tranObject)
{
    PrintFormTableViewCell::loadWithPrintObjectForTranObject(printObject, tranObject);
    const PrintFormFormatters formatters = PrintFormFormatters::current();
    const QString font = QStringLiteral("receiptRegularTextLabel");
    QStringList texts;
    // The casts decide by the record's real class. A null record or one of another class fails all
    // three and leaves the cell without rows. Missing numbers print as 0.
    if (const auto pt = std::dynamic_pointer_cast<Pt>(printObject)) {
        texts << (pt->itemDescr().isEmpty() ? pt->item() : pt->itemDescr())
              << formatters.number.stringFromNumber(pt->qty().value_or(0)) + QStringLiteral(" x ")
                     + formatters.decimal.stringFromNumber(pt->price().value_or(0))
              << formatters.decimal.stringFromNumber(pt->finalValue());
    } else if (const auto voucher = std::dynamic_pointer_cast<VoucherTran>(printObject)) {
        texts << voucher->code2()
              << (voucher->type_of_calc().value_or(VoucherTran::Value) == VoucherTran::Percent
                      ? formatters.percent.stringFromNumber(voucher->pcnt_value().value_or(0) / 100.0)
                      : formatters.decimal.stringFromNumber(voucher->value().value_or(0)))
              << voucher->tdate_redeem();
    } else if (const auto card = std::dynamic_pointer_cast<GiftcardTran>(printObject)) {
        texts << card->code1() << card->getTypeDescr() << formatters.decimal.stringFromNumber(card->value().value_or(0));
    } else {
        return;
    }
    // The first text gets twice the stretch of the others: on a width of 200 the columns are 100,
    // 50 and 50.
    QList<PrintFormColumn> columns;
    for (int i = 0; i < texts.size(); ++i)
        columns << PrintFormColumn{texts.at(i), i == 0 ? 2.0 : 1.0, i == 0 ? Qt::AlignLeft : Qt::AlignRight, font};
    m_rows << PrintFormRow::columnsRow(columns);
}
