#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

// Stored moments are local texts written with a 'T' or a blank between the date and the time, with or without
// milliseconds. As text, every 'T' of a day sorts after every blank of it; with the 'T' read as a blank, the
// texts sort as the moments they name. For SQL written by code: a column is a column name, never input.
namespace StoredMomentOrder {
// The SQL expression to order `column` by (e.g. "r.curdate").
QString of(const QString& column);
// "`column` lies between two moments" (both included) whichever form its texts took, each form compared on
// its own so that an index on the column still serves; bound with `betweenValues`.
QString between(const QString& column);
// An invalid `from` or `to` leaves that end open.
QVariantList betweenValues(const QDateTime& from, const QDateTime& to);
}
