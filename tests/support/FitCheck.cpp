/*
 * Measures the widgets of a live Qt tree and returns the faults found as readable lines, an empty
 * list meaning none. Most checks take one path: shownWidgets lists what shows under a root, the
 * text and its room are measured in the font really drawn, and a failing widget adds a line. A
 * null root comes back as a fault in these checks, so a sheet that was not found cannot pass. The
 * walk at the end repeats a check over languages and window sizes, processing events in between,
 * because geometry is right only once the layouts have run.
 */
#include "support/FitCheck.h"

#include "support/GuiTestApplication.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QDir>
#include <QPointer>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QColor>
#include <QFontInfo>
#include <QGraphicsEffect>
#include <QHash>
#include <QImage>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace {

// Name of the dynamic property by which a widget declares that cutting its text is intended. It
// excuses a label's ellipsis and width, a box cut by its parent, and the whole widget in cutBoxes.
// It does not excuse a label that is too low, a button's own measurements or a text that is too
// small.
const char* kElidesOnPurpose = "elidesOnPurpose";

// Gives a line such as: QLabel 'total': "12,50" needs 80x20, has 60x20. The text is cut to 60
// characters to keep a long paragraph from filling the report.
QString describe(const QWidget* w, const QString& text, const QSize& needed, const QSize& has)
{
    return QStringLiteral("%1 '%2': \"%3\" needs %4x%5, has %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(60))
        .arg(needed.width())
        .arg(needed.height())
        .arg(has.width())
        .arg(has.height());
}

QString plainText(const QLabel* label)
{
    // Rich text is reduced to the characters that are drawn, since the tags would otherwise count
    // as width: "<b>Total</b>" is measured as "Total".
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    return label->text();
}

bool elidesOnPurpose(const QWidget* w)
{
    return w->property(kElidesOnPurpose).toBool();
}

// A label's own room: its contents rectangle less margin and indent.
QRect textRoom(const QLabel* label)
{
    QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Only a positive indent is taken off, on the side the text is aligned to. A label 100 wide
    // with margin 2 has 96 left, and a left indent of 5 leaves 91.
    if (label->indent() > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + label->indent());
        if (a & Qt::AlignRight)
            r.setRight(r.right() - label->indent());
    }
    return r;
}

// Answers the first fault of a label or nothing. A label without text passes, an ellipsis already
// in the text fails at once, and only then is the text measured against the room.
std::optional<QString> checkLabel(const QLabel* label)
{
    const QString text = plainText(label);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // An ellipsis in the text itself means it was shortened before the label got it. The short
    // form would fit, so measuring alone would not show the loss.
    if (text.contains(QChar(0x2026)) && !elidesOnPurpose(label))
        return describe(label, text, {}, label->size()) + QStringLiteral(" (shortened with an ellipsis)");
    const QRect room = textRoom(label);
    // A kit label that shrinks its text to fit (amounts, dates) is measured in the font it draws in.
    auto* kit = qobject_cast<const XLNLabel*>(label);
    const QFontMetrics fm(kit ? kit->fittedFont() : label->font());
    // A kit label that shrinks to fit is judged as one line even when word wrap is on, because its
    // fitted font is meant to bring the text into the width.
    const bool oneLine = !label->wordWrap() || (kit && kit->adjustsFontSizeToFitWidth());
    QSize needed;
    if (!oneLine) {
        // The rectangle is as wide as the room and practically endless in height, so the result is
        // the height the wrapped text needs at this width.
        needed = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | int(label->alignment()), text)
                     .size();
        // A single word longer than the line cannot wrap: it is cut.
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            needed.setWidth(std::max(needed.width(), fm.horizontalAdvance(word)));
    } else {
        // Explicit line breaks still count: the width is that of the longest line, the height one
        // font height plus a line spacing for each further line. Three lines at height 20 and
        // spacing 24 need 20 + 2 × 24 = 68.
        int width = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        needed = QSize(width, fm.height() + (lines.size() - 1) * fm.lineSpacing());
    }
    // A label eliding on purpose may be too narrow for its text, never too low for its line.
    const bool widthFails = needed.width() > room.width() + 1 && !elidesOnPurpose(label);
    // One pixel of slack absorbs rounding in the font metrics: in a room 100 wide a text of 101
    // passes and one of 102 fails.
    if (widthFails || needed.height() > room.height() + 1)
        return describe(label, text, needed, room.size());
    return std::nullopt;
}

std::optional<QString> checkButton(const QAbstractButton* button)
{
    QString text = button->text();
    // The ampersand marks the shortcut letter and takes no room of its own: "&Save" is measured as
    // "Save".
    text.remove(QLatin1Char('&'));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // A kit button shrinks a long text a little: measured in the font it draws in.
    auto* kit = qobject_cast<const XLNButton*>(button);
    const QFontMetrics fm(kit ? kit->fittedFont() : button->font());
    int textWidth = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    int iconWidth = 0;
    if (!button->icon().isNull()) {
        auto* tool = qobject_cast<const QToolButton*>(button);
        // An icon adds to the width only when it stands beside the text, with 4 px for the gap: a
        // text of 60 and an icon of 24 need 88. A tool button in another style, such as text under
        // the icon, adds nothing here.
        if (!tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            iconWidth = button->iconSize().width() + 4;
    }
    const QSize needed(textWidth + iconWidth, fm.height() + (lines.size() - 1) * fm.lineSpacing());
    QSize has = button->contentsRect().size();
    // A push button's text room is what its style (and style sheet padding and frame) leaves inside it.
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        // The style computes the contents rectangle from this option rather than from the button,
        // so the text, icon and flatness must be copied in for the answer to match what is
        // painted.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        has = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).size();
    }
    // Unlike the label check, there is no pixel of slack: a text exactly as wide as the room
    // passes, one pixel more fails.
    if (needed.width() > has.width() || needed.height() > has.height())
        return describe(button, text, needed, has);
    return std::nullopt;
}

// The font a widget's text is drawn in: a kit widget that shrinks its text to fit draws it smaller.
QFont drawnFont(const QWidget* w)
{
    if (auto* label = qobject_cast<const XLNLabel*>(w))
        return label->fittedFont();
    if (auto* button = qobject_cast<const XLNButton*>(w))
        return button->fittedFont();
    return w->font();
}

// Text drawn smaller than a caption may be is too small to read from a step away; a kit widget that
// shrinks its text to fit is measured in the size it draws in. Sizes are in the theme's unit (points).
std::optional<QString> checkTextSize(const QWidget* w, const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QFont font = drawnFont(w);
    // QFontInfo answers for the font really used, in points even when the font was set in pixels,
    // where QFont::pointSizeF would give -1.
    const qreal size = QFontInfo(font).pointSizeF();
    // The hundredth of a point keeps floating point noise from failing a text drawn exactly at the
    // limit.
    if (size + 0.01 < FitCheck::kSmallestTextSize)
        return QStringLiteral("%1 '%2': \"%3\" is drawn at %4, under %5")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(60))
            .arg(size, 0, 'f', 1)
            .arg(FitCheck::kSmallestTextSize);
    return std::nullopt;
}

// A box that reaches past its parent is cut, unless the parent scrolls it into view.
std::optional<QString> checkCutByParent(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return std::nullopt;
    // A scroll area anywhere between the widget and its window excuses it, not just a direct
    // parent: the content of a scroll area sits in its viewport, one level further down.
    for (const QWidget* p = parent; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return std::nullopt;
    }
    const QRect inParent = w->geometry();
    const QRect room = parent->rect();
    // geometry() is given in the parent's coordinates and rect() starts at 0,0, so the two compare
    // without mapping. A box 120 wide at x 0 in a parent 100 wide is reported as needing 120 and
    // having 100.
    if (!room.contains(inParent))
        return describe(w, QStringLiteral("(box)"), inParent.size(), room.intersected(inParent).size())
               + QStringLiteral(" (cut by its parent)");
    return std::nullopt;
}

// The root and every widget of it that shows when it does.
QList<QWidget*> shownWidgets(QWidget* root)
{
    // The root comes first and is not asked whether it is visible itself. It must not be null;
    // callers rule that out before they get here.
    QList<QWidget*> shown{root};
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isVisibleTo(root))
            shown.append(w);
    }
    return shown;
}

// Where a widget's text is drawn, in `root`'s coordinates, cut to what its parents show of it.
QRect drawnTextRect(const QWidget* w, const QWidget* root)
{
    QRect area;
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QString text = plainText(label);
        const QRect room = textRoom(label);
        const QFontMetrics fm(drawnFont(label));
        QSize needed = label->wordWrap()
            ? fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text).size()
            : QSize(0, 0);
        if (!label->wordWrap()) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (const QString& line : lines)
                needed.setWidth(std::max(needed.width(), fm.horizontalAdvance(line)));
            needed.setHeight(fm.height() + int(lines.size() - 1) * fm.lineSpacing());
        }
        // A text larger than its room is cut there when painted, so the rectangle stops at the
        // room and cannot claim an overlap outside the label.
        needed = needed.boundedTo(room.size());
        // Places the text block where the alignment puts it: a text 40 wide, aligned right in a
        // room 100 wide, starts 60 px in. Using the whole room instead would report neighbours
        // whose letters never touch.
        area = QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, room);
    } else {
        // Widgets other than labels are taken with their whole contents rectangle, so a button
        // counts as filled from edge to edge.
        area = w->contentsRect();
    }
    QRect shown(w->mapTo(root, area.topLeft()), area.size());
    // Cutting by each parent below the root leaves an empty rectangle for a text scrolled out of
    // view, and overlappingTexts then drops it.
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return shown;
}

QString shownText(const QWidget* w)
{
    // A label holding a pixmap shows the picture, so it falls through to the empty text and is
    // passed over by the callers.
    if (auto* label = qobject_cast<const QLabel*>(w); label && label->pixmap().isNull())
        return plainText(label);
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().remove(QLatin1Char('&'));
    return {};
}

// The sheet or popover `w` is drawn on (nullptr for the window's page): a later one covers the earlier.
const QWidget* layerOf(const QWidget* w)
{
    // The search starts at the widget itself, so a sheet belongs to its own layer, and with nested
    // sheets the innermost one counts.
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const TopContainerViewController*>(w))
            return w;
    }
    return nullptr;
}

QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// A check asked about no widget (a sheet looked for and not found) fails instead of passing on nothing.
const QStringList kNothingToCheck{QStringLiteral("nothing to check: the widget asked about is not there")};

// A screen with no label or button showing a text has nothing a fit check could fault.
bool showsAnyText(QWidget* root)
{
    for (QWidget* w : shownWidgets(root))
        if (!shownText(w).trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

// Collects the shown texts with the rectangles they are drawn in, all in the root's coordinates,
// then compares the pairs. Texts scrolled or clipped away entirely never enter the list.
QStringList FitCheck::overlappingTexts(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    struct Shown {
        QWidget* widget;
        QString text;
        QRect rect;
    };
    QList<Shown> texts;
    for (QWidget* w : shownWidgets(root)) {
        const QString text = shownText(w).trimmed();
        if (text.isEmpty())
            continue;
        const QRect rect = drawnTextRect(w, root);
        if (!rect.isEmpty())
            texts.append({w, text, rect});
    }
    QStringList problems;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Starting after i compares each pair once and never a text with itself.
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const Shown& a = texts.at(i);
            const Shown& b = texts.at(j);
            // A child lies on its parent by design, such as a label inside a button, so such a
            // pair is no fault.
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            // A sheet (an alert) over texts covers them: they are not read together.
            if (layerOf(a.widget) != layerOf(b.widget))
                continue;
            // Two pages of a stack or two rows of a list never show at once in one place: only what is
            // drawn over each other counts, by more than an antialiased edge.
            const QRect both = a.rect.intersected(b.rect);
            // Both sides must overlap by more than 2 px: a shared strip 50 wide and 2 high passes,
            // one of 3 by 3 is reported.
            if (both.width() > 2 && both.height() > 2)
                problems.append(QStringLiteral("%1 \"%2\" and %3 \"%4\" are drawn over each other (%5x%6 px)")
                                    .arg(nameOf(a.widget), a.text.left(40), nameOf(b.widget), b.text.left(40))
                                    .arg(both.width())
                                    .arg(both.height()));
        }
    }
    return problems;
}

// Checks the whole window the root belongs to, not just what lies under the root, so passing a
// sheet also judges the page around it. A second pass looks at the application's other top-level
// windows.
QStringList FitCheck::outsideWindow(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QWidget* window = root->window();
    QStringList problems;
    const QRect screen = window->rect();
    for (QWidget* w : shownWidgets(window)) {
        if (w == window || w->isWindow() || w->size().isEmpty())
            continue;
        // What a scroll area holds is brought into view by dragging.
        bool scrolled = false;
        // The walk up stops at the first scroll area found. The window itself is left out, so it
        // cannot excuse its own children.
        for (const QWidget* p = w->parentWidget(); p && p != window && !scrolled; p = p->parentWidget())
            scrolled = qobject_cast<const QAbstractScrollArea*>(p) != nullptr;
        if (scrolled)
            continue;
        // Positions are mapped to the window because a nested widget's own geometry is relative to
        // its parent. A widget 40 wide that starts at x 1000 ends at 1040 and is reported in a
        // window 1024 wide.
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!screen.contains(inWindow))
            problems.append(QStringLiteral("%1 at %2,%3 %4x%5 reaches past the window (%6x%7)")
                                .arg(nameOf(w))
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())
                                .arg(screen.width())
                                .arg(screen.height()));
    }
    // A sheet or popup shown as a window of its own lies inside the application's window.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->size().isEmpty())
            continue;
        // For top-level windows geometry() is in screen coordinates, so both rectangles compare
        // directly; a popup must lie wholly inside.
        if (!window->geometry().contains(other->geometry()))
            problems.append(QStringLiteral("window %1 at %2,%3 %4x%5 is not inside the application's %6x%7")
                                .arg(nameOf(other))
                                .arg(other->x())
                                .arg(other->y())
                                .arg(other->width())
                                .arg(other->height())
                                .arg(window->width())
                                .arg(window->height()));
    }
    return problems;
}

QStringList FitCheck::unknownThemeNames()
{
    QStringList problems;
    for (const QString& name : Theme::unknownNames())
        problems.append(QStringLiteral("the theme holds no %1").arg(name));
    // The names are cleared once they have been read, so a second call reports just what was asked
    // for since. Clearing before the loop would lose them.
    Theme::forgetUnknownNames();
    return problems;
}

// Judges labels by checkLabel and buttons by checkButton; other widgets are left to cutBoxes.
// Pixmap labels are skipped because they draw no text.
QStringList FitCheck::clippedTexts(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QStringList problems;
    for (QWidget* w : shownWidgets(root)) {
        std::optional<QString> problem;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            problem = checkLabel(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            problem = checkButton(button);
        } else {
            continue;
        }
        // The box is looked at only when the text itself passed, so a widget adds at most one line
        // to the report.
        if (!problem && !elidesOnPurpose(w))
            problem = checkCutByParent(w);
        if (problem)
            problems.append(*problem);
    }
    return problems;
}

// Applies the smallest readable size to labels and buttons. Neither a disabled state nor the
// property for intended eliding excuses a text here.
QStringList FitCheck::smallTexts(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QStringList problems;
    for (QWidget* w : shownWidgets(root)) {
        std::optional<QString> problem;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
            problem = checkTextSize(label, plainText(label));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            problem = checkTextSize(button, button->text().remove(QLatin1Char('&')));
        if (problem)
            problems.append(*problem);
    }
    return problems;
}

// Looks at boxes rather than texts: line edits must show their whole value, and other widgets must
// lie inside their parent. A line edit goes through both tests and can add two lines.
QStringList FitCheck::cutBoxes(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QStringList problems;
    for (QWidget* w : shownWidgets(root)) {
        if (w == root || w->isWindow() || w->size().isEmpty() || elidesOnPurpose(w))
            continue;
        // A field shows what it holds whole (an address, a port, a name), not its end scrolled into view.
        if (auto* field = qobject_cast<QLineEdit*>(w); field && !field->text().isEmpty() && field->echoMode() == QLineEdit::Normal) {
            // Rebuilds the option a line edit paints its frame with, so the style can say where
            // the text goes. The frame width is 0 for a frameless field, and the field's own text
            // margins come off afterwards, since the style does not know them.
            QStyleOptionFrame option;
            option.initFrom(field);
            option.rect = field->contentsRect();
            option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
            option.midLineWidth = 0;
            option.state |= QStyle::State_Sunken;
            const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                                   .marginsRemoved(field->textMargins());
            // The 4 px on top of the text width leave space beside the letters: a text 96 wide
            // needs a room of 100.
            const int needed = QFontMetrics(field->font()).horizontalAdvance(field->text()) + 4;
            if (needed > room.width())
                problems.append(describe(field, field->text(), QSize(needed, room.height()), room.size())
                                + QStringLiteral(" (field too narrow for its text)"));
        }
        // Labels and buttons are judged with their text by clippedTexts.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            continue;
        bool scrolled = false;
        // This loop stops before the root, so a root that is a scroll area is not seen here; the
        // test after it covers one that is the direct parent.
        for (const QWidget* p = w->parentWidget(); p && p != root && !scrolled; p = p->parentWidget())
            scrolled = qobject_cast<const QAbstractScrollArea*>(p) != nullptr;
        if (scrolled || qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            continue;
        const QRect room = w->parentWidget()->rect();
        // The parent is never null at this point: the root was skipped above, and whatever else is
        // listed descends from it.
        if (!room.contains(w->geometry()))
            problems.append(describe(w, QStringLiteral("(box)"), w->size(), room.intersected(w->geometry()).size())
                            + QStringLiteral(" (cut by its parent %1 '%2')")
                                  .arg(QString::fromLatin1(w->parentWidget()->metaObject()->className()),
                                       w->parentWidget()->objectName()));
    }
    return problems;
}

// Requires touch-style scrolling: content larger than its view must be draggable, and a visible
// scroll bar may be no more than a thin indicator. One area can add up to three lines.
QStringList FitCheck::desktopScrolling(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QStringList problems;
    for (QWidget* w : shownWidgets(root)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area)
            continue;
        const QString name = QStringLiteral("%1 '%2'").arg(QString::fromLatin1(area->metaObject()->className()),
                                                           area->objectName());
        // A maximum above 0 means there is content beyond the view in that direction; an area
        // whose content fits needs no scroller.
        const bool scrolls = area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        if (scrolls && !QScroller::hasScroller(area->viewport()))
            problems.append(name + QStringLiteral(" scrolls but not by dragging"));
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            // The thickness is the side across the direction of scrolling: the width of a vertical
            // bar, the height of a horizontal one.
            const int thickness = bar->orientation() == Qt::Vertical ? bar->width() : bar->height();
            if (bar->isVisible() && thickness > kThinIndicator)
                problems.append(name + QStringLiteral(" shows a scroll bar %1 px thick").arg(thickness));
        }
    }
    return problems;
}

// Finds amounts shown without a euro sign. "12,50" and "1.234,56" count as amounts; "12:30",
// "12.05.2024" and "7,500" do not, as a further digit, separator or colon shows that they are
// something else. One amount is enough to report the widget, so it adds one line at most.
QStringList FitCheck::amountsWithoutCurrency(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    // Two decimals after a comma or a point, not part of a longer number (a date, a time, a code) and not a
    // rate ("24,00 %"); a full stop may end the sentence after it.
    static const QRegularExpression amount(
        QStringLiteral("(?<![\\d.,:/])\\d+(?:[.,]\\d{3})*[.,]\\d{2}(?![\\d:/]|[.,]\\d|\\s?%)"));
    QStringList problems;
    for (QWidget* w : shownWidgets(root)) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
            text = plainText(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text().remove(QLatin1Char('&'));
        else if (auto* field = qobject_cast<QLineEdit*>(w); field && field->isReadOnly())
            text = field->text(); // a value shown (a pad opens to change it), not one being typed
        else
            continue;
        // A sign anywhere in the text covers it: "4 × 6,20 €" or "€6.20".
        if (text.contains(QChar(0x20AC)) || !amount.match(text).hasMatch())
            continue;
        problems.append(QStringLiteral("%1 '%2': \"%3\" shows an amount without €")
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(60)));
    }
    return problems;
}

// Computes the WCAG contrast ratio, from 1 for two equal colours to 21 for black on white: (1 +
// 0.05) / (0 + 0.05). The lighter colour always goes on top, so the order of the arguments does
// not matter.
qreal FitCheck::contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Turns an sRGB channel from 0 to 1 into linear light, which the weighted sum below needs;
        // very dark values use the straight part of the curve.
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Judges the painted picture instead of palettes or style sheets, so whatever really ends up
// behind a text counts. For each text it samples the visible part of its room, takes one colour as
// the fill and one as the text, and compares their contrast with the limit for the font size.
QStringList FitCheck::lowContrastTexts(QWidget* root)
{
    if (!root)
        return kNothingToCheck;
    QStringList problems;
    // In RGB32 each pixel is one QRgb, which lets the loop below read the scan lines directly.
    const QImage picture = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // On a high-density screen the picture has more pixels than the widget has units: a root 400
    // wide grabbed at 800 gives a scale of 2. The max keeps an empty root from dividing by zero.
    const qreal scale = picture.width() / qreal(std::max(1, root->width()));
    for (QWidget* w : shownWidgets(root)) {
        QString text;
        QRect area;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            text = plainText(label);
            area = textRoom(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text().remove(QLatin1Char('&'));
            area = button->rect().adjusted(3, 3, -3, -3); // inside its frame
        } else {
            continue;
        }
        // Disabled widgets are drawn pale on purpose, so they are not held to the limit.
        if (text.trimmed().isEmpty() || !w->isEnabled())
            continue;
        bool faded = false;
        // Ends at the root's parent so that the root's own effect counts too. An effect such as
        // opacity changes the painted colours, so the text is skipped.
        for (const QWidget* p = w; p && p != root->parentWidget(); p = p->parentWidget())
            faded = faded || p->graphicsEffect();
        if (faded)
            continue;
        // Only what shows: a tile scrolled out of its strip is cut away by the strip's viewport.
        QRect shown(w->mapTo(root, area.topLeft()), area.size());
        for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        if (shown.isEmpty())
            continue;
        const QRect inPicture(QPointF(QPointF(shown.topLeft()) * scale).toPoint(), (QSizeF(shown.size()) * scale).toSize());
        // Rounding after scaling can reach a pixel past the picture; the intersection keeps the
        // scan line reads inside the image.
        const QRect sampled = inPicture.intersected(picture.rect());
        if (sampled.isEmpty())
            continue;
        // The fill is the commonest colour of the text's room; the text, the colour that stands out most.
        QHash<QRgb, int> counts;
        for (int y = sampled.top(); y <= sampled.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = sampled.left(); x <= sampled.right(); ++x)
                ++counts[line[x]];
        }
        // If two colours are equally common, the fill is whichever the hash yields first, which is
        // not a fixed order.
        QRgb fill = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                fill = it.key();
            }
        }
        // Starts at the ratio of a colour to itself, so a room painted in a single colour ends at
        // 1.0 and is reported. The largest ratio is used because antialiasing blends letter edges
        // into the fill, and only the core of a stroke has the text's full colour.
        qreal ratio = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            ratio = std::max(ratio, contrastRatio(QColor(it.key()), QColor(fill)));
        const QFont font = drawnFont(w);
        const qreal size = QFontInfo(font).pointSizeF();
        // WCAG counts text as large from 18 points, or from 14 when bold, and asks 3:1 of it
        // instead of 4.5:1.
        const bool large = size >= 18.0 || (font.bold() && size >= 14.0);
        const qreal needed = large ? 3.0 : 4.5;
        // The 0.05 allows for rounding: against 4.5 a ratio of 4.46 passes and 4.44 fails.
        if (ratio + 0.05 < needed)
            problems.append(QStringLiteral("%1 '%2': \"%3\" has contrast %4:1 on %5, under %6:1")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(60))
                                .arg(ratio, 0, 'f', 2)
                                .arg(QColor(fill).name())
                                .arg(needed, 0, 'f', 1));
    }
    return problems;
}

// Shows the root at the given size and checks it there, leaving it shown and resized. The root
// must not be null, as it is used before clippedTexts can test it.
QStringList FitCheck::clippedTextsAt(QWidget* root, const QSize& size)
{
    root->resize(size);
    root->show();
    GuiTestApplication::processEvents();
    // The second round handles what the first one posted, such as layout requests of nested
    // widgets, so that the final geometry is measured.
    GuiTestApplication::processEvents();
    return clippedTexts(root);
}

QStringList FitCheck::clippedTextsInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                         const std::function<QWidget*()>& show,
                                                         const std::function<void()>& done)
{
    return checkInEveryLanguageAndSize(window, name, show, done, &FitCheck::clippedTexts);
}

QStringList FitCheck::unreadableTextsInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                            const std::function<QWidget*()>& show,
                                                            const std::function<void()>& done)
{
    return checkInEveryLanguageAndSize(window, name, show, done, &FitCheck::unreadableTexts);
}

// Calls the step once for each pair of language and size: two languages and three sizes would make
// six calls. The language changes in the outer loop, so the window is already in the new language
// when it is resized and shown.
void FitCheck::inEveryLanguageAndSize(QWidget* window,
                                      const std::function<void(const QString& language, const QSize& size)>& step)
{
    for (const QString& language : languages()) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : screenSizes()) {
            window->resize(size);
            window->show();
            GuiTestApplication::processEvents();
            step(language, size);
            // Lets what the step closed or deleted later finish before the window changes again.
            GuiTestApplication::processEvents();
        }
    }
    // The language always ends at "el", whatever was current before the call, so later tests start
    // from a known one.
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// Runs one round per language and size: show opens the thing to check and answers its widget,
// check judges it, a picture is saved if wanted, and done closes it again. Problems are tagged
// like "[el 1024x768] ", which tells the rounds apart.
QStringList FitCheck::checkInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                  const std::function<QWidget*()>& show,
                                                  const std::function<void()>& done,
                                                  const std::function<QStringList(QWidget*)>& check)
{
    QStringList problems;
    // Only what this walk asks the theme for counts.
    Theme::forgetUnknownNames();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    inEveryLanguageAndSize(window, [&](const QString& language, const QSize& size) {
        QWidget* const shown = show();
        // The QPointer turns null if the widget is deleted while events are processed. The plain
        // pointer is kept just to tell a widget that was never there from one that closed too
        // early, and is not dereferenced.
        const QPointer<QWidget> root(shown);
        GuiTestApplication::processEvents();
        GuiTestApplication::processEvents();
        const QString tag = QStringLiteral("[%1 %2x%3] ").arg(language).arg(size.width()).arg(size.height());
        // Asked about a sheet that is not there, a walk checks nothing: it fails rather than pass on what
        // lies under it.
        if (!shown)
            problems.append(tag + QStringLiteral("nothing to check: what the walk was to show is not on screen"));
        else if (!root)
            problems.append(tag + QStringLiteral("what the walk showed closed before it was checked"));
        else if (!root->isVisible())
            problems.append(tag + nameOf(root) + QStringLiteral(" is not on screen"));
        else if (!showsAnyText(root))
            problems.append(tag + nameOf(root) + QStringLiteral(" shows no text: nothing to check"));
        else
            for (const QString& problem : check(root))
                problems.append(tag + problem);
        // The picture shows the whole window after the check but before done, while the sheet is
        // still open, and is taken for failing rounds too. A walk named "sale" gives files like
        // "sale-el-1024x768.png".
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            window->grab().save(QDir(shots).filePath(
                QStringLiteral("%1-%2-%3x%4.png").arg(name, language).arg(size.width()).arg(size.height())));
        }
        // Runs even when nothing was shown or the widget has already gone, so done must cope with
        // having nothing to close. An empty function is allowed.
        if (done)
            done();
    });
    return problems;
}
