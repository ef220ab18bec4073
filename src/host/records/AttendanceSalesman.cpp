/*
 * Fills in a new salesman attendance and lists the unfinished ones of the logged-in store. Unlike
 * a cashier shift, the attendance gets its `start` with its defaults, before any save. It stays in
 * the active list for as long as its stored `finish` is null.
 */
#include "records/AttendanceSalesman.h"

#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "db/DatedRecords.h"
#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(AttendanceSalesman, {.table = "attendance_salesman",
                                          .primaryKey = {"map", "pda"},
                                          .notNull = {"map", "pda", "store", "iuser"},
                                          .datedColumns = {"start", "finish"}})
TAMEIO_DATED_RECORD(AttendanceSalesman)

void AttendanceSalesman::applyDefaultValues()
{
    // Runs before the setters below, so that their values replace what the base may have set.
    PersistentRecord::applyDefaultValues();
    setMap(GlobalMethods::keydate());
    setStart(GlobalMethods::now());
    setChange_allowed(1);
}

QList<std::shared_ptr<AttendanceSalesman>> AttendanceSalesman::fetchActiveAttendanceSalesman()
{
    // With no store code there is no counter to list, so the answer is empty and no query is run.
    const QString store = Globals::sharedSingletonInstance().storeCode();
    if (store.isEmpty())
        return {};
    return RecordQuery::initWithModel<AttendanceSalesman>()
        .where(QStringLiteral("store"), QStringLiteral("="), store)
        .where(QStringLiteral("finish"), QStringLiteral("="), RecordQuery::nullMarker())
        .orderByMoment(QStringLiteral("start"), Qt::AscendingOrder, QStringLiteral("map"))
        .queryAs<AttendanceSalesman>();
}
