/*
 * Keeps a changed flag and the screen's right bar button in step: a reported change turns both on,
 * and a save turns both off before it posts the notification.
 */
#include "ui/SettingsSaveBarItem.h"

#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNViewController.h"

SettingsSaveBarItem::SettingsSaveBarItem(XLNViewController* screen, QString notificationName, QString translationKey)
    : m_screen(screen), m_notificationName(std::move(notificationName))
{
    m_screen->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, translationKey);
    m_screen->rightBarButtonEnable(false);
    // Faded until something changed: a tap on it says there is nothing to save yet.
    if (XLNButton* button = m_screen->rightBarButton()) {
        // The handler captures the screen pointer and not this, so it doesn't depend on the item
        // staying alive.
        XLNFadedReason::attach(button, [screen = m_screen] {
            AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                              QStringLiteral("alertMessageSaveNothingChanged"), screen);
        });
    }
}

void SettingsSaveBarItem::refreshWithColumnValue(const QString& description)
{
    m_lastChange = description;
    m_changed = true;
    m_screen->rightBarButtonEnable(true);
}

void SettingsSaveBarItem::save()
{
    // State is reset before the post, so a change reported while the notification is handled stays
    // marked; lastChange() keeps its text after a save.
    m_changed = false;
    m_screen->rightBarButtonEnable(false);
    m_screen->postNotificationNamed(m_notificationName);
}
