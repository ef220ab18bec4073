#pragma once

#include "db/PersistentRecord.h"

class Dt;

// A finished document made from another (`type_of_relative` 0, a transformation) or linked to it (1).
class DtRelative : public PersistentRecord {
    TAMEIO_RECORD(DtRelative)
public:
    static constexpr qint64 Transformed = 0;
    static constexpr qint64 Linked = 1;

    TAMEIO_INT(from_map, setFrom_map)
    TAMEIO_TEXT(from_pda, setFrom_pda)
    TAMEIO_INT(to_map, setTo_map)
    TAMEIO_TEXT(to_pda, setTo_pda)
    TAMEIO_INT(type_of_relative, setType_of_relative)
    TAMEIO_TEXT(from_doccode, setFrom_doccode)
    TAMEIO_TEXT(to_doccode, setTo_doccode)
    TAMEIO_TEXT(column_name, setColumn_name)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)

    // The links of a document to the documents it was made from or linked to, in the order stored.
    static Fetched<QList<std::shared_ptr<DtRelative>>> fetchDtRelativesForDt(const std::shared_ptr<Dt>& dt);
};
