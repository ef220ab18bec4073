/*
 * Has the clear reopen passkeys stored in receipt_policy replaced by digests, then empties the
 * policy cache.
 */
#include "retail/shared/ReceiptPolicy.h"

#include "db/ClearPasskeyDigests.h"

bool ReceiptPolicy::digestClearReopenPasskeysWithError(Error* error)
{
    const bool ok = ClearPasskeyDigests::digestWithError(QStringLiteral("receipt_policy"), {QStringLiteral("code")},
                                                         QStringLiteral("reopen_passkey"), error);
    // Policies cached earlier still carry the passkey they were read with.
    if (ok)
        uncacheClassModelDictionary();
    return ok;
}
