#pragma once

#include <QDateTime>
#include <QStringList>

// The key of a demo record dated `when`, free in every one of `tables`: just after midnight the day's
// made-up times can meet on one millisecond, and two demo documents must never share a key.
qint64 demoKeyAt(const QDateTime& when, const QStringList& tables);

// A document's or a cash movement's key: free among finished and parked documents and payment rows alike
// (a document's payments carry its key, a movement's row a key of its own).
inline qint64 demoDocumentKeyAt(const QDateTime& when)
{
    return demoKeyAt(when, {QStringLiteral("dt"), QStringLiteral("dt_temp"), QStringLiteral("ct")});
}
