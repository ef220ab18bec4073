#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Reads printed codes back the way a scanner would, with zbarimg (zbar-tools): each symbol found as its
// type ("EAN-13", "CODE-128", "QR-Code") and its data. Bounded: a scan that does not end in 20 s finds nothing.
struct ScannedCode {
    QString type;
    QString data;
};

class CodeScanner {
public:
    static QList<ScannedCode> scanImage(const QImage& image);
    static QList<ScannedCode> scanFile(const QString& path);
    // Renders each page of a PDF at 203 dpi (a thermal printer's resolution) with pdftoppm and scans it.
    static QList<ScannedCode> scanPdf(const QString& pdfPath);
};
