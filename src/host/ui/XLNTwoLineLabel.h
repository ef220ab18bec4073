#pragma once

#include "ui/XLNViewController.h"

// A name shown on up to two lines, broken at words; what does not fit two lines gives way to "…" at the end
// of the second line (the whole text is the tool tip), so that the name reads from its start and is never
// cut inside. Always two lines high, so that no line is cut below.
class XLNTwoLineLabel : public XLNLabel {
    Q_OBJECT
public:
    explicit XLNTwoLineLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    // The text as shown in `width` pixels of `font`: whole, or two lines with the end of the second elided.
    static QString twoLines(const QString& text, const QFont& font, int width);
    // The same for a label of another kind (a list's column): shows `text` on two lines now and after every
    // change of the label's width or font.
    static void showOnTwoLines(QLabel* label, const QString& text);
    // The narrowest width that shows `text` whole on at most two lines broken at a space.
    static int twoLineWidth(const QString& text, const QFontMetrics& metrics);
    // A column's label shown with showOnTwoLines takes the width its text needs on two lines, kept within
    // least and most: past most the end of the second line gives way.
    static void fitColumnWidth(QLabel* label, int least, int most);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    QString m_fullText;
};
