#pragma once

#include "sync/SynchroDelegateObject.h"

// The module's synchronisation delegate, installed with `SynchroDB::setSynchroDelegate`. It holds no
// state. Its hooks serve the e-invoicing resend packet (`tipos` SYNC_ACTION_SEND_API, packet
// SYNC_SEND_API_EINVOICING); every other packet passes through untouched.
class SynchroRetail : public SynchroDelegateObject {
public:
    void synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                             DatabaseConnection& db) override;
    void synchroDBSendDataForPacketSynchroStatus(SynchroDB* synchroDB, SynchroStatus& status) override;
    void synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                                       DatabaseConnection& db) override;
};
