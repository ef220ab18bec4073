#pragma once

#include <QString>

// The language tables (resources/i18n/<code>.json). Greek is the default; a missing key shows the key.
class Language {
public:
    static QString translate(const QString& key);
    static QString currentLanguage();
    // Switches the table; screens re-apply their texts on the language notification.
    static void setCurrentLanguage(const QString& code);
    static bool hasKey(const QString& key, const QString& code);
};

// `getLanguageTranslationForSelectedKey` of the host's string extension.
inline QString tr_(const QString& key) { return Language::translate(key); }
