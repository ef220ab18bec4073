#pragma once

#include <QString>

// Texts of one piece of work in a language of its own, whatever the screen's: a paper prints in the shop's
// language, a stored text is read back in the screen's. Holds for this thread while the object lives;
// Language::translate answers in it. An empty or unknown code changes nothing.
class LanguageOverride {
public:
    explicit LanguageOverride(const QString& code);
    ~LanguageOverride();
    LanguageOverride(const LanguageOverride&) = delete;
    LanguageOverride& operator=(const LanguageOverride&) = delete;

    // The text of `key` in the language `code` (the key when that table lacks it).
    static QString translateIn(const QString& key, const QString& code);

private:
    QString m_outer;
};
