/*
 * Draws rows of content into PDF bytes and delivers PDFs or JSON to the services that print them.
 * printDataArray checks the address first and then picks one of two routes: a chain of POSTs to
 * the print assistant, or a blocking IPP job on a pool thread. The assistant route and
 * sendJSONData share one timeout and the same reading of an answer, where success needs a complete
 * exchange and a 2xx status. Outcomes reach the caller through its completion, except the refusals
 * that printDataArray returns at once.
 */
#include "print/PrintMethods.h"

#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"
#include "print/IppPrintJob.h"
#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>

namespace {

// Layout units per inch: 96, as on screen.
constexpr qreal kUnitsPerInch = 96.0;
// Each request gets the whole time for itself, so three PDFs for the assistant have 15 s each, not
// 15 s together.
int jsonTimeoutMs = 15000;

// Queued even when called on the GUI thread, so the completion runs only after the caller has
// returned. It is captured by value for that reason.
void reportOnGuiThread(PrintMethods::Completion completion, bool success, const Error& error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, success, error] { completion(success, error); },
        Qt::QueuedConnection);
}

// Posts the PDFs to the print assistant one after another, each once the one before was taken; the first
// refusal or silence ends the print with its reason.
void postToPrintAssistant(const std::shared_ptr<const QList<QByteArray>>& pdfs, int index, const QUrl& url,
                          const PrintMethods::Completion& completion)
{
    // The only successful end of the chain: every PDF before this index was answered 2xx.
    if (index >= pdfs->size()) {
        reportOnGuiThread(completion, true, Error());
        return;
    }
    PeerRequest request(url);
    request.verb = QByteArrayLiteral("POST");
    request.setRawHeader("Content-Type", "application/pdf");
    request.body = pdfs->at(index);
    // The callback holds its own share of the list, which keeps the PDFs alive between requests
    // after printDataArray has returned.
    BoundedReply::sendAsync(request, jsonTimeoutMs, BackOfficeSettings::maxAnswerBytes(), nullptr,
                            [pdfs, index, url, completion](const BoundedReplyResult& result) {
        const int status = result.httpStatus;
        if (result.isComplete() && status >= 200 && status < 300) {
            postToPrintAssistant(pdfs, index + 1, url, completion);
            return;
        }
        // The most specific reason wins: the transfer's own error, then an incomplete exchange
        // with its outcome as code, then the HTTP status. A complete answer of 503 gives code 503
        // and the arguments "503" and up to 200 characters of the body.
        Error error;
        if (result.error)
            error = result.error;
        else if (!result.isComplete())
            error = Error::errorWithTranslationKey(QStringLiteral("messagePrintAssistantUnreachable"), result.outcome,
                                                   PrintMethods::PrintErrorDomain)
                        .withDetail(result.failure);
        else
            error = Error::errorWithTranslationKey(QStringLiteral("messagePrintAssistantAnswered"), status,
                                                   PrintMethods::PrintErrorDomain)
                        .withArguments({QString::number(status), QString::fromUtf8(result.body).left(200).trimmed()});
        reportOnGuiThread(completion, false, error);
    });
}

QUrl comparableUrl(const QUrl& url)
{
    QUrl out = url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemovePassword);
    out.setScheme(out.scheme().toLower());
    out.setHost(out.host().toLower());
    return out;
}

} // namespace

// Works in two passes, since a roll's page height is the sum of its rows and must be known before
// the writer gets its page size. Margins missing from info count as 0.
QByteArray PrintMethods::getPdfDataFromView(const PrintableContent& content, const QSizeF& pageSize,
                                            const QVariantMap& info)
{
    const qreal left = info.value(QStringLiteral("leftMargin")).toDouble();
    const qreal right = info.value(QStringLiteral("rightMargin")).toDouble();
    const qreal width = pageSize.width() - left - right;
    // A page 299 wide with margins of 10 leaves 279 for the rows. Height 0 passes, as it stands
    // for a roll; margins that use up the width give empty data.
    if (pageSize.width() <= 0 || width <= 0 || pageSize.height() < 0)
        return {};

    // Measured once and used for both page height and drawing, so the two cannot disagree. Without
    // rows the total stays 0 and a roll becomes 1 unit tall, as a page needs some height.
    QList<qreal> heights;
    qreal total = 0;
    for (int row = 0; row < content.rowCount(); ++row) {
        heights << content.rowHeight(row, width);
        total += heights.last();
    }
    // A roll (height 0) is one page as tall as its content.
    const qreal pageHeight = pageSize.height() > 0 ? pageSize.height() : std::max<qreal>(total, 1);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 96 dots per inch one painter unit is one layout unit, so row rectangles need no
        // scaling.
        writer.setResolution(int(kUnitsPerInch));
        writer.setCreator(QStringLiteral("Tameio"));
        // The page gets the real paper size: units are converted to millimetres, never taken as points.
        writer.setPageSize(QPageSize(QSizeF(pageSize.width() * 25.4 / kUnitsPerInch, pageHeight * 25.4 / kUnitsPerInch),
                                     QPageSize::Millimeter));
        // The origin is then the corner of the paper. The left margin comes in through each row's
        // rectangle and the right one through the reduced width; writer margins would be added on
        // top.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        if (!painter.isActive())
            return {};
        // With a page height of 100, rows of 60 and 30 end at 90; a row of 20 would reach 110 and
        // so opens the next page. The test for y > 0 keeps a row taller than the page from leaving
        // a blank page before it; such a row runs past the bottom edge.
        qreal y = 0;
        for (int row = 0; row < heights.size(); ++row) {
            // Sheets break between rows, never through one.
            if (y > 0 && y + heights.at(row) > pageHeight) {
                writer.newPage();
                y = 0;
            }
            // Pen, font or transform changes made by one row do not carry over to the next.
            painter.save();
            content.drawRow(painter, row, QRectF(left, y, width, heights.at(row)));
            painter.restore();
            y += heights.at(row);
        }
        painter.end();
    }
    return pdf;
}

// False means that error was set and the completion will not be called; after true the outcome
// comes through the completion alone.
bool PrintMethods::printDataArray(const QList<QByteArray>& pdfs, const QUrl& printerURL, Error* error,
                                  Completion completion)
{
    const QString scheme = printerURL.scheme().toLower();
    const bool assistant = isPrintAssistantURL(printerURL);
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !assistant) {
        // A Bluetooth printer's entry made under another print-assistant address (or before the setting
        // was cleared): nothing is sent to an address the settings do not name.
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePrintAssistantAddressUnknown"), 106,
                                                       PrintErrorDomain)
                            .withArguments({printerURL.toString(QUrl::RemoveUserInfo)}));
        return false;
    }
    if (!printerURL.isValid() || printerURL.host().isEmpty()
        || (scheme != QLatin1String("ipp") && scheme != QLatin1String("ipps") && !assistant)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePrinterAddressInvalid"), 106,
                                                       PrintErrorDomain));
        return false;
    }
    // Refused here because the assistant chain would report an empty list as printed.
    if (pdfs.isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePrintNothingToSend"), 107,
                                                       PrintErrorDomain));
        return false;
    }
    if (assistant) {
        // Answers arrive on this (the GUI) thread, as every report does.
        postToPrintAssistant(std::make_shared<const QList<QByteArray>>(pdfs), 0, printerURL, completion);
        return true;
    }
    // printPdfs blocks, so it must stay off the GUI thread. The PDFs and the address are copied
    // into the task, which can outlive this call.
    BackgroundWork::run(
        nullptr,
        [pdfs, printerURL](const BackgroundTask& task) {
            Error failure;
            // The quit stops a printer that stalls: the transfer gives up within a moment.
            const bool ok = IppPrintJob::printPdfs(pdfs, printerURL, &failure, [&task] { return task.isCancelled(); });
            return std::pair(ok, failure);
        },
        [completion](const BackgroundResult<std::pair<bool, Error>>& outcome) {
            // A print that the IPP job reports as failed is still an answered task, with false and
            // its reason in the pair. isFailed concerns the task itself, and what remains is
            // reported as cancelled.
            if (outcome.isAnswered())
                completion(outcome.value().first, outcome.value().second);
            else if (outcome.isFailed())
                completion(false, outcome.error());
            else
                completion(false, Error::errorWithTranslationKey(QStringLiteral("messagePrintCancelled"), 109,
                                                                 PrintErrorDomain));
        });
    return true;
}

// Returns nothing, so even a bad address is reported through the completion, after this call has
// returned.
void PrintMethods::sendJSONData(const QByteArray& json, const QUrl& url, Completion completion)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        reportOnGuiThread(completion, false,
                          Error::errorWithTranslationKey(QStringLiteral("messagePrintServerAddressInvalid"), 106,
                                                         PrintServerErrorDomain));
        return;
    }
    PeerRequest request = PeerRequest::postJson(url, json);
    BoundedReply::sendAsync(request, jsonTimeoutMs, BackOfficeSettings::maxAnswerBytes(), nullptr,
                            [completion](const BoundedReplyResult& result) {
        const int status = result.httpStatus;
        Error error;
        // A redirect status such as 302 counts as a failure too.
        const bool ok = result.isComplete() && status >= 200 && status < 300;
        if (!ok) {
            if (result.error)
                error = result.error;
            else if (!result.isComplete())
                error = Error::errorWithTranslationKey(QStringLiteral("messagePrintServerUnreachable"), result.outcome,
                                                       PrintServerErrorDomain)
                            .withDetail(result.failure);
            else
                error = Error::errorWithTranslationKey(QStringLiteral("messagePrintServerAnswered"), status,
                                                       PrintServerErrorDomain)
                            .withArguments({QString::number(status), QString::fromUtf8(result.body).left(200).trimmed()});
        }
        completion(ok, error);
    });
}

QUrl PrintMethods::printAssistantURL()
{
    // Strict parsing leaves a malformed address invalid instead of repairing it, and
    // isPrintAssistantURL then matches nothing.
    const QString text = SettingsBundle::readFromSettingsValueForKey(PrintAssistantUrlKey).toString().trimmed();
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}

bool PrintMethods::isPrintAssistantURL(const QUrl& url)
{
    const QUrl assistant = printAssistantURL();
    const QString scheme = assistant.scheme().toLower();
    // Without a usable setting nothing matches, not even an empty address compared with an empty
    // setting.
    if (!assistant.isValid() || assistant.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return url.isValid() && comparableUrl(url) == comparableUrl(assistant);
}

// Codes 106, 107 and 109 get an empty string here; their errors carry a translation key from the
// start.
QString PrintMethods::getPrintErrorMessageForCode(qint64 code)
{
    switch (code) {
    case 104:
        return QStringLiteral("messageSelectPrinter");
    case 105:
        return QStringLiteral("messageNoPrinterForForm");
    default:
        return {};
    }
}

void PrintMethods::setIppTimeouts(int busyRetryMs, int jobStateMs)
{
    IppPrintJob::setTimeouts(busyRetryMs, jobStateMs);
}

// Read anew for each request, so a change also applies to the remaining PDFs of a print under way.
void PrintMethods::setJsonTimeout(int ms)
{
    jsonTimeoutMs = ms;
}
