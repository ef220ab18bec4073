#pragma once

#include "core/Error.h"
#include "sync/PeerRequest.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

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

// Sends one request to an HTTP peer (back office, e-invoicing provider, print server) and reads its answer
// within a time limit and a size cap, so that a peer that sends without end or stops half-way can neither
// fill the memory nor pass for a good answer. Its own HTTP/1.1 client on a socket of its own (TLS for
// https): Qt's network access layer keeps no read limit for a request with a body, so an answer to a POST
// could grow without bound before any check ran. At most 64 KB wait unread on the socket; nothing past the
// cap is kept. No redirect is followed, no cookie or cache is used, no compression is asked for.
class BoundedReply {
public:
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

    // Waits for the answer for at most `timeoutMs` (connection, sending and reading together) in a local
    // event loop that ignores user input; usable from any thread with an event dispatcher. More than
    // `maxBytes` of body (announced by Content-Length, by a chunk's size, or arriving) ends the exchange as
    // TooLarge; a close before the announced end is Incomplete.
    static BoundedReplyResult send(const PeerRequest& request, int timeoutMs, qint64 maxBytes = kDefaultMaxBytes);
    // The same without waiting: `done` runs once, on the calling thread, when the exchange has ended;
    // never when `context` is gone by then.
    static void sendAsync(const PeerRequest& request, int timeoutMs, qint64 maxBytes, QObject* context,
                          std::function<void(const BoundedReplyResult&)> done);
    // Trusts these certificates (PEM), in place of the system's bundle of authorities, for every https peer
    // from now on: for peers with certificates of their own making (the loopback peers).
    static void trustCertificates(const QByteArray& pem);
};
