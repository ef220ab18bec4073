/*
 * Hooks the demo documents' preparation and upgrade steps into the application's start.
 */
#include "retail/shell/DemoDeviceStart.h"

#include "app/AppDelegate.h"
#include "retail/demo/DemoDocuments.h"

void DemoDeviceStart::install(const QDate& today)
{
    // The date is captured by value because the hook may run after this call and its reference
    // argument are gone.
    AppDelegate::setDemoDataHook([today](Error* error) { return DemoDocuments::prepareFreshDeviceWithError(error, today); });
    AppDelegate::setDemoUpgradeHook(&DemoDocuments::upgradeWithError);
}
