#include "retail/shell/ui/RetailModule.h"

#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/demo/DemoDocuments.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"
#include "retail/print/ui/PrinterSetupViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/sale/SalesContainerViewController.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/DocumentSequenceEditViewController.h"

void registerRetailModule()
{
    DemoDocuments::install();
    ViewControllerRegistry::registerViewController(AppStartupViewController::StartupStoryboardName,
                                                   AppStartupViewController::StartupIdentifier,
                                                   [] { return new AppStartupRTViewController; });
    ViewControllerRegistry::registerViewController(AppStartupViewController::MainStoryboardName,
                                                   AppStartupViewController::MainIdentifier,
                                                   [] { return new AppMainRTViewController; });
    ViewControllerRegistry::registerViewController(DocumentSequenceEditViewController::storyboardName(),
                                                   DocumentSequenceEditViewController::storyboardIdentifier(),
                                                   [] { return new DocumentSequenceEditViewController; });
    // Payment rows an older version saved before their sale was finished leave the register sums.
    AppDelegate::addStartStep(&SalesTransactionObject::tidyUnfinishedPaymentRowsWithError);
    ViewControllerRegistry::registerViewController(PrinterSetupViewController::storyboardName(),
                                                   PrinterSetupViewController::storyboardIdentifier(),
                                                   [] { return new PrinterSetupViewController; });
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::PaymentIdentifier,
                                                   [] { return new SalesPaymentViewController; });
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::SummaryIdentifier,
                                                   [] { return new SalesSummaryViewController; });
    ViewControllerRegistry::registerViewController(SalesContainerViewController::storyboardName(),
                                                   SalesContainerViewController::storyboardIdentifier(),
                                                   [] { return new SalesContainerViewController; });
    ViewControllerRegistry::registerViewController(ReceiptTranMasterViewController::storyboardName(),
                                                   ReceiptTranMasterViewController::storyboardIdentifier(),
                                                   [] { return new ReceiptTranMasterViewController; });
}
