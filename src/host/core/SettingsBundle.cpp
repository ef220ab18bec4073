/*
 * Reads and writes single values of an INI file through a QSettings object made anew for each
 * call, so no value is cached here between calls. One process-wide mutex covers reads, writes and
 * the writability check. Removing a key is a write of an invalid value and the language lookup is
 * an ordinary read, so both pass through the same lock.
 */
#include "core/SettingsBundle.h"

#include "core/DataFolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {
// Not recursive: a method that holds it must not call another one that locks, or the thread waits
// for itself.
QMutex& settingsMutex()
{
    static QMutex m;
    return m;
}
} // namespace

// Takes no lock, so the methods that already hold the mutex can call it.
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

bool SettingsBundle::writeToSettingsValueForKey(const QVariant& value, const QString& key, Error* error)
{
    QMutexLocker lock(&settingsMutex());
    const QString file = settingsFile();
    QSettings s(file, QSettings::IniFormat);
    // An invalid or null value takes the key out, so that a later read answers its fallback.
    if (!value.isValid() || value.isNull())
        s.remove(key);
    else
        s.setValue(key, value);
    // Written out now: status() below then tells of this write, which would otherwise wait for the
    // destructor.
    s.sync();
    // The file holds the back-office key: the owner's only.
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (s.status() == QSettings::NoError)
        return true;
    // A lost write is not silent: the caller decides (a device code, a language, a date that must stay).
    const Error failure = Error::errorWithTranslationKey(QStringLiteral("alertMessageSettingsNotWritable"))
                              .withArguments({file})
                              .withDetail(QStringLiteral("writing %1 failed (QSettings status %2)")
                                              .arg(key)
                                              .arg(int(s.status())));
    qWarning().noquote() << failure.detail();
    setError(error, failure);
    return false;
}

bool SettingsBundle::checkWritableWithError(Error* error)
{
    QMutexLocker lock(&settingsMutex());
    const QString path = settingsFile();
    QFile file(path);
    // Opened for appending: nothing of the file changes; a new file is made the owner's only.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSettingsNotWritable"))
                        .withArguments({path})
                        .withDetail(file.errorString()));
    return false;
}

// The outcome is not passed on: a failed removal leaves only the warning in the log.
void SettingsBundle::removeSettingsValueForKey(const QString& key)
{
    writeToSettingsValueForKey(QVariant(), key);
}

QString SettingsBundle::languageSelection()
{
    const QString code = readFromSettingsValueForKey(QStringLiteral("LanguageSelection")).toString();
    return code.isEmpty() ? QStringLiteral("el") : code;
}
