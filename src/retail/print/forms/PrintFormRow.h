#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextDocument;

// One column of a printed row: its text, its share of the width, its alignment and its theme font. A column
// with a least width (page units, its padding included) takes it from the others when its share is smaller:
// a caption that must stand on one line beside its value.
struct PrintFormColumn {
    QString text;
    qreal stretch = 1;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString fontName = QStringLiteral("receiptRegularTextLabel");
    qreal leastWidth = 0;
};

// The unit a print layout is made of: a row of columns, a separator line, a styled text (a template) or an
// image. Pages break between rows, never through one. A row with a fixed height keeps it whatever its text
// (the layouts' bound heights); others grow with their wrapped text. `block` names the part of the layout a
// row belongs to, so that a block's height can be read back.
struct PrintFormRow {
    enum Kind { Columns, Line, RichText, Image, Space };
    Kind kind = Columns;
    QList<PrintFormColumn> columns;
    qreal fixedHeight = 0;
    std::shared_ptr<QTextDocument> document;
    QImage image;
    QSizeF imageSize;
    Qt::Alignment imageAlignment = Qt::AlignHCenter;
    QString block;

    static PrintFormRow columnsRow(QList<PrintFormColumn> columns, qreal fixedHeight = 0, const QString& block = {});
    static PrintFormRow line(qreal height = 5, const QString& block = {});
    static PrintFormRow space(qreal height, const QString& block = {});
    static PrintFormRow richText(std::shared_ptr<QTextDocument> document, const QString& block = {});
    static PrintFormRow imageRow(const QImage& image, const QSizeF& size, Qt::Alignment alignment = Qt::AlignHCenter,
                                 const QString& block = {});

    qreal heightForWidth(qreal width) const;
    void draw(QPainter& painter, const QRectF& rect) const;
    // The texts of the row, joined by blanks (a template's plain text), for reading a layout back.
    QString plainText() const;
    // The width `text` takes on one line in the theme font `fontName`, with a column's padding.
    static qreal oneLineWidth(const QString& text, const QString& fontName);
};

// Print fonts by theme name, in DejaVu Sans whatever the screen's font, sized in pixels of the page's
// 96 units an inch so that measuring and drawing agree on every device.
namespace PrintFormFonts {
QFont font(const QString& themeName);
QString regularFontName(bool isInvoice);
QString boldFontName(bool isInvoice);
} // namespace PrintFormFonts
