// Lists that follow what was done, on the application as a new user meets it: a store document finished
// or parked from the store-transactions list, and the count of parked sales on the sale screen.

#include "WalkFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"
#include "ui/controls/DataPickerCollectionViewCell.h"

#include <QApplication>
#include <QLabel>

namespace {

// Drives the application through taps and scans and compares what it draws with what the database
// holds. Both tests begin with openRegister, which logs in, starts the shift and opens the cash
// register that the sales need. The screens are looked up again by saleOnScreen and storeList
// after each step, so a null result shows that a screen has gone. The first test takes store
// documents through finishing, parking and continuing, and reads the list after each; the second
// parks sales and reads the shortcut's number before, after and on reopening. Both end by counting
// the stored rows.
const QString kItemBarcode = QStringLiteral("5201234000018");

class ListsFollow : public WalkTest {
protected:
    // Returns void because the ASSERT macros leave the enclosing function with a bare return. A
    // failure here therefore ends this helper, not by itself the test that called it.
    void openRegister()
    {
        start(QSize(1024, 768));
        login(QStringLiteral("cashier"), QStringLiteral("1234"));
        ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAttendanceStartShift")));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
        closeEverySheet();
    }
    static SalesContainerViewController* saleOnScreen() { return Taps::shown<SalesContainerViewController>(); }
    // Looks only inside the topmost sheet, so the result is null when there is no sheet, when
    // another sheet without such a list lies on top, or when the list is there but hidden. The
    // tests use that to tell that nothing was left covering the list.
    static StoreTransactionsHistoryViewController* storeList()
    {
        TopContainerViewController* sheet = Taps::topSheet();
        auto* list = sheet ? sheet->findChild<StoreTransactionsHistoryViewController*>() : nullptr;
        return list && list->isVisible() ? list : nullptr;
    }
    // The list's rows as drawn: "type status" of each, in order.
    static QStringList drawnRows(StoreTransactionsHistoryViewController* list)
    {
        QStringList out;
        XLNTableView* table = list->transactionsHistoryTableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // The cast is unchecked, so every row of this table has to be a
                // TransactionsHistoryTableViewCell. A null cell is skipped, which makes the result
                // shorter than the table's row count.
                auto* cell = static_cast<TransactionsHistoryTableViewCell*>(table->cellForRowAtIndexPath({s, r}));
                if (cell)
                    out << cell->typeLabel()->text() + QLatin1Char(' ') + cell->statusLabel()->text();
            }
        }
        return out;
    }
    // Add, then the store document of that code in the picker.
    void startStoreDocument(const QString& doccode)
    {
        ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAdd")));
        Taps::settle();
        // The picker is searched by the document's description, since that is the text its labels
        // carry. If several visible labels have the same text, the last one found is tapped.
        const QString descr = Document::getDescrForDocumentCode(doccode);
        QWidget* entry = nullptr;
        for (QLabel* label : Taps::topSheet()->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == descr)
                entry = label;
        }
        ASSERT_NE(entry, nullptr) << "no " << doccode.toStdString() << " in the picker";
        ASSERT_TRUE(Taps::tap(entry));
        Taps::settle();
        ASSERT_NE(saleOnScreen(), nullptr) << "no sale screen for the document";
    }
    // Scans an item and finishes the document: Complete, then Done on its completion page.
    static void finishWithAnItem()
    {
        Taps::scan(kItemBarcode);
        Taps::settle();
        ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
        Taps::settle();
        ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDone")));
        Taps::settle();
    }
    static qint64 count(const QString& sql)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
        // -1 stands for a query that gave no value, so it cannot pass for a real count of 0.
        return rows.isEmpty() || rows.first().isEmpty() ? -1 : rows.first().first().toLongLong();
    }
    // The number on the Resume shortcut of the sale screen (0 without one).
    static int parkedBubble()
    {
        QWidget* bar = Taps::findByName(QStringLiteral("bottomMenuContainerControllerView"));
        // -1 means no bar or no visible Resume tile, while 0 means the tile is there with its
        // bubble hidden. A missing tile thus fails the comparison with 0 parked sales.
        if (!bar)
            return -1;
        for (DataPickerCollectionViewCell* tile : bar->findChildren<DataPickerCollectionViewCell*>()) {
            if (tile->isVisible() && tile->titleLabel()->text() == Language::translate(QStringLiteral("labelBottomMenuUnpark")))
                return tile->bubbleLabel()->isVisible() ? tile->bubbleLabel()->text().toInt() : 0;
        }
        return -1;
    }
};

} // namespace

TEST_F(ListsFollow, AStoreDocumentFinishedOrParkedLeavesItsScreenAndShowsInTheListAtOnce)
{
    openRegister();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("menuLabelStoreTransactions")));
    ASSERT_NE(storeList(), nullptr);
    // The list has to start empty, because the later checks compare all of its rows and not just
    // the new one.
    EXPECT_TRUE(drawnRows(storeList()).isEmpty());
    const QString note = Document::getDescrForDocumentCode(QStringLiteral("DAP"));
    const QString finished = note + QLatin1Char(' ') + Language::translate(QStringLiteral("labelActionComplete"));
    const QString parked = note + QLatin1Char(' ') + Language::translate(QStringLiteral("labelSalesBottomMenuPark"));

    // Finished: the sale screen goes with its document, the list shows it finished.
    startStoreDocument(QStringLiteral("DAP"));
    finishWithAnItem();
    EXPECT_EQ(saleOnScreen(), nullptr) << "the finished document stayed on the sale screen";
    ASSERT_NE(storeList(), nullptr);
    EXPECT_EQ(drawnRows(storeList()), QStringList{finished});

    // Parked, then continued from its details and finished there: no parked row is left behind.
    startStoreDocument(QStringLiteral("DAP"));
    Taps::scan(kItemBarcode);
    Taps::settle();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark"), saleOnScreen()));
    Taps::settle();
    EXPECT_EQ(saleOnScreen(), nullptr);
    ASSERT_NE(storeList(), nullptr);
    EXPECT_EQ(drawnRows(storeList()), (QStringList{parked, finished}));
    // The newest document is drawn first, so the one just parked is at row 0 of section 0, above
    // the finished one.
    XLNTableViewCell* first = storeList()->transactionsHistoryTableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Taps::tap(first));
    Taps::settle();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelContinueSale")));
    Taps::settle();
    ASSERT_NE(saleOnScreen(), nullptr);
    // The continued document already holds its scanned item, so payment is opened directly;
    // finishWithAnItem would scan a second one.
    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    Taps::settle();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDone")));
    Taps::settle();
    EXPECT_EQ(saleOnScreen(), nullptr);
    ASSERT_NE(storeList(), nullptr) << "the details of the finished document stayed";
    EXPECT_EQ(drawnRows(storeList()), (QStringList{finished, finished}));
    // The two drawn rows read the same, so the tables confirm that they are two finished documents
    // and that the parked one has left dt_temp.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM dt WHERE doccode = 'DAP' AND status = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM dt_temp WHERE doccode = 'DAP'")), 0);
}

TEST_F(ListsFollow, TheParkedSalesCountIsTheNumberOfParkedSales)
{
    openRegister();
    const QStringList tiles = mainTiles();
    // The second pass starts from what the first left: the count goes 0 to 1, then 1 to 2.
    for (int parkedBefore : {0, 1}) {
        SCOPED_TRACE(parkedBefore);
        ASSERT_TRUE(Taps::tapText(tiles.first()));
        base = Taps::topSheet();
        EXPECT_EQ(parkedBubble(), parkedBefore);
        Taps::scan(kItemBarcode);
        Taps::settle();
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark"),
                                  Taps::findByName(QStringLiteral("bottomMenuContainerControllerView"))));
        Taps::settle();
        EXPECT_EQ(parkedBubble(), parkedBefore + 1);
        // Left with its fresh, empty sale and opened again: the same count.
        ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
        // base is the sheet at which closeEverySheet stops, so it is cleared once the sale has
        // been closed.
        base = nullptr;
        closeEverySheet();
        ASSERT_TRUE(Taps::tapText(tiles.first()));
        base = Taps::topSheet();
        EXPECT_EQ(parkedBubble(), parkedBefore + 1);
        ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
        base = nullptr;
        closeEverySheet();
    }
    // Counts every row without a filter, so the empty sales opened and closed along the way must
    // have left none: only the two parked ones remain.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM dt_temp")), 2);
}
