/*
 * Asks the back office for one customer's row, keeps the cells whose column the local customer
 * table has, and saves them over the stored customer or a new one. Nothing is written until the
 * answer has proved to be about the requested code and the stored row has been read. An empty
 * code, an answer without rows and an answer for another customer return false without filling
 * `error`.
 */
#include "sync/SynchroTableDbupddate.h"

#include "db/DatabaseConnection.h"
#include "records/Customer.h"
#include "sync/JSON.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCustomerRefresh, "tameio.sync.customer")

namespace {

const QString kCellSeparator = QStringLiteral("[:]");

} // namespace

bool SynchroTableDbupddate::callCustomerRefreshProcedureForCustomerCodeTableName(const QString& code,
                                                                                 const QString& tableName,
                                                                                 Error* error,
                                                                                 std::shared_ptr<Customer>* refreshed)
{
    if (code.isEmpty())
        return false;
    // Each piece fills its own %1 before the pieces are joined. Chaining the arguments on the
    // joined text would let a code containing "%1" swallow the table name.
    const QString statement = JSON::getQuerySyntaxForProcedure(customerRefreshProcedureName())
        + QStringLiteral(" ,@code = N'%1'").arg(JSON::quoteSqlLiteral(code))
        + QStringLiteral(" ,@table_name = N'%1'").arg(JSON::quoteSqlLiteral(tableName));
    Error queryError;
    const QList<QStringList> rows = JSON::getStatementsForQuery(statement, &queryError);
    if (queryError) {
        qCInfo(lcCustomerRefresh).noquote() << "customer" << code << "not refreshed:"
                                            << (queryError.messageTranslationKey().isEmpty() ? queryError.errorMessage()
                                                                                              : queryError.messageTranslationKey());
        setError(error, queryError);
        return false;
    }
    if (rows.isEmpty()) {
        qCInfo(lcCustomerRefresh).noquote() << "customer" << code << "not refreshed: the back office answered no row";
        return false;
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QStringList columns = db.columnsOfTable(QStringLiteral("customer"));
    QVariantMap values;
    // Only the first row counts. The first separator splits the cell, so "Name[:]A[:]B" gives
    // column "name" and value "A[:]B". A cell without a separator (-1) or without a column name
    // (0) is skipped.
    for (const QString& cell : rows.first()) {
        const int at = cell.indexOf(kCellSeparator);
        if (at <= 0)
            continue;
        const QString column = cell.left(at).trimmed().toLower();
        if (columns.contains(column))
            values.insert(column, cell.mid(at + kCellSeparator.size()));
    }
    // The answer must be about the customer asked for.
    if (values.value(QStringLiteral("code")).toString() != code) {
        // An answer without a code column ends here too: its code reads as empty, and the
        // requested one is not.
        qCWarning(lcCustomerRefresh).noquote() << "customer" << code << "not refreshed: the answer names another customer";
        return false;
    }
    // Unread, the stored customer would be taken for a new one.
    const auto stored = Customer::fetchWithKey({code});
    if (!stored.succeeded(error)) {
        qCWarning(lcCustomerRefresh).noquote() << "customer" << code << "not refreshed: the row could not be read:"
                                               << stored.error().detail();
        return false;
    }
    auto customer = stored.value();
    if (!customer) {
        customer = Customer::initWithDefaultValues();
        customer->setCode(code);
        // Set before the answered values are applied, so an `active` column in the answer
        // overrides this default.
        customer->setActive(1);
    } else {
        customer->prepareUpdate();
    }
    // An empty answer is handed over as null, not as empty text. Columns the answer leaves out are
    // not touched.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        customer->setColumnValue(it.key(), it.value().toString().isEmpty() ? QVariant() : it.value());
    Error saveError;
    if (!customer->saveOnConnection(db, &saveError)) {
        qCWarning(lcCustomerRefresh).noquote() << "customer" << code << "not refreshed: the row could not be written:"
                                               << saveError.detail();
        setError(error, saveError);
        return false;
    }
    // Reached only after a successful save, so a failed one leaves the cached customer as it was.
    Customer::cacheSalesCustomerModel(customer);
    if (refreshed)
        *refreshed = customer;
    return true;
}
