#pragma once

#include "sync/SynchroDelegateObject.h"

// The module's synchronisation delegate, installed with `SynchroDB::setSynchroDelegate`. It holds no
// state. Its hooks belong to e-invoicing packets (`tipos` SYNC_ACTION_SEND_API, packet "EInvoicing");
// until that subsystem is in place every packet passes through untouched.
class SynchroRetail : public SynchroDelegateObject {
public:
    static inline const QString EInvoicingPacket = QStringLiteral("EInvoicing");

    void synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                             DatabaseConnection& db) override;
    void synchroDBSendDataForPacketSynchroStatus(SynchroDB* synchroDB, SynchroStatus& status) override;
    void synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                                       DatabaseConnection& db) override;
};
