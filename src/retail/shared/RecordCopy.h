#pragma once

#include "db/PersistentRecord.h"

#include <memory>

// An independent copy of a record in the same state: a stored record stays stored (its next save
// updates the row, from the same remembered values), a new one stays new.
template <class T>
std::shared_ptr<T> copyOfRecord(const T& record)
{
    std::shared_ptr<T> copy;
    if (record.isNew()) {
        copy = T::create();
        copy->prepareInsert();
    } else {
        copy = std::static_pointer_cast<T>(PersistentRecord::fromRow(T::staticRecordClass(),
                                                                     record.originalRecordDictionary()));
    }
    copy->copyAllFromModel(record);
    return copy;
}
