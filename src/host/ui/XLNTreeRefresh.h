#pragma once

class QWidget;

// Re-applies texts or theme to the kit's controls inside a widget, and to the views nested in it.
namespace XLNTreeRefresh {
void applyLanguage(QWidget* root);
void applySkin(QWidget* root);
} // namespace XLNTreeRefresh
