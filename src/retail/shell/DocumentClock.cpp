#include "retail/shell/DocumentClock.h"

#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"

#include <QDebug>
#include <QMutex>

namespace {

struct ClockState {
    QMutex mutex;
    QDateTime newest;
    QString confirmedBy;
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
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

} // namespace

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
    const QDateTime newest = rows.isEmpty() ? QDateTime() : storedMoment(rows.first().value(QStringLiteral("newest")).toString());
    {
        QMutexLocker lock(&state().mutex);
        state().newest = newest;
        state().confirmedBy.clear();
    }
    if (isBehind())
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
    QMutexLocker lock(&state().mutex);
    if (issued.isValid() && (!state().newest.isValid() || issued > state().newest))
        state().newest = issued;
}

void DocumentClock::reset()
{
    QMutexLocker lock(&state().mutex);
    state().newest = QDateTime();
    state().confirmedBy.clear();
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
    QMutexLocker lock(&state().mutex);
    return state().confirmedBy.isEmpty();
}

void DocumentClock::confirmByManager(const QString& iuser)
{
    qWarning().noquote() << "manager" << iuser << "confirmed the clock at" << shown(GlobalMethods::now())
                         << "although the newest document is of" << shown(newestDocument());
    QMutexLocker lock(&state().mutex);
    state().confirmedBy = iuser;
}

bool DocumentClock::mayConfirm(const QString& iuser)
{
    if (iuser.isEmpty())
        return false;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT edit_document_sequence FROM iuser WHERE code = ?"), {iuser});
    return !rows.isEmpty() && rows.first().value(QStringLiteral("edit_document_sequence")).toInt() == 1;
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
