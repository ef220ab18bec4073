#pragma once

#include "core/Error.h"

#include <QString>

#include <memory>

class Customer;

// Brings single records up to date from the back office between synchronisations.
class SynchroTableDbupddate {
public:
    // The back-office procedure that answers one customer's row:
    //     EXEC spc_refresh_customer @code = N'<code>' ,@table_name = N'<table>'
    // answered as one row of "<column>[:]<value>" cells.
    static QString customerRefreshProcedureName() { return QStringLiteral("spc_refresh_customer"); }

    // Asks the back office for the customer's row and writes the columns it answers (bound values) in
    // one save; the cached customer of the code is replaced by the written one. An answer for another
    // code, an error or no back office changes nothing and is logged; false then. Synchronous: call it
    // off the GUI thread.
    static bool callCustomerRefreshProcedureForCustomerCodeTableName(const QString& code, const QString& tableName,
                                                                     Error* error = nullptr,
                                                                     std::shared_ptr<Customer>* refreshed = nullptr);
};
