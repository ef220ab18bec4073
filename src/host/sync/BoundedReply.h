#pragma once

#include "concurrent/BackgroundWork.h"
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
        Incomplete,   // the answer began but was cut off (before its Content-Length, last chunk or head's end)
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
    // Whether the request went out (libcurl issued it): a peer that then gave no whole answer may have
    // acted on it. False when no connection was made.
    bool requestSent = false;

    bool isComplete() const { return outcome == Complete; }
};

// Sends one request to an HTTP peer (back office, e-invoicing provider, print server) and reads its answer
// within a time limit and a size cap, so that a peer that sends without end or stops half-way can neither
// fill the memory nor pass for a good answer. Built on libcurl: every exchange runs on one peer thread whose
// connections stay open for the next request to the same peer (HTTP/1.1 keep-alive, HTTP/2 where the peer
// offers it); the proxy comes from the environment as libcurl reads it (http_proxy, https_proxy, all_proxy,
// no_proxy). Certificates and host names are always checked; no redirect is followed, no cookie is kept or
// sent, no compression is asked for.
class BoundedReply {
public:
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

    // What is done with the end of an exchange on the thread that receives it (the peer thread), before
    // whoever waits hears of it: for an answer that must be kept the moment it comes, whoever still waits.
    // An exchange with one is kept to the quit's end (`BackgroundWork::trackKeptToQuitEnd`): the quit's
    // general cancel leaves it, the cancel of its owner ends only the wait, and its answer is still taken
    // here until the quit's last step ends the exchange.
    using Arrival = std::function<void(const BoundedReplyResult&)>;

    // Waits for the answer for at most `timeoutMs` (connection, sending and reading together) in a local
    // event loop that ignores user input; usable from any thread with an event dispatcher, the GUI thread
    // included (the exchange itself runs on the peer thread). More than `maxBytes` of body (announced by
    // Content-Length, or arriving) ends the exchange as TooLarge, as does a head over 64 KB; an answer cut
    // before its announced end, its last chunk or the end of its head is Incomplete. The cancel of `owner`
    // (the work the exchange is part of) ends the wait at once (NetworkError) and the exchange with it, also
    // when it came before the call; without an owner, so does the application's quit (with one, the quit
    // ends it through the owner: at once for ordinary work, when it says for work left to its owner). With
    // `arrival`, see there: the wait ends as said, the exchange goes on.
    static BoundedReplyResult send(const PeerRequest& request, int timeoutMs, qint64 maxBytes = kDefaultMaxBytes,
                                   const BackgroundTask& owner = BackgroundTask(), Arrival arrival = {});
    // The same without waiting: `done` runs once, on `context`'s thread (the application's without one),
    // when the exchange has ended; never when `context` is gone by then. The quit cancels the exchange,
    // unless it has an `arrival` (see there).
    static void sendAsync(const PeerRequest& request, int timeoutMs, qint64 maxBytes, QObject* context,
                          std::function<void(const BoundedReplyResult&)> done, Arrival arrival = {});
    // Trusts these certificates (PEM), in place of the system's bundle of authorities, for every https peer
    // from now on: for peers with certificates of their own making (the loopback peers).
    static void trustCertificates(const QByteArray& pem);
};
