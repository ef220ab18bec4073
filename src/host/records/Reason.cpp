/*
 * Turns a reason code into its text through the cached primary-key lookup, with an empty text as
 * fallback.
 */
#include "records/Reason.h"

TAMEIO_DEFINE_RECORD(Reason, {.table = "reason", .primaryKey = {"code"}, .notNull = {"code"}})

QString Reason::getDescrForReasonCode(const QString& code)
{
    if (code.isEmpty())
        return QString();
    const auto reason = cachedModelForPrimaryKeyValue({code});
    return reason ? reason->descr() : QString();
}
