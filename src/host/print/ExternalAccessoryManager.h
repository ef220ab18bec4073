#pragma once

#include <QObject>
#include <QString>

// A Bluetooth accessory as the platform reports it: only its maker and name are used.
struct ExternalAccessory {
    QString manufacturer;
    QString name;
};

// The platform's accessory manager. This system has no Bluetooth stack of its own: the installed
// manager is a stand-in (tests install a double) that reports connected accessories.
class ExternalAccessoryManager : public QObject {
    Q_OBJECT
public:
    static ExternalAccessoryManager& sharedAccessoryManager();
    // Replaces the shared manager (tests); nullptr restores the built-in one, which never connects anything.
    static void installSharedAccessoryManager(ExternalAccessoryManager* manager);

    virtual void registerForLocalNotifications() { m_registered = true; }
    virtual void unregisterForLocalNotifications() { m_registered = false; }
    bool isRegistered() const { return m_registered; }
    // Opens the platform's accessory picker; its end comes back through pickerFinished.
    virtual void showBluetoothAccessoryPicker() { emit pickerFinished(2, QString()); }

    // Tells the registered listeners that an accessory connected.
    void reportConnected(const ExternalAccessory& accessory)
    {
        if (m_registered)
            emit accessoryConnected(accessory);
    }

signals:
    void accessoryConnected(const ExternalAccessory& accessory);
    // errorCode 0: done; 2: the user cancelled; anything else a failure with its message.
    void pickerFinished(int errorCode, const QString& message);

private:
    bool m_registered = false;
};
