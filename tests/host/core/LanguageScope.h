#pragma once

#include "core/SettingsBundle.h"

// Selects a language in the settings for one test and restores the previous choice after it.
class LanguageScope {
public:
    explicit LanguageScope(const QString& code)
        : m_previous(SettingsBundle::readFromSettingsValueForKey(QStringLiteral("LanguageSelection")))
    {
        SettingsBundle::writeToSettingsValueForKey(code, QStringLiteral("LanguageSelection"));
    }
    ~LanguageScope() { SettingsBundle::writeToSettingsValueForKey(m_previous, QStringLiteral("LanguageSelection")); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    QVariant m_previous;
};
