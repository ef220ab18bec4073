#pragma once

#include <QByteArray>
#include <QString>

// A one-page PDF that shows a printer prints: its name and address, the time, Greek and Latin letters,
// the euro sign and an amount, a ruler and a frame on a 79 mm roll page (A4 printers print it as is).
class PrinterTestPage {
public:
    static QByteArray pdf(const QString& printerName, const QString& address);
};
