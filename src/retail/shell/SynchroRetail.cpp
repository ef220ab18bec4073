#include "retail/shell/SynchroRetail.h"

void SynchroRetail::synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                                         DatabaseConnection& db)
{
    SynchroDelegateObject::synchroDBPreparePacketSynchroStatusWithDbConnection(synchroDB, status, db);
}

void SynchroRetail::synchroDBSendDataForPacketSynchroStatus(SynchroDB* synchroDB, SynchroStatus& status)
{
    SynchroDelegateObject::synchroDBSendDataForPacketSynchroStatus(synchroDB, status);
}

void SynchroRetail::synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB* synchroDB,
                                                                                 SynchroStatus& status,
                                                                                 DatabaseConnection& db)
{
    SynchroDelegateObject::synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(synchroDB, status, db);
}
