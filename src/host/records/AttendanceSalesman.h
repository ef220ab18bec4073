#pragma once

#include "db/PersistentRecord.h"

// A salesman's presence at the counter, from `start` until `finish`.
class AttendanceSalesman : public PersistentRecord {
    TAMEIO_RECORD(AttendanceSalesman)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(start, setStart)
    TAMEIO_DATE(finish, setFinish)
    TAMEIO_INT(change_allowed, setChange_allowed)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)

    // A new attendance of the device in the logged-in store, started now and closable here. The caller
    // names the salesman (`setIuser`): the default is the logged-in user.
    void applyDefaultValues() override;

    // The unfinished attendances of the logged-in store, oldest first.
    static QList<std::shared_ptr<AttendanceSalesman>> fetchActiveAttendanceSalesman();
};
