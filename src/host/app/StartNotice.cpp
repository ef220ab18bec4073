/*
 * Builds and shows the plain window used for notices: `layOut` fills it and hands back the bar,
 * and `showAsTheStartsWindow` picks its size and shows it.
 */
#include "app/StartNotice.h"

#include "ui/XLNViewController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace StartNotice {

QProgressBar* layOut(QWidget* window, XLNLabel* title, QWidget* under)
{
    window->setWindowTitle(QStringLiteral("Tameio"));
    XLNTheme::applyThemeBackgroundColorName(window, QStringLiteral("background"));
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(24);
    // This stretch and the equal one at the end share the spare height, which centres the column
    // vertically.
    column->addStretch(1);
    title->applyThemeFontName(QStringLiteral("fontTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* bar = new QProgressBar(window);
    bar->setTextVisible(false);
    bar->setMinimumHeight(24);
    // A range of 0 to 0 makes Qt draw a busy bar; a caller that knows its progress can set a real
    // range.
    bar->setRange(0, 0);
    column->addWidget(bar);
    if (under)
        column->addWidget(under);
    column->addStretch(1);
    return bar;
}

void showAsTheStartsWindow(QWidget* window)
{
    if (QCoreApplication::arguments().contains(QStringLiteral("--windowed"))) {
        window->resize(1024, 768);
        window->show();
    } else {
        // Placed on the primary screen first, so that full screen opens there.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->geometry());
        window->showFullScreen();
    }
}

} // namespace StartNotice
