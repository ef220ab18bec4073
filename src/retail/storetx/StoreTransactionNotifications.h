#pragma once

#include <QString>

// Posted by the cash-movement form after it saved a new movement: the store-transactions list refreshes.
inline const QString TRANSACTION_STORE_DOCTYPE_NOTIF = QStringLiteral("TRANSACTION_STORE_DOCTYPE_NOTIFICATION");
