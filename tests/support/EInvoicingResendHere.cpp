/*
 * Runs the packet's three steps in their fixed order, handing the same status object to each,
 * while prepare and complete also share the calling thread's database connection. The status must
 * exist before prepare runs.
 */
#include "support/EInvoicingResendHere.h"

#include "db/DatabaseConnection.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shell/SynchroRetail.h"

SynchroStatus runEInvoicingResendHere()
{
    SynchroRetail delegate;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    SynchroStatus status = EInvoicingPacket::newPacketStatus();
    status.status = 1;
    delegate.synchroDBPreparePacketSynchroStatusWithDbConnection(nullptr, status, db);
    delegate.synchroDBSendDataForPacketSynchroStatus(nullptr, status);
    delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, status, db);
    return status;
}
