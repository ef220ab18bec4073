/*
 * Sends a GET or a JSON POST through one shared routine, which adds the headers, bounds the time
 * and size of the answer, and sorts the result into an answer or a failure.
 */
#include "sync/BackOfficeRequest.h"

#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"


namespace {

// A null `json` means GET; any other pointer, even to an empty body, means POST.
BackOfficeAnswer run(const QUrl& url, const QByteArray* json, int timeoutMs)
{
    PeerRequest request = json ? PeerRequest::postJson(url, *json) : PeerRequest(url);
    request.setRawHeader("Accept", "application/json");
    const QByteArray key = BackOfficeSettings::apiKey();
    if (!key.isEmpty())
        request.setRawHeader("X-Api-Key", key);

    const BoundedReplyResult read = BoundedReply::send(request, timeoutMs, BackOfficeSettings::maxAnswerBytes());
    BackOfficeAnswer answer;
    // Only a complete answer hands over its status and body.
    if (read.isComplete()) {
        answer.reached = true;
        answer.httpStatus = read.httpStatus;
        answer.body = read.body;
    } else {
        answer.failure = read.failure;
        answer.failureError = read.error;
        answer.timedOut = read.outcome == BoundedReplyResult::TimedOut;
    }
    return answer;
}

} // namespace

BackOfficeAnswer BackOfficeRequest::get(const QUrl& url, int timeoutMs)
{
    return run(url, nullptr, timeoutMs);
}

BackOfficeAnswer BackOfficeRequest::postJson(const QUrl& url, const QByteArray& json, int timeoutMs)
{
    return run(url, &json, timeoutMs);
}
