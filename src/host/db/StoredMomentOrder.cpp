#include "db/StoredMomentOrder.h"

namespace {

// A bound as a stored text of the given separator. A first moment on a whole second drops its fraction: a
// text without milliseconds sorts before the same second with them.
QString boundText(const QDateTime& given, const QString& separator, bool lower)
{
    // An open end: the earliest or the latest moment a text can name.
    const QDateTime moment = given.isValid() ? given
        : lower                             ? QDateTime(QDate(1, 1, 1), QTime(0, 0))
                                            : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    const bool whole = lower && moment.time().msec() == 0;
    return moment.toString(QStringLiteral("yyyy-MM-dd") + separator
                           + (whole ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm:ss.zzz")));
}

} // namespace

QString StoredMomentOrder::of(const QString& column)
{
    return QStringLiteral("replace(%1, 'T', ' ')").arg(column);
}

QString StoredMomentOrder::between(const QString& column)
{
    // Each range keeps to its own form: a 'T' text of the first day sorts after every blank bound of that day,
    // and a blank text of the last day before every 'T' bound, whatever their times.
    return QStringLiteral("(%1 BETWEEN ? AND ? AND substr(%1, 11, 1) <> 'T' OR %1 BETWEEN ? AND ? AND substr(%1, 11, 1) = 'T')")
        .arg(column);
}

QVariantList StoredMomentOrder::betweenValues(const QDateTime& from, const QDateTime& to)
{
    const QString blank = QStringLiteral(" ");
    const QString t = QStringLiteral("'T'");
    return {boundText(from, blank, true), boundText(to, blank, false), boundText(from, t, true),
            boundText(to, t, false)};
}
