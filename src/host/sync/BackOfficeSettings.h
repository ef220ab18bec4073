#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// Address kinds of the back office: ordinary queries, and reports (which a site may serve from another
// address, "BackOfficeReportUrl"; without one the ordinary address serves them too).
enum JsonUrlType { JSON_URL_DEFAULT = 0, JSON_URL_REPORT = 1 };

// Where the back office is, the key it expects and how long to wait for it: all from the device's
// settings, never from code.
class BackOfficeSettings {
public:
    static inline const QString UrlKey = QStringLiteral("BackOfficeUrl");
    static inline const QString ReportUrlKey = QStringLiteral("BackOfficeReportUrl");
    static inline const QString ApiKeyKey = QStringLiteral("BackOfficeApiKey");
    static inline const QString TimeoutKey = QStringLiteral("BackOfficeTimeoutSeconds");
    static inline const QString MaxAnswerMegabytesKey = QStringLiteral("BackOfficeMaxAnswerMegabytes");
    // The demo back office among the demo peers; a fresh demo device's settings name it.
    static inline const QString DemoUrl = QStringLiteral("http://127.0.0.1:18460");
    // No back office, or the demo's: the device is a demo device.
    static bool isDemo(const QString& url) { return url.trimmed().isEmpty() || url.trimmed() == DemoUrl; }

    // The base address without a trailing slash; empty when none (or no http/https address) is set. A back
    // office of the shop's own, once in use, makes the device a shop's in the database at once: a settings
    // file lost before the next start must not leave it a demo device.
    static QUrl baseUrl(int urlType = JSON_URL_DEFAULT);
    // What else is done, on the using thread, the first time a back office of the shop's own is used (the
    // start has the settings copy made again then, so that a settings file lost before the next start gives
    // that address back rather than the demo's). Set once, before any request.
    static void setShopBackOfficeFirstUse(std::function<void()> done);
    // `base` with `endpoint` ("query", "ping") appended to its path.
    static QUrl endpointUrl(const QUrl& base, const QString& endpoint);
    static QByteArray apiKey();
    // The wait for a remote query: "BackOfficeTimeoutSeconds" (fractions allowed, 0.1 to 3600), 15 s by
    // default and for anything outside that range.
    static int queryTimeoutMilliseconds();
    // The largest answer read from the back office: "BackOfficeMaxAnswerMegabytes" (1 to 4096), 64 MB
    // by default.
    static qint64 maxAnswerBytes();
};
