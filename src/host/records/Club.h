#pragma once

#include "db/PersistentRecord.h"

// A loyalty club; an anonymous customer of a sale may carry its card (`Dt` club, cardnumber).
class Club : public PersistentRecord {
    TAMEIO_RECORD(Club)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(shortcut, setShortcut)

    // The cached club of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Club> cachedClubForCode(const QString& code);
    // Every club, by description.
    static QList<std::shared_ptr<Club>> fetchAllClubs(Error* error = nullptr);
};
