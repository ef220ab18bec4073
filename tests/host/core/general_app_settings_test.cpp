/*
 * Checks how built-in settings and the user's stored values combine. Values written through
 * SettingsBundle are seen by getSettingValueForKeyCode only when its last argument is true; with
 * false it gives the built-in value.
 */
#include "core/GeneralAppSettingsPlist.h"
#include "core/SettingsBundle.h"

#include <gtest/gtest.h>

TEST(GeneralAppSettingsPlist, builtInValuesAndUserOverrides)
{
    EXPECT_EQ(GeneralAppSettingsPlist::navigationBarHeight(), 56);
    const QVariant shortcuts = GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("BottomMenuShortcuts"), false);
    EXPECT_EQ(shortcuts.typeId(), QMetaType::QVariantMap);
    // An unknown key gives an invalid variant even when stored values are consulted.
    EXPECT_FALSE(GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("NoSuchSetting"), true).isValid());

    const QVariantMap device{{QStringLiteral("history"), true}};
    SettingsBundle::writeToSettingsValueForKey(device, QStringLiteral("BottomMenuShortcuts"));
    SettingsBundle::writeToSettingsValueForKey(80, QStringLiteral("NavigationBarHeight"));
    // The stored map replaces the built-in one whole. It is not merged, so park and unpark are
    // gone from the result.
    EXPECT_EQ(GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("BottomMenuShortcuts"), true).toMap(), device);
    const QVariantMap builtIn{{QStringLiteral("park"), true}, {QStringLiteral("unpark"), true}, {QStringLiteral("history"), true}};
    EXPECT_EQ(GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("BottomMenuShortcuts"), false).toMap(), builtIn);
    EXPECT_EQ(GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("NavigationBarHeight"), true).toInt(), 80);
    // navigationBarHeight ignores the stored 80 and keeps to the built-in 56.
    EXPECT_EQ(GeneralAppSettingsPlist::navigationBarHeight(), 56);

    // Removing the entries brings the built-in value back and keeps the overrides from reaching
    // later tests.
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("BottomMenuShortcuts"));
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("NavigationBarHeight"));
    EXPECT_EQ(GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("NavigationBarHeight"), true).toInt(), 56);
}
