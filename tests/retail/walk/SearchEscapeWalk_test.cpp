// Escape in the sale's item search takes back what was typed and nothing more: while a catalogue goes
// into the word index (the list of typed words comes later, from a pool thread) as once it has settled,
// the sale stays on screen, open, with its lines; only Escape from an empty field leaves the sale.

#include "WalkFixture.h"

#include "db/DatabaseConnection.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "records/Dt.h"
#include "ui/transaction/TransactionMainTableViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QListWidget>

namespace {

class SearchEscapeWalk : public WalkTest {
protected:
    static SalesContainerViewController* saleOnScreen() { return Taps::shown<SalesContainerViewController>(); }
    static ItemSearchViewController* search()
    {
        SalesContainerViewController* sale = saleOnScreen();
        return sale ? sale->salesViewControler()->itemSearchViewController() : nullptr;
    }
    static int lines()
    {
        SalesContainerViewController* sale = saleOnScreen();
        return sale && sale->tranObject() ? int(sale->tranObject()->totalTransactionItems()) : -1;
    }
};

} // namespace

TEST_F(SearchEscapeWalk, EscapeClearsTheTypedWordsAndTheSaleStaysWhetherTheirListCameOrNot)
{
    start(QSize(1024, 768));
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    base = Taps::topSheet();
    Taps::scan(QStringLiteral("5201234000018"));
    ASSERT_EQ(lines(), 1);
    ASSERT_NE(search(), nullptr);
    const qint64 sale = *saleOnScreen()->tranObject()->dt()->map();

    // A catalogue's update arrives (more items than a search reads quickly); a writer of another connection
    // holds its word index back, as a packet's next piece would.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error error;
    db.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                   "INSERT INTO item (code, descr, vat_category, price) "
                   "SELECT 'ESC' || substr('0000' || i, -4), 'Honey jar', (SELECT vat_category FROM item LIMIT 1), 2 FROM n"),
               {3 * ItemSearchCatalogue::MaxQueuedRead}, &error);
    ASSERT_FALSE(error) << error.detail().toStdString();
    auto holder = DatabaseConnection::openSeparate(DatabaseConnection::databaseFile());
    ASSERT_GE(holder->execute(QStringLiteral("BEGIN IMMEDIATE")), 0);

    const auto escapeKeepsTheSale = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(search()->searchField()->text().isEmpty());
        Taps::pressKey(Qt::Key_Escape, window());
        Taps::settle();
        ASSERT_EQ(Taps::topSheet(), base.data()) << "the sale screen left";
        EXPECT_EQ(*saleOnScreen()->tranObject()->dt()->map(), sale) << "another sale on screen";
        EXPECT_EQ(lines(), 1);
        EXPECT_TRUE(search()->searchField()->text().isEmpty());
        EXPECT_TRUE(search()->resultsList()->isHidden());
    };

    // Typed while the index fills: its list comes from a pool thread once the typing pauses, after the
    // Escape that follows the last key at once.
    Taps::typedWhileBusy(QStringLiteral("hon"), 120, window());
    ASSERT_TRUE(SearchCatalogues::shared().itemsQueued());
    escapeKeepsTheSale("while the list of the typed words is on its way");
    if (HasFatalFailure())
        return;

    // Settled: the list shown, and words that find nothing.
    ASSERT_GE(holder->execute(QStringLiteral("COMMIT")), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !SearchCatalogues::shared().itemsIndexing(); }, 60000));
    const struct {
        const char* what;
        QString typed;
        bool listed;
    } settled[] = {
        {"with the list shown", QStringLiteral("hon"), true},
        {"with words that find nothing", QStringLiteral("zqzq"), false},
    };
    for (const auto& c : settled) {
        Taps::typeByHand(c.typed, 60, window());
        ASSERT_TRUE(QTest::qWaitFor([&] { return search()->resultsList()->isVisible() == c.listed; }, QtWaitsForGtest::kDefaultWaitMs)) << c.what;
        escapeKeepsTheSale(c.what);
        if (HasFatalFailure())
            return;
    }

    // From an empty field Escape is the sale screen's way out, as ever: the sale is parked.
    Taps::pressKey(Qt::Key_Escape, window());
    Taps::settle();
    EXPECT_NE(Taps::topSheet(), base.data());
    base = nullptr;
    closeEverySheet();
}
