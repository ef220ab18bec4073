/*
 * Breaks a name at a space and elides the end of its second line, for this label class and for
 * plain QLabels alike. Both keep the whole name apart from the shown text and lay it out afresh
 * from that on each change of width or font, so a label that grows again gets its cut words back.
 * Plain labels carry the name in a property and are watched by an event filter.
 */
#include "ui/XLNTwoLineLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace {

// Holds the whole text on a plain label; once set, it also marks that the label has its filter.
const char* const kTwoLineTextProperty = "twoLineFullText";

void relayoutTwoLineLabel(QLabel* label)
{
    const QString shown = XLNTwoLineLabel::twoLines(label->property(kTwoLineTextProperty).toString(), label->font(),
                                                    label->contentsRect().width());
    // Setting a text asks for a new layout, so an unchanged one is skipped to keep resizes from
    // feeding themselves.
    if (shown != label->text())
        label->setText(shown);
}

// Lays a label's text out again on two lines when its width or font changes.
class TwoLineRelayout : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            relayoutTwoLineLabel(label);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void XLNTwoLineLabel::showOnTwoLines(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Only the first call installs the filter; a later one just replaces the text, or filters
    // would pile up. The label owns its filter.
    if (!label->property(kTwoLineTextProperty).isValid()) {
        label->setWordWrap(false);
        label->setProperty("elidesOnPurpose", true);
        label->installEventFilter(new TwoLineRelayout(label));
    }
    label->setProperty(kTwoLineTextProperty, text);
    label->setToolTip(text);
    relayoutTwoLineLabel(label);
}

// Tries a break at each space and keeps the one whose wider half is narrowest. With 10 pixels a
// character, "aa bbb cccc" is 110 whole, 80 broken after "aa" and 60 after "bbb", so 60 comes
// back. A text without spaces needs its full width.
int XLNTwoLineLabel::twoLineWidth(const QString& text, const QFontMetrics& metrics)
{
    int best = metrics.horizontalAdvance(text);
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0; at = text.indexOf(QLatin1Char(' '), at + 1))
        best = std::min(best, std::max(metrics.horizontalAdvance(text.left(at)),
                                       metrics.horizontalAdvance(text.mid(at + 1))));
    return best;
}

void XLNTwoLineLabel::fitColumnWidth(QLabel* label, int least, int most)
{
    if (!label)
        return;
    const QMargins margins = label->contentsMargins();
    const QString text = label->property(kTwoLineTextProperty).isValid()
        ? label->property(kTwoLineTextProperty).toString()
        : label->text();
    const int needed = twoLineWidth(text, label->fontMetrics()) + margins.left() + margins.right()
        + 2 * label->margin() + 2;
    // The upper bound is raised to least when most is smaller, since std::clamp needs ordered
    // bounds: least 80 and most 60 give 80.
    const int column = std::clamp(needed, least, std::max(least, most));
    if (label->width() != column)
        label->setFixedWidth(column);
}

XLNTwoLineLabel::XLNTwoLineLabel(QWidget* parent) : XLNLabel(parent)
{
    setWordWrap(false);
    // Past two lines the end gives way to "…" on purpose.
    setProperty("elidesOnPurpose", true);
    // The width comes from the layout alone; a width hint taken from the shown text would depend
    // on the width it was broken for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void XLNTwoLineLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    relayout();
}

QString XLNTwoLineLabel::twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // A label without a width yet keeps the whole text until its first resize.
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return text;
    // Only the first line is laid out; its length tells where the rest begins, and trimming drops
    // the space at the break.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = text.left(first.textLength()).trimmed();
    const QString rest = text.mid(first.textLength()).trimmed();
    // A name is read from its start: what does not fit gives way at the end, never inside a word or the
    // middle of the name (the whole name is the tool tip and the row's editor's).
    return head + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

void XLNTwoLineLabel::resizeEvent(QResizeEvent* event)
{
    XLNLabel::resizeEvent(event);
    relayout();
}

void XLNTwoLineLabel::changeEvent(QEvent* event)
{
    XLNLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void XLNTwoLineLabel::relayout()
{
    setMinimumHeight(2 * fontMetrics().lineSpacing());
    const QString shown = twoLines(m_fullText, font(), contentsRect().width());
    if (shown != text())
        setText(shown);
}
