#include "support/GuiTestApplication.h"
#include "support/BackgroundIdle.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/Item.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/transaction/ItemSearchSnapshot.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Statements that match the catalogue along its table, counted as SQLite starts them on this thread's
// connection while it lives: a search answered from the held words runs none.
class CatalogueScans {
public:
    CatalogueScans() { sqlite3_trace_v2(DatabaseConnection::forCurrentThread().sqliteHandle(), SQLITE_TRACE_STMT, &counted, &m_count); }
    ~CatalogueScans() { sqlite3_trace_v2(DatabaseConnection::forCurrentThread().sqliteHandle(), 0, nullptr, nullptr); }
    int count() const { return m_count; }

private:
    static int counted(unsigned, void* count, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "item_least_word(code, barcode, descr"))
            ++*static_cast<int*>(count);
        return 0;
    }
    int m_count = 0;
};

class HeldWordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        SearchCatalogues::shared().forgetAll();
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    }
    void TearDown() override { SearchCatalogues::shared().forgetAll(); }

    // The shop's items (one inactive) and, after them in the order of codes (the index takes the least
    // first), enough others that most of the catalogue stays queued while the index takes a few batches.
    void freshCatalogue()
    {
        ItemSearchSnapshot::drop();
        db.exec("DELETE FROM item");
        db.exec("DELETE FROM item_search_word");
        db.exec("DELETE FROM item_search_pending");
        PersistentRecord::uncacheAllModels();
        db.exec("INSERT INTO item (code, descr, barcode, vat_category, price, active) VALUES "
                "('K100', 'Κούπα πορσελάνης λευκή', '5200000000011', 1, 6, 1), "
                "('K200', 'ΚΟΥΠΑ ΤΑΞΙΔΙΟΥ', '5200000000028', 1, 9, 1), "
                "('K300', 'Κούπα μεγάλη', '5200000000042', 1, 5, 0), "
                "('P300', 'Πιάτο βαθύ', '5200000000035', 1, 4, 1), "
                "('L400', 'Λάδι ελαιόλαδο', '5201111111111', 1, 8, 1), "
                "('S500', 'Σαπούνι ελαιολάδου φυσικός', '5202222222222', 1, 3, 1)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 3000) "
                "INSERT INTO item (code, descr, barcode, vat_category, price) "
                "SELECT 'ZZ' || substr('0000' || i, -4), CASE i % 3 WHEN 0 THEN 'Ξυλάκια κουζίνας' "
                "WHEN 1 THEN 'Κουτάλι ξύλινο' ELSE 'Λαδόχαρτο' END, '52' || i, 1, 2 FROM n");
    }
    // Whatever is found for each text, with the texts and prices listed, a line per text.
    std::string answers(const QStringList& texts)
    {
        QStringList out;
        for (const QString& text : texts) {
            Error error;
            QStringList hits;
            for (const auto& hit : ItemSearchCatalogue::search(text, ItemSearchCatalogue::MaxResults, &error))
                hits << QStringLiteral("%1 %2 %3 %4").arg(hit.code, hit.descr, hit.barcode).arg(hit.price);
            EXPECT_FALSE(error) << error.detail().toStdString();
            out << text + QStringLiteral(": ") + hits.join(QStringLiteral(", "));
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }
    bool saved(const QString& code, const std::function<void(Item&)>& change)
    {
        auto item = Item::fetchItemWithCode(code);
        if (!item)
            item = Item::initWithDefaultValuesForCode(code);
        item->setVat_category(1);
        change(*item);
        return item->save();
    }

    TempDatabase db;
};

} // namespace

// The words held in memory answer for the items still queued as they were read; whatever is written after
// (an item saved, changed, made inactive or active, deleted, given another code or price) and whatever the
// index has taken before or since, a search answers as one along the catalogue does: the same items, texts
// and prices, in the same order.
TEST_F(HeldWordsTest, HeldWordsAnswerAsTheCatalogueWhateverIsWrittenWhileTheQueueDrains)
{
    struct Change {
        const char* what;
        std::function<bool()> write;
    };
    const QList<Change> changes{
        {"nothing", [] { return true; }},
        {"a new item saved", [&] {
             return saved(QStringLiteral("Z1"), [](Item& i) {
                 i.setDescr(QStringLiteral("Ζυγαριά κουζίνας ψηφιακή"));
                 i.setBarcode(QStringLiteral("5209990001"));
                 i.setPrice(30);
             });
         }},
        {"a description changed", [&] {
             return saved(QStringLiteral("K100"), [](Item& i) { i.setDescr(QStringLiteral("Κούπα γυάλινη")); });
         }},
        {"a barcode changed", [&] {
             return saved(QStringLiteral("P300"), [](Item& i) { i.setBarcode(QStringLiteral("7700000000035")); });
         }},
        {"an item made inactive", [&] { return saved(QStringLiteral("K200"), [](Item& i) { i.setActive(0); }); }},
        {"an item made active", [&] { return saved(QStringLiteral("K300"), [](Item& i) { i.setActive(1); }); }},
        {"a price changed alone", [&] { return saved(QStringLiteral("K100"), [](Item& i) { i.setPrice(7.5); }); }},
        {"an item deleted", [&] {
             auto item = Item::fetchItemWithCode(QStringLiteral("S500"));
             return item && item->deleteOnConnection(DatabaseConnection::forCurrentThread());
         }},
        {"a code changed", [&] {
             db.exec("UPDATE item SET code = 'L401' WHERE code = 'L400'");
             return true;
         }},
    };
    const QStringList texts{"κουπ", "κου", "γυαλ", "πορσ", "ταξ", "μεγαλ", "52000", "77", "ζυγ", "σαπ", "ελαιολαδ",
                            "λαδ", "l40", "k", "ξυλ κουζ", "zz00", "520"};
    // Batches the index takes, of the least codes first (the shop's): before the words are read, after they
    // are and before the write, after the write.
    struct Drain {
        const char* what;
        int before = 0;
        int between = 0;
        int after = 0;
    };
    const QList<Drain> drains{
        {"all queued", 0, 0, 0},
        {"the shop's items taken in before the words are read", 2, 0, 0},
        {"taken in after the words are read, before the write", 0, 2, 0},
        {"taken in after the write", 0, 0, 2},
    };
    const QString file = DatabaseConnection::databaseFile();
    for (const Drain& drain : drains) {
        SCOPED_TRACE(drain.what);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            freshCatalogue();
            for (int n = 0; n < drain.before; ++n)
                ASSERT_GT(ItemSearchCatalogue::indexQueued(), 0);
            ItemSearchSnapshot::prepare(file);
            ASSERT_TRUE(ItemSearchSnapshot::held(file));
            for (int n = 0; n < drain.between; ++n)
                ASSERT_GT(ItemSearchCatalogue::indexQueued(), 0);
            ASSERT_TRUE(change.write());
            for (int n = 0; n < drain.after; ++n)
                ASSERT_GT(ItemSearchCatalogue::indexQueued(), 0);
            PersistentRecord::uncacheAllModels();

            CatalogueScans scans;
            const std::string fromHeld = answers(texts);
            EXPECT_EQ(scans.count(), 0) << "matched along the catalogue while the words were held";
            ItemSearchSnapshot::drop();
            const std::string alongCatalogue = answers(texts);
            EXPECT_GT(scans.count(), 0);
            EXPECT_EQ(fromHeld, alongCatalogue);
        }
    }
}

// The application reads the words once most of the catalogue is queued, and lets them go once the index
// has taken the queue in; a short queue is read item by item, with nothing held.
TEST_F(HeldWordsTest, WordsAreHeldWhileMostOfTheCatalogueIsQueuedAndLetGoOnceIndexed)
{
    const QString file = DatabaseConnection::databaseFile();
    freshCatalogue();
    SearchCatalogues::shared().prepareItemWords();
    const auto held = ItemSearchSnapshot::held(file);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->items(), 3005);
    EXPECT_EQ(QString::fromStdString(answers({"ξυλ κουζ"})).count(QLatin1String("ZZ")), ItemSearchCatalogue::MaxResults);

    SearchCatalogues::shared().prepare();
    ASSERT_TRUE(QTest::qWaitFor([] { return !SearchCatalogues::shared().itemsIndexing(); }, 60000));
    EXPECT_FALSE(SearchCatalogues::shared().itemsFailed());
    EXPECT_FALSE(ItemSearchSnapshot::isHeldOrReading());

    // A few items written again: queued, but far from most of the catalogue.
    db.exec("UPDATE item SET descr = descr || ' νέο' WHERE code LIKE 'ZZ00%'");
    SearchCatalogues::shared().prepareItemWords();
    EXPECT_EQ(ItemSearchSnapshot::held(file), nullptr);
    EXPECT_FALSE(ItemSearchSnapshot::isHeldOrReading());
}

// Asked for after a packet's writes, the words are read once the writes have paused; dropped while it waits,
// the work ends at once and holds nothing.
TEST_F(HeldWordsTest, WordsAskedForAfterWritesAreReadOnceTheyPauseAndADropEndsTheWait)
{
    const QString file = DatabaseConnection::databaseFile();
    freshCatalogue();
    ItemSearchSnapshot::prepare(file, true);
    EXPECT_TRUE(ItemSearchSnapshot::isHeldOrReading());
    ASSERT_TRUE(QTest::qWaitFor([&file] { return ItemSearchSnapshot::held(file) != nullptr; }, 30000));
    EXPECT_EQ(ItemSearchSnapshot::held(file)->items(), 3005);

    ItemSearchSnapshot::drop();
    ItemSearchSnapshot::prepare(file, true);
    ItemSearchSnapshot::drop();
    EXPECT_FALSE(ItemSearchSnapshot::isHeldOrReading());
    ASSERT_TRUE(awaitBackgroundIdle());
    EXPECT_EQ(ItemSearchSnapshot::held(file), nullptr);
}
