#pragma once

#include "ui/XLNScannerBurst.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// The one place that decides where a wedge scanner's burst goes, one router per window (made with the first
// key typed into it). A scanner is a keyboard: it types a code's characters in a burst (XLNScannerBurst)
// and Enter, into whatever has the focus. The rule:
// - The top screen gets the burst: a sheet before what it covers. A screen takes codes by registering
//   (`addScreen`); one that does not take a code passes it to the screen under it.
// - A code changes only what the cashier sees. A screen on top takes a code into its code field (an item
//   search, a card number) and that field's Enter; with its field hidden, its `inSight` handler takes it.
//   A screen covered by a sheet or a popover (an alert, a picker, an editor, a list, a screen pushed over it
//   in a navigation stack) takes nothing: the code is refused with a word and a sound (the screen's own
//   `coveredWords`, else a general one), and every field keeps its text. Panels of the screen that cover it
//   (the menu, the totals: `markCover`), holding nothing typed, close as Escape would and the screen takes
//   the code in sight; so does a pad that reads a code: it closes as its Cancel does and hands the code on
//   (NumPadViewController).
// - A field takes a burst typed into it only where it declares that it takes codes (`markTakesCodes`: an
//   item search, a card number, a box search, a number pad, which read their own bursts), and a password
//   field (a badge is scanned into it). A burst typed into any other
//   text field (a search of customers, an e-mail address, notes) is taken back out of it, the field's
//   text as before the code's first key (keys the hand typed just before stay), and routed; its Enter
//   reaches nothing. A burst no screen takes is not put back either: it is refused with a word, as
//   everywhere else. A date field takes no code: its date stays as it was.
// - Shift and the other modifiers (a scanner presses Shift for every capital) belong to the burst.
// - A burst no screen takes, typed where no text field keeps it, is refused with a word and a sound.
// - After a routed burst the focus goes back to where the hand was typing, also once a word the code
//   brought up (an alert) is answered: words typed next are not lost.
class XLNScanRouter : public QObject {
    Q_OBJECT
public:
    // Answers true when it took the code (added it or said why not).
    using ScanHandler = std::function<bool(const QString& code)>;
    // The words (a translation key) a covered screen refuses a code with; empty for the general ones.
    using CoveredWords = std::function<QString()>;

    // `screen` takes codes while it lives and is on top: into `codes` (may be nullptr), which is marked as
    // taking codes, or, with that field hidden, through `inSight` (may be empty). Covered, it refuses them
    // with `coveredWords` (may be empty).
    static void addScreen(QWidget* screen, QLineEdit* codes, ScanHandler inSight = {}, CoveredWords coveredWords = {});
    // A panel of a screen (a menu drawn over its lines) that, while shown, covers the screens on its layer it
    // does not hold; a code closes it with `close` (as Escape would) and goes to the screen it uncovered, and
    // so does a character typed into a field under it that reads its own bursts.
    static void markCover(QWidget* panel, std::function<void()> close);
    // A widget that reads bursts itself (a number pad, a field that takes codes): keys typed into it, or
    // into anything inside it, are left to it.
    static void markTakesCodes(QWidget* widget);
    // Routes a code a pad caught and has no use for, from `from`'s window (any shown window when that one
    // is gone); false when no screen took it.
    static bool deliver(const QString& code, QWidget* from);
    // The cashier's ear: a refused code is heard as well as read.
    static void refusalSound();
    // A code refused: the sound and `message` (a translation key or a ready text) over `over`'s screen,
    // once while the word is up (a second burst is heard, not stacked).
    static void refuse(const QString& message, QWidget* over);
    // Whether `screen` is shown and nothing lies over it (no sheet, popover or covering panel, no screen
    // pushed over it): a code it takes there is taken in sight.
    static bool isOnTop(const QWidget* screen);
    // Puts the routers' key filter first in line, before the sheets' own key guard, so that every key of
    // a burst is seen even when the guard takes it. Called whenever a sheet is shown.
    static void install();

    // The router of `window`, made on first use; lives as long as the window.
    static XLNScanRouter* of(QWidget* window);

    // A key as it reaches the focus of this router's window (or the window itself): true when taken.
    bool keyPress(QKeyEvent* key);

private:
    explicit XLNScanRouter(QWidget* window);
    bool route(const QString& code);
    bool strayKey(QKeyEvent* key);
    bool burstEnded(QWidget* focus, bool typing, bool underSheet);
    // The focus back to `hand`; with `afterWords`, once the sheets the code brought over it are gone.
    void returnTheHand(const QPointer<QWidget>& hand, bool afterWords);

    QPointer<QWidget> m_window;
    XLNScannerBurst m_burst;
    // The field the burst is being typed into (not one that takes codes), and its value before it.
    QPointer<QWidget> m_typedInto;
    // Its value before each character of the burst's run: the code's first key picks the one to go back to.
    struct Before {
        QString text;
        int cursor = 0;
        QDateTime date;
    };
    QList<Before> m_before;
};
