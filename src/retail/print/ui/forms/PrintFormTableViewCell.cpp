/*
 * Points the cell at a document and empties its rows; the record passed in is ignored.
 */
#include "retail/print/ui/forms/PrintFormTableViewCell.h"

void PrintFormTableViewCell::loadWithPrintObjectForTranObject(const std::shared_ptr<PersistentRecord>&,
                                                              SalesTransactionObject* tranObject)
{
    m_tranObject = tranObject;
    m_rows.clear();
}
