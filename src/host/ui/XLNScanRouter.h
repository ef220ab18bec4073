#pragma once

#include "ui/XLNScannerBurst.h"

#include <QDateTime>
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
// - The top screen gets the burst: a sheet before what it covers (a popover covers nothing). A screen takes
//   codes by registering (`addScreen`); one that does not take a code passes it to the screen under it.
// - A screen on top takes a code into its code field (an item search, a card number) and that field's
//   Enter; covered by a sheet, or with its field hidden, its `covered` handler takes the code (adds the
//   item, or refuses it with a word and a sound).
// - A screen hidden under a screen pushed over it in a navigation stack counts as covered: the top of every
//   stack is seen.
// - A field takes a burst typed into it only where it declares that it takes codes (`markTakesCodes`: an
//   item search, a card number, a box search, a number pad, which read their own bursts), and a password
//   field (a badge is scanned into it). A burst typed into any other
//   text field (a search of customers, an e-mail address, notes) is taken back out of it, the field's
//   text as before the burst, and routed; its Enter reaches nothing. A burst no screen takes stays where
//   it was typed, with its Enter. A date field takes no code: its date stays as it was.
// - Shift and the other modifiers (a scanner presses Shift for every capital) belong to the burst.
// - A burst no screen takes, typed where no text field keeps it, is refused with a word and a sound.
// - After a routed burst the focus goes back to where the hand was typing, also once a word the code
//   brought up (an alert) is answered: words typed next are not lost.
class XLNScanRouter : public QObject {
    Q_OBJECT
public:
    // Answers true when it took the code (added it or said why not).
    using ScanHandler = std::function<bool(const QString& code)>;

    // `screen` takes codes while it lives: into `codes` (may be nullptr), which is marked as taking codes,
    // or, covered or with that field hidden, through `covered` (may be empty).
    static void addScreen(QWidget* screen, QLineEdit* codes, ScanHandler covered = {});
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
    // Whether `screen` is shown and nothing but a popover lies over it (no sheet, no screen pushed over it):
    // a code it takes there is taken in sight.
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
    QString m_textBefore;
    int m_cursorBefore = 0;
    QDateTime m_dateBefore;
};
