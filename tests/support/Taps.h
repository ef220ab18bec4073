#pragma once

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class TopContainerViewController;

// A person's hands on the till: taps go through the window to whatever lies on top at that spot (an
// overlay, a sheet, a popover) and keys go to the window's focus, wherever the app left it. Nothing here
// calls a slot or moves the focus itself, so a screen that loses its focus or deletes the widget under the
// finger shows it in the test (and under the sanitizer build, a use-after-free fails the test).
class QCalendarWidget;

namespace Taps {

// Every visible button or label that shows `text` (or its translation, `text` taken as a key; a kit
// button or label also by its key), searched in the sheets on screen first (the last shown first), then in
// `root` or every visible window, buttons before labels. Ampersands and surrounding blanks are ignored.
QList<QWidget*> findAllByText(const QString& text, QWidget* root = nullptr);
QWidget* findByText(const QString& text, QWidget* root = nullptr);
// The first visible widget of that object name, searched in the same order.
QWidget* findByName(const QString& objectName, QWidget* root = nullptr);

// Presses and releases the left button at the centre of `widget` (or at `at`, in its own coordinates),
// through its window. Fails the test and answers false when the widget is not visible, lies outside the
// window, or is covered at that spot by another widget (the finger would hit that one).
bool tap(QWidget* widget, QPoint at = QPoint(-1, -1));
// A finger put down at the centre of `widget` (or at `at`, in its own coordinates), dragged by `by` in
// small steps and lifted, all through its window: whatever lies under the finger gets the events, the
// list's kinetic scrolling included. Fails like tap when the spot cannot be touched.
bool drag(QWidget* widget, QPoint by, QPoint at = QPoint(-1, -1));
// findByText (or findByName), then tap; fails the test when nothing visible matches.
bool tapText(const QString& text, QWidget* root = nullptr);
bool tapName(const QString& objectName, QWidget* root = nullptr);
// A tap on the dimmed area outside the top sheet's panel.
bool tapOutside(TopContainerViewController* sheet);

// Keys go as the window system delivers them: a shortcut may take a press first, then the window hands
// the key to its focus. Each key carries the time it was typed (its timestamp), which for a scanner is not
// when a busy till gets round to reading it.
//
// A wedge scanner: the code's characters and Enter as one burst, typed a millisecond apart, into the
// window that has the keyboard (the active window, else the window of `window`). A capital comes as a
// scanner sends it: Shift pressed, the letter, Shift released, each its own key (so do a hand's capitals).
void scan(const QString& code, QWidget* window = nullptr);
// The same burst whose Enter reaches the till `lateMs` after its characters (a loaded machine), stamped
// when it is sent.
void scanEnterLate(const QString& code, int lateMs, QWidget* window = nullptr);
// A hand's `typed` keys `handMs` apart running into a scanner's burst (the first key of `code` `handMs` after
// the hand's last), whose key after its `lateAfter`th character comes `lateMs` late (the scanner, or the
// machine it hangs on, paused once), then Enter: every key stamped when it was typed, all sent at once, the
// first a pause after any key typed before.
void scanWithLateKey(const QString& code, int lateAfter, int lateMs, const QString& typed = {}, int handMs = 40,
                     QWidget* window = nullptr);
// One key (Escape, Enter, a digit) into the same window, typed now.
void pressKey(int key, QWidget* window = nullptr);
// A person typing on the hardware keyboard: the same keys, `msPerKey` apart.
void typeByHand(const QString& text, int msPerKey = 120, QWidget* window = nullptr);
// Keys a person typed `msPerKey` apart while the till was busy, which it reads only now, one right after
// the other: each carries the time it was typed.
void typedWhileBusy(const QString& text, int msPerKey, QWidget* window = nullptr);

// The sheets, popups and popovers on screen now, the last shown last.
QList<TopContainerViewController*> visibleSheets();
TopContainerViewController* topSheet();

// The first visible screen or widget of type T in any window (a screen shown, a row on it); null when none is.
template <class T>
T* shown()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* w : top->findChildren<T*>()) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

// Runs what the last event queued (deferred deletions and queued calls), a few rounds.
void settle();

// A tap on the day `day` of the month a calendar shows (not a neighbouring month's day in the same grid);
// fails like tap when the day is not shown.
bool tapCalendarDay(QCalendarWidget* calendar, int day);

} // namespace Taps
