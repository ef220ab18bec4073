#pragma once

#include <QList>
#include <QObject>
#include <QString>

// A Bluetooth accessory as the platform reports it: only its maker and name are used.
struct ExternalAccessory {
    QString manufacturer;
    QString name;
};

// The platform's accessory manager. This system has no Bluetooth stack of its own: the built-in manager is
// a stand-in whose accessories are those the setting "BluetoothAccessories" lists, each as "MAKER/name",
// separated by commas (tests may install a double of their own).
class ExternalAccessoryManager : public QObject {
    Q_OBJECT
public:
    // How the accessory picker ended (pickerFinished).
    enum PickerResult { PickerDone = 0, PickerNotFound = 1, PickerCancelled = 2, PickerFailed = 3 };
    static inline const QString AccessoriesSettingKey = QStringLiteral("BluetoothAccessories");

    static ExternalAccessoryManager& sharedAccessoryManager();
    // Replaces the shared manager (tests); nullptr restores the built-in one.
    static void installSharedAccessoryManager(ExternalAccessoryManager* manager);

    virtual void registerForLocalNotifications() { m_registered = true; }
    virtual void unregisterForLocalNotifications() { m_registered = false; }
    bool isRegistered() const { return m_registered; }
    // The accessories connected to the device: for the stand-in, those of its setting, in order (entries
    // without a maker or a name are passed over).
    virtual QList<ExternalAccessory> connectedAccessories() const;
    // Opens the platform's accessory picker; its end comes back through pickerFinished. The stand-in
    // connects every accessory it lists and ends with PickerDone, or, listing none, ends with
    // PickerNotFound and a message saying so in the user's language.
    virtual void showBluetoothAccessoryPicker();

    // Tells the registered listeners that an accessory connected.
    void reportConnected(const ExternalAccessory& accessory)
    {
        if (m_registered)
            emit accessoryConnected(accessory);
    }

signals:
    void accessoryConnected(const ExternalAccessory& accessory);
    // errorCode: a PickerResult; PickerCancelled is the user's own cancel, others carry their message.
    void pickerFinished(int errorCode, const QString& message);

private:
    bool m_registered = false;
};
