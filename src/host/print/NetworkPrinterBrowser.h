#pragma once

#include "concurrent/BackgroundWork.h"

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
// How long a printer search looks for announced printers, and waits for each printer of the settings.
struct PrinterSearchWaits {
    int searchMs = 3000;
    int nameMs = 2000;
};

class NetworkPrinterBrowser {
public:
    struct Found {
        QUrl url;
        QString displayName;
    };
    // The printers found, or why the search failed. The quit's cancel ends it at once (its search and its
    // questions to printers hear it), and the result says cancelled.
    static BackgroundTask browse(std::function<void(const BackgroundResult<QList<Found>>&)> completion,
                                 QObject* context = nullptr, PrinterSearchWaits waits = {});
    // Blocking: the name a printer gives itself, empty when it does not answer in time or `task` is
    // cancelled first.
    static QString printerNameAt(const QUrl& url, int timeoutMs = 2000, const BackgroundTask& task = {});
    static QStringList configuredURIs();
    // Blocking: the destinations the print system knows or finds within the time (or until `task` is
    // cancelled), with an IPP address.
    static QList<Found> enumerateDestinations(int timeoutMs, const BackgroundTask& task = {});
};
