/*
 * Fetches voucher texts by code with a query on the application's connection at each call; an
 * empty code returns before that and leaves error untouched.
 */
#include "records/VoucherMessage.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(VoucherMessage, {.table = "voucher_message", .primaryKey = {"code"}, .notNull = {"code"}})

QList<std::shared_ptr<VoucherMessage>> VoucherMessage::fetchVoucherMessageForCode(const QString& code, Error* error)
{
    if (code.isEmpty())
        return {};
    return DatabaseConnection::appDBConnection().queryAs<VoucherMessage>(
        QStringLiteral("SELECT * FROM voucher_message WHERE code = ?"), {code}, error);
}
