#pragma once

#include "db/PersistentRecord.h"

// A user of the till. `password` and `pin` hold PBKDF2 digests, never the secrets themselves.
class Iuser : public PersistentRecord {
    TAMEIO_RECORD(Iuser)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(type, setType)
    TAMEIO_INT(cashier, setCashier)
    TAMEIO_INT(salesman, setSalesman)
    TAMEIO_TEXT(password, setPassword)
    TAMEIO_TEXT(pin, setPin)
    TAMEIO_INT(active, setActive)

    // The cached user of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Iuser> cachedIuserWithCode(const QString& code);
    // The user's name, or the code when the user has none; empty without a user.
    static QString getDescrForIuser(const std::shared_ptr<Iuser>& iuser);
    // The name of the user of a code; empty for an unknown code.
    static QString getDescrForIuserCode(const QString& code);
    // The active salesmen who may work in the logged-in store, by name.
    static QList<std::shared_ptr<Iuser>> fetchAvailableSalesmanIusers();
};
