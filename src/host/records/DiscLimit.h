#pragma once

#include "db/PersistentRecord.h"

#include <QHash>

// A discount limit: the largest line discount, `pcnt` in percent, of the lines its policies cover.
class DiscLimit : public PersistentRecord {
    TAMEIO_RECORD(DiscLimit)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_NUMBER(pcnt, setPcnt)

    // The cached limit of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<DiscLimit> cachedDiscLimitForCode(const QString& code);
    // Every limit, by percentage.
    static QList<std::shared_ptr<DiscLimit>> fetchAllDiscLimits(Error* error = nullptr);
};

// One line kind a limit covers: the lines of an `item`, or of an `itemtype` (one of the two is set).
class DiscLimitPolicyData : public PersistentRecord {
    TAMEIO_RECORD(DiscLimitPolicyData)
public:
    TAMEIO_INT(id, setId)
    TAMEIO_TEXT(disc_limit, setDisc_limit)
    TAMEIO_TEXT(itemtype, setItemtype)
    TAMEIO_TEXT(item, setItem)
};

// The policies that apply to documents (those whose limit exists), by id, and their limits by code, read
// together: a document decides a line's cap from this reading alone, never from a limit read apart later.
struct DiscLimitsInForce {
    QList<std::shared_ptr<DiscLimitPolicyData>> policies;
    QHash<QString, std::shared_ptr<DiscLimit>> limits;

    static Fetched<DiscLimitsInForce> fetch();
};
