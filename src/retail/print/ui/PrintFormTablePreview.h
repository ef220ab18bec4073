#pragma once

#include <QWidget>

#include <memory>

class PrintableContent;

// A print layout drawn on screen as it will be on paper: white, at the page's width, as tall as its
// content (or the page when the page is taller).
class PrintFormTablePreview : public QWidget {
public:
    explicit PrintFormTablePreview(QWidget* parent = nullptr);
    ~PrintFormTablePreview() override;

    // The content and the page's width in layout units; the margins are those of the printed page.
    void setContent(std::unique_ptr<PrintableContent> content, qreal pageWidth, qreal pageHeight);
    const PrintableContent* content() const { return m_content.get(); }
    qreal contentHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<PrintableContent> m_content;
    qreal m_pageWidth = 0;
    qreal m_pageHeight = 0;
};
