/*
 * Fills in new register openings, marks them closed and looks up the open and the recently closed
 * ones of this device's register. A new opening has `closed` 0, and closing sets `closed` and
 * `finish` together; the test and the lookup for an open register check both. The lookups share
 * one set of conditions on store, device and register. The search for a closing that awaits its
 * signature takes the newest closure and tests it against the register's settings.
 */
#include "retail/shared/PosTranMaster.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "db/DatedRecords.h"
#include "db/RecordQuery.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/RecordCopy.h"

TAMEIO_DEFINE_RECORD(PosTranMaster, {.table = "pos_tran_master",
                                     .primaryKey = {"map", "pda"},
                                     .notNull = {"map", "pda", "store", "cash_register", "iuser", "start", "closed",
                                                 "curdate"},
                                     .logModelClass = &PosTranMasterLog::staticRecordClass,
                                     .datedColumns = {"start", "finish"}})
TAMEIO_DATED_RECORD(PosTranMaster)
TAMEIO_DEFINE_RECORD(PosTranMasterLog, {.table = "pos_tran_master_log",
                                        .primaryKey = {"log_id"},
                                        .notNull = {"map", "pda", "store", "cash_register", "iuser", "start",
                                                    "closed", "curdate"}})

namespace {

// The conditions shared by the device's opening lookups; false when the session has no store, device or
// register, so that no lookup runs on an empty key.
bool deviceRegisterQuery(RecordQuery& q, const QString& storeCode = {})
{
    const Globals& g = Globals::sharedSingletonInstance();
    const QString register_ = GlobalsDelegateObject::cashRegisterCode();
    // A store given by the caller replaces the session's; device and register come from the
    // session in either case.
    const QString store = storeCode.isEmpty() ? g.storeCode() : storeCode;
    if (store.isEmpty() || g.pda().isEmpty() || register_.isEmpty())
        return false;
    q.where(QStringLiteral("pos_tran_master.store"), QStringLiteral("="), store)
        .where(QStringLiteral("pos_tran_master.pda"), QStringLiteral("="), g.pda())
        .where(QStringLiteral("pos_tran_master.cash_register"), QStringLiteral("="), register_);
    return true;
}

} // namespace

void PosTranMaster::applyDefaultValues()
{
    // The general defaults come first, so that the values below win. `store`, `iuser` and `start`
    // are required columns too and are not set by the lines below.
    PersistentRecord::applyDefaultValues();
    setMap(GlobalMethods::keydate());
    const QString register_ = GlobalsDelegateObject::cashRegisterCode();
    setCash_register(register_.isEmpty() ? QString() : register_);
    setClosed(0);
    setStatus(1);
    setHas_sign(0);
    prepareInsert();
}

Fetched<std::shared_ptr<PosTranMaster>> PosTranMaster::initWithMapAndPda(std::optional<qint64> map, const QString& pda)
{
    // An incomplete key is answered as found with nullptr, not as a failure. Callers need both
    // tests: failed() for the read, then null for the record.
    if (!map || *map == 0 || pda.isEmpty())
        return Fetched<std::shared_ptr<PosTranMaster>>::found(nullptr);
    return fetchWithKey({*map, pda});
}

bool PosTranMaster::isOpened() const
{
    // A missing `closed` counts as 0, but a record without a register or a start time is not open,
    // whatever `closed` says.
    return map().has_value() && !cash_register().isEmpty() && start().isValid() && !finish().isValid()
        && closed().value_or(0) == 0;
}

void PosTranMaster::preparePosTranMasterToClose()
{
    // This method changes the record and does not save it. Either `finish` or `closed` alone would
    // end isOpened(); setting both keeps the stored row consistent for the lookups, which filter
    // on these columns.
    prepareUpdate();
    setFinish(GlobalMethods::now());
    setClosed(1);
}

std::shared_ptr<PosTranMaster> PosTranMaster::copy() const
{
    return copyOfRecord(*this);
}

Fetched<std::shared_ptr<PosTranMaster>> PosTranMaster::fetchOpenedStorePosTranMaster(const QString& store)
{
    RecordQuery q = RecordQuery::initWithModel<PosTranMaster>();
    if (!deviceRegisterQuery(q, store))
        return Fetched<std::shared_ptr<PosTranMaster>>::found(nullptr);
    // Should several openings be unfinished, the one started last is taken, with `map` deciding
    // between equal start times.
    q.where(QStringLiteral("pos_tran_master.closed"), QStringLiteral("="), 0)
        .where(QStringLiteral("pos_tran_master.finish"), QStringLiteral("="), RecordQuery::nullMarker())
        .orderByMoment(QStringLiteral("pos_tran_master.start"), Qt::DescendingOrder, QStringLiteral("pos_tran_master.map"))
        .limit(1);
    const auto rows = q.fetchAs<PosTranMaster>();
    if (rows.failed())
        return Fetched<std::shared_ptr<PosTranMaster>>::failure(rows.error());
    return Fetched<std::shared_ptr<PosTranMaster>>::found(rows.value().isEmpty() ? nullptr : rows.value().first());
}

Fetched<QList<std::shared_ptr<PosTranMaster>>> PosTranMaster::fetchLastClosedStorePosTranMaster()
{
    RecordQuery q = RecordQuery::initWithModel<PosTranMaster>();
    if (!deviceRegisterQuery(q))
        return Fetched<QList<std::shared_ptr<PosTranMaster>>>::found({});
    // The newest closures come first, ordered by `curdate` and then `map`, five at most.
    // fetchClosingAwaitingSignature() relies on this order when it takes the first one.
    q.where(QStringLiteral("pos_tran_master.closed"), QStringLiteral("="), 1)
        .orderByMoment(QStringLiteral("pos_tran_master.curdate"), Qt::DescendingOrder, QStringLiteral("pos_tran_master.map"))
        .limit(5);
    return q.fetchAs<PosTranMaster>();
}

bool PosTranMaster::isAwaitingSignature() const
{
    // A missing `has_sign` counts as not signed, while a missing `closed` counts as not closed.
    if (closed().value_or(0) != 1 || has_sign().value_or(0) == 1)
        return false;
    // The settings are those of the device's current register, not of this record's
    // `cash_register`, so the answer fits openings of that register. Without settings no signature
    // is awaited.
    const auto settings = PosPerStore::globalPosPerStore();
    return settings && settings->close_cr_req_sign() == 1;
}

Fetched<std::shared_ptr<PosTranMaster>> PosTranMaster::fetchClosingAwaitingSignature()
{
    const auto closures = fetchLastClosedStorePosTranMaster();
    if (closures.failed())
        return Fetched<std::shared_ptr<PosTranMaster>>::failure(closures.error());
    const auto& list = closures.value();
    // Only the newest closure is tested. If it is signed, an older unsigned one among the five is
    // not reported.
    if (list.isEmpty() || !list.first()->isAwaitingSignature())
        return Fetched<std::shared_ptr<PosTranMaster>>::found(nullptr);
    return Fetched<std::shared_ptr<PosTranMaster>>::found(list.first());
}
