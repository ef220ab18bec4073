#pragma once

#include <QString>

// Posted when a store document (warehouse, register or transformed document) was saved or removed: the
// store-transactions list refreshes.
inline const QString TRANSACTION_STORE_NOTIF = QStringLiteral("transactionStoreNotification");

// Validation modules: each error of a document carries its module as its domain.
inline const QString TRANSACTION_DT_ERROR = QStringLiteral("TransactionDtError");           // the header
inline const QString TRANSACTION_PT_ERROR = QStringLiteral("TransactionPtError");           // a line
inline const QString TRANSACTION_GENERAL_ERROR = QStringLiteral("TransactionGeneralError"); // the whole document
inline const QString TRANSACTION_DISC_ERROR = QStringLiteral("TransactionDiscError");       // the document discount
inline const QString TRANSACTION_VARIABLE_ERROR = QStringLiteral("TransactionVariableError"); // a variable line
inline const QString DISC_LIMIT_ERROR = QStringLiteral("DiscLimitError");

// Keys of the errors' custom info.
inline const QString TRANSACTION_CHECK_COLUMN_NAME = QStringLiteral("checkColumnName");
// The line number of a line's error.
inline const QString TRANSACTION_PT_LINE = QStringLiteral("ptLine");

// Modules whose state listeners hear about (`transactionsObjectModuleStatusChangedFor`).
enum TransactionModule {
    TransactionModuleHeader = 1,
    TransactionModuleLines = 2,
    TransactionModuleDiscount = 3,
    // Whether the document may be completed (paid and finalised) changed.
    TransactionModuleCompletion = 4,
};
