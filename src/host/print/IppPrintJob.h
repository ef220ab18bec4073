#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

// One Print-Job per PDF to an IPP printer, blocking (run it on a pool thread). A busy printer is asked
// again for a bounded time; each job's state is then followed, for a bounded time, to its end.
class IppPrintJob {
public:
    static bool printPdfs(const QList<QByteArray>& pdfs, const QUrl& printerURL, Error* error);
    static void setTimeouts(int busyRetryMs, int jobStateMs);
};
