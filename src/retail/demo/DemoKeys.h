#pragma once

#include <QDateTime>
#include <QStringList>

// The key of a demo record dated `when`, free in every one of `tables`: just after midnight the day's
// made-up times can meet on one millisecond, and two demo documents must never share a key.
qint64 demoKeyAt(const QDateTime& when, const QStringList& tables);

// A document's key: free among finished and parked documents alike.
inline qint64 demoDocumentKeyAt(const QDateTime& when)
{
    return demoKeyAt(when, {QStringLiteral("dt"), QStringLiteral("dt_temp")});
}
