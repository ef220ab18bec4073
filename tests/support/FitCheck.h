#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QColor;
class QWidget;

// Finds the texts a user could not read whole: every visible label and button whose text does not fit
// its box, or whose box is cut by its parent. A widget whose text is shortened with "…" on purpose (a long
// title) carries the dynamic property "elidesOnPurpose" = true and is passed; any other elided or cut
// text is a fault. Each entry names the widget, its text and the room it has. A check asked about no
// widget at all (a sheet looked for and not found) reports that, never an empty list.
class FitCheck {
public:
    // The smallest size a caption may be drawn in, in the theme's unit (points: 14 pt is more than the
    // 14 px a caption needs and the 16 px of body text at the till's 96 dpi, so one bound holds both).
    static constexpr qreal kSmallestTextSize = 14.0;
    static QStringList clippedTexts(QWidget* root);
    // Every visible label and button whose text is drawn under kSmallestTextSize; a kit widget that
    // shrinks its text to fit is measured in the size it draws in.
    static QStringList smallTexts(QWidget* root);
    // Every visible, enabled label and button whose text is drawn too faint for its background: the
    // contrast of the drawn text with the fill behind it (read back from `root` rendered) under 4.5:1, or
    // 3:1 for large text (18 and over, or bold 14 and over). A faded widget (an opacity effect: not
    // available now) is passed.
    static QStringList lowContrastTexts(QWidget* root);
    // Every visible label, button and read-only field showing an amount (a number with two decimals, "6,20", "1.234,56")
    // without the currency sign beside it: amounts are read in the locale's money format (6,20 €).
    static QStringList amountsWithoutCurrency(QWidget* root);
    // Every visible box of any kind (a row, a key pad, a panel) that reaches past its parent where no scroll
    // area brings it into view: what lies beyond is cut off, at the screen's edge or inside a popup.
    static QStringList cutBoxes(QWidget* root);
    // Clipped, too small, or cut off: the whole of what a person could not read or reach.
    static QStringList unreadableOrCut(QWidget* root) { return unreadableTexts(root) + cutBoxes(root); }
    // Every two visible labels or buttons whose drawn texts cover each other (a name printed over its caption,
    // a message over a field); a widget and what lies inside it (a button's own labels) are not a pair.
    static QStringList overlappingTexts(QWidget* root);
    // Every visible sheet, pad, popup or box of `root`'s window that reaches past the window's edges (a pad
    // whose keys run below the screen), and every other visible window (a popup) not inside it.
    static QStringList outsideWindow(QWidget* root);
    // Every theme colour or image asked for by name since the last call that the theme does not hold (it
    // paints nothing); forgets them.
    static QStringList unknownThemeNames();
    // All of it: unreadable, cut, covered, outside the window, or painted in a theme name that does not exist.
    static QStringList notWholeOnScreen(QWidget* root)
    {
        return unreadableOrCut(root) + overlappingTexts(root) + outsideWindow(root) + unknownThemeNames();
    }
    // Every visible list or scroll area that scrolls without a finger's drag (no kinetic scroller on it), or
    // shows a scroll bar thicker than a thin indicator: lists are dragged, not worked with desktop bars.
    static constexpr int kThinIndicator = 6;
    static QStringList desktopScrolling(QWidget* root);
    // The contrast ratio of two colours (1 to 21).
    static qreal contrastRatio(const QColor& a, const QColor& b);
    // Shows `root` at `size`, lets its layouts settle, then checks it.
    static QStringList clippedTextsAt(QWidget* root, const QSize& size);
    // The two screen sizes every screen is checked at.
    static QList<QSize> screenSizes() { return {QSize(1024, 768), QSize(1920, 1080)}; }
    // The two languages every screen is checked in.
    static QStringList languages() { return {QStringLiteral("el"), QStringLiteral("en")}; }

    // For each language and screen size: switches the language, resizes and shows `window`, then calls
    // `step` (a road a finger takes, tried the same way at each size). Leaves the language Greek.
    static void inEveryLanguageAndSize(QWidget* window,
                                       const std::function<void(const QString& language, const QSize& size)>& step);

    // For each language and screen size: resizes `window`, switches the language, calls `show` (which
    // builds the screen in or over the window and answers the widget to check: the window itself for the
    // whole window), checks it, then calls `done` (which takes the screen away). Each problem starts with
    // "[language size]". A null answer, a widget not on screen or one that shows no text at all is a
    // problem: a check of what is not there never passes. Leaves the language Greek. When
    // TAMEIO_SCREENSHOT_DIR is set, each state is also saved there as <name>-<language>-<width>x<height>.png.
    static QStringList clippedTextsInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                          const std::function<QWidget*()>& show,
                                                          const std::function<void()>& done = {});
    // The same walk with notWholeOnScreen.
    static QStringList notWholeInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                      const std::function<QWidget*()>& show,
                                                      const std::function<void()>& done = {})
    {
        return checkInEveryLanguageAndSize(window, name, show, done, &FitCheck::notWholeOnScreen);
    }
    // The same walk, failing also on text drawn under kSmallestTextSize.
    static QStringList unreadableTextsInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                             const std::function<QWidget*()>& show,
                                                             const std::function<void()>& done = {});
    // Clipped or too small: what a person could not read of `root` as it is shown now.
    static QStringList unreadableTexts(QWidget* root) { return clippedTexts(root) + smallTexts(root); }
    // The walk of clippedTextsInEveryLanguageAndSize with a check of the caller's own (several joined, say).
    static QStringList checkInEveryLanguageAndSize(QWidget* window, const QString& name,
                                                   const std::function<QWidget*()>& show,
                                                   const std::function<void()>& done,
                                                   const std::function<QStringList(QWidget*)>& check);
};
