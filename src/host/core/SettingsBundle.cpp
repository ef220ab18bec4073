#include "core/SettingsBundle.h"

#include "core/DataFolder.h"

#include <QMutex>
#include <QSettings>

namespace {
QMutex& settingsMutex()
{
    static QMutex m;
    return m;
}
} // namespace

QString SettingsBundle::settingsFile()
{
    return DataFolder::path() + QStringLiteral("/settings.ini");
}

QVariant SettingsBundle::readFromSettingsValueForKey(const QString& key, const QVariant& fallback)
{
    QMutexLocker lock(&settingsMutex());
    QSettings s(settingsFile(), QSettings::IniFormat);
    return s.value(key, fallback);
}

void SettingsBundle::writeToSettingsValueForKey(const QVariant& value, const QString& key)
{
    QMutexLocker lock(&settingsMutex());
    QSettings s(settingsFile(), QSettings::IniFormat);
    if (!value.isValid() || value.isNull())
        s.remove(key);
    else
        s.setValue(key, value);
    s.sync();
}

void SettingsBundle::removeSettingsValueForKey(const QString& key)
{
    writeToSettingsValueForKey(QVariant(), key);
}

QString SettingsBundle::languageSelection()
{
    const QString code = readFromSettingsValueForKey(QStringLiteral("LanguageSelection")).toString();
    return code.isEmpty() ? QStringLiteral("el") : code;
}
