#pragma once

#include "db/PersistentRecord.h"

class Store;

// A store a user may log into.
class Userstore : public PersistentRecord {
    TAMEIO_RECORD(Userstore)
public:
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_TEXT(store, setStore)

    // The active stores of a user, by store code.
    static QList<std::shared_ptr<Store>> fetchStoresForIuser(const QString& iuser);
};
