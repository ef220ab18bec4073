#include "print/IppPrintJob.h"

#include "print/PrintMethods.h"

#include <QElapsedTimer>
#include <QThread>

#include <cups/cups.h>

#include <atomic>
#include <ctime>
#include <algorithm>
#include <functional>

namespace {

std::atomic<int> busyRetryMs{10000};
std::atomic<int> jobStateMs{10000};
constexpr int kConnectMs = 5000;
// How long a printer may stay silent in the middle of a request.
constexpr time_t kSilenceSeconds = 15;
// How often a wait on the printer stops to ask whether the print was cancelled.
constexpr double kCancelPollSeconds = 0.2;

using Cancelled = std::function<bool()>;

bool isCancelled(const Cancelled& cancelled)
{
    return cancelled && cancelled();
}

// Asked by the print system whenever a read or write has waited `kCancelPollSeconds` in vain: go on
// waiting (1) unless the print was cancelled or the printer has been silent too long.
int keepWaiting(http_t* http, void* user)
{
    const auto* cancelled = static_cast<const Cancelled*>(user);
    if (isCancelled(*cancelled))
        return 0;
    return std::time(nullptr) - httpGetActivity(http) < kSilenceSeconds ? 1 : 0;
}

// A pause between two questions to the printer that ends early when the print is cancelled.
bool pauseUnlessCancelled(int ms, const Cancelled& cancelled)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (isCancelled(cancelled))
            return false;
        QThread::msleep(50);
    }
    return !isCancelled(cancelled);
}

Error cancelledError()
{
    return Error::errorWithTranslationKey(QStringLiteral("messagePrintCancelled"), 109, PrintMethods::PrintErrorDomain);
}

Error printerError(const QString& text, qint64 code)
{
    return Error::errorWithTranslationKey(QStringLiteral("messagePrinterAnswered"), code,
                                          PrintMethods::PrintErrorDomain)
        .withArguments({text});
}

// The printer's own words for a failure: the job's or printer's state message, else the IPP status text.
QString statusText(ipp_t* response)
{
    for (const char* name : {"job-state-message", "printer-state-message", "status-message"}) {
        if (ipp_attribute_t* attr = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
            const char* text = ippGetString(attr, 0, nullptr);
            if (text && *text)
                return QString::fromUtf8(text);
        }
    }
    return QString::fromUtf8(cupsLastErrorString());
}

ipp_t* newRequest(ipp_op_t op, const QByteArray& uri)
{
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Sends one document; the job id, or 0 with the error.
int sendJob(http_t* http, const QByteArray& uri, const QByteArray& resource, const QByteArray& pdf, Error* error,
            const Cancelled& cancelled)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        ipp_t* request = newRequest(IPP_OP_PRINT_JOB, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Tameio");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
        // The body is the request and the document: a length of the document alone cuts the PDF short.
        http_status_t status = cupsSendRequest(http, request, resource.constData(), ippLength(request) + size_t(pdf.size()));
        if (status == HTTP_STATUS_CONTINUE)
            status = cupsWriteRequestData(http, pdf.constData(), size_t(pdf.size()));
        ipp_t* response = status == HTTP_STATUS_CONTINUE ? cupsGetResponse(http, resource.constData()) : nullptr;
        ippDelete(request);
        if (isCancelled(cancelled)) {
            ippDelete(response);
            *error = cancelledError();
            return 0;
        }
        const ipp_status_t ippStatus = response ? ippGetStatusCode(response) : cupsLastError();
        if (ippStatus == IPP_STATUS_ERROR_BUSY && elapsed.elapsed() < busyRetryMs) {
            ippDelete(response);
            // A worker thread waiting for a busy printer: nothing to await but time.
            if (!pauseUnlessCancelled(200, cancelled)) {
                *error = cancelledError();
                return 0;
            }
            continue;
        }
        if (ippStatus > IPP_STATUS_OK_CONFLICTING || !response) {
            *error = printerError(statusText(response), ippStatus);
            ippDelete(response);
            return 0;
        }
        ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
        const int jobId = id ? ippGetInteger(id, 0) : -1;
        ippDelete(response);
        return jobId;
    }
}

// Follows a job to its end; false with the printer's words when it was aborted or cancelled.
bool followJob(http_t* http, const QByteArray& uri, const QByteArray& resource, int jobId, Error* error,
               const Cancelled& cancelled)
{
    if (jobId <= 0)
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < jobStateMs) {
        ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, uri);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ipp_t* response = cupsDoRequest(http, request, resource.constData());
        ipp_attribute_t* state = response ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
        const int value = state ? ippGetInteger(state, 0) : 0;
        if (value == IPP_JSTATE_COMPLETED) {
            ippDelete(response);
            return true;
        }
        if (value == IPP_JSTATE_ABORTED || value == IPP_JSTATE_CANCELED || !response) {
            *error = printerError(statusText(response), value);
            ippDelete(response);
            return false;
        }
        ippDelete(response);
        // Cancelled after the printer took the job: it prints, which counts as sent.
        if (!pauseUnlessCancelled(100, cancelled))
            return true;
    }
    // Still printing after the bound: the printer has the job, which counts as sent.
    return true;
}

} // namespace

bool IppPrintJob::printPdfs(const QList<QByteArray>& pdfs, const QUrl& printerURL, Error* error,
                            const std::function<bool()>& cancelled)
{
    const bool secure = printerURL.scheme().compare(QLatin1String("ipps"), Qt::CaseInsensitive) == 0;
    const QByteArray host = printerURL.host().toUtf8();
    const QByteArray uri = printerURL.toString(QUrl::FullyEncoded).toUtf8();
    QByteArray resource = printerURL.path(QUrl::FullyEncoded).toUtf8();
    if (resource.isEmpty())
        resource = "/";
    // The connection is tried in short attempts, so that a cancel between them is heard.
    http_t* http = nullptr;
    QElapsedTimer connecting;
    connecting.start();
    while (!http && !isCancelled(cancelled) && connecting.elapsed() < kConnectMs) {
        int cancel = 0;
        const qint64 before = connecting.elapsed();
        const int attemptMs = int(std::min<qint64>(500, kConnectMs - before));
        http = httpConnect2(host.constData(), printerURL.port(631), nullptr, AF_UNSPEC,
                            secure ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1, attemptMs, &cancel);
        // Refused (or no such host) rather than unanswered: another attempt changes nothing.
        if (!http && connecting.elapsed() - before < attemptMs - 100)
            break;
    }
    if (!http && isCancelled(cancelled)) {
        *error = cancelledError();
        return false;
    }
    if (!http) {
        *error = Error::errorWithTranslationKey(QStringLiteral("messagePrinterUnreachable"), 108,
                                                PrintMethods::PrintErrorDomain)
                     .withArguments({printerURL.host()});
        return false;
    }
    httpSetTimeout(http, kCancelPollSeconds, keepWaiting, const_cast<Cancelled*>(&cancelled));
    bool ok = true;
    for (const QByteArray& pdf : pdfs) {
        const int jobId = sendJob(http, uri, resource, pdf, error, cancelled);
        if (jobId == 0 || !followJob(http, uri, resource, jobId, error, cancelled)) {
            ok = false;
            break;
        }
    }
    httpClose(http);
    return ok;
}

void IppPrintJob::setTimeouts(int busy, int jobState)
{
    busyRetryMs = busy;
    jobStateMs = jobState;
}
