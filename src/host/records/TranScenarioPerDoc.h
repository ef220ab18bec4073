#pragma once

#include "db/PersistentRecord.h"

// Per document code and column (`tbname` "dt" or "pt", `column_name`): whether its entry field is shown
// (`is_visible`, null counts as shown) and the bounds of a line value (`min_value`, `max_value`; null
// or 0 is no bound).
class TranScenarioPerDoc : public PersistentRecord {
    TAMEIO_RECORD(TranScenarioPerDoc)
public:
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_TEXT(tbname, setTbname)
    TAMEIO_TEXT(column_name, setColumn_name)
    TAMEIO_INT(is_visible, setIs_visible)
    TAMEIO_NUMBER(min_value, setMin_value)
    TAMEIO_NUMBER(max_value, setMax_value)

    static QList<std::shared_ptr<TranScenarioPerDoc>> fetchForDoccode(const QString& doccode, Error* error = nullptr);
};
