#pragma once

#include <QString>
#include <QVariant>

// The general application settings: built-in values (resources/general_settings.json) which the
// device's user settings may override where a caller asks for them.
class GeneralAppSettingsPlist {
public:
    // The value of a setting: with `fromUserDefaults`, the user settings' value when they hold the key,
    // else the built-in one; an invalid QVariant when neither has it. JSON objects come as QVariantMap,
    // arrays as QVariantList, numbers as double.
    static QVariant getSettingValueForKeyCode(const QString& key, bool fromUserDefaults);
    // `NavigationBarHeight`, from the built-in settings; 0 when missing.
    static int navigationBarHeight();
    // `AmountMaximum`: the largest number a number pad takes when its caller sets no maximum of its own
    // (the device's settings may change it); 999999.99 when neither holds a positive number.
    static double amountMaximum();
};
