#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QStringList>

// What a PDF page is drawn from: rows stacked top to bottom, each as tall as it says for a width.
// Pages of a sheet break between rows, never through one; a roll is one page as tall as all rows.
class PrintableContent {
public:
    virtual ~PrintableContent() = default;
    virtual int rowCount() const = 0;
    virtual qreal rowHeight(int row, qreal width) const = 0;
    virtual void drawRow(QPainter& painter, int row, const QRectF& rect) const = 0;
};

// Rows of labels side by side (a line of text per label, equal widths): simple documents, tests, benches.
class TextRowsContent : public PrintableContent {
public:
    explicit TextRowsContent(QList<QStringList> rows, QFont font = QFont(QStringLiteral("DejaVu Sans"), 8))
        : m_rows(std::move(rows)), m_font(std::move(font))
    {
    }
    int rowCount() const override { return int(m_rows.size()); }
    qreal rowHeight(int row, qreal width) const override;
    void drawRow(QPainter& painter, int row, const QRectF& rect) const override;

private:
    QList<QStringList> m_rows;
    QFont m_font;
};
