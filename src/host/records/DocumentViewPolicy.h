#pragma once

#include "db/PersistentRecord.h"

class Pt;

// Per document code and line column: `no_edit` 1 the column is locked, 2 locked until unlocked with the
// policy's password (stored as a digest, never in the clear). The unlock state lives in memory, in the
// document's own copy of the policy (a new document starts locked again): `editAll` 1 unlocks every line,
// else `editMutableArray` lists the unlocked line numbers.
class DocumentViewPolicy : public PersistentRecord {
    TAMEIO_RECORD(DocumentViewPolicy)
public:
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_TEXT(column_name, setColumn_name)
    TAMEIO_INT(no_edit, setNo_edit)
    TAMEIO_TEXT(password, setPassword)

    int editAll() const { return m_editAll; }
    QList<qint64> editMutableArray() const { return m_editMutableArray; }

    bool verifyPassword(const QString& password) const;
    // A right password unlocks the column for every line of the document, whichever line asked.
    bool unlockWithPasswordForPtModel(const QString& password, const std::shared_ptr<Pt>& pt);
    // Whether the column of the line may be changed now.
    bool isEditableForPtModel(const std::shared_ptr<Pt>& pt) const;

    static QList<std::shared_ptr<DocumentViewPolicy>> fetchForDoccode(const QString& doccode, Error* error = nullptr);

private:
    int m_editAll = 0;
    QList<qint64> m_editMutableArray;
};
