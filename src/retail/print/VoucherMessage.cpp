/*
 * Looks a voucher text up by its code, the primary key, so the list holds at most one message.
 */
#include "retail/print/VoucherMessage.h"

TAMEIO_DEFINE_RECORD(VoucherMessage, {.table = "voucher_message", .primaryKey = {"code"}, .notNull = {"code"}})

QList<std::shared_ptr<VoucherMessage>> VoucherMessage::fetchVoucherMessageForCode(const QString& code)
{
    if (code.isEmpty())
        return {};
    const auto message = cachedModelForPrimaryKeyValue({code});
    if (!message)
        return {};
    return {message};
}
