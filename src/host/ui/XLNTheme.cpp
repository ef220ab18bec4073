/*
 * Puts theme colours and fonts on a widget by name, through its palette and font. The numbered
 * variants build a name and hand over to the named ones, which ignore a null widget. Colours are
 * resolved at the call, so a later theme change needs another call.
 */
#include "ui/XLNViewController.h"

#include "core/Theme.h"

#include <QPalette>

namespace XLNTheme {

void applyThemeBackgroundColorName(QWidget* widget, const QString& colorName)
{
    if (!widget || colorName.isEmpty())
        return;
    QPalette p = widget->palette();
    // Plain widgets paint Window behind them while text fields and item views use Base, so both
    // are set.
    p.setColor(QPalette::Window, Theme::color(colorName));
    p.setColor(QPalette::Base, Theme::color(colorName));
    widget->setPalette(p);
    // Without this a plain child widget leaves its Window colour unpainted.
    widget->setAutoFillBackground(true);
}

void applyThemeTextColorName(QWidget* widget, const QString& colorName)
{
    if (!widget || colorName.isEmpty())
        return;
    QPalette p = widget->palette();
    const QColor c = Theme::color(colorName);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget->setPalette(p);
}

void applyThemeFontName(QWidget* widget, const QString& fontRole)
{
    if (widget && !fontRole.isEmpty())
        widget->setFont(Theme::font(fontRole));
}

QString themeColorNameForCode(int code)
{
    return QStringLiteral("themeColor%1").arg(code);
}

void applyThemeBackgroundColor(QWidget* widget, int code)
{
    applyThemeBackgroundColorName(widget, themeColorNameForCode(code));
}

void applyThemeTextColor(QWidget* widget, int code)
{
    applyThemeTextColorName(widget, themeColorNameForCode(code));
}

} // namespace XLNTheme
