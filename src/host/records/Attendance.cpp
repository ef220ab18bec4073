/*
 * Starts cashier shifts and finds the open ones in the `attendance` table. A shift gets its `map`
 * and type as in-memory defaults; `insertAttendanceWithError` then adds `attid` and `start` and
 * saves it. From then on `attid` marks a started shift: both `isOpened` and the fetch need it set
 * and `finish` unset.
 */
#include "records/Attendance.h"

#include "core/GlobalMethods.h"
#include "db/DatedRecords.h"
#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(Attendance, {.table = "attendance",
                                  .primaryKey = {"map", "pda"},
                                  .notNull = {"map", "pda", "type", "store", "iuser"},
                                  .datedColumns = {"start", "finish"}})
TAMEIO_DATED_RECORD(Attendance)

void Attendance::applyDefaultValues()
{
    // The base defaults run first, so the `map` and type set below are the ones that stand.
    PersistentRecord::applyDefaultValues();
    setMap(GlobalMethods::keydate());
    setType(CashierType);
}

bool Attendance::isOpened() const
{
    // A shift holding only its defaults has no `attid` yet, so it does not count as open.
    return attid().has_value() && start().isValid() && !finish().isValid();
}

bool Attendance::insertAttendanceWithError(const std::shared_ptr<Attendance>& attendance, Error* error)
{
    if (!attendance) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound")));
        return false;
    }
    // Kept as raw column values, so that a column that was null can go back to null.
    const QVariant oldAttid = attendance->columnValue(QStringLiteral("attid"));
    const QVariant oldStart = attendance->columnValue(QStringLiteral("start"));
    // Only missing values are filled in: an `attid` or valid `start` set by the caller is stored
    // as it is.
    if (!attendance->attid())
        attendance->setAttid(GlobalMethods::keydate());
    if (!attendance->start().isValid())
        attendance->setStart(GlobalMethods::now());
    attendance->prepareInsert();
    if (attendance->save(error))
        return true;
    // Without this a shift that failed to save would still hold an `attid` and a `start`, and
    // `isOpened` would report it as open.
    attendance->setColumnValue(QStringLiteral("attid"), oldAttid);
    attendance->setColumnValue(QStringLiteral("start"), oldStart);
    return false;
}

QList<std::shared_ptr<Attendance>> Attendance::fetchAttendancesForTypeForIuserAndStore(qint64 type,
                                                                                       const QString& iuser,
                                                                                       const QString& store)
{
    // The two empty arguments differ: an empty store finds nothing, while an empty user drops the
    // user condition and finds the shifts of all users.
    if (store.isEmpty())
        return {};
    RecordQuery q = RecordQuery::initWithModel<Attendance>();
    q.where(QStringLiteral("type"), QStringLiteral("="), type)
        .where(QStringLiteral("store"), QStringLiteral("="), store)
        .where(QStringLiteral("attid"), QStringLiteral("IS NOT"), RecordQuery::nullMarker())
        .where(QStringLiteral("finish"), QStringLiteral("="), RecordQuery::nullMarker());
    if (!iuser.isEmpty())
        q.where(QStringLiteral("iuser"), QStringLiteral("="), iuser);
    return q.orderByMoment(QStringLiteral("start"), Qt::DescendingOrder).queryAs<Attendance>();
}
