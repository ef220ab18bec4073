/*
 * Decides whether a column of a document line may be edited, from the stored no_edit value and an
 * unlock kept in memory. A right password changes only the in-memory members, which the editable
 * test then reads.
 */
#include "records/DocumentViewPolicy.h"

#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"
#include "records/Pt.h"

TAMEIO_DEFINE_RECORD(DocumentViewPolicy, {.table = "document_view_policy", .primaryKey = {"doccode", "column_name"},
                                          .notNull = {"doccode", "column_name"}})

bool DocumentViewPolicy::verifyPassword(const QString& password) const
{
    return PasswordDigest::verify(password, this->password());
}

bool DocumentViewPolicy::unlockWithPasswordForPtModel(const QString& password, const std::shared_ptr<Pt>& pt)
{
    Q_UNUSED(pt)
    if (!verifyPassword(password))
        return false;
    // One password serves the whole document: the cashier is not asked again on the next line.
    m_editMutableArray.clear();
    m_editAll = 1;
    return true;
}

bool DocumentViewPolicy::isEditableForPtModel(const std::shared_ptr<Pt>& pt) const
{
    // A missing no_edit counts as 0 and leaves the column open, as does a value other than 1 or 2.
    // With 1 the column stays locked even after a right password.
    switch (no_edit().value_or(0)) {
    case 1:
        return false;
    case 2:
        // Both conditions must hold, which is why unlocking empties the list as well as setting
        // the flag.
        if (m_editAll == 1 && m_editMutableArray.isEmpty())
            return true;
        return m_editAll == 0 && pt && pt->line() && m_editMutableArray.contains(*pt->line());
    default:
        return true;
    }
}

QList<std::shared_ptr<DocumentViewPolicy>> DocumentViewPolicy::fetchForDoccode(const QString& doccode, Error* error)
{
    return DatabaseConnection::forCurrentThread().queryAs<DocumentViewPolicy>(
        QStringLiteral("SELECT * FROM document_view_policy WHERE doccode = ?"), {doccode}, error);
}
