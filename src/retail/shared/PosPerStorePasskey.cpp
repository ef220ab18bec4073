/*
 * Hands the register table, its key columns and the passkey column to the shared digest routine
 * and passes its result and error on.
 */
#include "retail/shared/PosPerStore.h"

#include "db/ClearPasskeyDigests.h"

bool PosPerStore::digestClearReopenPasskeysWithError(Error* error)
{
    const bool ok = ClearPasskeyDigests::digestWithError(QStringLiteral("pos_per_store"),
                                                         {QStringLiteral("store"), QStringLiteral("cash_register")},
                                                         QStringLiteral("reopen_cr_passkey"), error);
    // Registers cached before the change could still hold the passkey in its old form.
    if (ok)
        uncacheClassModelDictionary();
    return ok;
}
