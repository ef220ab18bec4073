#pragma once

#include <QString>

// The language tables (resources/i18n/<code>/*.json, one table per subsystem). The language starts as the selected one of the
// settings (`SettingsBundle::languageSelection`, Greek by default); a missing key shows the key.
class Language {
public:
    // Posted through the NotificationCenter when the language changes (object: the new language code);
    // screens re-apply their texts on it.
    static inline const QString LanguageDidChangeNotification = QStringLiteral("LanguageDidChangeNotification");

    static QString translate(const QString& key);
    static QString currentLanguage();
    // Switches the table and keeps the choice in the settings. A code without a table is ignored.
    static void setCurrentLanguage(const QString& code);
    // Takes the language selected in the settings again (after they were changed underneath).
    static void loadLanguageSelection();
    static bool hasKey(const QString& key, const QString& code);
    static bool hasLanguage(const QString& code);
};

// `getLanguageTranslationForSelectedKey` of the host's string extension.
inline QString tr_(const QString& key) { return Language::translate(key); }
