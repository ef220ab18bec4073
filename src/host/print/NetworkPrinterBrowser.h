#pragma once

#include "concurrent/BackgroundWorkResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

// The printers a network printer picker offers: the print system's destinations (its queues and the IPP
// printers announced on the network through DNS-SD, found for at most 3 s) and the ipp/ipps addresses of the
// setting "NetworkPrinterURIs", these named by the printer itself (Get-Printer-Attributes, at most 2 s each;
// those that do not answer are left out). Runs on a pool thread; answers on the thread of `context` (the
// application's without one), never once it is gone.
class NetworkPrinterBrowser {
public:
    struct Found {
        QUrl url;
        QString displayName;
    };
    // The printers found, or why the search failed; cancelled at the quit.
    static void browse(std::function<void(const BackgroundResult<QList<Found>>&)> completion, QObject* context = nullptr);
    // Blocking: the name a printer gives itself, empty when it does not answer in time.
    static QString printerNameAt(const QUrl& url, int timeoutMs = 2000);
    static QStringList configuredURIs();
    // Blocking: the destinations the print system knows or finds within the time, with an IPP address.
    static QList<Found> enumerateDestinations(int timeoutMs);
};
