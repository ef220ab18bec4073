#pragma once

class QProgressBar;
class QWidget;
class XLNLabel;

// The notices of the start, shown on the whole screen before any other window exists (a previous run still
// closing, the database's update): one centred column on the theme's background.
namespace StartNotice {

// Lays `window` out as a notice: `title` in a title's font, centred and wrapping, over a moving bar, with
// `under` (may be null) below them. Answers the bar.
QProgressBar* layOut(QWidget* window, XLNLabel* title, QWidget* under = nullptr);

// Full screen, as the application's window will be, or a window of a developer's size (--windowed).
void showAsTheStartsWindow(QWidget* window);

} // namespace StartNotice
