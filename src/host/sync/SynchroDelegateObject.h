#pragma once

#include "sync/SynchroStatus.h"

class DatabaseConnection;
class SynchroDB;

// The module's part in synchronisation. The synchroniser calls the three hooks for every packet, in the
// order prepare, send, complete, with the same status object, on its own thread; the connection is the
// synchroniser thread's. A delegate acts on the packets it knows (by `tipos` and `packet`) and leaves the
// others untouched.
class SynchroDelegateObject {
public:
    virtual ~SynchroDelegateObject() = default;

    virtual void synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                                     DatabaseConnection& db)
    {
        Q_UNUSED(synchroDB) Q_UNUSED(status) Q_UNUSED(db)
    }
    virtual void synchroDBSendDataForPacketSynchroStatus(SynchroDB* synchroDB, SynchroStatus& status)
    {
        Q_UNUSED(synchroDB) Q_UNUSED(status)
    }
    virtual void synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB* synchroDB,
                                                                               SynchroStatus& status,
                                                                               DatabaseConnection& db)
    {
        Q_UNUSED(synchroDB) Q_UNUSED(status) Q_UNUSED(db)
    }
};
