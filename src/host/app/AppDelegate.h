#pragma once

#include "core/Error.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppStartupViewController;
class ForegroundMonitor;
class IdleTimeMonitor;

// Starts the host: the data folder, the database, the demo packet on a fresh device, then the one window
// with the start-up screen (the module's when it registered one), the idle and foreground watchers.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The device's own code (`pda`) in the settings; a fresh device makes one.
    static inline const QString DeviceCodeKey = QStringLiteral("DeviceCode");
    static inline const QString DemoPacketPath = QStringLiteral(":/demo/initial.json");

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Arguments (the process's when none are given): the window fills the screen; --windowed keeps a 1024 x 768 window for development.
    bool applicationDidFinishLaunching(const QStringList& arguments = {});
    QWidget* window() const;
    AppStartupViewController* startupViewController() const;

    // The database and device, without any window: opens the schema, sets the device code and applies the
    // demo packet when the device has not been initialised. Nothing is half-applied on failure.
    static bool prepareDataWithError(Error* error = nullptr);
    static QString deviceCode();

private:
    static void showStartupError(const Error& error);

    QPointer<AppStartupViewController> m_startup;
    IdleTimeMonitor* m_idleMonitor = nullptr;
    ForegroundMonitor* m_foregroundMonitor = nullptr;
};
