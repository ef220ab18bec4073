#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;
class XLNLabel;
class XLNView;

// A form in the middle of a screen: a title over a card 400 to 480 wide at 1024x768, growing with a larger
// screen together with its fields and their text. The caller fills `cardLayout`,
// may add rows under the card to `column`, and ends the column with a stretch.
struct CenteredForm {
    XLNLabel* titleLabel = nullptr;
    XLNView* card = nullptr;
    QVBoxLayout* cardLayout = nullptr;
    QVBoxLayout* column = nullptr;
};

CenteredForm makeCenteredForm(QWidget* view, const QString& titleKey);
