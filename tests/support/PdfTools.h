#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

// Reads a PDF back with poppler-utils, as a person would: its text laid out (pdftotext -layout) and its
// page sizes in points (pdfinfo). Bounded waits; an empty answer when a tool fails.
class PdfTools {
public:
    static QString layoutText(const QByteArray& pdf);
    static QList<QSizeF> pageSizes(const QByteArray& pdf);
    // Writes the PDF into a file of this run's temporary folder and answers its path.
    static QString writeTemporaryPdf(const QByteArray& pdf, const QString& name);
};
