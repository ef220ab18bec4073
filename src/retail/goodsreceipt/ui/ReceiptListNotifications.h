#pragma once

#include <QString>

// Posted after a new goods receipt was saved: the object is its header (a `std::shared_ptr<PersistentRecord>`),
// and for a receipt made from documents the user info "modelsArray" holds every record saved with it.
inline const QString ReceiptTranMasterNewNotif = QStringLiteral("ReceiptTranMasterNewNotif");
inline const QString ReceiptTranEditNotesNotif = QStringLiteral("ReceiptTranEditNotesNotification");
inline const QString ReceiptNewModelsArrayKey = QStringLiteral("modelsArray");
