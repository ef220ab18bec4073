#include "app/AppDelegate.h"

#include "app/AppStartupViewController.h"
#include "app/DataFolder.h"
#include "app/ForegroundMonitor.h"
#include "app/IdleTimeMonitor.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/Schema.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QUuid>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    delete m_startup;
}

AppStartupViewController* AppDelegate::startupViewController() const
{
    return m_startup;
}

QWidget* AppDelegate::window() const
{
    return m_startup;
}

QString AppDelegate::deviceCode()
{
    QString code = SettingsBundle::readFromSettingsValueForKey(DeviceCodeKey).toString().trimmed();
    if (code.isEmpty()) {
        // Unique per device, so two tills never write the same record keys to the back office.
        code = QStringLiteral("PDA-") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
        SettingsBundle::writeToSettingsValueForKey(code, DeviceCodeKey);
    }
    return code;
}

bool AppDelegate::prepareDataWithError(Error* error)
{
    if (!Schema::openDatabase(DataFolder::databaseFile(), error))
        return false;
    Globals::sharedSingletonInstance().setPda(deviceCode());
    if (RemoteSetupIpad::isInitializationCompleted())
        return true;
    // A fresh device starts from the demo data, through the same road a back office's first packet takes.
    return SynchroDB::applyInitialPacketFile(DemoPacketPath, error);
}

void AppDelegate::showStartupError(const Error& error)
{
    // Nothing else runs yet, so a blocking box costs no timer or socket here.
    QMessageBox::critical(nullptr, Language::translate(QStringLiteral("alertTitleInitializationError")),
                          error.errorMessage());
}

bool AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    Error error;
    if (!prepareDataWithError(&error)) {
        qWarning().noquote() << "start-up failed:" << error.errorMessage() << error.detail();
        showStartupError(error);
        return false;
    }

    AppStartupViewController* startup = nullptr;
    if (XLNViewController* registered = ViewControllerRegistry::instantiate(AppStartupViewController::StartupStoryboardName,
                                                                            AppStartupViewController::StartupIdentifier)) {
        startup = qobject_cast<AppStartupViewController*>(registered);
        if (!startup)
            delete registered;
    }
    if (!startup)
        startup = newFromXib<AppStartupViewController>();
    m_startup = startup;
    startup->setWindowTitle(QStringLiteral("Tameio"));
    startup->setMinimumSize(800, 600);
    startup->resize(1024, 768);
    TopContainerViewController::setMainWindow(startup);
    AlertControllerMethods::setDefaultDelegate(startup);

    m_idleMonitor = new IdleTimeMonitor(this);
    m_idleMonitor->start();
    m_foregroundMonitor = new ForegroundMonitor(this);
    m_foregroundMonitor->start();

    const QStringList args = arguments.isEmpty() ? QCoreApplication::arguments() : arguments;
    // A terminal has nothing else to show: the window fills the screen unless a developer asks for a window.
    if (args.contains(QStringLiteral("--windowed")) && !args.contains(QStringLiteral("--fullscreen")))
        startup->show();
    else
        startup->showFullScreen();
    return true;
}
