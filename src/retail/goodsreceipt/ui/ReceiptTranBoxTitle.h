#pragma once

#include "retail/goodsreceipt/GoodsReceiptConstants.h"

#include <QString>

// The translation key that titles a pseudo box number, empty for a box of the receipt (shown as it is).
inline QString receiptTranBoxTitleKey(const QString& boxNumber)
{
    if (boxNumber == RECEIPT_TRAN_ALL_BOXES)
        return QStringLiteral("labelTranBoxAll");
    if (boxNumber == RECEIPT_TRAN_BOX_NO_NUM)
        return QStringLiteral("labelWithoutBoxNumber");
    if (boxNumber == RECEIPT_TRAN_UNDEFINED_BOX_NUM)
        return QStringLiteral("labelUndefinedBoxNumber");
    return {};
}
