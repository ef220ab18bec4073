#include "db/StoredMomentOrder.h"

namespace {

// A bound as a stored text of the given separator. A first moment on a whole second drops its fraction: a
// text without milliseconds sorts before the same second with them.
QString boundText(const QDateTime& moment, const QString& separator, bool lower)
{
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
    return QStringLiteral("(%1 BETWEEN ? AND ? OR %1 BETWEEN ? AND ?)").arg(column);
}

QVariantList StoredMomentOrder::betweenValues(const QDateTime& from, const QDateTime& to)
{
    const QString blank = QStringLiteral(" ");
    const QString t = QStringLiteral("'T'");
    return {boundText(from, blank, true), boundText(to, blank, false), boundText(from, t, true),
            boundText(to, t, false)};
}
