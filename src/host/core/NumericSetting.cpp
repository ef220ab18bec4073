/*
 * Reads a setting as trimmed text, parses it, and returns it only when it lies within the caller's
 * inclusive bounds; otherwise the caller's default comes back unchecked. A missing or blank
 * setting takes the default without a log entry, while an unusable one is reported through a
 * process-wide, mutex-guarded set of texts already seen.
 */
#include "core/NumericSetting.h"

#include "core/SettingsBundle.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

#include <cmath>

namespace {

void warnOnce(const QString& key, const QString& text, double defaultValue)
{
    static QMutex mutex;
    static QSet<QString> warned;
    QMutexLocker lock(&mutex);
    // The text is part of the entry, so a different bad value under the same key is reported
    // again.
    const QString seen = key + QLatin1Char('=') + text;
    if (warned.contains(seen))
        return;
    warned.insert(seen);
    qWarning().noquote() << "setting" << key << "=" << text << "is not usable; using" << defaultValue;
}

} // namespace

double NumericSetting::readDouble(const QString& key, double defaultValue, double min, double max)
{
    const QVariant raw = SettingsBundle::readFromSettingsValueForKey(key);
    const QString text = raw.toString().trimmed();
    if (!raw.isValid() || text.isEmpty())
        return defaultValue;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < min || value > max) {
        warnOnce(key, text, defaultValue);
        return defaultValue;
    }
    return value;
}

int NumericSetting::readInt(const QString& key, int defaultValue, int min, int max)
{
    const QVariant raw = SettingsBundle::readFromSettingsValueForKey(key);
    const QString text = raw.toString().trimmed();
    if (!raw.isValid() || text.isEmpty())
        return defaultValue;
    bool ok = false;
    // Parsed as 64 bits so the range test comes before narrowing to int. A fractional text such as
    // "30.5" fails to parse and gives the default.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max) {
        warnOnce(key, text, defaultValue);
        return defaultValue;
    }
    return int(value);
}
