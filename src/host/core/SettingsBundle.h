#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariant>

// The device's user settings (an INI file in the data folder): back-office address, language, the last
// active date and the like. Secrets kept here (API keys) are never logged or shown.
class SettingsBundle {
public:
    static QVariant readFromSettingsValueForKey(const QString& key, const QVariant& fallback = {});
    // False, with "alertMessageSettingsNotWritable", when the file could not be written (the value is
    // then not stored). The file is kept readable by its owner only.
    static bool writeToSettingsValueForKey(const QVariant& value, const QString& key, Error* error = nullptr);
    // Whether the settings file can be written (made, empty and owner-only, when missing).
    static bool checkWritableWithError(Error* error = nullptr);
    static void removeSettingsValueForKey(const QString& key);
    // The selected language code ("el" by default, or "en").
    static QString languageSelection();
    static QString settingsFile();
};
