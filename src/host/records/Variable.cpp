/*
 * Finds variables by code or by type, and follows vat_category to the VAT rate their lines carry.
 * Single variables come from the cached lookup, the list of a type from a query on the calling
 * thread's connection.
 */
#include "records/Variable.h"

#include "db/DatabaseConnection.h"
#include "records/VatCategory.h"

TAMEIO_DEFINE_RECORD(Variable, {.table = "variable", .primaryKey = {"code"}, .notNull = {"code"}})

double Variable::vatPerc() const
{
    const auto category = VatCategory::cachedVatCategory(vat_category());
    return category ? category->vat_perc().value_or(0) : 0;
}

std::shared_ptr<Variable> Variable::cachedVariable(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}

QList<std::shared_ptr<Variable>> Variable::fetchVariblesForDocumentVariableType(const QString& variableType,
                                                                               Error* error)
{
    if (variableType.isEmpty())
        return {};
    // A null active counts as active, so only rows with another value than 1 are dropped.
    return DatabaseConnection::forCurrentThread().queryAs<Variable>(
        QStringLiteral("SELECT * FROM variable WHERE variable_type = ? AND IFNULL(active, 1) = 1 ORDER BY code"),
        {variableType}, error);
}
