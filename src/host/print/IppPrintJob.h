#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>

// One Print-Job per PDF to an IPP printer, blocking (run it on a pool thread). A busy printer is asked
// again for a bounded time; each job's state is then followed, for a bounded time, to its end. A printer
// silent for 15 s ends the print; `cancelled` is asked several times a second meanwhile (connecting,
// sending, waiting for an answer) and ends it within a moment once it answers true.
class IppPrintJob {
public:
    static bool printPdfs(const QList<QByteArray>& pdfs, const QUrl& printerURL, Error* error,
                          const std::function<bool()>& cancelled = {});
    static void setTimeouts(int busyRetryMs, int jobStateMs);
};
