/*
 * Hooks the retail work into the three stages of a synchronisation packet: prepare, send and
 * complete. Each hook runs the base delegate first and then, for an e-invoicing packet only, the
 * matching EInvoicingPacket step. Completion also digests reopen passkeys, and that depends on the
 * tables the packet names, not on its being an e-invoicing packet.
 */
#include "retail/shell/SynchroRetail.h"

#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/shared/PosPerStore.h"
#include "sync/SyncLog.h"

void SynchroRetail::synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                                         DatabaseConnection& db)
{
    SynchroDelegateObject::synchroDBPreparePacketSynchroStatusWithDbConnection(synchroDB, status, db);
    if (EInvoicingPacket::isEInvoicingPacket(status))
        EInvoicingPacket::prepareEInvoicingPacketSynchroStatus(status, db);
}

void SynchroRetail::synchroDBSendDataForPacketSynchroStatus(SynchroDB* synchroDB, SynchroStatus& status)
{
    SynchroDelegateObject::synchroDBSendDataForPacketSynchroStatus(synchroDB, status);
    if (EInvoicingPacket::isEInvoicingPacket(status))
        EInvoicingPacket::sendEInvoicingPacketSynchroStatus(status);
}

void SynchroRetail::synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB* synchroDB,
                                                                                 SynchroStatus& status,
                                                                                 DatabaseConnection& db)
{
    SynchroDelegateObject::synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(synchroDB, status, db);
    if (EInvoicingPacket::isEInvoicingPacket(status))
        EInvoicingPacket::completeEInvoicingPacketSynchroStatus(status, db);
    // A receipt policy's reopen passkey arrives in clear from the back office: kept as its digest only.
    if (status.tables.contains(QStringLiteral("receipt_policy"))) {
        // A failure is only logged: the hook returns nothing, and the packet has already been
        // completed by the base delegate. Passkeys left in clear are picked up by the next run.
        Error error;
        if (!ReceiptPolicy::digestClearReopenPasskeysWithError(&error))
            qCWarning(lcSync) << "receipt passkeys not digested:" << error.errorMessage() << error.detail();
    }
    // So does a register's.
    if (status.tables.contains(QStringLiteral("pos_per_store"))) {
        // This check stands apart from the one above, with an Error of its own, so a packet naming
        // both tables has both digested even when the first fails.
        Error error;
        if (!PosPerStore::digestClearReopenPasskeysWithError(&error))
            qCWarning(lcSync) << "register passkeys not digested:" << error.errorMessage() << error.detail();
    }
}
