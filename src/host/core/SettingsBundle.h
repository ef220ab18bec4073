#pragma once

#include <QString>
#include <QVariant>

// The device's user settings (an INI file in the data folder): back-office address, language, the last
// active date and the like. Secrets kept here (API keys) are never logged or shown.
class SettingsBundle {
public:
    static QVariant readFromSettingsValueForKey(const QString& key, const QVariant& fallback = {});
    static void writeToSettingsValueForKey(const QVariant& value, const QString& key);
    static void removeSettingsValueForKey(const QString& key);
    // The selected language code ("el" by default, or "en").
    static QString languageSelection();
    static QString settingsFile();
};
