/*
 * Covers the details screen of a stored or parked document: its main rows, detail table, bottom
 * and right menus, and the actions started from them. Most tests store a sale with cashSale,
 * adjust columns by SQL, and open rowFor(sale) through showDetails, so the changes must be made
 * before the screen loads. Results are read from the screen's arrays, from the alerts and from the
 * tables dt, ct, pt and mydata_document_trace. Cancelling involves a provider that answers later,
 * so those tests wait for an alert before they look at the outcome. Several later tests tap the
 * real tiles instead of calling the methods.
 */
#include "DetailsFixture.h"
#include "support/Taps.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "core/GlobalFormatters.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/history/ui/details/TransactionHistoryInfoCells.h"
#include "retail/shared/Ct.h"
#include "ui/controls/NumPadViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "sync/InitialPacket.h"
#include "sync/SynchroMethods.h"

#include <QApplication>

#include <algorithm>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives the translation keys in screen order, so one comparison covers which rows appear and in
// what sequence.
QStringList mainKeys(TransactionHistoryDetailsViewController* screen)
{
    QStringList out;
    for (const auto& row : screen->mainTransactionInfoArray())
        out << row->translationKey();
    return out;
}

// Makes a detail row for the height test. With a payment count it becomes a payments row, which
// has child entries and no codeid; the codeid passed in is then unused. Without a count it is a
// plain row.
std::shared_ptr<ModelDataPickerObject> infoRow(int codeid, std::optional<int> payments = std::nullopt)
{
    auto row = ModelDataPickerObject::create();
    if (payments) {
        ModelDataPickerObjectList entries;
        for (int i = 0; i < *payments; ++i)
            entries << ModelDataPickerObject::create();
        row->setModelDataPickerObjectsArray(entries);
    } else {
        row->setCodeid(codeid);
    }
    return row;
}

} // namespace

TEST_F(DetailsTest, ACancelledSaleShowsItsStatusFirstAndItsRowsInOrder)
{
    auto sale = cashSale(1001, 12.40, QStringLiteral("ALP"), QStringLiteral("C1"));
    // A mobile number is stored so that its row appears between the customer and the type.
    sale->dt()->setMobile(QStringLiteral("6900000000"));
    ASSERT_TRUE(sale->dt()->save());
    // Sets just the flag, without an opposite document: the status row must follow from the flag
    // alone.
    db.exec("UPDATE dt SET canceled = 1 WHERE map = 1001");
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_TRUE(screen->salesTranObject());
    EXPECT_EQ(mainKeys(screen), QStringList({"labelStatus", "labelSequenceNumber", "labelTradeCode", "labelCustomer",
                                             "labelMobile", "labelType", "labelDate"}));
    const auto status = screen->mainTransactionInfoArray().first();
    EXPECT_EQ(status->codeid(), TransactionHistoryDetailsViewController::StatusRow);
    EXPECT_EQ(status->descr(), tr_(QStringLiteral("labelCanceled")));
    EXPECT_EQ(status->labelTextColorName(), QStringLiteral("transactionHistoryBottomMenuCancelTextTintColor"));
    // A named customer opens from an arrow; detail rows of a cancelled document take no tap.
    const auto customer = screen->mainTransactionInfoArray().at(3);
    EXPECT_EQ(customer->imageName(), QStringLiteral("rightArrowButton"));
    // Row 3 is the customer in the order checked above: status, sequence number, trade code,
    // customer.
    auto* cell = dynamic_cast<TransactionHistoryMainInfoTableViewCell*>(
        screen->tranHistoryMainDetailsTableView()->cellForRowAtIndexPath({0, 3}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->rightImageView()->isVisibleTo(cell));
    // The number of open containers is taken before the taps; if a detail row opened something, it
    // would rise.
    const int containers = int(TopContainerViewController::visibleContainers().size());
    for (int i = 0; i < screen->detailsTransactionInfoArray().size(); ++i)
        screen->tableViewDidSelectRowAtIndexPath(screen->tranHistoryDetailsInfoTableView(), {0, i});
    EXPECT_EQ(TopContainerViewController::visibleContainers().size(), containers);
}

TEST_F(DetailsTest, DateAndTimeShareARowOnTheSameDayAndSplitOtherwise)
{
    auto sale = cashSale(1002);
    struct Case {
        int insOffsetDays;
        QStringList keys;
    };
    // With offset 0 both moments are 15 March 2024 10:05, and one date row carries the time. With
    // -2 the input falls on 13 March, so a second row is needed for it.
    for (const Case& c : {Case{0, {"labelDate"}}, Case{-2, {"labelDate", "labelInputDateHour"}}}) {
        SCOPED_TRACE(c.insOffsetDays);
        // A fresh copy of the row is changed in each round; the stored sale keeps its own dates.
        RetailTransactionsObject row = rowFor(*sale);
        row.curdate = QDateTime(QDate(2024, 3, 15), QTime(10, 5));
        row.insdate = row.curdate.addDays(c.insOffsetDays);
        auto* screen = showDetails(row);
        QStringList dates;
        for (const auto& r : screen->mainTransactionInfoArray()) {
            if (r->codeid() == TransactionHistoryDetailsViewController::DateRow
                || r->codeid() == TransactionHistoryDetailsViewController::InputDateHourRow)
                dates << r->translationKey();
        }
        EXPECT_EQ(dates, c.keys);
        const QString date = screen->mainTransactionInfoArray().last()->descr();
        if (c.insOffsetDays == 0) {
            EXPECT_TRUE(screen->mainTransactionInfoArray().last()->descr().endsWith(QStringLiteral("10:05"))) << date.toStdString();
        }
        // Closes the screen so that the next round starts without it.
        screen->closeVC();
    }
}

TEST_F(DetailsTest, ARowWithoutDocumentShowsMainRowsOnlyWithTheRegister)
{
    // A movement from ct, not a sale: there is no document to load, and the main rows must come
    // from the list row alone.
    RetailTransactionsObject movement;
    movement.map = 77;
    movement.pda = QStringLiteral("PDA01");
    movement.tbname = QStringLiteral("ct");
    movement.to_cash_register = QStringLiteral("02");
    movement.seq_nr = 4;
    auto* screen = showDetails(movement);
    EXPECT_FALSE(screen->salesTranObject());
    EXPECT_EQ(mainKeys(screen), QStringList({"labelSequenceNumber", "labelCashRegister"}));
    // The register is shown by its name, not by the code 02 that the row holds.
    EXPECT_EQ(screen->mainTransactionInfoArray().at(1)->descr(), QStringLiteral("Register"));
    // Without a document there is nothing to act on, so both menus and the detail table stay
    // hidden.
    EXPECT_TRUE(screen->menuObjectsArray().isEmpty());
    EXPECT_FALSE(screen->menuContainerView()->isVisible());
    EXPECT_FALSE(screen->actionMenuButton()->isVisible());
    EXPECT_FALSE(screen->tranHistoryDetailsInfoTableView()->isVisible());
}

TEST_F(DetailsTest, TheDetailTableIsAsHighAsItsRowsAndPayments)
{
    auto sale = cashSale(1003);
    auto* screen = showDetails(rowFor(*sale));
    struct Case {
        int rows;
        int payments; // 0: no payments row
        int height;
    };
    // A plain row takes 50. Four rows with one payment: 3 x 50 + 60 = 210. With three payments the
    // payments row grows to 120, so 150 + 120 = 270. Two plain rows give 100, and no rows give 0.
    for (const Case& c : {Case{4, 1, 210}, Case{4, 3, 270}, Case{2, 0, 100}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.height);
        ModelDataPickerObjectList rows;
        // The case's row count includes the payments row, so one plain row fewer is made when
        // there are payments.
        for (int i = 0; i < c.rows - (c.payments ? 1 : 0); ++i)
            rows << infoRow(TransactionHistoryDetailsViewController::TotalsRow);
        if (c.payments)
            rows << infoRow(0, c.payments);
        // Puts the rows in by hand, so the height can be checked for layouts that no stored sale
        // here has. The reset after the loop brings back the sale's own rows.
        screen->setDetailsTransactionInfoArray(rows);
        EXPECT_EQ(screen->calculateHeightOfTableViews(), c.height);
    }
    // The stored sale: totals and its one payment.
    screen->resetDetailsTransactionInfoArray();
    EXPECT_EQ(screen->calculateHeightOfTableViews(), 50 + 60);
    // Row 0 holds the totals and row 1 the payments. The cell must report the same 60 that the
    // table's height was reckoned with.
    auto* payments = dynamic_cast<TransactionHistoryDetailsInfoTableViewCell*>(
        screen->tranHistoryDetailsInfoTableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->height(), 60);
    EXPECT_EQ(payments->paywayRowHeight(), 60);
    // A payment of this register opening can be edited: the row is open and shows its arrow's room.
    EXPECT_FALSE(screen->detailsTransactionInfoArray().at(1)->isProtected().has_value());
}

TEST_F(DetailsTest, AParkedSaleOffersDeleteThenContinueAndItsRowsAreFiftyEach)
{
    auto parked = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(parked->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    ASSERT_TRUE(parked->addItemWithCode(QStringLiteral("X"), 2, &error));
    auto* screen = showDetails(rowFor(*parked));
    ASSERT_TRUE(screen->salesTranObject());
    // An unfinished sale is kept in the temporary tables, so the screen has to load and change it
    // there.
    EXPECT_TRUE(screen->salesTranObject()->useTemporaryModels());
    // Delete is 2 and continue is 1; a parked sale gets neither the cancel nor the print entries
    // of a finished one.
    EXPECT_EQ(codeids(screen->menuObjectsArray()), QList<int>({2, 1}));
    EXPECT_EQ(screen->menuObjectsArray().first()->labelTextColorName(),
              QStringLiteral("transactionHistoryBottomMenuCancelTextTintColor"));
    // A parked sale has no payments row yet, so its height is just 50 times its rows.
    EXPECT_EQ(screen->calculateHeightOfTableViews(), 50 * int(screen->detailsTransactionInfoArray().size()));
    EXPECT_FALSE(screen->printTranForm()); // only a finished document prints
}

TEST_F(DetailsTest, TheBottomMenuFollowsTheDocumentsStateAndPrintSetup)
{
    // One state of a document with the menu it should give: codes lists the entries in order, and
    // protectedCodes those that are shown but cannot be used.
    struct Case {
        const char* name;
        int printWay;
        int allowsReprint;
        bool printed;
        bool otherOpening;
        QList<int> codes;
        QList<int> protectedCodes;
    };
    // Cancel (3) and 5 stay in all four cases, and the last entry follows the print state: 6 when
    // not printed, 7 when it may be printed again, 8 when it may not, which is protected. A
    // document of another register opening keeps its cancel, but protected.
    const QList<Case> cases{
        {"not printed", 2, 1, false, false, {3, 5, 6}, {}},
        {"printed, reprint allowed", 2, 1, true, false, {3, 5, 7}, {}},
        {"printed, no reprint", 2, 0, true, false, {3, 5, 8}, {8}},
        {"of another register opening", 2, 1, false, true, {3, 5, 6}, {3}},
    };
    qint64 map = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the screen opens, because the menu expected below depends on it.
        setPrintWay(c.printWay, c.allowsReprint);
        auto sale = cashSale(++map);
        // 500 is the current register opening and 499 stands for another one.
        db.exec("UPDATE dt SET printed = ?, map_tran_pos = ? WHERE map = ?",
                {c.printed ? 1 : 0, c.otherOpening ? 499 : 500, map});
        // The payments are moved together with the document, so that both belong to the same
        // opening.
        db.exec("UPDATE ct SET map_tran_pos = ? WHERE map = ?", {c.otherOpening ? 499 : 500, map});
        auto* screen = showDetails(rowFor(*sale));
        EXPECT_EQ(codeids(screen->menuObjectsArray()), c.codes);
        QList<int> protectedCodes;
        for (const auto& entry : screen->menuObjectsArray())
            if (entry->isProtectedEntry())
                protectedCodes << entry->codeid();
        EXPECT_EQ(protectedCodes, c.protectedCodes);
        // Cancelling the document has a name of its own: "Cancel" alone dismisses everywhere else.
        const auto cancel = screen->menuObjectsArray().first();
        EXPECT_EQ(cancel->codeid(), 3);
        EXPECT_EQ(cancel->translationKey(), QStringLiteral("buttonCancelDocument"));
        EXPECT_NE(Language::translate(cancel->translationKey()), Language::translate(QStringLiteral("buttonCancel")));
        screen->closeVC();
        GuiTestApplication::processEvents();
    }
}

// The faded tiles are not dead ends: a finger on one hears why it does nothing now.
TEST_F(DetailsTest, AFadedActionSaysWhyWhenTapped)
{
    // Without reprint, a printed sale of opening 499 has both faded tiles at once: the print entry
    // and the cancel.
    setPrintWay(2, 0);
    auto sale = cashSale(1150);
    db.exec("UPDATE dt SET printed = 1, map_tran_pos = 499 WHERE map = 1150");
    db.exec("UPDATE ct SET map_tran_pos = 499 WHERE map = 1150");
    showDetails(rowFor(*sale));
    Taps::settle();
    const struct {
        const char* tile;
        const char* reason;
    } cases[] = {
        {"labelPrinted", "messageReprintNotAllowed"},
        {"buttonCancelDocument", "messageCancelOtherRegisterOpening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        QWidget* caption = Taps::findByText(QString::fromLatin1(c.tile));
        ASSERT_NE(caption, nullptr);
        // The text found is a label inside the tile; the tap has to go to its parent, the tile
        // itself.
        ASSERT_TRUE(Taps::tap(caption->parentWidget()));
        const auto alerts = AlertControllerMethods::visibleAlerts();
        // Exactly one alert: the reason must not come together with the question or the action it
        // stands in for.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.last().messageKey, QString::fromLatin1(c.reason));
        EXPECT_NE(alerts.last().message, alerts.last().messageKey) << "the reason reads as a sentence";
        // The alert is closed before the next tile is tapped, or the next round would count two.
        ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonOK"), Taps::topSheet()));
        Taps::settle();
    }
    // Tapping the faded cancel explained itself and left the sale as it was.
    EXPECT_EQ(db.scalar("SELECT canceled FROM dt WHERE map = 1150"), 0);
}

TEST_F(DetailsTest, AHandwrittenDocumentWithoutOppositeIsDeletedAndAFailedDeleteKeepsTheScreen)
{
    // A handwritten receipt carries the number written on paper: the till's numbering does not apply.
    auto sale = cashSale(1201, 6.20);
    // The sale is stored under its usual code and only then becomes HND. That type has no opposite
    // here, so the first entry is delete (2) where another sale would have cancel (3).
    db.exec("UPDATE dt SET doccode = 'HND' WHERE map = 1201");
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_EQ(codeids(screen->menuObjectsArray()).value(0), 2);
    EXPECT_FALSE(screen->menuObjectsArray().first()->isProtectedEntry());
    // The database refuses: the user hears why, the document and the screen stay.
    db.exec("CREATE TRIGGER keep_dt BEFORE DELETE ON dt BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Called directly, past the question, so that its return value can be read: false while the
    // trigger blocks the delete.
    EXPECT_FALSE(screen->deleteTransactionWithModelDataPickerObject(screen->menuObjectsArray().first()));
    EXPECT_EQ(topAlertTitle(), QStringLiteral("alertTitleError"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = 1201"), 1);
    EXPECT_TRUE(screen->isVisible());
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    // With the trigger gone, the same screen must be able to delete, this time through the menu
    // and its question.
    db.exec("DROP TRIGGER keep_dt");
    screen->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, screen->menuObjectsArray().first());
    // A finished document is asked about under its own title, different from the
    // alertTitleDeleteSale of a parked one.
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleDeleteTransaction"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = 1201"), 0);
}

TEST_F(DetailsTest, CancellingSendsTheOppositeDocumentAndPrintsItOnlyAfterTheMark)
{
    setPrintWay(1); // ask before printing: the question shows that printing follows
    auto sale = cashSale(1301, 10.00);
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_EQ(codeids(screen->menuObjectsArray()).value(0), 3);
    // The cancel goes through the menu entry, so its question has to be answered before anything
    // happens.
    screen->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, screen->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleCancelTransaction"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    // Cancelled at once; the opposite goes to the provider, then the print question comes.
    EXPECT_EQ(count("SELECT canceled FROM dt WHERE map = 1301"), 1);
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleShouldPrintForm"));
    // One post: the opposite document was sent once, and the original was not sent again.
    EXPECT_EQ(provider.postCount(), 1);
    // The opposite points back to the cancelled sale through mapcancel. count() serves here to
    // read one value, not a number of records.
    const qint64 opposite = count("SELECT map FROM dt WHERE mapcancel = 1301");
    EXPECT_EQ(count("SELECT status FROM mydata_document_trace WHERE map = ?", {opposite}), 1);
    // The register nets to zero: the payment and its opposite.
    EXPECT_EQ(count("SELECT ROUND(SUM(value * sign), 2) * 100 FROM ct WHERE map_tran_pos = 500 AND map IN (1301, ?)",
                    {opposite}),
              0);
    // The open screen has been refreshed in place: the status row is now first, and the cancel is
    // gone from the menu, so the sale cannot be cancelled twice.
    EXPECT_EQ(mainKeys(screen).value(0), QStringLiteral("labelStatus"));
    EXPECT_EQ(codeids(screen->menuObjectsArray()).contains(3), false);
    const auto right = screen->actionMenuButton()->actionPickerMutableArray();
    ASSERT_FALSE(right.isEmpty());
    ASSERT_TRUE(right.first()->object().canConvert<RetailTransactionsObject>());
    // The first entry of the right menu carries the list row of the opposite document, from which
    // its details can be opened.
    EXPECT_EQ(right.first()->object().value<RetailTransactionsObject>().map, opposite);
    // Answering No ends the test without a print attempt.
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    // For a look at the cancelled sale with its right menu open: TAMEIO_SHOT_DIR=/some/folder.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SHOT_DIR"); !dir.isEmpty()) {
        screen->actionMenuButton()->didButtonTapped();
        GuiTestApplication::processEvents();
        window->grab().save(dir + QStringLiteral("/details_cancelled.png"));
    }
}

TEST_F(DetailsTest, ARefusedOppositeDocumentKeepsItsTraceAndIsNotPrinted)
{
    setPrintWay(2);
    // The provider must refuse from the start, so the mode is set before the cancellation sends
    // anything.
    provider.setMode(FakeEInvoicingProvider::Mode::Refuse);
    auto sale = cashSale(1302, 10.00);
    auto* screen = showDetails(rowFor(*sale));
    // True although the provider will refuse: the cancellation is done here, and sending the
    // opposite document is a later step with its own result.
    ASSERT_TRUE(screen->cancelTransaction());
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    GuiTestApplication::processEvents();
    // No print attempt (no printer is set up: an attempt would show its print error).
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << topAlertTitle().toStdString();
    const qint64 opposite = count("SELECT map FROM dt WHERE mapcancel = 1302");
    // Without an opposite document the map would be 0, and the checks of its trace below would
    // look at nothing.
    ASSERT_NE(opposite, 0);
    // An accepted document has status 1 in its trace; a refused one stays at 0 and keeps the
    // provider's message, so the reason can still be read.
    EXPECT_EQ(count("SELECT status FROM mydata_document_trace WHERE map = ?", {opposite}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM mydata_document_trace WHERE map = ? AND message <> ''", {opposite}), 1);
    EXPECT_EQ(count("SELECT printed FROM dt WHERE map = ?", {opposite}), 0);
    EXPECT_EQ(count("SELECT canceled FROM dt WHERE map = 1302"), 1); // the cancellation stays
}

TEST_F(DetailsTest, AnAcceptedOppositeDocumentWithPrintWayTwoGoesToThePrinterAtOnce)
{
    // Way 2 prints without asking, whereas way 1 puts the question first.
    setPrintWay(2);
    auto sale = cashSale(1303, 10.00);
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_TRUE(screen->cancelTransaction());
    // No printer is set up here: the attempt ends in the print error, shown from the details.
    QTRY_VERIFY(topAlertTitle().startsWith(QStringLiteral("alertTitlePrint")));
    // The print error came after one post, so the attempt to print did not send the document
    // again.
    EXPECT_EQ(provider.postCount(), 1);
}

TEST_F(DetailsTest, ASalesmanIsSavedOnTheOneLineAndAFailedSavePutsTheLineBack)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Eleni', 1), ('S2', 'Nikos', 1)");
    auto sale = cashSale(1401);
    // Gives the stored line a salesman before the screen loads it, so there is an earlier value to
    // go back to.
    db.exec("UPDATE pt SET salesman = 'S1' WHERE map = 1401");
    auto* screen = showDetails(rowFor(*sale));
    // This is the line object the screen itself holds, not a copy; what is set on it below is what
    // the screen tries to save.
    const auto pt = std::dynamic_pointer_cast<Pt>(screen->itemsArray().value(0));
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->salesman(), QStringLiteral("S1"));
    // The database refuses: the line and its row keep Eleni.
    db.exec("CREATE TRIGGER keep_pt BEFORE UPDATE ON pt BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The new salesman is already on the line when the save is tried. If the save fails, the
    // method must put S1 back, or the screen would show Nikos while the database still holds
    // Eleni.
    pt->setSalesman(QStringLiteral("S2"));
    EXPECT_FALSE(screen->updateSalesmanForDetailModel(pt));
    EXPECT_EQ(pt->salesman(), QStringLiteral("S1"));
    db.exec("DROP TRIGGER keep_pt");
    // Has to be set again, because the failed save returned the line to S1.
    pt->setSalesman(QStringLiteral("S2"));
    EXPECT_TRUE(screen->updateSalesmanForDetailModel(pt));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = 1401 AND salesman = 'S2'"), 1);
    // The cell is fetched anew after the save and shows the name that belongs to S2, not the code.
    auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
        screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->salesmanLabel()->text(), QStringLiteral("Nikos"));
    // A line of another document is not saved from here.
    EXPECT_FALSE(screen->updateSalesmanForDetailModel(std::make_shared<Pt>()));
}

TEST_F(DetailsTest, AnEInvoicingNoticeAppliesOnlyThisDocumentsAuthenticatedTrace)
{
    auto sale = cashSale(1501);
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled) "
            "VALUES (1501, 'PDA01', 'SRV', -1, 'timeout', 0)");
    auto* screen = showDetails(rowFor(*sale));
    // The trace starts at -1, a value that neither notice below carries by chance: the first two
    // bring 1 and 0.
    ASSERT_EQ(screen->salesTranObject()->myDataDocumentTrace()->status(), -1);
    // Builds the notice that follows a send to the provider and passes it straight to the screen,
    // so no network is involved. The trace travels inside the packet, and its map and pda say
    // which document it belongs to.
    auto notice = [&](qint64 map, qint64 status) {
        auto trace = std::make_shared<MyDataDocumentTrace>();
        trace->setMap(map);
        trace->setPda(QStringLiteral("PDA01"));
        trace->setStatus(status);
        SynchroStatus packet;
        packet.tipos = SYNC_ACTION_SEND_API;
        packet.packet = QStringLiteral("EInvoicing");
        packet.transferDataArray = {QVariant::fromValue(trace)};
        screen->synchroNotificationCenter(Notification{QStringLiteral("SYNC_POST_NOTIF"), {},
                                                       SynchroMethods::userInfoForStatus(packet)});
    };
    // The two notices that must be ignored come first, while the status is still -1; had one been
    // applied, the check after them would show 1 or 0.
    notice(1502, 1); // another document
    notice(1501, 0); // not authenticated
    EXPECT_EQ(screen->salesTranObject()->myDataDocumentTrace()->status(), -1);
    notice(1501, 1);
    EXPECT_EQ(screen->salesTranObject()->myDataDocumentTrace()->status(), 1);
    // The entry turns to the success colour; the cancel is protected (the type cannot cancel once sent).
    bool found = false;
    // The entry is looked up by its code, not by its place. hasCodeid() is asked first because an
    // entry may have none.
    for (const auto& entry : screen->actionMenuButton()->actionPickerMutableArray()) {
        if (entry->hasCodeid() && entry->codeid() == TransactionHistoryDetailsViewController::MyDataAction) {
            found = true;
            EXPECT_EQ(entry->labelTextColorName(), QStringLiteral("myDataSuccessBackgroundColor"));
        }
    }
    EXPECT_TRUE(found);
    // The first entry is the cancel, now shown as protected.
    EXPECT_TRUE(screen->menuObjectsArray().first()->isProtectedEntry());
}

TEST_F(DetailsTest, TheRightMenuOffersRelativesTheHeaderTransformationAndEInvoicing)
{
    // Names the shop's document codes for sale, invoice and order.
    db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice, doccode_order) VALUES ('001', 'ALP', 'TPY', 'TIM')");
    // Two relations start from ALP, to TPY and to TIM, so the transformation has two targets and
    // needs a choice.
    db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
            "VALUES ('DEMO', 0, 'ALP', 'TPY'), ('DEMO', 0, 'ALP', 'TIM')");
    auto order = cashSale(4001);
    auto sale = cashSale(4002);
    // Links the two sales: 4001 leads to 4002, so the details of 4002 should offer 4001 as a
    // relative.
    db.exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) "
            "VALUES (4001, 'PDA01', 4002, 'PDA01', 1)");
    // Status 0 is a document without acceptance, which gives the e-invoicing entry its error
    // colour further down.
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, canceled) VALUES (4002, 'PDA01', 'SRV', 0, 0)");
    auto* screen = showDetails(rowFor(*sale));
    const auto entries = screen->actionMenuButton()->actionPickerMutableArray();
    QStringList captions;
    // Entries with a translation key are named by it, the others by their text, so the order can
    // be checked for both kinds.
    for (const auto& entry : entries)
        captions << (entry->translationKey().isEmpty() ? entry->descr() : entry->translationKey());
    // Four entries: the related sale, the header, the transformation and e-invoicing.
    ASSERT_EQ(captions.size(), 4) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(entries.at(0)->object().canConvert<RetailTransactionsObject>());
    EXPECT_EQ(entries.at(0)->object().value<RetailTransactionsObject>().map, 4001);
    EXPECT_EQ(captions.at(1), QStringLiteral("labelTitleTransactionMain"));
    // Two targets: one entry leading to the choice, the button set to a first step.
    EXPECT_FALSE(entries.at(2)->hasCodeid());
    EXPECT_TRUE(captions.at(2).endsWith(QStringLiteral("...")));
    // The entry itself has no code and starts nothing; its two children, one for each target,
    // carry the transform action.
    EXPECT_EQ(entries.at(2)->objectEntries().size(), 2);
    EXPECT_EQ(entries.at(2)->objectEntries().first()->codeid(), TransactionHistoryDetailsViewController::TransformAction);
    EXPECT_EQ(screen->actionMenuButton()->preActionStep(), 1);
    EXPECT_EQ(entries.at(3)->codeid(), TransactionHistoryDetailsViewController::MyDataAction);
    EXPECT_EQ(entries.at(3)->labelTextColorName(), QStringLiteral("myDataErrorBackgroundColor"));
    EXPECT_TRUE(screen->actionMenuButton()->isBubbleShown());
    // The row keeps the loaded header for the list and the next opening.
    EXPECT_TRUE(screen->transactionObject().dtModel());

    // A related document opens its own details over these.
    const int before = int(TopContainerViewController::visibleContainers().size());
    // Choosing the related sale must add one container above the present details, not replace
    // them.
    screen->actionMenuButtonDidSelectActionDataPickerObject(screen->actionMenuButton(), entries.at(0));
    GuiTestApplication::processEvents();
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), before + 1);
    auto* related = qobject_cast<TransactionHistoryDetailsViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_TRUE(related);
    EXPECT_EQ(related->salesTranObject()->dt()->map(), 4001);
}

// Two printers fit the form: the details offer both next to the menu and print nothing until one is tapped;
// closing the list prints nothing.
TEST_F(DetailsTest, SeveralPrintersAreOfferedAndNoneIsTakenUnasked)
{
    auto sale = cashSale(1601);
    auto* screen = showDetails(rowFor(*sale));
    // The job stands apart from the screen's own print job, so its state can be watched while the
    // list is open and after it closes.
    PrintTranFormObject job(sale, 0);
    const QVariantList printers{
        QVariantMap{{"URLString", "ipp://127.0.0.1:1/ipp/print"}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"}},
        QVariantMap{{"URLString", "ipp://127.0.0.1:2/ipp/print"}, {"printerName", "Back"}, {"displayName", "(AIR) Back"}}};
    screen->presentPrintersSelection(&job, printers);
    ModelDataPickerTableViewController* choice = nullptr;
    // Looks through the open containers for the one with a list of choices; the details are open
    // as well and are passed over.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        if (auto* picker = dynamic_cast<ModelDataPickerTableViewController*>(c->containerXLNViewController()))
            choice = picker;
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->modelResultsMutableArray().size(), 2);
    EXPECT_EQ(choice->modelResultsMutableArray().at(1)->descr(), QStringLiteral("(AIR) Back"));
    // Offering the list must not start the job, whichever printer stands first.
    EXPECT_NE(job.printingStatus(), qint64(PrintTranFormObject::Printing));
    choice->didCloseButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    // Closing the list counts as no choice: the job has not begun, and no error is shown either.
    EXPECT_NE(job.printingStatus(), qint64(PrintTranFormObject::Printing));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// A finished handwritten document is deleted or cancelled as its document type says (`allows_opposite`, as a
// packet brings it); the store's scenario only names the opposite code, and a cancel without one says so
// and changes nothing. Where the flag was never sent, the scenario decides as before it. Each case through the bottom menu's tile and the question's own button.
TEST_F(DetailsTest, AHandwrittenDocumentIsDeletedOrCancelledAsItsTypeAllows)
{
    // The document type that cancels a handwritten receipt: it is marked as a return and as an
    // opposite.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten) VALUES ('AHND', 'Handwritten receipt cancellation', 3, 1, 1, 0, 1, 'SR', 0)");
    // Gives the opposite type a number sequence for this store and register, starting from 0.
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('001', '02', 'AHND', 0)");
    enum Outcome { Deleted, Cancelled, Refused };
    // One combination of the type's flag and the scenario's relation. allowsOpposite is 1, 0, or
    // -1 for a flag that was not sent; oppositeCode says whether the scenario names AHND. Flag 0
    // deletes even with a code, while flag 1 without a code is refused.
    const struct {
        int allowsOpposite;
        bool oppositeCode;
        const char* tile;
        const char* confirm;
        Outcome outcome;
    } cases[] = {
        {0, false, "labelDeleteSale", "buttonDelete", Deleted},
        {0, true, "labelDeleteSale", "buttonDelete", Deleted},
        {1, true, "buttonCancelDocument", "buttonCancelDocument", Cancelled},
        {1, false, "buttonCancelDocument", "buttonCancelDocument", Refused},
        // Not sent yet (a till upgraded from a build without the flag): the scenario decides, as it did.
        {-1, true, "buttonCancelDocument", "buttonCancelDocument", Cancelled},
        {-1, false, "labelDeleteSale", "buttonDelete", Deleted},
    };
    qint64 map = 1400;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("allows_opposite %1, opposite code %2").arg(c.allowsOpposite).arg(c.oppositeCode).toStdString());
        // A new sale for each round, from 1401 to 1406, so that a deleted or cancelled one does
        // not disturb the next.
        ++map;
        auto sale = cashSale(map, 6.20);
        db.exec("UPDATE dt SET doccode = 'HND' WHERE map = ?", {map});
        // The document type arrives as a packet and goes through the same import that fills the
        // tables, so the test also covers how the flag is read from it.
        QJsonObject hnd{{"code", "HND"}, {"descr", "Handwritten receipt"}, {"type", 3}, {"is_return", 0},
                        {"is_opposite", 0}, {"exp_val", 1}, {"imp_val", 0}, {"payway_doctype", "SC"},
                        {"handwritten", 1}, {"mydata_cancel_doc_success", 0}, {"allows_opposite", c.allowsOpposite}};
        // Not sent means that the key is missing from the packet, which is different from sending
        // 0.
        if (c.allowsOpposite < 0)
            hnd.remove("allows_opposite");
        Error error;
        ASSERT_TRUE(InitialPacket::apply(QJsonObject{{"packet", "initial"},
                                                     {"tables", QJsonObject{{"document", QJsonArray{hnd}}}}},
                                         DatabaseConnection::forCurrentThread(), nullptr, &error))
            << error.errorMessage().toStdString();
        // Earlier rounds sent 0 or 1 for this type; emptying the column makes sure that none of
        // that remains when the scenario should decide.
        if (c.allowsOpposite < 0) // the column an upgrade adds, empty
            db.exec("UPDATE document SET allows_opposite = NULL WHERE code = 'HND'");
        // Removed in each round and added again just where the case has an opposite code, so that
        // no round inherits the relation of the one before.
        db.exec("DELETE FROM document_relative WHERE doccode_from = 'HND'");
        if (c.oppositeCode)
            db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
                    "VALUES ('DEMO', 2, 'HND', 'AHND')");
        // Document types and relations were changed behind the record cache; without this the
        // screen could still decide by the previous round's values.
        PersistentRecord::uncacheAllModels();

        // A delete closes the screen and may destroy it, so the pointer must be able to turn null
        // before it is used again.
        QPointer<TransactionHistoryDetailsViewController> screen = showDetails(rowFor(*sale));
        Taps::settle();
        // The search is limited to the details and the next one to the top sheet, because the
        // cancel tile and the question's button carry the same text.
        QWidget* tile = Taps::findByText(QString::fromLatin1(c.tile), screen);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(Taps::tap(tile->parentWidget()));
        Taps::settle();
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(c.confirm), Taps::topSheet()));
        Taps::settle();
        // Deleted: the record is gone. Cancelled: it stays with its flag set, and one AHND
        // document points back to it. Refused: an error is shown, the flag stays 0, and no
        // opposite document exists.
        switch (c.outcome) {
        case Deleted:
            EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ?", {map}), 0);
            EXPECT_TRUE(!screen || !screen->isVisible()) << "the details of a deleted document close";
            break;
        case Cancelled:
            EXPECT_EQ(count("SELECT canceled FROM dt WHERE map = ?", {map}), 1);
            EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'AHND' AND mapcancel = ?", {map}), 1);
            break;
        case Refused:
            EXPECT_EQ(topAlertTitle(), QStringLiteral("alertTitleCancelErrorTransaction"));
            ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonOK"), Taps::topSheet()));
            Taps::settle();
            EXPECT_EQ(count("SELECT canceled FROM dt WHERE map = ?", {map}), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE mapcancel = ?", {map}), 0);
            break;
        }
        if (c.outcome != Deleted) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ?", {map}), 1);
        }
        // Clears what the action may have left open, such as an alert about printing. Five rounds
        // at most, so an alert that does not close cannot hang the test.
        for (int i = 0; i < 5 && !AlertControllerMethods::visibleAlertObjects().isEmpty(); ++i)
            AlertControllerMethods::visibleAlertObjects().last()->dismissWithoutAnswer();
        if (screen)
            screen->closeVC();
        GuiTestApplication::processEvents();
    }
}

// History -> a finished sale -> the payments' pencil: the row of a payment the terminal approved and the
// sale booked takes no pad and has no clear button (the register would count cash the drawer does not hold);
// the alert says its amount is fixed and names nothing the screen does not offer. The cash row still edits.
TEST_F(DetailsTest, APaymentTheTerminalApprovedIsFixedInTheFinishedSalesPaymentEditor)
{
    // Two payments for three X: 10.99 by payway 10, the card, and 7.61 by 01, the cash, 18.60
    // together.
    auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 3}}, {{QStringLiteral("10"), 10.99}, {QStringLiteral("01"), 7.61}},
                             QString(), 1301, QDateTime::currentDateTime());
    ASSERT_TRUE(sale);
    // The approval refers to one payment of the sale by its line, so the line that was stored for
    // the card has to be read back first.
    const qint64 cardLine = db.scalar("SELECT line FROM ct WHERE map = 1301 AND payway = '10'");
    // An approval of the same amount, tied to the sale by dt_map and dt_pda and to the payment by
    // ct_line. This is what fixes the card row and leaves the cash row free.
    db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, ct_line, payway, amount, cardpan_masked, auth_code, "
            "state) VALUES (7001, ?, 1301, ?, ?, '10', 10.99, '1234', '123456', 1)",
            {sale->dt()->pda(), sale->dt()->pda(), cardLine});
    auto* details = showDetails(rowFor(*sale));
    // The payments row is known by having no codeid; its place depends on the other detail rows.
    // -1 means that it was not found.
    int paymentsRow = -1;
    for (int i = 0; i < details->detailsTransactionInfoArray().size(); ++i) {
        if (!details->detailsTransactionInfoArray().at(i)->hasCodeid())
            paymentsRow = i;
    }
    ASSERT_GE(paymentsRow, 0);
    ASSERT_TRUE(Taps::tap(details->tranHistoryDetailsInfoTableView()->cellForRowAtIndexPath({0, paymentsRow})));
    GuiTestApplication::processEvents();
    ASSERT_TRUE(Taps::topSheet());
    auto* editor = Taps::topSheet()->findChild<SalesPaymentViewController*>();
    ASSERT_TRUE(editor) << "the payments' pencil opens the payment editor";
    SalesPaymentTableViewCell* card = nullptr;
    SalesPaymentTableViewCell* cash = nullptr;
    // The order of the rows in the editor is not assumed: each cell is told apart by its payway,
    // and with these two payments the one that is not 10 is the cash.
    for (int i = 0; i < editor->selectedPaywayMethodsArray().size(); ++i) {
        auto* cell = qobject_cast<SalesPaymentTableViewCell*>(editor->paywayTableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        (cell->ct()->payway() == QLatin1String("10") ? card : cash) = cell;
    }
    ASSERT_TRUE(card && cash);
    // Looks through all widgets of the application, so a pad is found wherever it was opened.
    const auto padShown = [] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (qobject_cast<NumPadViewController*>(w) && w->isVisible())
                return true;
        }
        return false;
    };
    EXPECT_FALSE(card->clearButton()->isVisible());
    // The tap on the fixed row must be answered by the alert instead of the pad.
    ASSERT_TRUE(Taps::tap(card));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(padShown()) << "the approved row opened its pad";
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message,
              Language::translate(QStringLiteral("alertMessageCardRowAmountFixed"))
                  .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10.99)));
    // The alert has to go first, so that the next tap reaches the cash row and not the alert.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(Taps::tap(cash));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(padShown()) << "the cash row still edits";
    // The stored card payment still has its approved amount after both taps.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ct WHERE map = 1301 AND payway = '10' AND value = 10.99"), 1);
}

// The default customer reads in the screen's language, as the lists name it, not by the stored record's name.
TEST_F(DetailsTest, TheRetailCustomerReadsInTheScreensLanguage)
{
    // The stored name is made different from the screen's label, so a row that took it from the
    // record would be noticed.
    db.exec("UPDATE customer SET lname = 'Πελάτης λιανικής' WHERE code = '00001'");
    // The customer may already be cached under the former name.
    PersistentRecord::uncacheAllModels();
    auto sale = cashSale(1003);
    for (const char* language : {"en", "el"}) {
        SCOPED_TRACE(language);
        // Set before the details are opened, because the row's text is made for the language of
        // that moment.
        Language::setCurrentLanguage(QString::fromLatin1(language));
        auto* screen = showDetails(rowFor(*sale));
        const auto rows = screen->mainTransactionInfoArray();
        // Found by its key, since its place depends on which other rows the document has.
        const auto customer = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
            return row->translationKey() == QLatin1String("labelCustomer");
        });
        ASSERT_NE(customer, rows.end());
        EXPECT_EQ((*customer)->descr(), tr_(QStringLiteral("labelRetailDefCustomer")));
    }
    // The language is shared by the whole program, so Greek is put back for the tests that follow.
    Language::setCurrentLanguage(QStringLiteral("el"));
}
