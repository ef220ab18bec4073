#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Reads a PDF back with poppler-utils, as a person would: its text laid out (pdftotext -layout) and its
// page sizes in points (pdfinfo). Bounded waits; an empty answer when a tool fails.
class PdfTools {
public:
    static QString layoutText(const QByteArray& pdf);
    static QList<QSizeF> pageSizes(const QByteArray& pdf);
    // Each word of the first page with its box in points from the page's top left (pdftotext -bbox), in
    // reading order.
    struct Word {
        QString text;
        QRectF box;
    };
    static QList<Word> words(const QByteArray& pdf);
    // Writes the PDF into a file of this run's temporary folder and answers its path.
    static QString writeTemporaryPdf(const QByteArray& pdf, const QString& name);
};
