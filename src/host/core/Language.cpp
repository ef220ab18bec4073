/*
 * Translates keys through JSON tables built into the program, loaded per language on first use and
 * cached. One mutex guards the current language and the cache; a thread-local override takes
 * precedence over the current language on its own thread. A language change is checked against the
 * tables, written to the settings, applied under the lock and announced after it is released.
 */
#include "core/Language.h"
#include "core/LanguageOverride.h"

#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <optional>

namespace {

const QString kSettingKey = QStringLiteral("LanguageSelection");
const QString kDefaultLanguage = QStringLiteral("el");

// Not recursive: `current` and `table` expect it to be held already and must not take it
// themselves.
QMutex& mutex()
{
    static QMutex m;
    return m;
}

// A language is a folder of tables, one per subsystem, so that each subsystem keeps its own texts.
QString tableFolder(const QString& code)
{
    return QStringLiteral(":/i18n/%1").arg(code);
}

QStringList tableFiles(const QString& code)
{
    QStringList files;
    // Sorted by name, which fixes the load order: when two files hold the same key, the later name
    // wins.
    for (const QString& name : QDir(tableFolder(code)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files.append(tableFolder(code) + QLatin1Char('/') + name);
    return files;
}

bool tableExists(const QString& code)
{
    // A slash could lead the path out of the language's own folder; a code without any table file
    // counts as unknown.
    return !code.isEmpty() && !code.contains(QLatin1Char('/')) && !tableFiles(code).isEmpty();
}

QString selectedInSettings()
{
    const QString code = SettingsBundle::languageSelection();
    // A saved code without tables falls back to the default instead of showing bare keys.
    return tableExists(code) ? code : kDefaultLanguage;
}

// Read from the settings on first use, so the data folder is known by then.
std::optional<QString>& currentStorage()
{
    static std::optional<QString> code;
    return code;
}

const QString& current()
{
    auto& c = currentStorage();
    if (!c)
        c = selectedInSettings();
    return *c;
}

// The reference points into the cache, which a later insert may move, so callers use it only while
// they hold the mutex.
const QHash<QString, QString>& table(const QString& code)
{
    static QHash<QString, QHash<QString, QString>> tables;
    auto it = tables.find(code);
    if (it == tables.end()) {
        QHash<QString, QString> t;
        for (const QString& path : tableFiles(code)) {
            QFile f(path);
            // An unreadable file is skipped and the result is cached all the same, so it is not
            // tried again in this process.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            for (auto i = o.begin(); i != o.end(); ++i)
                t.insert(i.key(), i.value().toString());
        }
        it = tables.insert(code, t);
    }
    return it.value();
}

// Answers whether the language changed; the caller posts the notification outside the lock, because
// observers translate at once.
bool apply(const QString& code)
{
    // Compare and store happen under one lock, so of two threads setting the same new language
    // only one answers true and announces it.
    QMutexLocker lock(&mutex());
    if (current() == code)
        return false;
    currentStorage() = code;
    return true;
}

void announce(const QString& code)
{
    NotificationCenter::defaultCenter().postNotificationName(Language::LanguageDidChangeNotification, code);
}

} // namespace

namespace {
// The language of the work under way on this thread (LanguageOverride), empty for the screen's.
thread_local QString languageOverride;
} // namespace

LanguageOverride::LanguageOverride(const QString& code) : m_outer(languageOverride)
{
    // An unknown code changes nothing, so an enclosing override, or else the screen's language,
    // stays in force.
    if (tableExists(code))
        languageOverride = code;
}

LanguageOverride::~LanguageOverride()
{
    // Puts back what was in force before, so nested overrides must end in reverse order, on the
    // thread that made them.
    languageOverride = m_outer;
}

QString LanguageOverride::translateIn(const QString& key, const QString& code)
{
    // Lives until the translation has been returned; with an unknown `code` the text comes in the
    // language already in force.
    const LanguageOverride in(code);
    return Language::translate(key);
}

QString Language::translate(const QString& key)
{
    QMutexLocker lock(&mutex());
    const auto& t = table(languageOverride.isEmpty() ? current() : languageOverride);
    auto it = t.find(key);
    // A missing key is returned as the text, so a gap in the tables shows up as the key.
    return it == t.end() ? key : it.value();
}

QString Language::currentLanguage()
{
    QMutexLocker lock(&mutex());
    return current();
}

void Language::setCurrentLanguage(const QString& code)
{
    if (!tableExists(code))
        return;
    // Settings that already hold the code are not written again, but the language in use may still
    // differ, so `apply` runs either way.
    if (SettingsBundle::languageSelection() != code)
        SettingsBundle::writeToSettingsValueForKey(code, kSettingKey);
    if (apply(code))
        announce(code);
}

void Language::loadLanguageSelection()
{
    const QString code = selectedInSettings();
    // When nothing has asked for the language yet, `current` reads this same setting inside
    // `apply`, finds no change, and no notification is posted.
    if (apply(code))
        announce(code);
}

bool Language::hasKey(const QString& key, const QString& code)
{
    QMutexLocker lock(&mutex());
    // Looks in the given language only, ignoring the override; an unknown code gets an empty table
    // and answers false.
    return table(code).contains(key);
}

bool Language::hasLanguage(const QString& code)
{
    return tableExists(code);
}
