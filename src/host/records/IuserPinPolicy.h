#pragma once

#include "db/PersistentRecord.h"

// A user who unlocks the till with a PIN in a store.
class IuserPinPolicy : public PersistentRecord {
    TAMEIO_RECORD(IuserPinPolicy)
public:
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)

    // The user's policy in the store, cached; nullptr when there is none.
    static std::shared_ptr<IuserPinPolicy> getIuserPinPolicyForStoreAndIuser(const QString& store,
                                                                             const QString& iuser);
};
