#include "ui/SettingsSaveBarItem.h"

#include "ui/XLNViewController.h"

SettingsSaveBarItem::SettingsSaveBarItem(XLNViewController* screen, QString notificationName, QString translationKey)
    : m_screen(screen), m_notificationName(std::move(notificationName))
{
    m_screen->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, translationKey);
    m_screen->rightBarButtonEnable(false);
}

void SettingsSaveBarItem::refreshWithColumnValue(const QString& description)
{
    m_lastChange = description;
    m_changed = true;
    m_screen->rightBarButtonEnable(true);
}

void SettingsSaveBarItem::save()
{
    m_changed = false;
    m_screen->rightBarButtonEnable(false);
    m_screen->postNotificationNamed(m_notificationName);
}
