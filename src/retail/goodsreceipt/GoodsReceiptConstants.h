#pragma once

#include <QString>

// Pseudo box numbers, never stored: the box of sums over boxes, of lines without a box number, and of
// lines whose box is not a box of the receipt.
inline const QString RECEIPT_TRAN_ALL_BOXES = QStringLiteral("[AllBoxes]");
inline const QString RECEIPT_TRAN_BOX_NO_NUM = QStringLiteral("[NoBoxNumber]");
inline const QString RECEIPT_TRAN_UNDEFINED_BOX_NUM = QStringLiteral("[UndefinedBoxNum]");

// Posted with the receipt header (a `std::shared_ptr<PersistentRecord>`) after a completion or an unlocking.
inline const QString RECEIPT_TRAN_FINALIZED_NOTIF = QStringLiteral("ReceiptTranFinalizedNotification");
inline const QString RECEIPT_TRAN_UNLOCKED_NOTIF = QStringLiteral("ReceiptTranUnlockedNotification");

// Columns of a typed quantity.
inline const QString RECEIPT_SCAN_QTY = QStringLiteral("scanQty");
inline const QString RECEIPT_DOC_QTY = QStringLiteral("docQty");

inline bool isReceiptPseudoBoxNumber(const QString& box)
{
    return box == RECEIPT_TRAN_ALL_BOXES || box == RECEIPT_TRAN_BOX_NO_NUM || box == RECEIPT_TRAN_UNDEFINED_BOX_NUM;
}
