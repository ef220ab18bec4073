#pragma once

#include "core/Error.h"
#include "print/PrintableContent.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// Printing services: PDF pages, IPP printers, the print assistant of Bluetooth receipt printers, web print
// servers.
// Sizes are in layout units of 96 per inch (a 79 mm roll is 299 wide); PDF pages get the real paper size.
// Reports (completions) always arrive on the GUI thread.
class PrintMethods {
public:
    static inline const QString PrintErrorDomain = QStringLiteral("PRINT_ERROR");
    static inline const QString PrintServerErrorDomain = QStringLiteral("PRINT_SERVER_ERROR");
    using Completion = std::function<void(bool success, const Error& error)>;
    // The setting holding the address of the print-assistant service through which Bluetooth receipt
    // printers print (an http/https address; empty: no such service).
    static inline const QString PrintAssistantUrlKey = QStringLiteral("PrintAssistantURL");

    // The content as PDF at a page size; a height of 0 makes one page as tall as the content.
    // info may hold "leftMargin" and "rightMargin" (units). Empty data when nothing can be drawn.
    static QByteArray getPdfDataFromView(const PrintableContent& content, const QSizeF& pageSize,
                                         const QVariantMap& info = {});

    // One Print-Job per PDF to an ipp/ipps printer, on a pool thread. At the print-assistant address
    // (PrintAssistantUrlKey) each PDF is POSTed whole, in order, as the body of one request with the type
    // application/pdf; the print succeeds when every one is answered 2xx and stops at the first that is
    // not. Any other address is refused. An immediate error (and false) when nothing can be sent; else the
    // completion reports the end.
    static bool printDataArray(const QList<QByteArray>& pdfs, const QUrl& printerURL, Error* error,
                               Completion completion);
    // A print-server document POSTed to an http/https address; 2xx is success.
    static void sendJSONData(const QByteArray& json, const QUrl& url, Completion completion);

    // The print-assistant address of the settings; empty when none is set.
    static QUrl printAssistantURL();
    // Whether an address is the print assistant's (trailing slashes, letter case of scheme and host, and the
    // password aside: a printer's entry keeps the address without it).
    static bool isPrintAssistantURL(const QUrl& url);

    // The translation key of a print error code; empty when it has none.
    static QString getPrintErrorMessageForCode(qint64 code);

    // Bounds of the IPP exchange (tests shorten them).
    static void setIppTimeouts(int busyRetryMs, int jobStateMs);
    static void setJsonTimeout(int ms);
};
