/*
 * Looks up the rules between document codes within the logged-in store's scenario. The public
 * methods describe their selection as a condition with question marks and a list of values, and
 * rules() adds the scenario filter and the order and runs the query. Values are bound by position,
 * so each list must follow the order of the marks in its condition. The two history checks only
 * ask whether some transformation rule starts from the codes given by DocumentSetup.
 */
#include "records/DocumentRelative.h"

#include "db/DatabaseConnection.h"
#include "records/DocumentSetup.h"
#include "records/Store.h"

TAMEIO_DEFINE_RECORD(DocumentRelative, {.table = "document_relative",
                                        .primaryKey = {"document_relative_scenario", "type", "doccode_from", "doccode_to"},
                                        .notNull = {"type", "doccode_from", "doccode_to"}})

namespace {

QString scenario()
{
    const auto store = Store::loggedInStore();
    const QString s = store ? store->document_relative_scenario() : QString();
    // A null string can be bound as SQL NULL, and an equality with NULL matches no row, so a
    // non-null string replaces it when there is no store or no scenario.
    return s.isNull() ? QStringLiteral("") : s;
}

QList<std::shared_ptr<DocumentRelative>> rules(const QString& condition, const QVariantList& binds, Error* error)
{
    // The scenario's mark stands before the condition in the SQL, so its value leads: binds {A, B}
    // become scenario, A, B.
    QVariantList all = {scenario()};
    all += binds;
    // The condition is joined into the SQL as text, so it must hold only fixed text and marks. A
    // null view_list_pos sorts as 0, ahead of positive positions.
    return DatabaseConnection::forCurrentThread().queryAs<DocumentRelative>(
        QStringLiteral("SELECT * FROM document_relative WHERE IFNULL(document_relative_scenario, '') = ? AND ")
            + condition + QStringLiteral(" ORDER BY IFNULL(view_list_pos, 0), doccode_from, doccode_to"),
        all, error);
}

// Codes go to SQL as one bound text each.
QString marks(int n)
{
    // For n = 3 this gives "?,?,?". Callers return early on an empty list, so n is at least 1.
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

bool anyTransformationFrom(const QStringList& codes)
{
    if (codes.isEmpty())
        return false;
    QVariantList binds;
    for (const QString& c : codes)
        binds << c;
    return !rules(QStringLiteral("type = 0 AND doccode_from IN (%1)").arg(marks(codes.size())), binds, nullptr).isEmpty();
}

} // namespace

QList<std::shared_ptr<DocumentRelative>> DocumentRelative::getTransformedDocumentRelativeArray(Error* error)
{
    return rules(QStringLiteral("type = 0"), {}, error);
}

QList<std::shared_ptr<DocumentRelative>> DocumentRelative::getTransformedDocumentsRelativeForDoccodeFromAndDoccodesToArray(
    const QString& doccodeFrom, const QStringList& doccodesTo, Error* error)
{
    if (doccodesTo.isEmpty())
        return {};
    // The source code's mark precedes the IN list: from A to B or C binds A, B, C.
    QVariantList binds = {doccodeFrom};
    for (const QString& c : doccodesTo)
        binds << c;
    return rules(QStringLiteral("type = 0 AND doccode_from = ? AND doccode_to IN (%1)").arg(marks(doccodesTo.size())),
                 binds, error);
}

QList<std::shared_ptr<DocumentRelative>> DocumentRelative::getLinkedDocumentsRelativeForDoccodeFrom(
    const QString& doccodeFrom, Error* error)
{
    return rules(QStringLiteral("type = 1 AND doccode_from = ?"), {doccodeFrom}, error);
}

QList<std::shared_ptr<DocumentRelative>> DocumentRelative::getTransformationRulesIntoDoccode(const QString& doccodeTo,
                                                                                          const QStringList& fromCodes,
                                                                                          Error* error)
{
    if (fromCodes.isEmpty())
        return {};
    // Here the target's mark comes first, so it is bound before the source codes.
    QVariantList binds = {doccodeTo};
    for (const QString& c : fromCodes)
        binds << c;
    return rules(QStringLiteral("type = 0 AND doccode_to = ? AND doccode_from IN (%1)").arg(marks(fromCodes.size())),
                 binds, error);
}

QList<std::shared_ptr<DocumentRelative>> DocumentRelative::getRulesIntoDoccodeOfType(const QString& doccodeTo,
                                                                                   qint64 type, Error* error)
{
    return rules(QStringLiteral("type = ? AND doccode_to = ?"), {type, doccodeTo}, error);
}

QString DocumentRelative::getOppositeDoccodeForDoccode(const QString& doccode, Error* error)
{
    // With several opposite rules for one code the first in list order wins: of positions 2 and 1,
    // the rule at 1. Equal positions are decided by doccode_to.
    const auto found = rules(QStringLiteral("type = 2 AND doccode_from = ?"), {doccode}, error);
    return found.isEmpty() ? QString() : found.first()->doccode_to();
}

bool DocumentRelative::isTransformationEnabledForSalesHistory()
{
    return anyTransformationFrom(DocumentSetup::salesTranDoccodesArray());
}

bool DocumentRelative::isTransformationEnabledForStoreHistory()
{
    return anyTransformationFrom(DocumentSetup::otherTranDoccodesArray());
}
