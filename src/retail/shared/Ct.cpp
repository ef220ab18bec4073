/*
 * Defines the payment records of the ct, ct_log and ct_temp tables and the queries that list and
 * total them per document or per opening of a cash register. Payments of a document in progress
 * are CtTemp rows, made by copyOf and turned into Ct rows by finishedCopy. Store, device and
 * register come from the shared globals, not from the caller. The queries answer an incomplete key
 * with an empty or zero result and a database error with a failure, so callers can tell the two
 * apart.
 */
#include "retail/shared/Ct.h"

#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/NumberMethods.h"
#include "core/SettingsBundle.h"
#include "db/DatedRecords.h"
#include "db/RecordQuery.h"
#include "records/Payway.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <cmath>

// Ct and CtTemp have the same key and the same required columns, so a row can be copied either
// way; a required column added to one belongs in the other. The log has a key of its own, log_id,
// so one payment can have several log rows. The four columns listed as not in the database are
// held by the record only, and some queries fill them through aliases of the same name.
TAMEIO_DEFINE_RECORD(Ct, {.table = "ct",
                          .primaryKey = {"map", "pda", "line"},
                          .notNull = {"map", "pda", "line", "store", "cash_register", "iuser", "from_document",
                                      "insdate", "curdate", "payway_doctype", "payway", "sign", "value", "canceled"},
                          .logModelClass = &CtLog::staticRecordClass,
                          .columnsThatExistInModelButNotInDatabase = {"paywayDescr", "paywayType", "sumValue",
                                                                      "isFromGiftCard"},
                          .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(Ct)
TAMEIO_DEFINE_RECORD(CtLog, {.table = "ct_log",
                             .primaryKey = {"log_id"},
                             .isAutoIncremented = true,
                             .enableOriginalRecord = false,
                             .columnsThatExistInModelButNotInDatabase = {"paywayDescr", "paywayType", "sumValue",
                                                                         "isFromGiftCard"}})
TAMEIO_DEFINE_RECORD(CtTemp, {.table = "ct_temp",
                              .primaryKey = {"map", "pda", "line"},
                              .notNull = {"map", "pda", "line", "store", "cash_register", "iuser", "from_document",
                                          "insdate", "curdate", "payway_doctype", "payway", "sign", "value",
                                          "canceled"},
                              .columnsThatExistInModelButNotInDatabase = {"paywayDescr", "paywayType", "sumValue",
                                                                          "isFromGiftCard"}})

namespace {

// Has to match the alias in the select of fetchCtWithDescriptionsForDtMapAndPda, or loaded
// descriptions would not be found under this name.
const QString kPaywayDescr = QStringLiteral("paywayDescr");

// A map that is missing or 0, or an empty pda, identifies no document. The fetches that test this
// then return an empty list without touching the database.
bool hasDocumentKey(std::optional<qint64> map, const QString& pda)
{
    return map && *map != 0 && !pda.isEmpty();
}

} // namespace

// A null string clears the column, while an empty one is stored as text. paywayDescr treats both
// as missing.
void Ct::setPaywayDescr(const QString& descr)
{
    setColumnValue(kPaywayDescr, descr.isNull() ? QVariant() : QVariant(descr));
}

// Fills the column on first use, so reading can change the record. A code not found among the
// cached ways is shown as it is: an unknown "07" gives "07". Text already present is kept; setting
// the description to null makes the next call look it up again.
QString Ct::paywayDescr()
{
    if (textValue(kPaywayDescr).isEmpty()) {
        // In the selected language where the way has a text in it, as the loaded rows read it.
        const auto p = Payway::cachedPaywayForCode(payway());
        setPaywayDescr(p ? Payway::getDescrForPayway(p) : payway());
    }
    return textValue(kPaywayDescr);
}

// The base defaults come first so that they cannot overwrite the values set here.
void Ct::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    setMap(GlobalMethods::keydate());
    const QString pda = Globals::sharedSingletonInstance().pda();
    // QString() is null as well as empty, so a missing device code reaches the setter as null and
    // not as an empty text; the register code below is treated the same way.
    setPda(pda.isEmpty() ? QString() : pda);
    const QString register_ = GlobalsRetail::cashRegisterCode();
    setCash_register(register_.isEmpty() ? QString() : register_);
    const auto opening = GlobalsRetail::activePosTranMaster();
    // Without an active opening this stays null. The totals per opening compare map_tran_pos with
    // a number, which null never equals in SQL, so such a row enters none of them.
    setMap_tran_pos(opening ? opening->map() : std::nullopt);
    setInsdate(GlobalsRetail::activeStartDate());
    setFrom_document(0);
    setCanceled(0);
    setIsFromGiftCard(0);
    prepareInsert();
}

// The inner join leaves out rows whose payway code has no payway record. Cancelled rows are
// included, and no order is asked for, so callers must not rely on one.
Fetched<QList<std::shared_ptr<Ct>>> Ct::fetchCtWithDescriptionsForDtMapAndPda(std::optional<qint64> map,
                                                                              const QString& pda)
{
    if (!hasDocumentKey(map, pda))
        return Fetched<QList<std::shared_ptr<Ct>>>::found({});
    // The language is the first value because its placeholder stands in the join, ahead of those
    // in the where clause. nullif turns an empty translation into null, so coalesce goes on to the
    // way's own description.
    return DatabaseConnection::forCurrentThread().fetchAs<Ct>(
        QStringLiteral("select ct.*, \n(case when payway.type = 3 then '1' else null end) as isFromGiftCard, \n"
                       "payway.type as paywayType, \n"
                       "coalesce(nullif(payway_lang_descr.descr, ''), payway.descr) as paywayDescr \n"
                       "from ct inner join payway ON (payway.code = ct.payway) \n"
                       "left join payway_lang_descr ON (payway_lang_descr.code = payway.code "
                       "and payway_lang_descr.language = ?) \n"
                       "where ct.map = ? and ct.store = ? and ct.pda = ?"),
        {SettingsBundle::languageSelection(), *map, Globals::sharedSingletonInstance().storeCode(), pda});
}

// Reads the plain rows in line order, without the join, so a row with an unknown payway is still
// returned. Cancelled rows are included.
Fetched<QList<std::shared_ptr<Ct>>> Ct::fetchCtForMapAndPda(std::optional<qint64> map, const QString& pda)
{
    if (!hasDocumentKey(map, pda))
        return Fetched<QList<std::shared_ptr<Ct>>>::found({});
    return DatabaseConnection::forCurrentThread().fetchAs<Ct>(
        QStringLiteral("select ct.* \nfrom ct \nwhere ct.map = ? and ct.store = ? and ct.pda = ? order by ct.line"),
        {*map, Globals::sharedSingletonInstance().storeCode(), pda});
}

// Compares the given map with ct.map, not with ct.map_tran_pos, and unlike the two fetches above
// does not filter by store.
Fetched<QList<std::shared_ptr<Ct>>> Ct::fetchCtForPosTranMasterMapAndPosTranMasterPda(std::optional<qint64> map,
                                                                                      const QString& pda)
{
    if (!hasDocumentKey(map, pda))
        return Fetched<QList<std::shared_ptr<Ct>>>::found({});
    return DatabaseConnection::forCurrentThread().fetchAs<Ct>(
        QStringLiteral("select * \nfrom ct \nwhere ct.map = ? AND ct.pda = ?"), {*map, pda});
}

// Meant to be appended to a query that names the table ct. The outer brackets keep the "or"
// together when the caller joins it with "and". A row whose header is in dt counts, one whose
// header is only in dt_temp does not, and one with neither counts.
QString Ct::countsInRegisterCondition()
{
    // A finished document's header is in dt; an unfinished one's only in dt_temp (finalising moves it in
    // one transaction). A row with neither is a movement of the register (opening, closing, transfer).
    return QStringLiteral(
        "(exists (select 1 from dt where dt.map = ct.map and dt.pda = ct.pda) "
        "or not exists (select 1 from dt_temp where dt_temp.map = ct.map and dt_temp.pda = ct.pda))");
}

// Expects language, store, register and opening map, in that order. Values are summed with their
// sign: 100 with sign 1 and 30 with sign -1 give 70. Rows already linked to a pos_tran_detail of
// the opening are left out, and there is no filter on pda, so payments from all devices on the
// register are included. SQLite rejects a statement whose INDEXED BY index is absent or unusable,
// so dropping or renaming ct_register makes this query fail.
QString Ct::cashRegisterPaywaysStatement()
{
    // The opening's rows through their index, whatever the sampled statistics say: they take an opening
    // of thousands of rows for the whole table, and a year of payments would be read through.
    return QStringLiteral(
               "SELECT ct.payway as code ,payway.type as paywayType "
               ",coalesce(nullif((select l.descr from payway_lang_descr l where l.code = payway.code and l.language = ?), ''), "
               "payway.descr) as paywayDescr "
               ",sum(ct.value * ct.sign) as sumValue \n FROM ct INDEXED BY ct_register \n INNER JOIN payway ON (payway.code = ct.payway) \n"
               " WHERE ct.store = ?  AND ct.cash_register = ? AND ct.canceled = 0 AND ct.map_tran_pos = ? AND ")
        + countsInRegisterCondition()
        + QStringLiteral(
               " \n and not exists (select 1 from pos_tran_detail where pos_tran_detail.map = ct.map_tran_pos and "
               "pos_tran_detail.pda = ct.pda and pos_tran_detail.map_ct = ct.map and pos_tran_detail.pda_ct = ct.pda) "
               "group by ct.payway, payway.type, payway.descr");
}

// Gives one row per payway used in the opening. No opening, store or register means no rows, not a
// failure.
Fetched<Rows> Ct::fetchCashRegisterPaywaysAmountForMap(std::optional<qint64> posTranMasterMap)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    const QString register_ = GlobalsRetail::cashRegisterCode();
    if (!posTranMasterMap || *posTranMasterMap == 0 || store.isEmpty() || register_.isEmpty())
        return Fetched<Rows>::found({});
    Error error;
    Rows rows = DatabaseConnection::forCurrentThread().query(
        cashRegisterPaywaysStatement(), {SettingsBundle::languageSelection(), store, register_, *posTranMasterMap},
        &error);
    if (error)
        return Fetched<Rows>::failure(std::move(error));
    // Sums of doubles carry binary noise (0.1 + 0.2); amounts are compared and shown in cents.
    for (Row& row : rows) {
        const auto sum = optionalNumber(row.value(QStringLiteral("sumValue")));
        // Overwrites the raw sum under the same name, so 0.30000000000000004 becomes 0.3. A sum
        // that is no number becomes null, not 0.
        row.insert(QStringLiteral("sumValue"), sum ? QVariant(withRoundedDouble(*sum)) : QVariant());
    }
    return Fetched<Rows>::found(std::move(rows));
}

Fetched<double> Ct::cardRefundsByHandForMap(std::optional<qint64> posTranMasterMap)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    const QString register_ = GlobalsRetail::cashRegisterCode();
    if (!posTranMasterMap || *posTranMasterMap == 0 || store.isEmpty() || register_.isEmpty())
        return Fetched<double>::found(0);
    // A cancellation marks its own rows cancelled with the sale's (they count in no register sum): the
    // refunds are the card rows of the opening's cancellation documents, whatever their mark.
    const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("SELECT sum(ct.value) AS refunds FROM ct "
                       "INNER JOIN payway ON payway.code = ct.payway "
                       "INNER JOIN dt ON dt.map = ct.map AND dt.pda = ct.pda "
                       "INNER JOIN document ON document.code = dt.doccode "
                       "WHERE ct.store = ? AND ct.cash_register = ? AND ct.map_tran_pos = ? "
                       "AND payway.type = ? AND document.is_opposite = 1"),
        {store, register_, *posTranMasterMap, int(Payway::Card)});
    if (rows.failed())
        return Fetched<double>::failure(rows.error());
    // An SQL sum over no rows still returns one row, holding null, so both an empty result and a
    // missing number have to end as 0.
    const auto sum = rows.value().isEmpty() ? std::nullopt
                                            : optionalNumber(rows.value().first().value(QStringLiteral("refunds")));
    return Fetched<double>::found(sum ? std::abs(withRoundedDouble(*sum)) : 0.0);
}

// Adds absolute values, so 50 and -20 give 70, not 30. Null rows and ways not found in the cache
// are skipped, and a missing value counts as 0. Rounding after each addition keeps binary noise
// from building up. Cancelled rows are not filtered out here; that is up to the caller.
double Ct::cardValueOfRows(const QList<std::shared_ptr<Ct>>& rows)
{
    double sum = 0;
    for (const auto& row : rows) {
        const auto payway = row ? Payway::cachedPaywayForCode(row->payway()) : nullptr;
        if (payway && payway->type() == Payway::Card)
            sum = withRoundedDouble(sum + std::abs(row->value().value_or(0)));
    }
    return sum;
}

// Returns the document's payments that are not cancelled, limited to this store and this device;
// the other document fetches take the pda from the caller.
Fetched<QList<std::shared_ptr<Ct>>> Ct::fetchCtForDtMap(std::optional<qint64> map)
{
    const Globals& g = Globals::sharedSingletonInstance();
    if (!map || *map == 0 || g.storeCode().isEmpty() || g.pda().isEmpty())
        return Fetched<QList<std::shared_ptr<Ct>>>::found({});
    const auto rows = RecordQuery::initWithModel<Ct>()
                          .where(QStringLiteral("ct.map"), QStringLiteral("="), *map)
                          .where(QStringLiteral("ct.store"), QStringLiteral("="), g.storeCode())
                          .where(QStringLiteral("ct.pda"), QStringLiteral("="), g.pda())
                          .where(QStringLiteral("ct.canceled"), QStringLiteral("="), 0)
                          .fetch();
    // Passed on as a failure, so that a database error is not taken for a document without
    // payments.
    if (rows.failed())
        return Fetched<QList<std::shared_ptr<Ct>>>::failure(rows.error());
    return Fetched<QList<std::shared_ptr<Ct>>>::found(castList(rows.value()));
}

// Unlike the payway totals, this returns single rows, limits them to this device and to one payway
// type, and does not leave out rows already linked to a pos_tran_detail.
Fetched<QList<std::shared_ptr<Ct>>> Ct::fetchCtForCloseCashRegisterPosTranMasterMap(std::optional<qint64> posTranMasterMap)
{
    const Globals& g = Globals::sharedSingletonInstance();
    const QString register_ = GlobalsRetail::cashRegisterCode();
    if (!posTranMasterMap || *posTranMasterMap == 0 || g.storeCode().isEmpty() || g.pda().isEmpty()
        || register_.isEmpty())
        return Fetched<QList<std::shared_ptr<Ct>>>::found({});
    // The payway type is bound first since its placeholder is in the join; the shared condition is
    // appended last and has no placeholders, so it does not shift the others.
    return DatabaseConnection::forCurrentThread().fetchAs<Ct>(
        QStringLiteral("select ct.* from ct inner join payway on (payway.code = ct.payway and payway.type = ?) "
                       "where ct.store = ? and ct.pda = ? and ct.cash_register = ? and ct.canceled = ? "
                       "and ct.map_tran_pos = ? and ")
            + countsInRegisterCondition(),
        {1, g.storeCode(), g.pda(), register_, 0, *posTranMasterMap});
}

// Makes a separate record and leaves the source unchanged. Nothing is written here; saving the
// copy is up to the caller.
std::shared_ptr<CtTemp> CtTemp::copyOf(const Ct& row)
{
    auto copy = CtTemp::create();
    copy->copyAllFromModel(row);
    copy->prepareInsert();
    return copy;
}

// The way back from copyOf. It does not remove the ct_temp row, so the caller has to deal with
// both tables when a document is finished.
std::shared_ptr<Ct> CtTemp::finishedCopy() const
{
    auto copy = Ct::create();
    copy->copyAllFromModel(*this);
    copy->prepareInsert();
    return copy;
}

// Reads a document's unfinished payments in line order. Map, pda and line form the key, so no two
// rows share a line and the order is fixed.
Fetched<QList<std::shared_ptr<CtTemp>>> CtTemp::fetchForMapAndPda(std::optional<qint64> map, const QString& pda)
{
    if (!hasDocumentKey(map, pda))
        return Fetched<QList<std::shared_ptr<CtTemp>>>::found({});
    return DatabaseConnection::forCurrentThread().fetchAs<CtTemp>(
        QStringLiteral("SELECT * FROM ct_temp WHERE map = ? AND pda = ? ORDER BY line"), {*map, pda});
}
