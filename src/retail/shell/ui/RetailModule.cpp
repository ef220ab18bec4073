#include "retail/shell/ui/RetailModule.h"

#include "app/AppStartupViewController.h"
#include "retail/sale/SalesContainerViewController.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/DocumentSequenceEditViewController.h"

void registerRetailModule()
{
    ViewControllerRegistry::registerViewController(AppStartupViewController::StartupStoryboardName,
                                                   AppStartupViewController::StartupIdentifier,
                                                   [] { return new AppStartupRTViewController; });
    ViewControllerRegistry::registerViewController(AppStartupViewController::MainStoryboardName,
                                                   AppStartupViewController::MainIdentifier,
                                                   [] { return new AppMainRTViewController; });
    ViewControllerRegistry::registerViewController(DocumentSequenceEditViewController::storyboardName(),
                                                   DocumentSequenceEditViewController::storyboardIdentifier(),
                                                   [] { return new DocumentSequenceEditViewController; });
    ViewControllerRegistry::registerViewController(SalesContainerViewController::storyboardName(),
                                                   SalesContainerViewController::storyboardIdentifier(),
                                                   [] { return new SalesContainerViewController; });
}
