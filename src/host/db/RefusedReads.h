#pragma once

#include <QString>

// Reads the database refuses on purpose, so that a test can prove that a caller takes a failed read for a
// refusal and not for "nothing there": the next reads whose statement text holds `fragment` fail as a statement
// SQLite will not run does, on every connection. Writes are never refused here.
namespace RefusedReads {
// `times` reads to refuse; a negative number refuses every one until `clear`.
void refuse(const QString& fragment, int times = 1);
// The same after the first `passed` such reads ran: a caller that reads twice fails on the second.
void refuseAfter(const QString& fragment, int passed, int times = 1);
void clear();
// Asked by each read before it runs: true (and one refusal used up) when this one is to fail.
bool takeRefusal(const QString& sql);
// How many reads were refused since the last `refuse` or `clear`: a test sees that its read was reached.
int refusedCount();
}
