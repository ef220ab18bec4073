#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkReply;

// How one exchange with a peer ended.
struct BoundedReplyResult {
    enum Outcome {
        Complete,     // the whole answer arrived (any HTTP status)
        TimedOut,     // no complete answer within the time limit
        TooLarge,     // more than the cap arrived (or was announced); reading stopped there
        Incomplete,   // the peer closed before the Content-Length it announced
        NetworkError, // no answer at all (refused, reset, TLS ...)
    };
    Outcome outcome = NetworkError;
    // The HTTP status, 0 when none arrived.
    int httpStatus = 0;
    // The answer, only when Complete.
    QByteArray body;
    // Why it failed, for the log (never holds a secret: no request header is quoted).
    QString failure;
    // For TooLarge and Incomplete, the user's message ("alertMessageAnswerTooLarge" with the cap in MB,
    // "alertMessageAnswerIncomplete"); empty otherwise (the caller words unreachable peers itself).
    Error error;

    bool isComplete() const { return outcome == Complete; }
};

// Reads the answer of any peer (back office, e-invoicing provider, print server, payment terminal)
// within a time limit and a size cap, so that a peer that sends without end or stops half-way can neither
// fill the memory nor pass for a good answer. Usable from any thread with an event dispatcher: waits in
// a local event loop that ignores user input.
class BoundedReply {
public:
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

    // Waits for `reply` (already sent, not yet read) for at most `timeoutMs`, reading as data arrives.
    // Past `maxBytes` (counted on what arrives, and checked against an announced Content-Length first)
    // the reply is aborted and the result is TooLarge. A close before the announced Content-Length is
    // Incomplete. The reply stays the caller's to delete.
    // Memory: for a GET at most 1 MB waits unread in Qt's network layer (setReadBufferSize). For a
    // request with a body (POST) Qt 6 does not keep to that limit, so the reply is also stopped as soon as
    // its download progress, reported on the reply's thread, passes the cap; Qt's network thread may have
    // read further by then, the more the busier the reply's thread is.
    static BoundedReplyResult read(QNetworkReply* reply, int timeoutMs, qint64 maxBytes = kDefaultMaxBytes);
    // The same without waiting: `done` runs once, on the reply's thread, when the answer has ended.
    static void readAsync(QNetworkReply* reply, int timeoutMs, qint64 maxBytes,
                          std::function<void(const BoundedReplyResult&)> done);
};
