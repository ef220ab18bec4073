#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What came back from one request: whether the back office answered at all (an HTTP status), the
// status and body, or why it could not be reached.
struct BackOfficeAnswer {
    bool reached = false;
    int httpStatus = 0;
    QByteArray body;
    QString failure;
    // The user's message when the answer was refused (too large, cut off); empty otherwise.
    Error failureError;
    // No complete answer within the time limit (the back office was reached but is slow, or silent).
    bool timedOut = false;
};

// The custom info key (value true) of a back-office error that came of a time-out rather than of an
// unreachable address: a screen may word the two apart.
inline const QString BackOfficeTimedOutInfoKey = QStringLiteral("backOfficeTimedOut");

// One synchronous HTTP exchange with the back office, usable from any thread with an event dispatcher
// (the main thread, a pool thread, the synchroniser): each call makes its own network manager and waits
// in a local event loop that ignores user input. The API key goes in the "X-Api-Key" header; redirects
// are not followed, so the key never travels to another address. An answer is read within the time limit
// and "BackOfficeMaxAnswerMegabytes" (BoundedReply); a larger or cut-off one is not reached.
class BackOfficeRequest {
public:
    static BackOfficeAnswer get(const QUrl& url, int timeoutMs);
    static BackOfficeAnswer postJson(const QUrl& url, const QByteArray& json, int timeoutMs);
};
