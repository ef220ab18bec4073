#pragma once

#include <QString>

class XLNViewController;

// The save item of a settings list: a bar button that stays off until something changed, and that on a
// tap posts the list's save notification (each settings screen writes its own file when it hears it).
class SettingsSaveBarItem {
public:
    SettingsSaveBarItem(XLNViewController* screen, QString notificationName,
                        QString translationKey = QStringLiteral("buttonSaveSettings"));
    // Tells the item a setting changed ("Printer Setup Changed" and the like): the button goes on.
    void refreshWithColumnValue(const QString& description);
    bool hasChanges() const { return m_changed; }
    QString lastChange() const { return m_lastChange; }
    // Posts the notification and turns the button off again.
    void save();

private:
    XLNViewController* m_screen;
    QString m_notificationName;
    QString m_lastChange;
    bool m_changed = false;
};
