#include "retail/shell/SynchroRetail.h"

#include "retail/einvoicing/EInvoicingPacket.h"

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
}
