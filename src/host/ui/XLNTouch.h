#pragma once

#include <QFont>
#include <QString>

class QAbstractScrollArea;
class QPlainTextEdit;
class QMouseEvent;
class QWidget;

// What a finger at the counter needs from every control of the kit.
namespace XLNTouch {

// A list or form scrolls by dragging it (kinetic); its bars shrink to a thin indicator without arrows.
void enableTouchScrolling(QAbstractScrollArea* area);
// The style sheet of that thin indicator (for scroll areas that keep their own style sheet).
QString thinScrollBarStyleSheet();
// A box for notes of several lines looks as the kit's one-line fields: the same fill, frame, rounded
// corners, focus frame and body type. One that scrolls is dragged by a finger with a thin indicator; one
// that grows with its text (`scrolls` false) leaves drags to the list around it.
void applyNoteBoxLook(QPlainTextEdit* box, bool scrolls = true);

// The largest font, from `base` down to `minimumScale` of its size, in which every line of `text` fits
// `available` (width, and height when `checkHeight`). At the floor it may still not fit.
QFont fittedFont(const QFont& base, const QString& text, const QSize& available, qreal minimumScale,
                 bool checkHeight = true);

// `text` on at most `lines` (1 or 2) lines broken between words where its widest line is narrowest in `font`.
QString inLines(const QString& text, const QFont& font, int lines);

} // namespace XLNTouch

// A control that appears under the finger in place of another ignores the tap that made it appear: the second
// tap of a double tap, arriving within the double-click interval of the release that made the control appear.
class XLNTapGuard {
public:
    // Call from the control's showEvent.
    void shown();
    // Call from mousePressEvent; true when the press must be ignored (and its release with it).
    bool ignorePress(const QMouseEvent* event);
    // Call from mouseReleaseEvent; true when the release belongs to an ignored press.
    bool ignoreRelease();

    // The timestamp of the last mouse release seen by the application (0 before any).
    static quint64 lastReleaseTimestamp();

private:
    quint64 m_releaseBeforeShow = 0;
    bool m_armed = false;
    bool m_swallowing = false;
};
