/*
 * Reads the receipt policies a store may use, with descriptions in the user's language. Every read
 * joins the translation table through kSelect and passes through translated, which puts the
 * translation into descr. Single policies are looked up by code, directly or through the class
 * cache. Lists start from the logged-in store's scenario, whose comma-separated codes become one
 * IN query, optionally narrowed by document code.
 */
#include "retail/shared/ReceiptPolicy.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "records/Store.h"

// lang_descr comes only from the join in kSelect; it is declared here as a column that the table
// itself does not have.
TAMEIO_DEFINE_RECORD(ReceiptPolicy, {.table = "receipt_policy", .primaryKey = {"code"}, .notNull = {"code"},
                                     .columnsThatExistInModelButNotInDatabase = {"lang_descr"}})
TAMEIO_DEFINE_RECORD(ReceiptPolicyScenario,
                     {.table = "receipt_policy_scenario", .primaryKey = {"code"}, .notNull = {"code"}})
TAMEIO_DEFINE_RECORD(ReceiptPolicyLangDescr, {.table = "receipt_policy_lang_descr",
                                              .primaryKey = {"code", "language"},
                                              .notNull = {"code", "language"}})

namespace {

// Policies are only read here, so the translated description simply takes the place of `descr`.
const QString kSelect = QStringLiteral(
    "SELECT receipt_policy.*, lang.descr AS lang_descr FROM receipt_policy "
    "LEFT JOIN receipt_policy_lang_descr lang ON lang.code = receipt_policy.code AND lang.language = ? ");

// Replaces descr in the records themselves, which the list shares by pointer, and hands the same
// list back.
QList<std::shared_ptr<ReceiptPolicy>> translated(QList<std::shared_ptr<ReceiptPolicy>> list)
{
    for (const auto& p : list) {
        const QString lang = p->columnValue(QStringLiteral("lang_descr")).toString();
        // The left join gives NULL for a policy without a translation, which reads as empty text,
        // so its own descr stays.
        if (!lang.isEmpty())
            p->setDescr(lang);
    }
    return list;
}

} // namespace

std::shared_ptr<ReceiptPolicy> ReceiptPolicy::initWithCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    Error error;
    // The language is bound first because its placeholder stands in kSelect, ahead of the one for
    // the code.
    const auto list = translated(DatabaseConnection::forCurrentThread().queryAs<ReceiptPolicy>(
        kSelect + QStringLiteral("WHERE receipt_policy.code = ? LIMIT 1"), {SettingsBundle::languageSelection(), code},
        &error));
    if (error || list.isEmpty())
        return nullptr;
    return list.first();
}

// Looks in the cache first, then in the database, and caches only a policy that was really read.
std::shared_ptr<ReceiptPolicy> ReceiptPolicy::cachedReceiptPolicyForCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    {
        const auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
        const auto it = cache.constFind(code);
        if (it != cache.constEnd())
            return std::static_pointer_cast<ReceiptPolicy>(it.value());
    }
    auto policy = initWithCode(code);
    // initWithCode also answers nullptr when the database fails, so the bare policy stays out of
    // the cache; otherwise a passing failure would hide the real row from later lookups.
    if (!policy) {
        auto bare = create();
        bare->setCode(code);
        return bare;
    }
    // The cache is looked up afresh after the read instead of reusing the earlier result. If an
    // entry for the code has appeared meanwhile it wins, so callers keep sharing one object.
    auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
    const auto it = cache.constFind(code);
    if (it != cache.constEnd())
        return std::static_pointer_cast<ReceiptPolicy>(it.value());
    cache.insert(code, policy);
    return policy;
}

QList<std::shared_ptr<ReceiptPolicy>> ReceiptPolicy::fetchReceiptPoliciesForLoggedInStore()
{
    // An empty document code leaves out the filter on documents.
    return fetchStoreReceiptPoliciesForDoccode(QString());
}

QList<std::shared_ptr<ReceiptPolicy>> ReceiptPolicy::fetchStoreReceiptPoliciesForDoccode(const QString& doccode)
{
    const auto store = Store::getCachedCurrentLoggedInStore();
    if (!store || store->receipt_policy_scenario().isEmpty())
        return {};
    const auto scenario = ReceiptPolicyScenario::cachedModelForPrimaryKeyValue({store->receipt_policy_scenario()});
    if (!scenario || scenario->policies().isEmpty())
        return {};
    // Codes are taken exactly as written: a blank after a comma belongs to the next code.
    return fetchReceiptPoliciesForCodes(scenario->policies().split(QLatin1Char(',')), doccode);
}

// Builds one placeholder per code. For codes A and B with doccode 12 the condition is IN (?,?)
// plus the LIKE, bound as language, A, B, 12%. The order of the codes is not kept, and a code
// given twice still yields one policy.
QList<std::shared_ptr<ReceiptPolicy>> ReceiptPolicy::fetchReceiptPoliciesForCodes(const QStringList& codes,
                                                                                 const QString& doccode)
{
    // No codes means no policies, never all of them.
    if (codes.isEmpty())
        return {};
    QVariantList binds = {SettingsBundle::languageSelection()};
    QStringList marks;
    for (const QString& c : codes) {
        marks << QStringLiteral("?");
        binds << c;
    }
    QString sql = kSelect + QStringLiteral("WHERE receipt_policy.code IN (%1)").arg(marks.join(QLatin1Char(',')));
    if (!doccode.isEmpty()) {
        sql += QStringLiteral(" AND ifnull(receipt_policy.documents,'') LIKE ?");
        // The wildcard stands only at the end, so documents must start with the code; a policy
        // without documents does not match.
        binds << doccode + QLatin1Char('%');
    }
    sql += QStringLiteral(" ORDER BY ifnull(lang.descr, receipt_policy.descr), receipt_policy.code");
    return translated(DatabaseConnection::forCurrentThread().queryAs<ReceiptPolicy>(sql, binds));
}
