/*
 * Draws a one-page PDF on 79 by 120 mm paper with a frame, a title, the printer's details,
 * character samples and a ruler, to show whether edges, fonts and scale come out right. Positions
 * are in dots at 300 per inch, and each block is placed from the space the one before it used.
 */
#include "print/PrinterTestPage.h"

#include "core/Language.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QByteArray PrinterTestPage::pdf(const QString& printerName, const QString& address)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(79, 120), QPageSize::Millimeter, QStringLiteral("Roll 79"), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(Language::translate(QStringLiteral("labelTestPageTitle")));
    QPainter painter(&writer);
    // Inside the 4 mm margins 71 mm remain, about 838 dots. The resolution must be set before this
    // is read.
    const QRect page = painter.viewport();
    painter.setPen(QPen(Qt::black, 4));
    // The pen is 4 dots wide and centred on its line, so an inset of 2 keeps the whole stroke on
    // the page.
    painter.drawRect(page.adjusted(2, 2, -2, -2));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPointSizeF(13);
    title.setBold(true);
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(9);
    const int pad = 30;
    QRect area = page.adjusted(pad, pad, -pad, -pad);
    painter.setFont(title);
    QRect used;
    painter.drawText(area, Qt::AlignHCenter | Qt::TextWordWrap, Language::translate(QStringLiteral("labelTestPageTitle")), &used);
    // A title that wraps to two lines pushes the body down instead of overlapping it.
    area.setTop(used.bottom() + pad);
    painter.setFont(body);
    const QString text = QStringList{printerName, address,
                                     QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                     QString(), QStringLiteral("ΑΒΓΔΕΖΗΘ αβγδεζηθ άέήίόύώ"),
                                     QStringLiteral("ABCDEFGH abcdefgh 0123456789"), QStringLiteral("1.234,56 €")}
                             .join(QLatin1Char('\n'));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
    // A ruler in centimetres along the bottom: a page printed to scale shows whole centimetres.
    const qreal dotsPerMm = writer.resolution() / 25.4;
    const int y = page.bottom() - pad - 40;
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(area.left(), y, area.left() + int(60 * dotsPerMm), y);
    for (int mm = 0; mm <= 60; mm += 10) {
        // Measured from the left end each time, so rounding stays below one dot: 10 mm gives 118
        // and 60 mm gives 708.
        const int x = area.left() + int(mm * dotsPerMm);
        painter.drawLine(x, y - 25, x, y);
    }
    // Completes the document, so that its closing parts are in the bytes returned.
    painter.end();
    return bytes;
}
