/*
 * Decides whether the device may number and date new records, by comparing its clock with the
 * newest document or register moment known. readNewestDocumentWithError fills the shared state at
 * the start, noteIssued moves it forward, and isNumberingHeld judges it for the mayIssue and
 * mayDateRecord checks. A manager's confirmation lifts the hold; it lives in the state and is also
 * kept in the settings, from where the next start can restore it. The state is guarded by a mutex
 * that is not recursive, so methods that lock it must not be called while it is held.
 */
#include "retail/shell/DocumentClock.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/Dt.h"

#include <QDebug>
#include <QMutex>

namespace {

// A confirmation is the three confirmed fields together: who gave it, for which newest moment, and
// up to which clock time. An empty confirmedBy means there is none.
struct ClockState {
    QMutex mutex;
    QDateTime newest;
    QString confirmedBy;
    // The newest moment the confirmation was given for, and the clock's latest moment it covers (its own,
    // then each document issued under it).
    QDateTime confirmedFor;
    QDateTime confirmedAt;
};

// Created on first use and shared by all threads; its fields are read and written under its mutex.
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
    // The formats are tried in turn and the first that fits wins; text that fits none, an empty
    // one included, gives an invalid moment.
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

// Writes the first format storedMoment tries, with milliseconds, because a kept confirmation is
// restored only if its moment equals the newest one exactly.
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

// Writes the three settings in turn and stops at the first failure. A failure is only logged,
// since the confirmation in memory already counts.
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
    // Both maxima are taken over all openings of the device, so they may come from different rows.
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT MAX(start) AS opened, MAX(finish) AS closed FROM pos_tran_master WHERE pda = ?"), {pda},
        error);
    if (rows.isEmpty())
        return QDateTime();
    const QDateTime opened = storedMoment(rows.first().value(QStringLiteral("opened")).toString());
    const QDateTime closed = storedMoment(rows.first().value(QStringLiteral("closed")).toString());
    // The later of the two, or the one that exists. Opened today at 09:00 after a closing
    // yesterday at 21:00 gives 09:00; with neither, the result is invalid.
    return !closed.isValid() || (opened.isValid() && opened > closed) ? opened : closed;
}

} // namespace

// Sets the state from the database, then decides whether a kept confirmation still applies. On a
// database error it returns before touching the state, so what was known before stays.
bool DocumentClock::readNewestDocumentWithError(Error* error)
{
    const QString pda = Globals::sharedSingletonInstance().pda();
    Error e;
    // One walk back per store on the (store, pda, curdate) index, whatever the number of documents; a
    // handwritten document carries the date of its paper, not the clock's.
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT MAX(newest) AS newest FROM (SELECT (SELECT curdate FROM dt WHERE dt.store = s.code "
                       "AND dt.pda = ? AND dt.doccode NOT IN (SELECT code FROM document WHERE handwritten = 1) "
                       "ORDER BY dt.curdate DESC LIMIT 1) AS newest FROM (SELECT code FROM store UNION SELECT ?) s)"),
        {pda, Globals::sharedSingletonInstance().storeCode()}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    // MAX over no documents yields NULL, which becomes an invalid moment: a device without
    // documents has nothing to be behind.
    QDateTime newest = rows.isEmpty() ? QDateTime() : storedMoment(rows.first().value(QStringLiteral("newest")).toString());
    const QDateTime registerMoment = newestRegisterMoment(pda, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    if (registerMoment.isValid() && (!newest.isValid() || registerMoment > newest))
        newest = registerMoment;
    {
        // The old confirmation is dropped together with the old moment. The lock ends with this
        // block because isBehind below takes the same mutex.
        QMutexLocker lock(&state().mutex);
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
        // isBehind is asked before the lock is taken, as it locks for itself. If any part is
        // missing or does not fit, all three settings are removed.
        if (keptFor == newest && isBehind() && !by.isEmpty() && at.isValid()) {
            QMutexLocker lock(&state().mutex);
            state().confirmedBy = by;
            state().confirmedFor = keptFor;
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

// Moves the newest moment forward, never back, and stretches a confirmation in force to cover the
// document just issued.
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
        // With the newest at 12:00 and a confirmation at 10:00, a document issued at 10:20 moves
        // this to 10:20. A clock then set to 10:14 is 360 seconds behind it, over the tolerance of
        // 300, and numbering is held again.
        state().confirmedAt = issued;
        by = state().confirmedBy;
        forNewest = state().confirmedFor;
    }
    // The values were copied under the lock so that the settings are written after its release.
    keepConfirmation(by, forNewest, issued);
}

// Clears the memory only; a confirmation kept in the settings remains and is weighed again at the
// next read.
void DocumentClock::reset()
{
    QMutexLocker lock(&state().mutex);
    state().newest = QDateTime();
    state().confirmedBy.clear();
    state().confirmedFor = QDateTime();
    state().confirmedAt = QDateTime();
}

bool DocumentClock::isBehind()
{
    const QDateTime newest = newestDocument();
    // Exactly 300 seconds behind still passes, 301 does not. Without a newest moment the clock is
    // never behind.
    return newest.isValid() && GlobalMethods::now().secsTo(newest) > ToleranceSeconds;
}

bool DocumentClock::isNumberingHeld()
{
    if (!isBehind())
        return false;
    const QDateTime now = GlobalMethods::now();
    QMutexLocker lock(&state().mutex);
    const ClockState& s = state();
    // A confirmation lifts the hold only for the newest moment it was given for, and only while
    // the clock is not more than the tolerance before the latest time it covers.
    return s.confirmedBy.isEmpty() || s.confirmedFor != s.newest || now.secsTo(s.confirmedAt) > ToleranceSeconds;
}

// Ties the confirmation to the newest moment and the clock's time as they are now. The log line
// comes first because newestDocument locks the mutex itself.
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

// Reads the right from the user's row; an unknown user or any value but 1 means no.
// confirmByManager does not ask this, so its caller has to.
bool DocumentClock::mayConfirm(const QString& iuser)
{
    if (iuser.isEmpty())
        return false;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT edit_document_sequence FROM iuser WHERE code = ?"), {iuser});
    return !rows.isEmpty() && rows.first().value(QStringLiteral("edit_document_sequence")).toInt() == 1;
}

bool DocumentClock::mayIssueWithError(const std::shared_ptr<Dt>& header, Error* error)
{
    const auto document = header ? header->documentModel() : nullptr;
    // A handwritten document passes whatever the clock says, as its date is that of its paper; so
    // does a header without a document model.
    if (!document || document->isHandwritten())
        return true;
    return mayDateRecordWithError(error);
}

// The check for dated records in general; error is set only when the answer is no.
bool DocumentClock::mayDateRecordWithError(Error* error)
{
    if (!isNumberingHeld())
        return true;
    setError(error, heldError());
    return false;
}

// The translated text must take the clock's time as its first argument and the newest moment as
// its second; heldError passes them in the same order.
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
