#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// Finds the texts a user could not read whole: every visible label and button whose text does not fit
// its box, or whose box is cut by its parent. A widget whose text is shortened with "…" on purpose (a long
// title) carries the dynamic property "elidesOnPurpose" = true and is passed; any other elided or cut
// text is a fault. Each entry names the widget, its text and the room it has.
class FitCheck {
public:
    static QStringList clippedTexts(QWidget* root);
    // Shows `root` at `size`, lets its layouts settle, then checks it.
    static QStringList clippedTextsAt(QWidget* root, const QSize& size);
    // The two screen sizes every screen is checked at.
    static QList<QSize> screenSizes() { return {QSize(1024, 768), QSize(1920, 1080)}; }
};
