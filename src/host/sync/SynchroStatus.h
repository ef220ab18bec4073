#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Action types of a packet (`tipos`).
inline constexpr int SYNC_ACTION_RECEIVE = 1;  // data from the back office
inline constexpr int SYNC_ACTION_SEND = 2;     // local changes to the back office
inline constexpr int SYNC_ACTION_SEND_API = 3; // records a delegate posts to a third-party service

// The state of one packet as it goes through prepare, send and complete. The synchroniser and its
// delegate pass the same object along; after the packet it travels in the notifications' userInfo.
struct SynchroStatus {
    int tipos = 0;
    QString packet;                  // the packet's (module's) name, e.g. SYNC_LOG_INITIAL_PACKET
    QVariantList transferDataArray;  // what the packet carries from step to step
    int status = 0;                  // 1 success, -1 failure, 0 not run
    int total_statements = 0;
    int statements = 0;
    QString error_text;              // the user's-language message of the first failure
    int error_code = 0;
    bool synchroHasError = false;
    QStringList tables;              // tables the packet changed
    QString packetFile;              // a received packet read from a file (the initial packet)
};

Q_DECLARE_METATYPE(SynchroStatus)
