/*
 * Checks the sale screen from opening to the finished document: scanning, switching document type,
 * paying, parking, resuming and discarding, plus the menu and caption rules behind it. Most tests
 * open the screen through the fixture, act on it, let events settle, and then compare the
 * transaction object, the visible widgets and the database rows. The screen replaces its
 * transaction object when a document is finished or parked, so tests take the old object or its
 * map beforehand. Alerts, screen registrations and the language are process-wide, which is why
 * several tests clear them as they go.
 */
#include "SaleScreenFixture.h"
#include "support/Taps.h"

#include "retail/checkout/SalesSummaryRows.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/MenuItem.h"
#include "ui/transaction/TransactionMainTableViewCell.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QTest>

namespace {
// Returns the first entry with this codeid, or null when there is none, so callers assert on the
// result before using it.
std::shared_ptr<ModelDataPickerObject> entryWithId(const ModelDataPickerObjectList& entries, int codeid)
{
    for (const auto& e : entries) {
        if (e->codeid() == codeid)
            return e;
    }
    return nullptr;
}

// A payment screen standing in for the installed one: it records what the sale screen hands it.
class RecordingPaymentScreen : public XLNViewController, public SalesPaymentScreen {
public:
    // Shares ownership of the transaction, so a test can compare it with the sale screen's own
    // pointer.
    std::shared_ptr<SalesTransactionObject> object;
    TransactionsActionProtocol* delegate = nullptr;
    int disabled = 0;
    void setTranObject(const std::shared_ptr<SalesTransactionObject>& o) override { object = o; }
    void setTransactionDelegate(TransactionsActionProtocol* d) override { delegate = d; }
    void refreshSelectedPaywaysWithNewPaywayDoctype(const QString&) override {}
    std::optional<double> getTransactionsChangesValue() const override { return 0.5; }
    void couldNotFinilizeTransaction() override { ++disabled; }
};
} // namespace

TEST_F(SaleScreenTest, RefusesToOpenWithoutRegisterOpening)
{
    // SetUp has already applied an open register, so it is taken away again to reach the refusal.
    // The screen is built by hand because openFromMenu expects the opening to be allowed.
    GlobalsRetail::applyPosTranMaster(nullptr);
    SalesContainerViewController sale;
    sale.xlnDidConstruct();
    MenuItem item;
    item.menuLabel = QStringLiteral("menuLabelSales");
    EXPECT_FALSE(sale.shouldOpenMenuItemFromViewController(&item, nullptr));
    // Lets the queued events run before the alerts are counted.
    GuiTestApplication::processEvents();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageNoActivePosTranMaster"));
}

TEST_F(SaleScreenTest, TwoScansMakeOneLineOfTwoAndTheTotalShowsOnThePaymentButton)
{
    auto* sale = openFromMenu();
    ASSERT_TRUE(sale->tranObject());
    EXPECT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("ALP"));
    EXPECT_EQ(sale->tranObject()->dt()->customer(), QStringLiteral("00001"));
    // With no lines yet there is nothing to pay, so the button starts disabled and is checked
    // again after the scans.
    EXPECT_FALSE(sale->paymentButton()->isEnabled());
    EXPECT_TRUE(sale->tranTypeDescrLabel()->text().isEmpty());

    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("1002")); // digits that are a code, not a barcode
    const auto object = sale->tranObject();
    // Two scans of 1001 and one of 1002 give a quantity of 2 + 1 = 3 and a value of 2 x 2.50 +
    // 4.00 = 9.00.
    EXPECT_DOUBLE_EQ(object->totalQty(), 3);
    EXPECT_DOUBLE_EQ(object->totalPayValue(), 9.0);
    EXPECT_EQ(sale->paymentButtonQtyLabel()->text(), QStringLiteral("3"));
    // Compares the start of the text alone, which leaves the decimals and their separator open.
    EXPECT_TRUE(sale->paymentButtonValueLabel()->text().startsWith(QStringLiteral("9")));
    EXPECT_TRUE(sale->paymentButton()->isEnabled());
    // One row per line, updated in place.
    auto* lines = sale->salesViewControler();
    // The row count is tied to the model and not to a fixed number, and the first cell must hold
    // the very same line object, not an equal one.
    EXPECT_EQ(lines->numberOfRows(), int(object->ptModelsArray().size()));
    EXPECT_EQ(lines->cellForRow(0)->ptModel(), object->ptModelsArray().first());
}

TEST_F(SaleScreenTest, BadInputLeavesTheSaleAsItWasWithAMessage)
{
    auto* sale = openFromMenu();
    auto* search = sale->salesViewControler()->itemSearchViewController();
    // An unknown barcode, text with a quote in it, 300 digits and an unknown code: four kinds of
    // input that must all end in a message and no line.
    const QStringList inputs{QStringLiteral("9999999999999"), QStringLiteral("' OR 1=1"), QString(300, QLatin1Char('7')),
                             QStringLiteral("NOPE")};
    for (const QString& input : inputs) {
        scan(input);
        EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 0) << input.toStdString();
        // The field is emptied after a failed search too, so the next scan does not get appended
        // to the bad text.
        EXPECT_TRUE(search->searchField()->text().isEmpty());
        EXPECT_FALSE(search->messageLabel()->isHidden()) << input.toStdString();
    }
    scan(QString()); // an empty Enter: no line, no message
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 0);
    // The three items from SetUp are still there, so the input was handled as a value and did not
    // alter the table.
    EXPECT_EQ(count("SELECT count(*) FROM item"), 3);
}

TEST_F(SaleScreenTest, OrderWithoutPaymentStepCompletesNumberedAndTheNextDocumentStarts)
{
    auto* sale = openFromMenu();
    // Switches the type while the sale is still empty. The description label, blank for the
    // default ALP, now has to show a text that begins with a bracket.
    sale->applyDocCode(QStringLiteral("PAR"));
    settle();
    EXPECT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("PAR"));
    EXPECT_FALSE(sale->tranTypeDescrLabel()->text().isEmpty());
    EXPECT_TRUE(sale->tranTypeDescrLabel()->text().startsWith(QLatin1Char('(')));
    EXPECT_EQ(sale->paymentButtonLabel()->translationKey(), QStringLiteral("labelTransactionCompleteButton"));
    scan(QStringLiteral("5200000000028"));
    // Keeps the finished sale alive and reachable, because the screen moves on to a new object
    // once it completes.
    const auto finished = sale->tranObject();
    // For PAR this tap finishes the document directly, with no payment screen in between.
    sale->didPaymentButtonTapped();
    settle();
    EXPECT_TRUE(finished->isFinalized());
    // The sequence for PAR stood at 7, so the stored document must carry 8.
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE doccode = 'PAR' AND seq_nr = 8"), 1);
    ASSERT_NE(sale->tranObject(), finished);
    // The next document goes back to the store's sales code and does not stay on PAR.
    EXPECT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("ALP"));
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 0);
}

TEST_F(SaleScreenTest, SameFamilyKeepsTheLinesAndThePaymentCaptionFollowsTheType)
{
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    const auto object = sale->tranObject();
    sale->applyDocCode(QStringLiteral("PEP"));
    settle();
    // Comparing pointers shows that the type was changed on the same transaction; a new one with
    // copied lines would fail here.
    EXPECT_EQ(sale->tranObject(), object);
    EXPECT_EQ(object->totalTransactionItems(), 1);
    EXPECT_EQ(sale->paymentButtonLabel()->translationKey(), QStringLiteral("labelTransactionRefundButton"));
}

TEST_F(SaleScreenTest, PaymentTapWithoutInstalledCheckoutSaysSo)
{
    // Makes sure no payment screen is registered, whatever ran earlier in the process, and does so
    // before the sale screen is opened.
    ViewControllerRegistry::unregisterViewController(SalesCheckoutScreens::StoryboardName,
                                                     SalesCheckoutScreens::PaymentIdentifier);
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    sale->didPaymentButtonTapped();
    settle();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().messageKey, QStringLiteral("alertMessageMenuScreenNotAvailable"));
    // A payment that cannot be shown must leave the sale open, so that it can still be paid later.
    EXPECT_FALSE(sale->tranObject()->isFinalized());
}

TEST_F(SaleScreenTest, PaymentScreenIsOnePerDocumentAndItsDoneFinalisesAndStartsTheNext)
{
    RecordingPaymentScreen* made = nullptr;
    // The factory writes to the local variable through a reference, so it must be unregistered
    // before this test returns. It also lets the test see whether a second screen was made,
    // because made would then change.
    ViewControllerRegistry::registerViewController(SalesCheckoutScreens::StoryboardName,
                                                   SalesCheckoutScreens::PaymentIdentifier, [&made] {
                                                       made = new RecordingPaymentScreen;
                                                       return made;
                                                   });
    auto* root = newFromXib<XLNViewController>();
    auto navigation = std::make_unique<XLNNavigationController>(root);
    navigation->xlnDidConstruct();
    navigation->resize(1024, 768);
    navigation->show();
    // Built here and not by openFromMenu, because the payment screen is pushed on a navigation
    // controller and the sale screen has to sit in one first. The order of the opening calls stays
    // the same: ask, show, then tell.
    screen = std::make_unique<SalesContainerViewController>();
    screen->xlnDidConstruct();
    MenuItem item;
    ASSERT_TRUE(screen->shouldOpenMenuItemFromViewController(&item, root));
    navigation->pushViewController(screen.get());
    screen->didOpenMenuItemFromViewController(&item, root);
    settle();
    scan(QStringLiteral("5200000000011"));
    screen->didPaymentButtonTapped();
    settle();
    ASSERT_TRUE(made);
    auto* first = made;
    EXPECT_EQ(first->object, screen->salesTranObject());
    // The cast picks the protocol base of the sale screen, so both sides of the comparison have
    // the same pointer type.
    EXPECT_EQ(first->delegate, static_cast<TransactionsActionProtocol*>(screen.get()));
    EXPECT_EQ(navigation->topViewController(), first);
    screen->didPaymentButtonTapped(); // the same document keeps its payment screen, pushed once
    settle();
    EXPECT_EQ(made, first);
    // The stack holds the root, the sale screen and one payment screen; a second push would make
    // it 4.
    EXPECT_EQ(navigation->count(), 3);
    // Taken before the Done call, which swaps in the next document.
    const auto finished = screen->tranObject();
    // Plays the payment screen's Done by calling the delegate method directly, with the payment
    // screen as the sender.
    screen->transactionViewControllerDidButtonTappedWithUserInfo(first, nullptr, {});
    settle();
    EXPECT_TRUE(finished->isFinalized());
    // The sequence for ALP stood at 41, so this sale is stored as 42.
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE doccode = 'ALP' AND seq_nr = 42"), 1);
    EXPECT_NE(screen->tranObject(), finished);
    // Finishing also takes the payment screen off the stack and brings the sale screen back on
    // top.
    EXPECT_EQ(navigation->topViewController(), screen.get());
    ViewControllerRegistry::unregisterViewController(SalesCheckoutScreens::StoryboardName,
                                                     SalesCheckoutScreens::PaymentIdentifier);
    // Once popped, the sale screen is deleted by the controller, so the unique_ptr has to let go
    // of it. If it kept the pointer, TearDown would delete the screen a second time.
    navigation->popViewController();
    (void)screen.release(); // deleted by the navigation controller
    settle();
}

TEST_F(SaleScreenTest, ParkUnparkAndDiscard)
{
    db->exec("UPDATE store SET code = code"); // nothing: the setting below is per process
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000028"));
    // Read before parking, since afterwards the screen holds a different document. The rest of the
    // test follows the parked sale by this number.
    const qint64 parkedMap = *sale->tranObject()->dt()->map();
    sale->parkCurrentTransaction();
    settle();
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {parkedMap}), 1);

    // The unpark entry counts the parked sale; picking it resumes it with its lines.
    auto menu = sale->leftBottomMenuListArray() + sale->bottomShotcutsListArray();
    auto unpark = entryWithId(menu, TransactionMenuListMethods::Unpark);
    ASSERT_TRUE(unpark);
    // Brings this one entry up to date with the sale on screen, so the count and the protected
    // flag read below are current.
    SalesMenuListMethods::refreshBottomMenuListArray({unpark}, sale->tranObject().get());
    EXPECT_EQ(unpark->getBubbleNumber(), 1);
    // The sale on screen is empty here, so nothing stands in the way of resuming.
    EXPECT_FALSE(unpark->isProtectedEntry());
    sale->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, unpark);
    settle();
    // The same map comes back, so the parked document itself was resumed and not copied into a new
    // one.
    EXPECT_EQ(*sale->tranObject()->dt()->map(), parkedMap);
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 2);
    EXPECT_EQ(sale->salesViewControler()->numberOfRows(), 2);

    // Discard asks while there are lines; only yes deletes.
    sale->discardChangesWithAlert(true);
    settle();
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, QStringLiteral("alertTitleSalesDiscardChanges"));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    settle();
    // After No the row is still stored under the same map, and the second request below can ask
    // again.
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {parkedMap}), 1);
    sale->discardChangesWithAlert(true);
    settle();
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    settle();
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {parkedMap}), 0);
    // The lines are kept in a table of their own, so they are checked as well as the header row.
    EXPECT_EQ(count("SELECT count(*) FROM pt_temp WHERE map = ?", {parkedMap}), 0);
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 0);
}

// A parked sale holding a card charge opens by itself when the sale screen opens: the notice says the sale was
// put on screen (not that it was parked), and the Resume tile still counts the other parked sale while it
// waits for the sale on screen to be finished or parked.
TEST_F(SaleScreenTest, ASaleThatOpensByItselfSaysSoAndResumeCountsTheOthers)
{
    auto* sale = openFromMenu();
    QList<qint64> parked;
    for (const char* code : {"5200000000011", "5200000000028"}) {
        scan(QString::fromLatin1(code));
        // The map is noted before parking, because the screen then starts a document with another
        // one.
        parked << *sale->tranObject()->dt()->map();
        sale->parkCurrentTransaction();
        settle();
    }
    // Ties a charge of 2.0 to the first parked sale. That sale is the older of the two, so merely
    // resuming the latest one would fail the check below.
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, amount, state) VALUES (1, ?, ?, ?, 2.0, 0)",
             {Globals::sharedSingletonInstance().pda(), parked.first(), Globals::sharedSingletonInstance().pda()});
    // Clears the notices left by parking, so that the alerts counted later come from the
    // reopening. The loop ends when there is no alert left to answer.
    while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
        settle();
    // The first screen is destroyed before the second is made, so two sale screens never exist
    // side by side.
    screen.reset();
    sale = openFromMenu();
    ASSERT_EQ(*sale->tranObject()->dt()->map(), parked.first()) << "the sale holding the charge is on screen";
    QStringList titles;
    for (const auto& alert : AlertControllerMethods::visibleAlerts())
        titles << alert.titleKey + QLatin1Char(' ') + alert.message;
    // Exactly one notice is expected; the joined titles and messages are printed on failure to
    // show what else appeared.
    ASSERT_EQ(titles.size(), 1) << titles.join(u'\n').toStdString();
    EXPECT_TRUE(titles.first().startsWith(QStringLiteral("alertTitleParkedSaleResumed "))) << titles.first().toStdString();
    while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
        settle();
    auto menu = sale->leftBottomMenuListArray() + sale->bottomShotcutsListArray();
    auto unpark = entryWithId(menu, TransactionMenuListMethods::Unpark);
    ASSERT_TRUE(unpark);
    // Two sales were parked and one of them is now on screen, which leaves 1. No refresh is called
    // here, so opening the screen must have set the count.
    EXPECT_EQ(unpark->getBubbleNumber(), 1) << "the other parked sale";
    // Unlike in the park test, the sale on screen has a line, so Resume is held back.
    EXPECT_TRUE(unpark->isProtectedEntry()) << "the sale on screen comes first";
}

TEST_F(SaleScreenTest, ResumingARowThatIsGoneDoesNothing)
{
    auto* sale = openFromMenu();
    const auto current = sale->tranObject();
    // A map with no stored row, as when a parked sale has gone between listing it and picking it.
    RetailTransactionsObject gone;
    gone.map = 987654;
    gone.pda = QStringLiteral("PDA1");
    sale->loadRetailTransactionsObject(gone);
    settle();
    // The same pointer proves that the current sale was not replaced, even by an empty one.
    EXPECT_EQ(sale->tranObject(), current);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

TEST_F(SaleScreenTest, EmptyDocumentsAreNotLeftParked)
{
    auto* sale = openFromMenu();
    // Parks twice with no lines. Were empty documents kept, each call would leave one more row in
    // dt_temp.
    sale->parkCurrentTransaction();
    settle();
    sale->parkCurrentTransaction();
    settle();
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp"), 1); // only the one on screen
}

// A plain TEST with no fixture: these rules work on values passed in and need no shop set up.
TEST(SalesMenuListMethodsRules, ShortcutsAndMenuSplit)
{
    // Two names should survive. Foo is unknown, discard is switched off, and Loyalties is on but
    // its id is not in the active list.
    const QVariantMap setting{{QStringLiteral("Park"), true},      {QStringLiteral("History"), true},
                              {QStringLiteral("Loyalties"), true}, {QStringLiteral("Foo"), true},
                              {QStringLiteral("discard"), false}};
    const QList<int> active{1, 2, 3, 6, 7, 8, 9}; // loyalty off
    QList<int> ids = SalesMenuListMethods::shortcutCodeIdsFromSetting(setting, active);
    // Sorted so that the check does not depend on the order in which the setting's names are
    // visited.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{6, 7}));

    ModelDataPickerObjectList menu;
    for (int id : {1, 2, 3, 6, 7, 8, 9})
        menu << ModelDataPickerObject::initWithCodeidAndTranslationKey(id, QStringLiteral("k"));
    ModelDataPickerObjectList rest;
    ModelDataPickerObjectList shortcuts;
    // The shortcut ids are given as 7, 6 but come out as 6, 7: both results keep the order of the
    // menu, not that of the request.
    SalesMenuListMethods::splitMenu(menu, {7, 6}, &rest, &shortcuts);
    QList<int> restIds;
    QList<int> shortcutIds;
    for (const auto& e : rest)
        restIds << e->codeid();
    for (const auto& e : shortcuts)
        shortcutIds << e->codeid();
    EXPECT_EQ(shortcutIds, (QList<int>{6, 7}));
    EXPECT_EQ(restIds, (QList<int>{1, 2, 3, 8, 9}));
    // The lists still hold the earlier result, so a count of 7 also shows that they are replaced
    // and not added to; adding would give 5 + 7 = 12.
    SalesMenuListMethods::splitMenu(menu, {}, &rest, &shortcuts);
    EXPECT_EQ(rest.size(), 7);
    EXPECT_TRUE(shortcuts.isEmpty());
    // An unset setting gives no shortcuts.
    EXPECT_TRUE(SalesMenuListMethods::shortcutCodeIdsFromSetting(QVariant(), active).isEmpty());

    // The height follows the content between 240 and 600: 100 is raised to 240, 400 passes
    // unchanged, and 900 is cut to 600.
    EXPECT_EQ(SalesContainerViewController::menuPanelHeightForContent(100), 240);
    EXPECT_EQ(SalesContainerViewController::menuPanelHeightForContent(400), 400);
    EXPECT_EQ(SalesContainerViewController::menuPanelHeightForContent(900), 600);
}

TEST_F(SaleScreenTest, CatalogueOfDocumentCodes)
{
    const QStringList codes = SalesMenuListMethods::getSalesDocCodesArray();
    // The four codes come from the store's document_setup row in the order sales, invoice, return,
    // order. HW has a document row but no place in that setup, so it is left out.
    EXPECT_EQ(codes, (QStringList{"ALP", "TPY", "PEP", "PAR"}));
    EXPECT_EQ(SalesMenuListMethods::getPaymentButtonDescrForDocCode("ALP"), "labelTransactionPaymentButton");
    EXPECT_EQ(SalesMenuListMethods::getPaymentButtonDescrForDocCode("PEP"), "labelTransactionRefundButton");
    EXPECT_EQ(SalesMenuListMethods::getPaymentButtonDescrForDocCode("PAR"), "labelTransactionCompleteButton");
    EXPECT_EQ(SalesMenuListMethods::getBackgroundColorNameForDocCode("HW"), "storeTransactionsBackgroundColor");
    // HW has no caption key of its own, so the description from its document row is used, whereas
    // TPY gets a translation key.
    EXPECT_EQ(SalesMenuListMethods::getTransalationKeyForDocCode("HW"), "Handwritten receipt");
    EXPECT_EQ(SalesMenuListMethods::getTransalationKeyForDocCode("TPY"), "labelDocCodeInvoice");
}

// A sale without a line has nothing to pay: a finger on its faded Payment is told to add an item first.
TEST_F(SaleScreenTest, TheFadedPaymentSaysThereIsNothingToPayYet)
{
    auto* sale = openFromMenu();
    ASSERT_FALSE(sale->paymentButton()->isEnabled());
    // Repeated in both languages. The alert is answered at the end of each round, otherwise the
    // second round would count two.
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        QTest::mouseClick(sale->paymentButton(), Qt::LeftButton);
        settle();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << language.toStdString();
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleNotAvailableNow"));
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessagePaymentNoLines"));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        settle();
    }
    // The language is a static setting and would carry over into later tests, so it is set back to
    // Greek.
    Language::setCurrentLanguage(QStringLiteral("el"));
    EXPECT_FALSE(sale->tranObject()->dt()->isFinalized());
}

// The totals panel left open follows the sale: a scan beneath it shows the new subtotal, total and VAT, not
// the ones it was opened with.
TEST_F(SaleScreenTest, AnOpenTotalsPanelFollowsAScan)
{
    // Must stay in scope for the whole test, since the panel is unregistered when it goes.
    const auto totalsPanel = withTotalsPanel();
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    ASSERT_TRUE(Taps::tap(sale->summaryButton()));
    auto* summary = sale->findChild<SalesSummaryViewController*>();
    ASSERT_NE(summary, nullptr);
    // Turns each panel row into one text of key, code and amount with two decimals, so two lists
    // can be compared in one step. A missing amount reads as 0.00.
    const auto amounts = [](const QList<ModelDataPickerObjectList>& sections) {
        QStringList out;
        for (const auto& rows : sections)
            for (const auto& row : rows)
                out << row->translationKey() + QLatin1Char(' ') + row->code() + QLatin1Char(' ')
                           + QString::number(row->codeidValue().value_or(0), 'f', 2);
        return out;
    };
    // Reads the panel again on each call. Sections 0, 1 and 2 must line up with the subtotal,
    // total and tax lists in the lambda below, because the comparison depends on order.
    const auto shown = [&] {
        return amounts({summary->getSummarySubCategoriesArrayForSection(0), summary->getSummarySubCategoriesArrayForSection(1),
                        summary->getSummarySubCategoriesArrayForSection(2)});
    };
    // Works the same texts out afresh from the current sale, without going through the panel.
    const auto worked = [&] {
        const auto& tran = *sale->tranObject();
        QStringList out;
        for (const SalesSummaryRowList& rows :
             {SalesSummaryRows::getSubtotalSummaryObjectsArray(tran), SalesSummaryRows::getTotalSummaryArray(tran),
              SalesSummaryRows::getTaxSummaryArray(tran)})
            for (const SalesSummaryRow& row : rows)
                out << row.translationKey + QLatin1Char(' ') + row.percent + QLatin1Char(' ')
                           + QString::number(row.amount.value_or(0), 'f', 2);
        return out;
    };
    const QStringList opened = shown();
    // Both sides must agree before the scan, otherwise the later comparison would say nothing
    // about following it.
    ASSERT_EQ(opened, worked());

    scan(QStringLiteral("1002"));
    GuiTestApplication::processEvents();
    ASSERT_TRUE(summary->isVisible()) << "the panel stays open";
    // Adding the bread takes the total from 2.50 to 6.50. Without this check the next one could
    // pass simply because nothing had changed.
    EXPECT_NE(worked(), opened) << "the scan changed the sale";
    EXPECT_EQ(shown(), worked()) << "the panel kept the totals it was opened with";
}
