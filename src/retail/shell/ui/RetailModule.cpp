#include "retail/shell/ui/RetailModule.h"

#include "retail/shared/DocumentClock.h"
#include "retail/shell/ui/ClockBehindQuestion.h"

#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "db/ChangeLogUpkeep.h"
#include "db/DatabaseConnection.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/CardChargesModule.h"
#include "retail/checkout/ui/PosSetupViewController.h"
#include "settings/GeneralSettingsViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/shell/DemoDeviceStart.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shell/ui/TransactionHistoryDetailsInstall.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"
#include "retail/print/ui/PrinterSetupViewController.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"
#include "retail/sale/EmptyParkedSales.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/sale/SharedDocumentNumbers.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/DocumentSequenceEditViewController.h"
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"
#include "retail/storetx/ui/TransactionDoctypeViewController.h"
#include "retail/transform/ui/DocumentTransformSelectionViewController.h"

#include <QDebug>

namespace {

// ---- The shell: the start and main screens, document numbering, the settings screen, the clock guard.

void registerShell()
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
    ClockBehindQuestion::offerManagerFromRefusals();
}

// The settings screen, a full page of the main stack, with the terminals and printers as its pages (in this
// order).
void registerSettingsScreen()
{
    ViewControllerRegistry::registerViewController(GeneralSettingsViewController::storyboardName(),
                                                   GeneralSettingsViewController::storyboardIdentifier(),
                                                   [] {
                                                       // Its pages open over it and lead back to it.
                                                       return new XLNNavigationController(
                                                           newFromXib<GeneralSettingsViewController>());
                                                   });
    GeneralSettingsViewController::registerPage(QStringLiteral("menuLabelPosSetup"),
                                                PosSetupViewController::storyboardIdentifier(),
                                                &PosSetupViewController::savedDisplayValue);
    GeneralSettingsViewController::registerPage(QStringLiteral("menuLabelPrinterSetup"),
                                                PrinterSetupViewController::storyboardIdentifier(),
                                                &PrinterSetupViewController::savedDisplayValue);
}

// ---- The sale

void registerSale()
{
    ViewControllerRegistry::registerViewController(SalesContainerViewController::storyboardName(),
                                                   SalesContainerViewController::storyboardIdentifier(),
                                                   [] { return new SalesContainerViewController; });
    // The line editor's stock button opens the item's stock per store.
    SalesItemBalanceViewController::installInLineEditor();
}

// Empty sales a kill left parked go.
bool dropEmptyParkedSalesStep(Error*)
{
    Error error;
    if (!EmptyParkedSales::dropWithError(&error))
        qWarning().noquote() << "empty parked sales not dropped:" << error.errorMessage() << error.detail();
    return true;
}

// ---- The checkout

void registerCheckout()
{
    CardChargesModule::install();
    ViewControllerRegistry::registerViewController(PosSetupViewController::storyboardName(),
                                                   PosSetupViewController::storyboardIdentifier(),
                                                   [] { return new PosSetupViewController; });
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::PaymentIdentifier,
                                                   [] { return new SalesPaymentViewController; });
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::CompletionIdentifier,
                                                   [] { return new SalesCompletionViewController; });
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::SummaryIdentifier,
                                                   [] { return new SalesSummaryViewController; });
}

// Card approvals whose write failed in an earlier run are stored from their journal before any sale shows
// its charges; a parked sale then takes them up, the start's list names the others.
bool storeJournaledCardAnswersStep(Error* error)
{
    const bool stored = CardCharges::shared().storeJournaledAnswers(error);
    if (CardAnswerJournal::wasCut())
        AppDelegate::addStartNotice({QStringLiteral("alertTitleCardAnswerJournalCut"),
                                     [] { return CardCharges::journalCutText(); }});
    return stored;
}

// Documents an upgrade found holding a number given twice by an earlier build: told once, never a stop.
bool tellSharedDocumentNumbersStep(Error*)
{
    QStringList named;
    Error unread;
    if (!SharedDocumentNumbers::takeUntold(&named, &unread))
        qWarning().noquote() << "documents holding a number given twice not read:" << unread.errorMessage() << unread.detail();
    else if (!named.isEmpty())
        AppDelegate::addStartNotice({QStringLiteral("alertTitleDocumentNumbersShared"),
                                     [named] { return SharedDocumentNumbers::noticeText(named); }});
    return true;
}

// ---- Printing

void registerPrint()
{
    ViewControllerRegistry::registerViewController(PrinterSetupViewController::storyboardName(),
                                                   PrinterSetupViewController::storyboardIdentifier(),
                                                   [] { return new PrinterSetupViewController; });
    // The sale completion's choice of the vouchers or change cards to print, in a narrow tall panel.
    SalesCompletionViewController::setPrintFormItemsSelectionPresenter(
        [](PrintTranFormObject* job, SalesCompletionViewController* from) {
            auto* selection = newViewController<PrintFormItemsSelectionViewController>();
            selection->setFromSalesCompletion(true);
            selection->loadWithPrintFormObject(job);
            TopContainerViewController::presentVCWithSizeFromVC(selection, TopContainerViewController::NarrowTall, from);
        });
}

// ---- E-invoicing

void registerEInvoicing()
{
    // The e-invoice JSON and answers an older version also wrote into the traces' log rows.
    ChangeLogUpkeep::clearFromOlderRows(MyDataDocumentTrace::staticRecordClass());
}

// The e-invoices not yet sent wait for a clock behind the newest document (the resend asks it before each
// post): said at the start.
bool noticeReportsWaitingForClockStep(Error*)
{
    const Fetched<int> waiting = DocumentClock::fetchWaitingReports();
    if (waiting.failed())
        qWarning().noquote() << "the e-invoices waiting for the clock were not counted:" << waiting.error().errorMessage();
    else if (const int n = waiting.value(); n > 0)
        AppDelegate::addStartNotice({ClockBehindQuestion::TitleKey, [n] {
                                         return DocumentClock::behindMessage(
                                                    QStringLiteral("alertMessageClockBehindResendWaits"))
                                             .arg(n);
                                     }});
    return true;
}

// E-invoicing answers a kill or a quit on a full disk left in the journal are stored, not posted again; the
// journal's space is reserved while there is room. Neither stops a start on a full disk. The answers a
// damaged journal could not give back are told to the manager, with the documents to check.
bool storeJournaledEInvoicingAnswersStep(Error*)
{
    QStringList refused;
    const EInvoicingAnswerJournal::Damage damage =
        EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread(), &refused);
    if (damage.any())
        AppDelegate::addStartNotice({QStringLiteral("alertTitleEInvoicingJournalDamaged"),
                                     [damage] { return EInvoicingPacket::journalDamageText(damage); }});
    if (!refused.isEmpty())
        AppDelegate::addStartNotice({QStringLiteral("alertTitleEInvoicingJournalMarksRefused"),
                                     [refused] { return EInvoicingPacket::journalMarksRefusedText(refused); }});
    // Nothing is posted while the journal cannot be used: said at the start, not at the first sale.
    Error unusable;
    if (!EInvoicingAnswerJournal::isUsable(&unusable))
        AppDelegate::addStartNotice({QStringLiteral("alertTitleEInvoicingJournalUnusable"), [unusable] {
                                         return EInvoicingPacket::journalUnusableError(unusable).errorMessage();
                                     }});
    return true;
}

// ---- The histories and the store transactions

void registerHistory()
{
    // The main menu's sales history, in a stack of its own so a document's details open over the list.
    ViewControllerRegistry::registerViewController(SalesHistoryViewController::storyboardName(),
                                                   SalesHistoryViewController::storyboardIdentifier(), [] {
                                                       auto* history = newFromXib<SalesHistoryViewController>();
                                                       history->setSelectedPaywayArray({QStringLiteral("0")});
                                                       // The main stack's bar (title and home) is its only bar.
                                                       auto* stack = new XLNNavigationController(history);
                                                       stack->setNavigationBarAlwaysHidden(true);
                                                       return stack;
                                                   });
    // A cash movement of either history list opens read only.
    SalesHistoryViewController::setCashMovementFactory(
        [](TransactionsHistoryViewController*, const RetailTransactionsObject& row) -> XLNViewController* {
            auto* movement = newViewController<TransactionDoctypeViewController>();
            movement->setRetailTranObject(row);
            return movement;
        });
    installTransactionHistoryDetails();
}

void registerStoreTransactions()
{
    // The main menu's store transactions, in a stack of their own so a row's screen opens over the list.
    ViewControllerRegistry::registerViewController(StoreTransactionsHistoryViewController::storyboardName(),
                                                   StoreTransactionsHistoryViewController::storyboardIdentifier(), [] {
                                                       auto* history =
                                                           newFromXib<StoreTransactionsHistoryViewController>();
                                                       auto* stack = new XLNNavigationController(history);
                                                       stack->setNavigationBarAlwaysHidden(true);
                                                       return stack;
                                                   });
    // The store-transactions list's batch transformation, in a stack of its own.
    StoreTransactionsHistoryViewController::setDocumentTransformSelectionFactory([]() -> XLNViewController* {
        return DocumentTransformSelectionViewController::newInNavigationController();
    });
}

// ---- Goods receipt

void registerGoodsReceipt()
{
    ViewControllerRegistry::registerViewController(ReceiptTranMasterViewController::storyboardName(),
                                                   ReceiptTranMasterViewController::storyboardIdentifier(),
                                                   [] { return new ReceiptTranMasterViewController; });
}

// The subsystems' start steps, in the order they run: the clock is read before the reports waiting for it
// are counted, and the card answers are stored before the empty parked sales go (a sale they belong to is
// not empty). The notices show in this order too.
void addRetailStartSteps()
{
    // Payment rows an older version saved before their sale was finished leave the register sums.
    AppDelegate::addStartStep(&SalesTransactionObject::tidyUnfinishedPaymentRowsWithError);
    AppDelegate::addStartStep(&tellSharedDocumentNumbersStep);
    // A clock behind the newest document holds numbering until it is right or a manager confirms it.
    AppDelegate::addStartStep(&DocumentClock::readNewestDocumentWithError);
    AppDelegate::addStartStep(&noticeReportsWaitingForClockStep);
    // Receipt reopen passkeys an older version kept in clear become digests.
    AppDelegate::addStartStep(&ReceiptPolicy::digestClearReopenPasskeysWithError);
    // So do the registers' reopen passkeys.
    AppDelegate::addStartStep(&PosPerStore::digestClearReopenPasskeysWithError);
    // A data folder without a terminal list gets the demo terminal.
    AppDelegate::addStartStep(&SetupPos::installDemoPlistIfMissing);
    AppDelegate::addStartStep(&storeJournaledEInvoicingAnswersStep);
    AppDelegate::addStartStep(&storeJournaledCardAnswersStep);
    AppDelegate::addStartStep(&dropEmptyParkedSalesStep);
}

} // namespace

void registerRetailModule()
{
    DemoDeviceStart::install();
    registerShell();
    registerSettingsScreen();
    registerSale();
    registerCheckout();
    registerPrint();
    registerEInvoicing();
    registerHistory();
    registerStoreTransactions();
    registerGoodsReceipt();
    addRetailStartSteps();
}
