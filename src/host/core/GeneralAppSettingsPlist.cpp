/*
 * Looks settings up in two layers: the device's user settings when the caller asks for them, then
 * a JSON resource parsed once and kept for the life of the process. The typed getters go through
 * the same lookup and turn its QVariant into a number.
 */
#include "core/GeneralAppSettingsPlist.h"

#include "core/SettingsBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QVariantMap& builtIn()
{
    static const QVariantMap values = [] {
        QFile f(QStringLiteral(":/general_settings.json"));
        // An unreadable resource leaves an empty map, so lookups give invalid values rather than
        // an error.
        if (!f.open(QIODevice::ReadOnly))
            return QVariantMap();
        return QJsonDocument::fromJson(f.readAll()).object().toVariantMap();
    }();
    return values;
}

} // namespace

QVariant GeneralAppSettingsPlist::getSettingValueForKeyCode(const QString& key, bool fromUserDefaults)
{
    if (fromUserDefaults) {
        const QVariant user = SettingsBundle::readFromSettingsValueForKey(key);
        // A stored null counts as not set and falls through to the built-in value.
        if (user.isValid() && !user.isNull())
            return user;
    }
    return builtIn().value(key);
}

int GeneralAppSettingsPlist::navigationBarHeight()
{
    return getSettingValueForKeyCode(QStringLiteral("NavigationBarHeight"), false).toInt();
}

double GeneralAppSettingsPlist::amountMaximum()
{
    constexpr double kDefault = 999999.99;
    bool ok = false;
    const double value = getSettingValueForKeyCode(QStringLiteral("AmountMaximum"), true).toDouble(&ok);
    // A missing or non-numeric value leaves `ok` false; zero and negatives such as -5 are refused
    // too, so the maximum is always above 0.
    return ok && value > 0 ? value : kDefault;
}
