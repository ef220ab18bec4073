#pragma once

#include "db/PersistentRecord.h"

// A user's shift in a store; type 2 is a cashier's shift. A login makes one in memory; it is stored,
// and so started, by `insertAttendanceWithError`, which gives it its `attid`.
class Attendance : public PersistentRecord {
    TAMEIO_RECORD(Attendance)
public:
    static constexpr qint64 CashierType = 2;

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(attid, setAttid)
    TAMEIO_INT(type, setType)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(start, setStart)
    TAMEIO_DATE(finish, setFinish)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)

    // A new cashier shift of the device: a fresh `map`, the logged-in store and user; not stored.
    void applyDefaultValues() override;

    // Started and not finished.
    bool isOpened() const;

    // Starts the shift: gives it its `attid` and, when it has none, a `start` of now, and stores it.
    // On failure nothing is stored and the attendance keeps the values it had.
    static bool insertAttendanceWithError(const std::shared_ptr<Attendance>& attendance, Error* error = nullptr);

    // The open shifts of a type in a store, of one user or (empty user) of all, newest first.
    static QList<std::shared_ptr<Attendance>> fetchAttendancesForTypeForIuserAndStore(qint64 type,
                                                                                     const QString& iuser,
                                                                                     const QString& store);
};
