#include "retail/shared/DocumentClock.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "db/PersistentRecord.h"
#include "db/StoredMomentOrder.h"
#include "records/Document.h"
#include "records/Dt.h"

#include <QDebug>
#include <QMutex>

namespace {

struct ClockState {
    QMutex mutex;
    QDateTime newest;
    QString confirmedBy;
    // The newest moment the confirmation was given for, and the clock's latest moment it covers (its own,
    // then each document issued under it).
    QDateTime confirmedFor;
    QDateTime confirmedAt;
    // The last read of the newest record failed: every dated record is held, asking the read again.
    bool readFailed = false;
    Error readError;
};

ClockState& state()
{
    static ClockState s;
    return s;
}

QString shown(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// A date as the database keeps it ("yyyy-MM-dd HH:mm:ss.zzz", older rows without the milliseconds).
QDateTime storedMoment(const QString& text)
{
    for (const QString& f : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime d = QDateTime::fromString(text.trimmed(), f);
        // In the hour an autumn change repeats, its first pass: what the second pass wrote never reads as
        // ahead of the clock.
        if (d.isValid())
            return DateTimeMethods::localMoment(d.date(), d.time());
    }
    return QDateTime();
}

QString kept(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void forgetKeptConfirmation()
{
    for (const QString& key : {DocumentClock::ConfirmedNewestKey, DocumentClock::ConfirmedByKey,
                               DocumentClock::ConfirmedAtKey})
        SettingsBundle::removeSettingsValueForKey(key);
}

void keepConfirmation(const QString& by, const QDateTime& forNewest, const QDateTime& at)
{
    Error error;
    if (!SettingsBundle::writeToSettingsValueForKey(kept(forNewest), DocumentClock::ConfirmedNewestKey, &error)
        || !SettingsBundle::writeToSettingsValueForKey(by, DocumentClock::ConfirmedByKey, &error)
        || !SettingsBundle::writeToSettingsValueForKey(kept(at), DocumentClock::ConfirmedAtKey, &error))
        qWarning().noquote() << "the clock's confirmation was not kept; it holds until the application ends:"
                             << error.errorMessage();
}

// The latest opening or closing of the device's register: a dated record as a document is.
QDateTime newestRegisterMoment(const QString& pda, Error* error)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT MAX(%1) AS opened, MAX(%2) AS closed FROM pos_tran_master WHERE pda = ?")
            .arg(StoredMomentOrder::of(QStringLiteral("start")), StoredMomentOrder::of(QStringLiteral("finish"))),
        {pda}, error);
    if (rows.isEmpty())
        return QDateTime();
    const QDateTime opened = storedMoment(rows.first().value(QStringLiteral("opened")).toString());
    const QDateTime closed = storedMoment(rows.first().value(QStringLiteral("closed")).toString());
    return !closed.isValid() || (opened.isValid() && opened > closed) ? opened : closed;
}

// The newest moment the guard let through, kept with the records it dated (null: none kept yet).
Fetched<std::optional<QDateTime>> keptNewestMoment(DatabaseConnection& db, const QString& pda)
{
    Error error;
    const Rows rows = db.query(QStringLiteral("SELECT moment FROM clock_newest_record WHERE pda = ?"), {pda}, &error);
    if (error)
        return Fetched<std::optional<QDateTime>>::failure(error);
    if (rows.isEmpty() || rows.first().value(QStringLiteral("moment")).isNull())
        return Fetched<std::optional<QDateTime>>::found(std::nullopt);
    return Fetched<std::optional<QDateTime>>::found(
        QDateTime::fromMSecsSinceEpoch(rows.first().value(QStringLiteral("moment")).toLongLong()));
}

// Nothing kept yet (a database of an earlier build): the newest dated value of the device's rows of every
// class whose rows the clock dates, as the classes name them. Once, until the first moment is kept.
Fetched<QDateTime> newestOfEveryDatedClass(DatabaseConnection& db, const QString& pda)
{
    QDateTime newest;
    for (const RecordClass* cls : DatedRecords::enlistedClasses()) {
        if (cls->datedColumns.isEmpty())
            continue;
        const QStringList columns = db.columnsOfTable(cls->table);
        // A class whose rows are not the device's own (no device column) is dated with the rows it belongs to.
        if (!columns.contains(QStringLiteral("pda")))
            continue;
        for (const QString& column : cls->datedColumns) {
            if (!columns.contains(column))
                continue;
            Error error;
            const Rows rows = db.query(QStringLiteral("SELECT MAX(%1) AS newest FROM \"%2\" WHERE pda = ?")
                                           .arg(StoredMomentOrder::of(QStringLiteral("\"%1\"").arg(column)), cls->table),
                                       {pda}, &error);
            if (error)
                return Fetched<QDateTime>::failure(error);
            const QDateTime moment =
                rows.isEmpty() ? QDateTime() : storedMoment(rows.first().value(QStringLiteral("newest")).toString());
            if (moment.isValid() && (!newest.isValid() || moment > newest))
                newest = moment;
        }
    }
    return Fetched<QDateTime>::found(newest);
}

// Keeps `moment` as the newest the guard knows when it is later than the one kept (moments compared as
// numbers, never as local texts).
bool keepNewestMoment(DatabaseConnection& db, const QDateTime& moment, Error* error)
{
    return db.execute(QStringLiteral("INSERT INTO clock_newest_record (pda, moment) VALUES (?, ?) "
                                     "ON CONFLICT (pda) DO UPDATE SET moment = excluded.moment "
                                     "WHERE excluded.moment > clock_newest_record.moment"),
                      {Globals::sharedSingletonInstance().pda(), moment.toMSecsSinceEpoch()}, error)
        >= 0;
}

QDateTime momentOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QDateTime();
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : storedMoment(value.toString());
}

// The opening a record of a register belongs to, as stored (in this transaction too).
Fetched<QDateTime> openingMoment(DatabaseConnection& db, const QVariant& map, const QString& pda)
{
    Error error;
    const Rows rows = db.query(QStringLiteral("SELECT start FROM pos_tran_master WHERE map = ? AND pda = ?"), {map, pda},
                               &error);
    if (error)
        return Fetched<QDateTime>::failure(error);
    return Fetched<QDateTime>::found(rows.isEmpty() ? QDateTime()
                                                    : storedMoment(rows.first().value(QStringLiteral("start")).toString()));
}

// Dated before the moment it follows by a whole second or more.
bool isBefore(const QDateTime& moment, const QDateTime& follows)
{
    return moment.isValid() && follows.isValid() && moment.secsTo(follows) >= 1;
}

Error beforeOpeningError(const QString& key, const QDateTime& moment, const QDateTime& opening)
{
    return Error::errorWithTranslationKey(key).withArguments({shown(moment), shown(opening)});
}

} // namespace

// The newest moment is the latest of the newest document, the register's latest opening or closing, and the
// moment the guard kept with every dated record it let through (payment rows, cash movements, shifts,
// salesmen's attendances, goods receipts): a restart after any of them knows it.
Fetched<QDateTime> DocumentClock::fetchNewestRecord()
{
    const QString pda = Globals::sharedSingletonInstance().pda();
    Error e;
    // Two walks back per store on the (store, pda, curdate) index, whatever the number of documents: the
    // greatest text lies on the newest day, and on that day a 'T' sorts after every blank, so the newest
    // moment is that text or the greatest text before the day's 'T'. A handwritten document carries the
    // date of its paper, not the clock's.
    const QString ofStore = QStringLiteral("SELECT dt.curdate FROM dt WHERE dt.store = tops.code AND dt.pda = ? "
                                           "AND dt.doccode NOT IN (SELECT code FROM document WHERE handwritten = 1) ");
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("WITH tops AS (SELECT tops.code, (%1ORDER BY dt.curdate DESC LIMIT 1) AS top "
                       "FROM (SELECT code FROM store UNION SELECT ?) tops) "
                       "SELECT MAX(%2) AS newest FROM (SELECT top AS newest FROM tops UNION ALL "
                       "SELECT (%1AND dt.curdate < substr(tops.top, 1, 10) || 'T' ORDER BY dt.curdate DESC LIMIT 1) "
                       "FROM tops)")
            .arg(ofStore, StoredMomentOrder::of(QStringLiteral("newest"))),
        {pda, Globals::sharedSingletonInstance().storeCode(), pda}, &e);
    if (e)
        return Fetched<QDateTime>::failure(e);
    QDateTime newest = rows.isEmpty() ? QDateTime() : storedMoment(rows.first().value(QStringLiteral("newest")).toString());
    const QDateTime registerMoment = newestRegisterMoment(pda, &e);
    if (e)
        return Fetched<QDateTime>::failure(e);
    if (registerMoment.isValid() && (!newest.isValid() || registerMoment > newest))
        newest = registerMoment;
    // Every other dated class (payment rows, cash movements, shifts, goods receipts): the moment kept as the
    // guard let them through, or, before any was kept, their own newest rows.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const Fetched<std::optional<QDateTime>> kept = keptNewestMoment(db, pda);
    if (kept.failed())
        return Fetched<QDateTime>::failure(kept.error());
    QDateTime others;
    if (kept.value()) {
        others = *kept.value();
    } else {
        const Fetched<QDateTime> scanned = newestOfEveryDatedClass(db, pda);
        if (scanned.failed())
            return scanned;
        others = scanned.value();
    }
    if (others.isValid() && (!newest.isValid() || others > newest))
        newest = others;
    return Fetched<QDateTime>::found(newest);
}

bool DocumentClock::readNewestDocumentWithError(Error* error)
{
    DatedRecords::installGuard(&DocumentClock::mayWriteDatedRecord);
    const Fetched<QDateTime> read = fetchNewestRecord();
    if (read.failed()) {
        // Not "no record yet": nothing dated is written until a read succeeds.
        QMutexLocker lock(&state().mutex);
        state().readFailed = true;
        state().readError = read.error();
        setError(error, read.error());
        return false;
    }
    const QDateTime newest = read.value();
    // Kept from now on, so that the next start need not look through every dated class again.
    Error keptError;
    if (newest.isValid() && !keepNewestMoment(DatabaseConnection::forCurrentThread(), newest, &keptError))
        qWarning().noquote() << "the newest dated moment was not kept; the next start reads it again:"
                             << keptError.errorMessage() << keptError.detail();
    {
        QMutexLocker lock(&state().mutex);
        state().readFailed = false;
        state().readError = Error();
        state().newest = newest;
        state().confirmedBy.clear();
        state().confirmedFor = QDateTime();
        state().confirmedAt = QDateTime();
    }
    // A confirmation kept for this very moment holds again; one for another moment, or once the clock is
    // right, is spent.
    const QDateTime keptFor = storedMoment(SettingsBundle::readFromSettingsValueForKey(ConfirmedNewestKey).toString());
    if (keptFor.isValid()) {
        const QString by = SettingsBundle::readFromSettingsValueForKey(ConfirmedByKey).toString();
        const QDateTime at = storedMoment(SettingsBundle::readFromSettingsValueForKey(ConfirmedAtKey).toString());
        // The same moment as its wall-clock text: the kept text reads the repeated autumn hour as its first
        // pass, the newest moment may be of its second.
        if (kept(keptFor) == kept(newest) && isBehind() && !by.isEmpty() && at.isValid()) {
            QMutexLocker lock(&state().mutex);
            state().confirmedBy = by;
            state().confirmedFor = newest;
            state().confirmedAt = at;
        } else {
            forgetKeptConfirmation();
        }
    }
    if (isNumberingHeld())
        qWarning().noquote() << "the clock reads" << shown(GlobalMethods::now()) << "before the newest document of"
                             << shown(newest) << "- numbering is held until the clock is right or a manager confirms it";
    return true;
}

QDateTime DocumentClock::newestDocument()
{
    QMutexLocker lock(&state().mutex);
    return state().newest;
}

void DocumentClock::noteIssued(const QDateTime& issued)
{
    if (!issued.isValid())
        return;
    QString by;
    QDateTime forNewest;
    {
        QMutexLocker lock(&state().mutex);
        if (!state().newest.isValid() || issued > state().newest)
            state().newest = issued;
        // Issued under a confirmation: a clock set back before this moment is held again, also after a restart.
        if (state().confirmedBy.isEmpty() || issued <= state().confirmedAt)
            return;
        state().confirmedAt = issued;
        by = state().confirmedBy;
        forNewest = state().confirmedFor;
    }
    keepConfirmation(by, forNewest, issued);
}

void DocumentClock::reset()
{
    QMutexLocker lock(&state().mutex);
    state().newest = QDateTime();
    state().confirmedBy.clear();
    state().confirmedFor = QDateTime();
    state().confirmedAt = QDateTime();
    state().readFailed = false;
    state().readError = Error();
}

bool DocumentClock::isBehind()
{
    const QDateTime newest = newestDocument();
    return newest.isValid() && GlobalMethods::now().secsTo(newest) > ToleranceSeconds;
}

bool DocumentClock::isNumberingHeld()
{
    if (!isBehind())
        return false;
    const QDateTime now = GlobalMethods::now();
    QMutexLocker lock(&state().mutex);
    const ClockState& s = state();
    return s.confirmedBy.isEmpty() || s.confirmedFor != s.newest || now.secsTo(s.confirmedAt) > ToleranceSeconds;
}

void DocumentClock::confirmByManager(const QString& iuser)
{
    qWarning().noquote() << "manager" << iuser << "confirmed the clock at" << shown(GlobalMethods::now())
                         << "although the newest document is of" << shown(newestDocument());
    const QDateTime now = GlobalMethods::now();
    QDateTime newest;
    {
        QMutexLocker lock(&state().mutex);
        state().confirmedBy = iuser;
        state().confirmedFor = newest = state().newest;
        state().confirmedAt = now;
    }
    keepConfirmation(iuser, newest, now);
}

bool DocumentClock::mayConfirm(const QString& iuser)
{
    // Unread, the right is not assumed.
    const auto right = fetchMayConfirm(iuser);
    return !right.failed() && right.value();
}

Fetched<bool> DocumentClock::fetchMayConfirm(const QString& iuser)
{
    if (iuser.isEmpty())
        return Fetched<bool>::found(false);
    const auto rows = DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("SELECT edit_document_sequence FROM iuser WHERE code = ?"), {iuser});
    if (rows.failed())
        return Fetched<bool>::failure(rows.failureAs(QStringLiteral("alertMessageClockConfirmRightUnread")));
    return Fetched<bool>::found(!rows.value().isEmpty()
                                && rows.value().first().value(QStringLiteral("edit_document_sequence")).toInt() == 1);
}

bool DocumentClock::mayIssueWithError(const std::shared_ptr<Dt>& header, Error* error)
{
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || document->isHandwritten())
        return true;
    return mayDateRecordWithError(error);
}

bool DocumentClock::mayDateRecordWithError(Error* error)
{
    bool failed = false;
    {
        QMutexLocker lock(&state().mutex);
        failed = state().readFailed;
    }
    // The newest record unknown is no record: asked again, and refused while it cannot be read.
    if (failed && !readNewestDocumentWithError(error))
        return false;
    if (!isNumberingHeld())
        return true;
    setError(error, heldError());
    return false;
}

bool DocumentClock::mayReportDocument(std::optional<qint64> map, const QString& pda)
{
    if (mayDateRecordWithError())
        return true;
    {
        QMutexLocker lock(&state().mutex);
        if (state().readFailed)
            return false;
    }
    // Held: a document the clock has already passed is reported dated after it.
    Error error;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT curdate FROM dt WHERE map = ? AND pda = ?"), {map ? QVariant(*map) : QVariant(), pda},
        &error);
    const auto issued = Fetched<QDateTime>::from(
        rows.isEmpty() ? QDateTime() : storedMoment(rows.first().value(QStringLiteral("curdate")).toString()), error);
    return !issued.failed() && issued.value().isValid()
        && GlobalMethods::now().secsTo(issued.value()) <= ToleranceSeconds;
}

Fetched<int> DocumentClock::fetchWaitingReports()
{
    if (!isNumberingHeld())
        return Fetched<int>::found(0);
    // The resend's own condition (mydata_document_trace_unsent), for documents the clock has not passed:
    // each date compared as the resend compares it (mayReportDocument), a moment, never as local text.
    const QDateTime passed = GlobalMethods::now().addSecs(ToleranceSeconds);
    int waiting = 0;
    Error error;
    const bool read = DatabaseConnection::forCurrentThread().forEachRow(
        QStringLiteral("SELECT dt.curdate FROM mydata_document_trace t JOIN dt ON dt.map = t.map AND dt.pda = t.pda "
                       "WHERE t.status <> 1 AND t.status <> 2 AND ifnull(t.canceled, '') <> 1 "
                       "AND ifnull(t.send_data, '') <> ''"),
        {},
        [&](const QVariantList& row) {
            const QDateTime issued = storedMoment(row.value(0).toString());
            if (issued.isValid() && issued > passed)
                ++waiting;
        },
        &error);
    return read ? Fetched<int>::found(waiting) : Fetched<int>::failure(error);
}

bool DocumentClock::mayWriteDatedRecord(DatabaseConnection& db, const PersistentRecord& record,
                                        const QList<QDateTime>& dates, Error* error)
{
    if (!mayDateRecordWithError(error))
        return false;
    const QString table = record.recordClass().table;
    if (table == QLatin1String("pos_tran_master")) {
        const QDateTime opened = momentOf(record.columnValue(QStringLiteral("start")));
        const QDateTime closed = momentOf(record.columnValue(QStringLiteral("finish")));
        if (isBefore(closed, opened)) {
            setError(error, beforeOpeningError(QStringLiteral("alertMessageClosingBeforeOpening"), closed, opened));
            return false;
        }
    } else if (table == QLatin1String("ct") && record.columnValue(QStringLiteral("from_document")).toInt() == 0
               && !record.columnValue(QStringLiteral("map_tran_pos")).isNull()) {
        // A cash movement counts in its register's opening: never dated before it.
        const Fetched<QDateTime> opening = openingMoment(db, record.columnValue(QStringLiteral("map_tran_pos")),
                                                         record.columnValue(QStringLiteral("pda")).toString());
        if (!opening.succeeded(error))
            return false;
        const QDateTime moved = momentOf(record.columnValue(QStringLiteral("curdate")));
        if (isBefore(moved, opening.value())) {
            setError(error, beforeOpeningError(QStringLiteral("alertMessageCashBeforeOpening"), moved, opening.value()));
            return false;
        }
    }
    // What the clock dates moves the newest moment; a date ahead of the clock (a copy, a typing) does not
    // hold the clock back until then.
    QDateTime latest;
    for (const QDateTime& d : dates)
        latest = latest.isValid() && latest >= d ? latest : d;
    const QDateTime now = GlobalMethods::now();
    if (latest > now)
        latest = now;
    const QDateTime newest = newestDocument();
    if (latest.isValid() && (!newest.isValid() || latest > newest)) {
        // Kept with the record itself: a restart knows it whatever class the record is of.
        if (!keepNewestMoment(db, latest, error))
            return false;
        db.afterCommit([latest] { noteIssued(latest); });
    }
    return true;
}

QString DocumentClock::behindMessage(const QString& key)
{
    return Language::translate(key)
        .arg(shown(GlobalMethods::now()), shown(newestDocument()));
}

Error DocumentClock::heldError()
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageClockBehind"))
        .withArguments({shown(GlobalMethods::now()), shown(newestDocument())});
}
