#include "print/NetworkPrinterBrowser.h"

#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cups/cups.h>

#include <memory>

QStringList NetworkPrinterBrowser::configuredURIs()
{
    const QVariant value = SettingsBundle::readFromSettingsValueForKey(QStringLiteral("NetworkPrinterURIs"));
    QStringList uris = value.typeId() == QMetaType::QStringList
                           ? value.toStringList()
                           : value.toString().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& uri : uris) {
        const QUrl url(uri.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("ipp") || scheme == QLatin1String("ipps")))
            out << url.toString();
    }
    return out;
}

namespace {

// How often a wait on a printer or on the search stops to ask whether it was cancelled.
constexpr double kBrowseCancelPollSeconds = 0.2;

// The cancel of a task as the print system reads it: a flag it polls while it connects or searches, raised
// by the task's cancel. Shared, as the cancel may come after the wait has ended.
std::shared_ptr<int> cancelFlagOf(const BackgroundTask& task)
{
    auto flag = std::make_shared<int>(0);
    task.onCancel([flag] { *static_cast<volatile int*>(flag.get()) = 1; });
    return flag;
}

struct NameWait {
    BackgroundTask task;
    QElapsedTimer started;
    int timeoutMs = 0;
};

// Asked by the print system whenever a read or write has waited a moment in vain: go on waiting (1) until
// the task is cancelled or the time is up.
int keepWaitingForName(http_t*, void* user)
{
    const auto* wait = static_cast<const NameWait*>(user);
    return !wait->task.isCancelled() && wait->started.elapsed() < wait->timeoutMs ? 1 : 0;
}

} // namespace

QString NetworkPrinterBrowser::printerNameAt(const QUrl& url, int timeoutMs, const BackgroundTask& task)
{
    const bool secure = url.scheme().compare(QLatin1String("ipps"), Qt::CaseInsensitive) == 0;
    const QByteArray host = url.host().toUtf8();
    NameWait wait{task, {}, timeoutMs};
    wait.started.start();
    const std::shared_ptr<int> cancel = cancelFlagOf(task);
    http_t* http = httpConnect2(host.constData(), url.port(631), nullptr, AF_UNSPEC,
                                secure ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1, timeoutMs, cancel.get());
    if (!http || task.isCancelled()) {
        if (http)
            httpClose(http);
        return {};
    }
    httpSetTimeout(http, kBrowseCancelPollSeconds, keepWaitingForName, &wait);
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    QByteArray resource = url.path(QUrl::FullyEncoded).toUtf8();
    if (resource.isEmpty())
        resource = "/";
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    static const char* const wanted[] = {"printer-info", "printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, resource.constData());
    QString name;
    for (const char* attribute : {"printer-info", "printer-name"}) {
        ipp_attribute_t* attr = response ? ippFindAttribute(response, attribute, IPP_TAG_ZERO) : nullptr;
        const char* text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
        if (text && *text) {
            name = QString::fromUtf8(text);
            break;
        }
    }
    ippDelete(response);
    httpClose(http);
    return name;
}

namespace {

struct EnumeratedDests {
    QList<NetworkPrinterBrowser::Found> found;
    BackgroundTask task;
};

// An IPP address of a destination: its own printer URI, else the device URI when that is IPP too.
QUrl ippAddressOfDest(const cups_dest_t* dest)
{
    for (const char* option : {"printer-uri-supported", "device-uri"}) {
        const char* uri = cupsGetOption(option, dest->num_options, dest->options);
        if (!uri)
            continue;
        const QUrl url(QString::fromUtf8(uri));
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("ipp") || scheme == QLatin1String("ipps")))
            return url;
    }
    return {};
}

int collectDest(void* userData, unsigned flags, cups_dest_t* dest)
{
    auto* out = static_cast<EnumeratedDests*>(userData);
    if (out->task.isCancelled())
        return 0;
    if (flags & CUPS_DEST_FLAGS_REMOVED)
        return 1;
    const QUrl url = ippAddressOfDest(dest);
    if (!url.isValid())
        return 1;
    const char* info = cupsGetOption("printer-info", dest->num_options, dest->options);
    const QString name = info && *info ? QString::fromUtf8(info) : QString::fromUtf8(dest->name);
    for (const auto& f : std::as_const(out->found)) {
        if (f.url == url)
            return 1;
    }
    out->found << NetworkPrinterBrowser::Found{url, name};
    return 1;
}

} // namespace

QList<NetworkPrinterBrowser::Found> NetworkPrinterBrowser::enumerateDestinations(int timeoutMs, const BackgroundTask& task)
{
    // The print system's queues and the IPP printers announced on the network (DNS-SD), for a bounded time.
    EnumeratedDests dests;
    dests.task = task;
    const std::shared_ptr<int> cancel = cancelFlagOf(task);
    cupsEnumDests(CUPS_DEST_FLAGS_NONE, timeoutMs, cancel.get(), 0, 0, &collectDest, &dests);
    return dests.found;
}

BackgroundTask NetworkPrinterBrowser::browse(std::function<void(const BackgroundResult<QList<Found>>&)> completion,
                                             QObject* context, PrinterSearchWaits waits)
{
    const QStringList uris = configuredURIs();
    return BackgroundWork::run(
        context,
        [uris, waits](const BackgroundTask& task) {
            QList<Found> found = enumerateDestinations(waits.searchMs, task);
            for (const QString& uri : uris) {
                if (task.isCancelled())
                    break;
                const QString name = printerNameAt(QUrl(uri), waits.nameMs, task);
                bool known = false;
                for (const auto& f : std::as_const(found))
                    known = known || f.url == QUrl(uri);
                if (!name.isEmpty() && !known)
                    found << Found{QUrl(uri), name};
            }
            return found;
        },
        [completion](const BackgroundResult<QList<Found>>& found) { completion(found); });
}
