#pragma once

#include "db/PersistentRecord.h"

#include <QList>

// A reason a line may carry (a return, a changed price ...). The line keeps the code; screens and print
// forms show the description.
class Justification : public PersistentRecord {
    TAMEIO_RECORD(Justification)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)

    // The cached justification of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Justification> cachedJustification(const QString& code);
    // The description, or the code when there is none; empty without a justification.
    static QString getDescrForJustification(const std::shared_ptr<Justification>& justification);
    // Every justification, by description (the picker's rows).
    static QList<std::shared_ptr<Justification>> fetchAllJustifications(Error* error = nullptr);
};
