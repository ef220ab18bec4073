/*
 * Finds justifications by code through the record cache, gives the text to show for them, and
 * lists them all straight from the table.
 */
#include "records/Justification.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(Justification, {.table = "justification", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Justification> Justification::cachedJustification(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}

QString Justification::getDescrForJustification(const std::shared_ptr<Justification>& justification)
{
    if (!justification)
        return {};
    return justification->descr().isEmpty() ? justification->code() : justification->descr();
}

QList<std::shared_ptr<Justification>> Justification::fetchAllJustifications(Error* error)
{
    // Code settles equal descriptions, which keeps the order stable. Justifications without a
    // description sort first.
    return DatabaseConnection::forCurrentThread().queryAs<Justification>(
        QStringLiteral("SELECT * FROM justification ORDER BY descr, code"), {}, error);
}
