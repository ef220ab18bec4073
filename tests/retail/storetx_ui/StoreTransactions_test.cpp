/*
 * Drives the store's transaction list and the picker behind its add button against seeded rows,
 * then reads back the shown types, alerts, containers and progress indicator. Setup changes go in
 * by raw SQL and are followed by uncaching the records, or a screen could still work from the old
 * ones. An open list reads again when a store notification is posted and events are processed.
 * Choosing an entry is played as two delegate calls in a fixed order: the should-dismiss question,
 * which puts up the indicator, then the done call, which opens the screen or refuses.
 */
#include "StoreTxFixture.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/storetx/StoreTransactionNotifications.h"
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"
#include "retail/storetx/ui/TransactionDoctypeViewController.h"
#include "retail/storetx/ui/TransactionPickerViewController.h"
#include "transaction/TransactionConstants.h"
#include "support/Taps.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/FilterButton.h"

#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>

namespace {

// Seeds one day whose list should show the types DAP, CIN and TRF. The TIN row shares its key with
// the TRF row and is not expected as a type of its own.
class StoreTransactionsTest : public StoreTxFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the inserts below need the database it provides.
        StoreTxFixture::SetUp();
        // Today: a delivery note, a cash in and a transfer (two rows under one key).
        const QString now = DateTimeMethods::getDateTimeStringFromDate(earlierToday());
        db->exec("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                 "canceled, printed, cash_register, map_tran_pos) VALUES (1, 'PDA1', 'S1', 'U1', 'DAP', 'C0001', ?, ?, "
                 "3, 1, 0, 1, 'CR1', 500)",
                 {now, now});
        db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                 "payway_doctype, payway, sign, value, map_tran_pos) VALUES "
                 "(10, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, 'CIN', '01', 1, 50, 500), "
                 "(11, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, 'TRF', '01', -1, 30, 500), "
                 "(11, 'PDA1', 2, 'S1', 'CR2', 'U1', 0, ?, ?, 'TIN', '01', 1, 30, 500)",
                 {now, now, now, now, now, now});
        // The inserts bypass the record classes, so anything these have cached is dropped before a
        // screen reads.
        PersistentRecord::uncacheAllModels();
    }
    // Opens a new list in a new navigation on each call. The navigation field remembers just the
    // latest one, so a test that calls this twice disposes of the earlier list first.
    StoreTransactionsHistoryViewController* show()
    {
        auto* list = newFromXib<StoreTransactionsHistoryViewController>();
        navigation = new XLNNavigationController(list, window.get());
        navigation->resize(window->size());
        navigation->show();
        GuiTestApplication::processEvents();
        return list;
    }
    // Gathers the type codes over all listed days. Being a set, it ignores order and repeats: two
    // CIN rows and one DAP give {CIN, DAP}, so it proves which types are shown but not how many
    // rows.
    static QSet<QString> shownTypes(StoreTransactionsHistoryViewController* list)
    {
        QSet<QString> out;
        const auto& days = list->transactionsHistoryMutableDictionary();
        for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
            for (const auto& row : it.value())
                out << row.transaction_code;
        }
        return out;
    }
    // Matches by translation key, which does not change with the language, and returns the first
    // match. The result is null when the section has no such entry.
    static std::shared_ptr<ModelDataPickerObject> entryWithKey(FilterButton* button, int section, const QString& key)
    {
        for (const auto& entry : button->sections().filterArrayAtSection(section)) {
            if (entry->translationKey() == key)
                return entry;
        }
        return nullptr;
    }
    // Builds the entry a user would pick. The code is looked up among the documents first and
    // among the payway doctypes only when that finds nothing, so DAP resolves as a document and
    // CIN as a payway doctype.
    static std::shared_ptr<ModelDataPickerObject> pickerEntry(const QString& code)
    {
        std::shared_ptr<PersistentRecord> record = Document::cachedDocument(code);
        if (!record)
            record = PaywayDoctype::cachedPaywayDoctypeForCode(code);
        auto entry = ModelDataPickerObject::initWithRecord(record);
        entry->setCode(code);
        return entry;
    }
    // Becomes null by itself when the navigation is destroyed, so the fixture is not left with a
    // dangling pointer after a test deletes it.
    QPointer<XLNNavigationController> navigation;
};

// Checks the menu and the filtering separately: first which groups the setup produces, then which
// rows each group lets through, and last that the menu follows a changed setup.
TEST_F(StoreTransactionsTest, TypeFilterOffersTheStoreGroupsAndFiltersByThem)
{
    auto* list = show();
    FilterButton* button = list->statusAndTypeFilterButton();
    QStringList typeKeys;
    for (const auto& entry : button->sections().filterArrayAtSection(StoreTransactionsHistoryViewController::TypeSection))
        typeKeys << entry->translationKey();
    // No register documents in this store's setup: no group for them.
    EXPECT_EQ(typeKeys, QStringList({"labelAll", "labelWareHouseDoccodes", "labelDoctypesPayment"}));
    EXPECT_EQ(button->sections().headerTranslationKey(StoreTransactionsHistoryViewController::PrintSection),
              "labelPrintStatus");
    EXPECT_TRUE(button->sections().filterArrayAtSection(StoreTransactionsHistoryViewController::TransformationSection)
                    .isEmpty()); // the store has no transformation rules
    EXPECT_EQ(shownTypes(list), QSet<QString>({"DAP", "CIN", "TRF"}));

    const struct {
        const char* group;
        QSet<QString> shown;
    } cases[] = {
        {"labelDoctypesPayment", {"CIN", "TRF"}},
        {"labelWareHouseDoccodes", {"DAP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // A new selection for each case, so the groups are tried one at a time and do not add up.
        FilterSelection selection;
        selection.insert(StoreTransactionsHistoryViewController::TypeSection,
                         {entryWithKey(button, StoreTransactionsHistoryViewController::TypeSection, c.group)});
        // The selection goes straight to the list, without being set on the button, so this
        // exercises the filtering alone.
        list->predicateResultsWithSelectedFilterDictionary(selection);
        EXPECT_EQ(shownTypes(list), c.shown);
    }

    // Without payment document types in the setup there is no such group.
    db->exec("UPDATE document_setup SET allowed_doctypes_payment = ''");
    PersistentRecord::uncacheAllModels();
    // Rebuilds the menu of the list that is already open. It is given no history rows, so the
    // groups must come from the setup and not from what is listed.
    list->loadStatusAndTypeFilterButtonWithTranHistoryArray(nullptr);
    // The list of keys is reused; without clearing it the old three keys would precede the new
    // ones.
    typeKeys.clear();
    for (const auto& entry : button->sections().filterArrayAtSection(StoreTransactionsHistoryViewController::TypeSection))
        typeKeys << entry->translationKey();
    EXPECT_EQ(typeKeys, QStringList({"labelAll", "labelWareHouseDoccodes"}));
}

// A refresh keeps filtering with the user's choice, and the rebuilt menu shows that choice.
TEST_F(StoreTransactionsTest, RefreshKeepsTheChoiceTheRowsAreFilteredWith)
{
    auto* list = show();
    FilterButton* button = list->statusAndTypeFilterButton();
    const auto payments = entryWithKey(button, StoreTransactionsHistoryViewController::TypeSection, "labelDoctypesPayment");
    // The choice is set on the button and then read back from it to filter the list, so menu and
    // rows agree before the refresh.
    button->applySelectedFilterArray({payments}, StoreTransactionsHistoryViewController::TypeSection);
    list->predicateResultsWithSelectedFilterDictionary(button->getSelectedFilterObjectDictionaryForAllSections());
    ASSERT_EQ(shownTypes(list), QSet<QString>({"CIN", "TRF"}));

    // A cash out belongs to the chosen payment group. Its appearance later proves that the refresh
    // read the database again, while the continued absence of DAP proves that the filter was still
    // applied.
    db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
             "payway_doctype, payway, sign, value, map_tran_pos) VALUES (12, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, "
             "'COUT', '01', -1, 5, 500)",
             {DateTimeMethods::getDateTimeStringFromDate(earlierToday()),
              DateTimeMethods::getDateTimeStringFromDate(earlierToday())});
    postNotificationNamed(TRANSACTION_STORE_DOCTYPE_NOTIF);
    GuiTestApplication::processEvents();
    // Exactly 1 after one notification: opening the list is not counted as a refresh.
    EXPECT_EQ(list->refreshCount(), 1);
    EXPECT_EQ(shownTypes(list), QSet<QString>({"CIN", "TRF", "COUT"}));
    const auto chosen =
        button->sections().selectedFilterArrayAtSection(StoreTransactionsHistoryViewController::TypeSection);
    ASSERT_EQ(chosen.size(), 1);
    // Compared by key and not by pointer, because a rebuilt menu may hold new entry objects for
    // the same group.
    EXPECT_EQ(chosen.first()->translationKey(), "labelDoctypesPayment");
}

// Covers both states of the list: while shown, each of the three notifications adds one refresh;
// while hidden, they only set a mark that the next appearance uses up.
TEST_F(StoreTransactionsTest, EachNotificationRefreshesAtOnceOrWhenShownAgain)
{
    auto* list = show();
    for (const QString& name : {TRANSACTION_STORE_DOCTYPE_NOTIF, TRANSACTION_STORE_NOTIF, TRANSACTION_STORE_TEMP_NOTIF}) {
        SCOPED_TRACE(name.toStdString());
        // Taken anew for each name, so a refresh caused by an earlier notification cannot count
        // for this one.
        const int before = list->refreshCount();
        postNotificationNamed(name);
        GuiTestApplication::processEvents();
        EXPECT_EQ(list->refreshCount(), before + 1);
    }
    // Hidden: marked, and refreshed once when shown again.
    list->hide();
    const int before = list->refreshCount();
    // Two notifications while hidden must end as one refresh. The count stays at its old value
    // here and rises by 1, not 2, once the list is back.
    postNotificationNamed(TRANSACTION_STORE_TEMP_NOTIF);
    postNotificationNamed(TRANSACTION_STORE_NOTIF);
    GuiTestApplication::processEvents();
    EXPECT_EQ(list->refreshCount(), before);
    EXPECT_TRUE(list->shouldRefreshView());
    list->show();
    // Called explicitly after show(). Whatever show() sets off by itself, the two calls together
    // may add just one refresh, and the mark must be gone afterwards.
    list->viewWillAppear();
    EXPECT_EQ(list->refreshCount(), before + 1);
    EXPECT_FALSE(list->shouldRefreshView());
}

// Takes one list through three states in each language: refused when it opens, still refused on a
// refresh, then readable. An unread day must differ from an empty one, so the alert is checked
// along with the missing rows.
TEST_F(StoreTransactionsTest, AnUnreadDayListsNothingAndSaysSoUntilARefreshReadsIt)
{
    const QString unreadKey = QStringLiteral("alertMessageHistoryUnread");
    // Its destructor lifts the refusal even when an ASSERT leaves the test early; otherwise later
    // tests would run with their reads refused.
    struct AllowReads { ~AllowReads() { RefusedReads::clear(); } } allowAfter;
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        Language::setCurrentLanguage(language);
        const QString words = Language::translate(unreadKey);
        // Guards the comparisons below: if the lookup gave back the bare key, an alert showing
        // that key would match as well.
        ASSERT_NE(words, unreadKey);
        // Set before the list opens, so that its first read is already hit. It also covers the
        // refresh further down, until clear() is called.
        RefusedReads::refuse(QStringLiteral("AS doc_payway_doctype"), -1);
        auto* list = show();
        // Shows that the refusal really took hold. If the list's query no longer contained this
        // fragment, the read would succeed and the test would no longer cover a failed one.
        EXPECT_GE(RefusedReads::refusedCount(), 1) << "the day's read was reached";
        auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.last().message, words);
        EXPECT_EQ(list->transactionsHistoryTableView()->numberOfSections(), 0);
        EXPECT_TRUE(shownTypes(list).isEmpty());
        // Answering the alert removes it, so the single alert counted after the refresh must be a
        // new one.
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));

        // A document saved meanwhile refreshes the list: still unreadable, it reads again and says so again.
        const int fetched = list->fetchCount();
        // The fetch count must rise by one although the read fails again: a failed day is not
        // remembered as read.
        postNotificationNamed(TRANSACTION_STORE_NOTIF);
        GuiTestApplication::processEvents();
        EXPECT_EQ(list->fetchCount(), fetched + 1);
        alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.last().message, words);
        EXPECT_TRUE(shownTypes(list).isEmpty());
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));

        // Readable again, the next refresh lists the day's documents and says nothing.
        RefusedReads::clear();
        // Recovery comes from the next notification; the list is not reopened. All three types
        // then stand in one section, because the seeded rows share one day.
        postNotificationNamed(TRANSACTION_STORE_NOTIF);
        GuiTestApplication::processEvents();
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        EXPECT_EQ(shownTypes(list), QSet<QString>({"DAP", "CIN", "TRF"}));
        EXPECT_EQ(list->transactionsHistoryTableView()->numberOfSections(), 1);
        // Removes this list before the next language opens its own. A leftover list would also
        // hear the notifications and could raise a second alert, where exactly one is expected.
        delete navigation;
    }
}

TEST_F(StoreTransactionsTest, AddButtonOnlyWhenTheSetupOffersSomething)
{
    auto* list = show();
    ASSERT_TRUE(list->addButton());
    EXPECT_TRUE(list->addButton()->isVisible());
    EXPECT_TRUE(list->rightMenuButton()->isVisible());
    navigation->deleteLater();
    GuiTestApplication::processEvents();

    // All three allowances are emptied, since one remaining kind of document would still give the
    // add button something to offer.
    db->exec("UPDATE document_setup SET allowed_doccodes = '', allowed_doccodes_variable = '', "
             "allowed_doctypes_payment = ''");
    PersistentRecord::uncacheAllModels();
    auto* bare = show();
    // A button that was not created and one that is merely hidden both count as absent.
    EXPECT_TRUE(!bare->addButton() || !bare->addButton()->isVisible());
    EXPECT_TRUE(bare->rightMenuButton()->isVisible()); // the right menu stays
}

TEST_F(StoreTransactionsTest, CashMovementRowOpensReadOnly)
{
    auto* list = show();
    // Only the key, the table and the type are filled in, so the screen has to load the movement
    // itself. Key 11 with PDA1 covers both lines of the transfer.
    RetailTransactionsObject row;
    row.map = 11;
    row.pda = "PDA1";
    row.tbname = "ct";
    row.transaction_code = "TRF";
    // The cast gives null for a missing screen and for one of another type, so the assertion below
    // catches both.
    auto* movement = qobject_cast<TransactionDoctypeViewController*>(
        list->getHistoryDetailViewControllerForTransactionRetailObject(row));
    ASSERT_NE(movement, nullptr);
    EXPECT_TRUE(movement->isViewingMode());
    // Pushed over the list in the menu's stack, whose bars are hidden: the movement keeps its way back.
    navigation->setNavigationBarAlwaysHidden(true);
    navigation->pushViewController(movement);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(movement->ctTransfer());
    // The counterpart is the TIN line, the one on CR2, and not the TRF line on CR1.
    EXPECT_EQ(movement->ctTransfer()->cash_register(), "CR2");
    EXPECT_FALSE(movement->isNavigationBarHidden());
    EXPECT_EQ(movement->xlnNavigationItem()->leftNavigationItemType(), XLNNavigationItem::Back);
}

// Plays the two delegate calls by hand to see the indicator between them: the first puts it up,
// and the second must take it down again when the document is refused.
TEST_F(StoreTransactionsTest, MissingSequenceRefusesTheDocumentBeforeAnyScreenOpens)
{
    auto* list = show();
    db->exec("DELETE FROM document_sequence");
    PersistentRecord::uncacheAllModels();
    const auto entry = pickerEntry("DAP");
    ASSERT_TRUE(list->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(nullptr, {entry}));
    EXPECT_NE(XLNProgressHUD::HUDForView(window.get()), nullptr);
    // The missing sequence is met here. Exactly one alert and no indicator may remain; a leftover
    // indicator would stay over the list with no screen coming to remove it.
    list->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, entry);
    EXPECT_EQ(XLNProgressHUD::HUDForView(window.get()), nullptr);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    // The key is compared instead of the shown title, so the check does not depend on the current
    // language.
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleTransactionParametersError");
    // Other containers are tolerated; only a sales screen would mean that the document was
    // started. With no container open the loop passes without checking anything.
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        EXPECT_FALSE(qobject_cast<SalesContainerViewController*>(container->containerXLNViewController()));
}

// Tries three kinds of entry in one list: a payment type, a document and the transformation entry.
// Each screen is closed before the next choice, so the first visible container is the one just
// opened.
TEST_F(StoreTransactionsTest, ChosenEntryOpensItsScreenAndTheIndicatorGoesWhenItAppears)
{
    auto* list = show();
    const auto cashIn = pickerEntry("CIN");
    list->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(nullptr, {cashIn});
    list->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, cashIn);
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), 1);
    TopContainerViewController* container = TopContainerViewController::visibleContainers().first();
    EXPECT_EQ(container->sizeCode(), TopContainerViewController::Large);
    EXPECT_TRUE(qobject_cast<TransactionDoctypeViewController*>(container->containerXLNViewController()));
    // The indicator goes only when the new screen appears, which may take further turns of the
    // event loop, so this polls for up to 60 seconds instead of checking once.
    QTRY_COMPARE_WITH_TIMEOUT(XLNProgressHUD::HUDForView(window.get()), nullptr, 60000);
    container->dismissWithReturnedObject();
    GuiTestApplication::processEvents();

    const auto note = pickerEntry("DAP");
    list->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(nullptr, {note});
    list->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, note);
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), 1);
    auto* sale = qobject_cast<SalesContainerViewController*>(
        TopContainerViewController::visibleContainers().first()->containerXLNViewController());
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(sale->tranObject());
    // The sale must start with the picked document type, which shows that the choice reached the
    // transaction and did not merely open an empty screen.
    EXPECT_EQ(sale->tranObject()->dt()->doccode(), "DAP");
    QTRY_COMPARE_WITH_TIMEOUT(XLNProgressHUD::HUDForView(window.get()), nullptr, 60000);

    // The transformation entry with no screen installed opens nothing and leaves no indicator.
    TopContainerViewController::visibleContainers().first()->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    // This entry is built from an id and a translation key and not from a document or payment
    // record, so the list has to recognise it without either.
    auto transform = ModelDataPickerObject::initWithCodeidAndTranslationKey(1, "labelTransformDocument");
    list->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(nullptr, {transform});
    list->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, transform);
    // Checked at once, without polling: no screen will appear to remove the indicator, so the call
    // itself must have done it.
    EXPECT_EQ(XLNProgressHUD::HUDForView(window.get()), nullptr);
}

// A delivery note opened from the store's list, words typed into its item search, then its header sheet over
// it: a scan adds no line out of sight, is refused with a word, and the search keeps its words.
TEST_F(StoreTransactionsTest, AScanUnderTheDeliveryNotesSheetChangesNothing)
{
    auto* list = show();
    const auto note = pickerEntry("DAP");
    list->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(nullptr, {note});
    list->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, note);
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), 1);
    auto* sale = qobject_cast<SalesContainerViewController*>(
        TopContainerViewController::visibleContainers().first()->containerXLNViewController());
    ASSERT_NE(sale, nullptr);
    window->activateWindow();
    // Typed keys go to the active window, so activation is awaited first. The result is not
    // asserted, so a platform that does not report activation does not fail the test here.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
    // Tapping starts once the indicator is gone, when the sale's screen has appeared.
    QTRY_COMPARE_WITH_TIMEOUT(XLNProgressHUD::HUDForView(window.get()), nullptr, 60000);
    auto* search = qobject_cast<QLineEdit*>(Taps::findByName(QStringLiteral("itemSearchField"), sale));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(Taps::tap(search));
    // A marker the scan must leave alone. The field has to read exactly "zz" afterwards, so digits
    // added to it would show as well as a replacement.
    Taps::typeByHand(QStringLiteral("zz"), 120);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("masterInfoButton"), sale));
    // Two containers are expected, the delivery note below and its sheet on top. The sheet is
    // therefore the last one in the list.
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), 2) << "no sheet over the delivery note";
    // A QPointer because the scan could close and destroy the sheet. The later check tests it for
    // null before asking whether it was dismissed.
    QPointer<TopContainerViewController> sheet = TopContainerViewController::visibleContainers().last();
    // Taken just before the scan, so the comparison holds whatever number of items the note starts
    // with.
    const auto lines = sale->tranObject()->totalTransactionItems();
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), lines) << "a line joined out of sight";
    EXPECT_EQ(search->text(), QStringLiteral("zz")) << "the words typed under the sheet were overwritten";
    EXPECT_TRUE(sheet && !sheet->isDismissed()) << "the sheet closed";
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1) << "refused without a word";
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    Taps::settle();
    // Closes from the top down and asks for the visible containers again in each turn, since every
    // dismissal changes them. The loop ends only because a dismissed container no longer counts as
    // visible.
    while (!TopContainerViewController::visibleContainers().isEmpty())
        TopContainerViewController::visibleContainers().last()->dismissWithReturnedObject();
    Taps::settle();
}

// Shows the picker alone, without the history list. It seeds no movements, because what the picker
// offers comes from the setup and the register's state.
class TransactionPickerTest : public StoreTxFixture {
protected:
    TransactionPickerViewController* showPicker()
    {
        auto* picker = newFromXib<TransactionPickerViewController>();
        TopContainerViewController::presentVCWithSizeFromVC(picker, TopContainerViewController::BottomSheet, window.get());
        GuiTestApplication::processEvents();
        return picker;
    }
    // Keeps the order of the entries, so comparisons with it check the sorting as well as the
    // content.
    static QStringList codes(const ModelDataPickerObjectList& list)
    {
        QStringList out;
        for (const auto& entry : list)
            out << entry->code();
        return out;
    }
};

TEST_F(TransactionPickerTest, SectionsFollowTheRegisterOpeningAndTheSetup)
{
    // Both new documents carry a payway doctype and so take a payment, unlike DAP. DPX joins the
    // ordinary codes and EXO the variable ones, which gives each of the two document sections
    // something that needs an open register.
    db->exec("INSERT INTO document (code, descr, type, is_opposite, handwritten, active, payway_doctype) "
             "VALUES ('DPX', 'Paid delivery', 1, 0, 0, 1, 'SC'), ('EXO', 'Expenses', 1, 0, 0, 1, 'SC')");
    db->exec("UPDATE document_setup SET allowed_doccodes = 'DAP,DPX', allowed_doccodes_variable = 'EXO'");
    PersistentRecord::uncacheAllModels();
    // With the register open, DAP and DPX form the first section, EXO the second and the payment
    // types the third. With it closed, DPX, EXO and the payment types drop out and only DAP is
    // left, even though the setup still allows them.
    const struct {
        bool open;
        const char* payments;
        QStringList sections;
        QStringList wareHouse;
    } cases[] = {
        {true, "CIN,COUT,TRF", {"labelWareHouseDoccodes", "labelRegisterDoccodes", "labelDoctypesPayment"}, {"DAP", "DPX"}},
        {true, "", {"labelWareHouseDoccodes", "labelRegisterDoccodes"}, {"DAP", "DPX"}},
        // Without an open register only documents that take no payment.
        {false, "CIN,COUT,TRF", {"labelWareHouseDoccodes"}, {"DAP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections.join(",").toStdString());
        // Register state and setup are both in place before the picker is created, and each case
        // gets a new picker, so no sections carry over from the case before.
        applyRegisterOpen(c.open);
        db->exec("UPDATE document_setup SET allowed_doctypes_payment = ?", {QString::fromLatin1(c.payments)});
        PersistentRecord::uncacheAllModels();
        auto* picker = showPicker();
        EXPECT_EQ(picker->shownSectionKeys(), c.sections);
        // Index 0 is the warehouse section in every case, since no case drops it.
        EXPECT_EQ(codes(picker->getModelsArrayAtIndex(0)), c.wareHouse);
        picker->closeVC();
        GuiTestApplication::processEvents();
    }

    // Nothing to offer: no section at all.
    db->exec("UPDATE document_setup SET allowed_doccodes = '', allowed_doccodes_variable = '', "
             "allowed_doctypes_payment = ''");
    PersistentRecord::uncacheAllModels();
    auto* empty = showPicker();
    // An empty setup still opens a working picker, just without sections.
    EXPECT_EQ(empty->modelDataTableView()->numberOfSections(), 0);
    EXPECT_FALSE(empty->modelArrayHasMoreThanOneResult());
}

TEST_F(TransactionPickerTest, SearchKeepsMatchesInEverySectionAndAnswersTheChoice)
{
    auto* picker = showPicker();
    // The fixture's own setup has no register documents, so the payment types are at index 1
    // throughout this test.
    ASSERT_EQ(picker->shownSectionKeys(), QStringList({"labelWareHouseDoccodes", "labelDoctypesPayment"}));
    // The text is not part of the code TRF, so this match comes from the entry's wording. Together
    // with "cin" finding CIN below, it shows that upper and lower case are treated alike.
    picker->searchTextField()->setText("transf");
    EXPECT_TRUE(picker->getModelsArrayAtIndex(0).isEmpty());
    // A section without matches keeps its place and only loses its header height. The payment
    // section therefore stays at index 1 while the user searches.
    EXPECT_EQ(picker->tableViewHeightForHeaderInSection(nullptr, 0), 0);
    EXPECT_EQ(codes(picker->getModelsArrayAtIndex(1)), QStringList({"TRF"}));
    EXPECT_EQ(picker->tableViewHeightForHeaderInSection(nullptr, 1), TransactionPickerViewController::SectionHeaderHeight);
    picker->searchTextField()->setText("cin");
    EXPECT_EQ(codes(picker->getModelsArrayAtIndex(1)), QStringList({"CIN"})); // by code too
    picker->searchTextField()->setText("");
    EXPECT_EQ(codes(picker->getModelsArrayAtIndex(1)), QStringList({"CIN", "COUT", "TRF"}));
    // The unfiltered entries are kept apart from the shown ones, which is how clearing the search
    // can bring all three back.
    EXPECT_EQ(picker->originalDictionary().value("labelDoctypesPayment").size(), 3);

    // Records both steps of the answer: how often the picker asked whether it may close, and which
    // entry it then handed over. Returning true lets the choice go through.
    struct Answer : TransactionPickerViewControllerDelegate {
        int asked = 0;
        std::shared_ptr<ModelDataPickerObject> chosen;
        bool modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(
            ModelDataPickerTableViewController*, const ModelDataPickerObjectList&) override
        {
            ++asked;
            return true;
        }
        void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController*,
                                                                const std::shared_ptr<ModelDataPickerObject>& item) override
        {
            chosen = item;
        }
    } answer;
    // The picker is given the address of a local object, so that object has to live until the
    // choice has been made.
    picker->setModelDataPickerDelegate(&answer);
    // Section 1, row 2, counted from zero: with the search cleared the payment rows are CIN, COUT,
    // TRF, so row 2 is TRF. A search still in force would shift the rows.
    picker->didSelectRowAtIndexPath({1, 2});
    EXPECT_EQ(answer.asked, 1);
    ASSERT_TRUE(answer.chosen);
    EXPECT_EQ(answer.chosen->objectRecord<PaywayDoctype>()->code(), "TRF");
}

} // namespace
