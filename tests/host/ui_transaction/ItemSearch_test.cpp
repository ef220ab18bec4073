#include "support/BusyTill.h"
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/SearchCatalogueWait.h"
#include "support/Taps.h"
#include "support/TempDatabase.h"
#include "support/WritesWhileSaving.h"

#include "concurrent/BackgroundWork.h"
#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "db/WriteTurns.h"
#include "records/Item.h"
#include "sync/InitialPacket.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/XLNProgressHUD.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/NumPadViewController.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QThreadPool>
#include <QSemaphore>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QLineEdit>
#include <QScrollBar>

#include <sqlite3.h>

#include <malloc.h>

#include <cstring>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {
// Keys as a keyboard sends them, Greek letters too (each key event carries its text).
void typeKeys(QWidget* field, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class ItemSearchTest : public ::testing::Test, public ItemSearchViewControllerDelegate {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        SearchCatalogues::shared().forgetAll();
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        addShopItems();
    }
    void addShopItems()
    {
        db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
                "('K100', 'Κούπα πορσελάνης λευκή', '5200000000011', 1, 6), "
                "('K200', 'ΚΟΥΠΑ ΤΑΞΙΔΙΟΥ', '5200000000028', 1, 9), "
                "('P300', 'Πιάτο βαθύ', '5200000000035', 1, 4), "
                "('L400', 'Λάδι ελαιόλαδο', '5201111111111', 1, 8), "
                "('S500', 'Σαπούνι ελαιολάδου φυσικός', '5202222222222', 1, 3)");
    }
    void TearDown() override
    {
        SearchCatalogues::shared().forgetAll();
        ItemSearchCatalogue::setSplitRows(ItemSearchCatalogue::DefaultSplitRows);
    }

    // The search screen filling its window, the window active and the search field taking the keys.
    void showSearch(QWidget& window, ItemSearchViewController& search)
    {
        search.loadViewIfNeeded();
        search.setDelegate(this);
        search.view()->setGeometry(0, 0, 1024, 768);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        search.shouldSearchBarBecomeFirstResponder(true);
    }
    QStringList codesInOrder(const QString& text, int limit = ItemSearchCatalogue::MaxResults)
    {
        QStringList codes;
        Error error;
        for (const auto& hit : ItemSearchCatalogue::search(text, limit, &error))
            codes << hit.code;
        EXPECT_FALSE(error) << error.detail().toStdString();
        return codes;
    }
    QStringList codesFor(const QString& text)
    {
        QStringList codes = codesInOrder(text);
        codes.sort();
        return codes;
    }
    // Items written with one statement, as a whole catalogue arrives.
    void addItems(const QString& prefix, int count, const QString& descr)
    {
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                "INSERT INTO item (code, descr, vat_category, price) "
                "SELECT ? || substr('0000' || i, -4), ?, 1, 2 FROM n",
                {count, prefix, descr});
    }

    void itemSearchViewControllerDidSelectItem(ItemSearchViewController*, const std::shared_ptr<Item>& item) override
    {
        chosen << item->code();
    }
    // Every text search's answer passes here before it is listed.
    QList<ItemSearchCatalogue::Hit> itemSearchViewControllerWillPresentResults(ItemSearchViewController*,
                                                                           QList<ItemSearchCatalogue::Hit> hits) override
    {
        ++presented;
        return hits;
    }
    static QStringList codesOf(const QList<ItemSearchCatalogue::Hit>& hits)
    {
        QStringList codes;
        for (const auto& hit : hits)
            codes << hit.code;
        return codes;
    }

    TempDatabase db;
    QStringList chosen;
    int presented = 0;
};
} // namespace

TEST_F(ItemSearchTest, PrefixesOfCodeBarcodeAndDescriptionWordsIgnoringCaseAndAccents)
{
    const QList<QPair<QString, QStringList>> cases{
        {"κουπα", {"K100", "K200"}},
        {"ΚΟΎΠ", {"K100", "K200"}},
        {"πορσ κου", {"K100"}},        // every typed word starts some word
        {"κου ταξ", {"K200"}},
        {"κου πιατ", {}},
        {"k1", {"K100"}},              // code prefix
        {"52011", {"L400"}},           // barcode prefix
        {"ελαιολαδ", {"L400", "S500"}},
        {"φυσικοσ", {"S500"}},         // final sigma typed as either form
        {"φυσικος", {"S500"}},
        {"' OR 1=1", {}},
        {"%", {}},
        {"", {}},
        {"ουπα", {}},                  // inside a word, not a prefix
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(codesFor(text), expected) << text.toStdString();
}

// A queued item's words are split and folded from the catalogue's own text at every search, an indexed
// item's once when the index takes it in: every form a code or description takes (capitals, underscores,
// decomposed accents, letters of two, three and four bytes, punctuation between words, a code typed whole
// with its punctuation) is found alike.
TEST_F(ItemSearchTest, EveryFormOfATextIsFoundAlikeQueuedAndIndexed)
{
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
            "('AbC-9', 'NESCAFE_Gold στιγμιαίος 200g', '0044', 1, 5), ('X2', ?, NULL, 1, 1), "
            "('X3', 'CAFÉ Crème ΚΑΦΈΣ Phở', '', 1, 2), ('X4', ?, 'Ω12', 1, 3), "
            "('X5', 'Ποτήρι-κρασιού/ΒΑΘΥ, 0,5l', '5205', 1, 4), ('AB-12', 'Σακούλα', NULL, 1, 1), "
            "('X/200', 'Χαρτοπετσέτες', NULL, 1, 1), ('TEA.50', 'Τσάι', '520-77.1', 1, 1)",
            {QStringLiteral("Καφε\u0301ς ζαχαρη\u0301"), QStringLiteral("Κούπα \U0001D538lpha δώρο")});
    // A byte that starts no UTF-8 sequence before a word; a word that starts with a combining accent.
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('X6', CAST(x'ff' AS TEXT) || 'Μέλι', 1, 1), "
            "('X7', ?, 1, 1)",
            {QStringLiteral("\u0301Ώριμο")});
    const QList<QPair<QString, QStringList>> cases{
        {"abc", {"AbC-9"}},            // a code whole, in lower case
        {"nescafe_g", {"AbC-9"}},      // an underscore within a word
        {"στιγμιαιος", {"AbC-9"}},
        {"200G", {"AbC-9"}},
        {"καφεσ", {"X2", "X3"}},       // a combining accent, and a precomposed one
        {"ζαχαρη", {"X2"}},
        {"cafe crem", {"X3"}},
        {"pho", {"X3"}},               // a letter of three bytes with two accents
        {"lph δωρ", {"X4"}},           // a letter beyond the first 65,536 splits like a non-letter
        {"ω1", {"X4"}},                // a barcode in Greek capitals
        {"κρασ βαθ", {"X5"}},          // words joined by a hyphen and a slash
        {"0", {"X5", "AbC-9"}},        // the word "0" before the barcode 0044
        {"5l", {"X5"}},
        // A code or barcode typed in full with its hyphen, slash or dot, or the start of one; the items its
        // split words find come after it.
        {"AbC-9", {"AbC-9"}},
        {"AB-12", {"AB-12"}},
        {"ab-1", {"AB-12"}},
        {"ab-", {"AB-12", "AbC-9"}},
        {"X/200", {"X/200"}},
        {"x/2", {"X/200"}},
        {"TEA.50", {"TEA.50"}},
        {"tea.5", {"TEA.50"}},
        {"520-77.1", {"TEA.50"}},
        {"ποτηρι-κρασ", {"X5"}},       // description words joined by a hyphen
        {"μελ", {"X6"}},
        {"ωρι", {"X7"}},
    };
    // The queue is read item by item while it is short, along the whole catalogue once it is most of it
    // (items no case finds make it long), in one pass or in parts; an item indexed and queued again is read
    // from the catalogue.
    struct State {
        const char* what;
        std::function<void()> make;
    };
    const QList<State> states{
        {"a short queue", [] {}},
        {"most of the catalogue queued", [&] { addItems("F", ItemSearchCatalogue::MaxQueuedRead, "Ξυλάκια"); }},
        {"indexed", [] { ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued()); }},
        {"indexed and every item queued again, as after an update",
         [&] { db.exec("INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item"); }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        state.make();
        for (const int splitRows : {ItemSearchCatalogue::DefaultSplitRows, 100}) {
            SCOPED_TRACE(splitRows == 100 ? "read in parts" : "read in one pass");
            ItemSearchCatalogue::setSplitRows(splitRows);
            for (const auto& [text, expected] : cases)
                EXPECT_EQ(codesInOrder(text), expected) << text.toStdString();
        }
    }
}

// Written items are queued for the word index and read from the queue until it takes them in: a save, a
// packet, a deactivation or a deletion counts at the next key, and answers the same before and after.
// With most of the catalogue queued (as after an update), each item is changed while it is queued.
TEST_F(ItemSearchTest, ItemsSavedOrReceivedAreFoundAtOnceAndAsTheIndexFindsThem)
{
    auto saved = [](const QString& code, const QString& descr, const QString& barcode, int active = 1) {
        auto item = Item::fetchItemWithCode(code);
        if (!item)
            item = Item::initWithDefaultValuesForCode(code);
        item->setDescr(descr);
        item->setBarcode(barcode);
        item->setVat_category(1);
        item->setActive(active);
        return item->save();
    };
    auto received = [](const QString& code, const QString& descr, const QString& barcode) {
        const QJsonObject packet{{"packet", "initial"},
                                 {"tables", QJsonObject{{"item", QJsonArray{QJsonObject{
                                                {"code", code}, {"descr", descr}, {"barcode", barcode},
                                                {"vat_category", 1}, {"price", 7}}}}}}};
        Error error;
        return InitialPacket::apply(packet, DatabaseConnection::forCurrentThread(), nullptr, &error);
    };
    struct Case {
        const char* what;
        std::function<bool()> change;
        QList<QPair<QString, QStringList>> found;
    };
    const QList<Case> cases{
        {"a new item saved", [&] { return saved("Z1", "Ζυγαριά κουζίνας ψηφιακή", "5209990001"); },
         {{"ζυγαρ", {"Z1"}}, {"ΚΟΥΖ ψηφ", {"Z1"}}, {"520999", {"Z1"}}, {"z1", {"Z1"}}}},
        {"a description changed by a save", [&] { return saved("K100", "Κούπα γυάλινη", "5200000000011"); },
         {{"πορσ", {}}, {"γυαλ", {"K100"}}, {"κουπα", {"K100", "K200"}}}},
        {"a barcode changed by a save", [&] { return saved("P300", "Πιάτο βαθύ", "7700000000035"); },
         {{"52000000000", {"K100", "K200"}}, {"77", {"P300"}}}},
        {"an item made inactive", [&] { return saved("K200", "ΚΟΥΠΑ ΤΑΞΙΔΙΟΥ", "5200000000028", 0); },
         {{"κουπα", {"K100"}}, {"ταξ", {}}}},
        {"an item received in a packet", [&] { return received("R1", "Ρόδι ώριμο", "5203333"); },
         {{"ροδ", {"R1"}}, {"ΩΡΙΜ", {"R1"}}, {"52033", {"R1"}}}},
        {"an item changed by a packet", [&] { return received("L400", "Ελαιόλαδο παρθένο", "5201111111111"); },
         {{"λαδι", {}}, {"παρθ", {"L400"}}, {"ελαιολαδ", {"L400", "S500"}}}},
        {"an item deleted", [&] {
             auto item = Item::fetchItemWithCode(QStringLiteral("S500"));
             return item && item->deleteOnConnection(DatabaseConnection::forCurrentThread());
         },
         {{"σαπ", {}}, {"ελαιολαδ", {"L400"}}}},
    };
    for (const bool mostQueued : {false, true}) {
        SCOPED_TRACE(mostQueued ? "most of the catalogue queued" : "a short queue");
        if (mostQueued) {
            // The shop's items again, among items no case finds.
            db.exec("DELETE FROM item");
            PersistentRecord::uncacheAllModels();
            addShopItems();
            addItems("F", ItemSearchCatalogue::MaxQueuedRead, "Ξυλάκια");
        }
        ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
        ASSERT_EQ(ItemSearchCatalogue::queuedItems(10), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (mostQueued)
                db.exec("INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item");
            ASSERT_TRUE(c.change());
            EXPECT_GT(ItemSearchCatalogue::queuedItems(10), 0);
            for (const auto& [text, expected] : c.found)
                EXPECT_EQ(codesFor(text), expected) << "queued: " << text.toStdString();
            ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
            EXPECT_EQ(ItemSearchCatalogue::queuedItems(10), 0);
            for (const auto& [text, expected] : c.found)
                EXPECT_EQ(codesFor(text), expected) << "indexed: " << text.toStdString();
        }
    }
}

// Results come in the order of the word matched, then of the code, whether an item is read from the queue
// or from the index, however long the queue.
TEST_F(ItemSearchTest, QueuedAndIndexedItemsComeInOneOrder)
{
    addItems("G", 70, "Ποτήρι κρασιού");
    addItems("H", 30, "Ποτηράκι ούζου");
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    const QStringList indexed = codesInOrder("ποτ");
    ASSERT_EQ(indexed.size(), ItemSearchCatalogue::MaxResults);
    EXPECT_EQ(indexed.first(), QStringLiteral("H0000")) << "ποτηρακι comes before ποτηρι";
    EXPECT_EQ(codesInOrder("κρασ ποτ").first(), QStringLiteral("G0000"));

    // The same items rewritten, some of them: queued, read apart from the index, merged in its order.
    db.exec("UPDATE item SET descr = descr || ' ' WHERE code IN ('H0003', 'G0001', 'H0029', 'G0040')");
    ASSERT_GT(ItemSearchCatalogue::queuedItems(10), 0);
    EXPECT_EQ(codesInOrder("ποτ"), indexed);
    EXPECT_EQ(codesInOrder("ποτ κρασ").size(), ItemSearchCatalogue::MaxResults);

    // A queue longer than a search reads quickly is read from the catalogue all the same, and answers as the
    // index does once it has taken the queue in.
    addItems("B", ItemSearchCatalogue::MaxQueuedRead + 200, "Βάζο μέλι");
    EXPECT_EQ(codesInOrder("ποτ"), indexed) << "most of the catalogue queued, the indexed items among it";
    EXPECT_EQ(codesInOrder("κρασ ποτ").first(), QStringLiteral("G0000"));
    const QStringList fromCatalogue = codesInOrder("βαζ μελ");
    EXPECT_EQ(fromCatalogue.size(), ItemSearchCatalogue::MaxResults);
    EXPECT_EQ(ItemSearchCatalogue::queuedItems(10000), ItemSearchCatalogue::MaxQueuedRead + 204) << "the search fills nothing";
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    EXPECT_EQ(codesInOrder("βαζ μελ"), fromCatalogue);
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT code) FROM item_search_word WHERE word = 'βαζο'"),
              ItemSearchCatalogue::MaxQueuedRead + 200);
}

// A catalogue read in parts at once answers as one pass along it does, and as the index once it has taken
// it in: the same items in the same order, with matches of every part among the first and codes that do not
// follow the order the items were written in.
TEST_F(ItemSearchTest, ACatalogueReadInPartsAnswersAsOnePass)
{
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 1200) "
            "INSERT INTO item (code, descr, vat_category, price) "
            "SELECT 'C' || substr('0000' || (i * 7919 % 1200), -4), "
            "CASE i % 5 WHEN 0 THEN 'Ποτήρι κρασιού' WHEN 1 THEN 'Ποτηράκι' WHEN 2 THEN 'Πότης μεγάλος κρασί' "
            "WHEN 3 THEN 'Ποτό δροσερό' ELSE 'Κούπα' END, 1, 2 FROM n");
    ASSERT_GE(ItemSearchCatalogue::queuedItems(ItemSearchCatalogue::MaxQueuedRead), ItemSearchCatalogue::MaxQueuedRead);
    const QStringList texts{"ποτ", "ποτη", "ποτηρ κρασ", "κρασ", "c0", "c11", "κουπ", "δροσ ποτ", "ζζζ"};
    const QList<int> limits{ItemSearchCatalogue::MaxResults, 400};
    QHash<QString, QStringList> onePass;
    for (const int limit : limits) {
        for (const QString& text : texts) {
            const QString key = text + QString::number(limit);
            ItemSearchCatalogue::setSplitRows(ItemSearchCatalogue::DefaultSplitRows);
            onePass.insert(key, codesInOrder(text, limit));
            ItemSearchCatalogue::setSplitRows(100);
            EXPECT_EQ(codesInOrder(text, limit), onePass.value(key)) << text.toStdString() << " " << limit;
        }
    }
    EXPECT_EQ(onePass.value(QStringLiteral("ποτ400")).size(), 400);
    EXPECT_EQ(onePass.value(QStringLiteral("ποτηρ κρασ50")).size(), ItemSearchCatalogue::MaxResults);
    EXPECT_EQ(onePass.value(QStringLiteral("c11400")).size(), 100);
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    for (const int limit : limits) {
        for (const QString& text : texts)
            EXPECT_EQ(codesInOrder(text, limit), onePass.value(text + QString::number(limit))) << "indexed: " << text.toStdString();
    }
}

// A read that fails fails the search with its error, whichever way the items are read: never an empty or
// partial list that the cashier would take for "nothing found".
TEST_F(ItemSearchTest, AFailedReadFailsTheSearchWithItsError)
{
    struct Read {
        const char* fragment;
        QString text;
        // Reads of the fragment that pass first: a part that fails while others answer.
        int passed = 0;
    };
    struct State {
        const char* what;
        std::function<void()> make;
        QList<Read> reads;
    };
    const QList<State> states{
        {"a short queue", [] {},
         {{"FROM item_search_pending p JOIN item i", "κουπα"}, {"SELECT 1 FROM item_search_pending LIMIT", "κουπα"},
          {"FROM item_search_word w", "κουπα"}}},
        {"most of the catalogue queued", [&] { addItems("F", ItemSearchCatalogue::MaxQueuedRead, "Ξυλάκια"); },
         {{"item_least_word(code, barcode, descr", "κουπα"}, {"(SELECT count(*) FROM item_search_pending)", "κουπα"},
          {"item_least_word(code, barcode, descr", "k1"}, {"SELECT min(rowid)", "κουπα"}}},
        {"most of the catalogue queued, read in parts", [] { ItemSearchCatalogue::setSplitRows(100); },
         {{"item_least_word(code, barcode, descr", "κουπα"}, {"item_least_word(code, barcode, descr", "κουπα", 2},
          {"SELECT 1 FROM item LIMIT", "κουπα", 3}, {"SELECT 1 FROM item LIMIT", "κουπα"}}},
        {"indexed", [] { ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued()); },
         {{"FROM item_search_word w", "κουπα"}, {"FROM item WHERE code = ?", "κουπα"},
          {"SELECT 1 FROM item_search_word WHERE word >=", "κου ταξ"}}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        state.make();
        for (const Read& read : state.reads) {
            SCOPED_TRACE(read.fragment);
            ASSERT_FALSE(codesFor(read.text).isEmpty());
            RefusedReads::refuseAfter(QString::fromUtf8(read.fragment), read.passed, -1);
            Error error;
            const QList<ItemSearchCatalogue::Hit> hits = ItemSearchCatalogue::search(read.text, ItemSearchCatalogue::MaxResults, &error);
            const int refused = RefusedReads::refusedCount();
            RefusedReads::clear();
            EXPECT_GT(refused, 0) << "the read was never reached";
            EXPECT_TRUE(error);
            EXPECT_EQ(codesOf(hits), QStringList{});
        }
    }
}

// A packet writes every item again; only items whose code, barcode, description or state changed are
// queued for the word index, so a packet of new prices leaves the index as it is.
TEST_F(ItemSearchTest, OnlyAChangeOfWhatTheIndexReadsQueuesAnItem)
{
    addItems("G", 40, "Ποτήρι κρασιού");
    db.exec("UPDATE item SET barcode = '52' || substr(code, 2) WHERE code LIKE 'G%'");
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    ASSERT_EQ(ItemSearchCatalogue::queuedItems(100), 0);
    const auto queued = [&] {
        QStringList codes;
        for (const Row& r : DatabaseConnection::forCurrentThread().query(
                 QStringLiteral("SELECT code FROM item_search_pending ORDER BY code")))
            codes << r.value(QStringLiteral("code")).toString();
        return codes;
    };
    // The whole catalogue in a packet, each row as the back office sends it, with what the case changes.
    const auto packet = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonArray rows;
        for (const Row& r : DatabaseConnection::forCurrentThread().query(
                 QStringLiteral("SELECT code, descr, barcode, vat_category, price, active FROM item ORDER BY code"))) {
            QJsonObject row = QJsonObject::fromVariantMap(r);
            change(row);
            rows.append(row);
        }
        Error error;
        const bool ok = InitialPacket::apply(QJsonObject{{"packet", "initial"}, {"tables", QJsonObject{{"item", rows}}}},
                                             DatabaseConnection::forCurrentThread(), nullptr, &error);
        EXPECT_TRUE(ok) << error.detail().toStdString();
    };
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
        QStringList queued;
    };
    const QList<Case> cases{
        {"new prices only", [](QJsonObject& row) { row["price"] = row["price"].toDouble() + 1.5; }, {}},
        {"the same rows again", [](QJsonObject&) {}, {}},
        {"one description",
         [](QJsonObject& row) {
             if (row["code"].toString() == QLatin1String("K100"))
                 row["descr"] = "Κούπα γυάλινη";
         },
         {"K100"}},
        {"one barcode and one item made inactive",
         [](QJsonObject& row) {
             if (row["code"].toString() == QLatin1String("G0007"))
                 row["barcode"] = "7700000000007";
             if (row["code"].toString() == QLatin1String("P300"))
                 row["active"] = 0;
         },
         {"G0007", "P300"}},
        {"a new item beside new prices",
         [](QJsonObject& row) {
             row["price"] = row["price"].toDouble() * 2;
             if (row["code"].toString() == QLatin1String("L400"))
                 row["code"] = "N900";
         },
         {"N900"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        packet(c.change);
        EXPECT_EQ(queued(), c.queued);
        ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    }
    EXPECT_EQ(codesFor("γυαλ"), QStringList{"K100"});
    EXPECT_EQ(codesFor("77"), QStringList{"G0007"});
    // A save by hand that changes the price alone queues nothing either; its description does.
    auto item = Item::fetchItemWithCode(QStringLiteral("K200"));
    ASSERT_TRUE(item);
    item->setPrice(19.5);
    ASSERT_TRUE(item->save());
    EXPECT_EQ(queued(), QStringList{});
    db.exec("UPDATE item SET descr = descr, price = 3 WHERE code LIKE 'G%'");
    EXPECT_EQ(queued(), QStringList{});
    item->setDescr(QStringLiteral("Κούπα θερμός"));
    ASSERT_TRUE(item->save());
    EXPECT_EQ(queued(), QStringList{"K200"});
}

TEST_F(ItemSearchTest, ARareTypedWordFindsTheSameItemsInTheLongestWordsOrder)
{
    // Enough items that start the longest typed word for the rare word's few items to be read instead.
    addItems("F", 1200, "Κούπα πορσελάνης");
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES "
            "('A1', 'Κουπόνι ζζ', 1, 1), ('A2', 'Κούπα ζζάχαρη', 1, 1), ('B0', 'ζζ Κουπί', 1, 1), "
            "('A0', 'ΖΖ κουπόνι κούπα', 1, 1), ('C0', 'Κανάτα ζζ', 1, 1), ('D0', 'ζζ κουπί', 1, 1)");
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    db.exec("UPDATE item SET active = 0 WHERE code = 'D0'");
    // Ordered by the least word of each that the longest typed word starts, then by code.
    const QStringList expected{"A0", "A2", "B0", "A1"};
    EXPECT_EQ(codesInOrder("κουπ ζζ"), expected);
    EXPECT_EQ(codesInOrder("ζζ κουπ"), expected);
    EXPECT_EQ(ItemSearchCatalogue::search("κουπ ζζ", 3).size(), 3);
    EXPECT_EQ(codesInOrder("κουπον ζζ κ"), (QStringList{"A0", "A1"}));

    // A queued item is merged in the same order; an item written to no longer match drops out.
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('A3', 'Κουπί ζζ', 1, 1)");
    db.exec("UPDATE item SET descr = 'Κουπόνι' WHERE code = 'A1'");
    EXPECT_EQ(codesInOrder("κουπ ζζ"), (QStringList{"A0", "A2", "A3", "B0"}));
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    EXPECT_EQ(codesInOrder("κουπ ζζ"), (QStringList{"A0", "A2", "A3", "B0"}));
}

TEST_F(ItemSearchTest, AtMostFiftyResultsAndEveryItemWriteIsSeen)
{
    for (int i = 0; i < 70; ++i)
        db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES (?, 'Ποτήρι κρασιού', 1, 2)",
                {QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))});
    EXPECT_EQ(codesFor("ποτηρ").size(), ItemSearchCatalogue::MaxResults);

    EXPECT_TRUE(codesFor("μπολ").isEmpty());
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('M1', 'Μπολ σαλάτας', 1, 5)");
    EXPECT_EQ(codesFor("μπολ"), QStringList{"M1"});
    db.exec("UPDATE item SET descr = 'Κανάτα' WHERE code = 'M1'");
    EXPECT_TRUE(codesFor("μπολ").isEmpty());
    EXPECT_EQ(codesFor("καν"), QStringList{"M1"});
    db.exec("DELETE FROM item WHERE code = 'M1'");
    EXPECT_TRUE(codesFor("καν").isEmpty());
}

// A long list of results is dragged by a finger (a kinetic scroller on it), with a thin indicator and no
// desktop scroll bar, and a drag over it chooses no row.
TEST_F(ItemSearchTest, ManyResultsAreDraggedByAFingerWithoutADesktopScrollBar)
{
    for (int i = 0; i < 70; ++i)
        db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES (?, 'Ποτήρι κρασιού', 1, 2)",
                {QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))});
    ItemSearchViewController search;
    search.xlnDidConstruct();
    search.loadViewIfNeeded();
    search.setDelegate(this);
    search.view()->resize(1024, 768);
    search.show();
    search.shouldSearchBarBecomeFirstResponder(true);
    typeKeys(search.searchField(), QStringLiteral("ποτηρ"));
    auto* list = search.view()->findChild<QListWidget*>(QStringLiteral("itemSearchResults"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->count() == ItemSearchCatalogue::MaxResults; }, 60000));
    GuiTestApplication::processEvents();
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the fixture must not fit the screen";
    const QStringList problems = FitCheck::desktopScrolling(search.view());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(Taps::drag(list->viewport(), QPoint(0, -300)));
    EXPECT_TRUE(chosen.isEmpty()) << "a drag chooses nothing";
}

TEST_F(ItemSearchTest, EnterAddsByBarcodeOrCodeAndNotFoundEmptiesTheField)
{
    ItemSearchViewController search;
    search.xlnDidConstruct();
    search.loadViewIfNeeded();
    search.setDelegate(this);
    search.show();

    const QList<QPair<QString, QString>> cases{
        {"5200000000028", "K200"}, // a scanner: digits, barcode
        {"p300", ""},              // codes are exact
        {"P300", "P300"},
        {"9999999999999", ""},
        {"' OR 1=1", ""},
    };
    for (const auto& [typed, expected] : cases) {
        chosen.clear();
        search.searchField()->setText(typed);
        search.searchBarSearchButtonClicked();
        EXPECT_EQ(chosen, expected.isEmpty() ? QStringList{} : QStringList{expected}) << typed.toStdString();
        EXPECT_TRUE(search.searchField()->text().isEmpty());
        EXPECT_EQ(search.messageLabel()->isHidden(), !expected.isEmpty()) << typed.toStdString();
    }
    search.searchField()->setText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(search.searchField()->text().size(), ItemSearchViewController::MaxTextLength);

    // Typing lists, a tap adds.
    chosen.clear();
    search.searchField()->clear();
    search.searchField()->insert(QStringLiteral("κούπα"));
    search.refreshResults();
    ASSERT_TRUE(QTest::qWaitFor([&search] { return search.results().size() == 2; }, QtWaitsForGtest::kDefaultWaitMs));
    EXPECT_FALSE(search.resultsList()->isHidden());
    search.didSelectResultAtRow(1);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_TRUE(search.resultsList()->isHidden());

    // A search that only filters (a closed document) neither lists nor adds; switching back adds again.
    search.setToModelSearchListViewType(ItemSearchViewController::ListTypeFiltersOnly);
    chosen.clear();
    search.searchField()->setText(QStringLiteral("κούπα"));
    search.refreshResults();
    EXPECT_TRUE(search.results().isEmpty());
    search.searchField()->setText(QStringLiteral("P300"));
    search.searchBarSearchButtonClicked();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(search.messageLabel()->isHidden());
    search.setToModelSearchListViewType(ItemSearchViewController::ListTypeAdds);
    search.searchBarSearchButtonClicked();
    EXPECT_EQ(chosen, QStringList{"P300"});
}

// A catalogue that arrived before its word index (a database of an earlier build, a whole catalogue in one
// packet) goes into the index in the background; meanwhile typed words are answered without waiting for it,
// from the catalogue itself (off the screen's thread, once the typing pauses), with what is left under the
// field, readable in both languages at the smallest screen. Here the index work is held back by a writer
// of another connection, as the counter's save would.
TEST_F(ItemSearchTest, WordsTypedWhileTheIndexFillsAreAnsweredBeforeItWithWhatIsLeft)
{
    // More than a search reads quickly, a batch of them already in.
    const int added = 3 * ItemSearchCatalogue::MaxQueuedRead;
    addItems("B", added, "Βάζο μέλι");
    ASSERT_EQ(ItemSearchCatalogue::indexQueued(), ItemSearchCatalogue::IndexBatch) << "partly done";
    const int left = added - ItemSearchCatalogue::IndexBatch + 5;
    ASSERT_EQ(ItemSearchCatalogue::queuedItems(100000), left);
    auto holder = DatabaseConnection::openSeparate(DatabaseConnection::databaseFile());
    ASSERT_GE(holder->execute(QStringLiteral("BEGIN IMMEDIATE")), 0);

    QWidget window;
    window.resize(1024, 768);
    ItemSearchViewController search(&window);
    ASSERT_NO_FATAL_FAILURE(showSearch(window, search));
    typeKeys(search.searchField(), QStringLiteral("κουπ"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return codesOf(search.results()) == QStringList({"K100", "K200"}); }, QtWaitsForGtest::kDefaultWaitMs))
        << "not answered while the index waits: " << codesOf(search.results()).join(',').toStdString();
    EXPECT_EQ(XLNProgressHUD::HUDForView(search.view()), nullptr);
    ASSERT_TRUE(SearchCatalogues::shared().itemsIndexing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.indexProgressLabel()->isVisible(); }, 60000));
    EXPECT_TRUE(search.indexProgressLabel()->text().contains(GlobalFormatters::numFormatter().stringFromNumber(left)))
        << search.indexProgressLabel()->text().toStdString();
    typeKeys(search.searchField(), QStringLiteral(" λευ"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return codesOf(search.results()) == QStringList{"K100"}; }, QtWaitsForGtest::kDefaultWaitMs));
    search.searchField()->clear();
    typeKeys(search.searchField(), QStringLiteral("βαζ μελ"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.results().size() == ItemSearchCatalogue::MaxResults; }, QtWaitsForGtest::kDefaultWaitMs));

    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        &window, QStringLiteral("item-search-index-progress"), [&]() -> QWidget* {
            search.view()->setGeometry(0, 0, window.width(), window.height());
            search.applyLanguage();
            return search.view();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    search.applyLanguage();
    EXPECT_TRUE(search.indexProgressLabel()->isVisible());

    // The writer lets go: the index takes the rest in, the label goes, the answers stay the same.
    ASSERT_GE(holder->execute(QStringLiteral("COMMIT")), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !SearchCatalogues::shared().itemsIndexing(); }, 30000));
    EXPECT_FALSE(SearchCatalogues::shared().itemsFailed());
    EXPECT_FALSE(search.indexProgressLabel()->isVisible());
    EXPECT_EQ(ItemSearchCatalogue::queuedItems(10), 0);
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES ('K250', 'Κούπα εσπρέσο', '5209', 1, 3)");
    search.searchField()->clear();
    QTest::keyClicks(search.searchField(), "k2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return codesOf(search.results()) == QStringList({"K200", "K250"}); }, QtWaitsForGtest::kDefaultWaitMs))
        << "a short queue is answered too: " << codesOf(search.results()).join(',').toStdString();
}

// The statements of a text search (the word index's range, the queued items read from the catalogue) run
// on this thread's connection while it lives, counted as SQLite starts each.
class SearchesOnThisThread {
public:
    SearchesOnThisThread()
    {
        sqlite3_trace_v2(DatabaseConnection::forCurrentThread().sqliteHandle(), SQLITE_TRACE_STMT, &counted, &m_count);
    }
    ~SearchesOnThisThread() { sqlite3_trace_v2(DatabaseConnection::forCurrentThread().sqliteHandle(), 0, nullptr, nullptr); }
    int count() const { return m_count; }

private:
    static int counted(unsigned, void* count, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && (std::strstr(sql, "item_least_word(") || std::strstr(sql, "FROM item_search_word w")))
            ++*static_cast<int*>(count);
        return 0;
    }
    int m_count = 0;
};

// While items wait for the word index, a text search passes over every queued item: a scanner's burst is a
// code, found by its barcode at its Enter, and none of its keys runs a search on the screen's thread, however
// few items wait; words typed by hand and entered before their list came are still found, off it too.
TEST_F(ItemSearchTest, ABurstWhileTheIndexFillsIsFoundByItsBarcodeWithoutASearchPerKey)
{
    QWidget window;
    window.resize(1024, 768);
    ItemSearchViewController search(&window);
    ASSERT_NO_FATAL_FAILURE(showSearch(window, search));

    struct Queue {
        const char* what;
        int added;
    };
    struct Case {
        const char* what;
        std::function<void()> keys;
        QString chosen;
        QString wordsLeft; // the hand's words, which stay in the field
    };
    const Case cases[] = {
        {"a burst", [&] { Taps::scan(QStringLiteral("5200000000028"), &window); }, QStringLiteral("K200"), {}},
        {"a burst after letters typed by hand",
         [&] {
             Taps::typeByHand(QStringLiteral("ko"), 120, &window);
             // A moment later, as a hand moves from the keys to the scanner (what the letters listed, had
             // the hand paused, is theirs).
             QTest::qWait(XLNScannerBurst::MaxGapMs + 20);
             presented = 0;
             Taps::scan(QStringLiteral("5200000000035"), &window);
         },
         QStringLiteral("P300"), QStringLiteral("ko")},
        {"a burst the till reads slowly", [&] {
             BusyTill busy(40);
             Taps::scan(QStringLiteral("5201111111111"), &window);
         }, QStringLiteral("L400"), {}},
    };
    // A catalogue's update, and the last few items before the index settles.
    for (const Queue& q : {Queue{"a long queue", 3 * ItemSearchCatalogue::MaxQueuedRead}, Queue{"a short queue", 20}}) {
        SCOPED_TRACE(q.what);
        db.exec("DELETE FROM item WHERE code LIKE 'B%'");
        ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
        addItems("B", q.added, "Βάζο μέλι");
        ASSERT_LE(ItemSearchCatalogue::queuedItems(100000), q.added + 5);
        auto holder = DatabaseConnection::openSeparate(DatabaseConnection::databaseFile());
        ASSERT_GE(holder->execute(QStringLiteral("BEGIN IMMEDIATE")), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            chosen.clear();
            presented = 0;
            const SearchesOnThisThread searches;
            c.keys();
            EXPECT_EQ(chosen, QStringList{c.chosen}) << search.messageLabel()->text().toStdString();
            EXPECT_EQ(searches.count(), 0) << "a key of the burst searched on the screen's thread";
            EXPECT_EQ(presented, 0) << "a key of the burst ran a text search over the queued items";
            EXPECT_EQ(search.searchField()->text(), c.wordsLeft);
            search.searchField()->clear();
        }
        ASSERT_GE(ItemSearchCatalogue::queuedItems(100000), q.added) << "the queue went meanwhile";

        // Words typed by hand, read at once by a busy till and entered before their list came: the Enter
        // is answered by their search, which runs on a pool thread all the same, and the one item found is
        // chosen.
        chosen.clear();
        {
            const SearchesOnThisThread entered;
            Taps::typedWhileBusy(QStringLiteral("s5"), 120, &window);
            Taps::pressKey(Qt::Key_Return, &window);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 30000));
            EXPECT_EQ(chosen, QStringList{"S500"});
            EXPECT_EQ(entered.count(), 0) << "the Enter searched on the screen's thread";
        }
        // Typed by hand and left: listed once the typing pauses, off the screen's thread.
        const SearchesOnThisThread searches;
        Taps::typeByHand(QStringLiteral("b00"), 120, &window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return search.results().size() == std::min(q.added, ItemSearchCatalogue::MaxResults); }, QtWaitsForGtest::kDefaultWaitMs));
        EXPECT_EQ(searches.count(), 0);
        search.searchField()->clear();
        ASSERT_GE(holder->execute(QStringLiteral("COMMIT")), 0);
        SearchCatalogues::shared().forgetAll();
    }
}

// Words the hand typed into the search, then a scan: the scanned item is chosen and the words stay in the
// field where the hand left them (the cursor too), whether the burst came after a pause, ran into the words
// with one key of it late, was typed among them, named no item (its message beside the words), or reached the
// field from a pad closed over the search.
TEST_F(ItemSearchTest, WordsTypedBeforeAScanStayInTheField)
{
    QWidget window;
    window.resize(1024, 768);
    ItemSearchViewController search(&window);
    ASSERT_NO_FATAL_FAILURE(showSearch(window, search));
    XLNScanRouter::addScreen(&search, search.searchField());
    QLineEdit* field = search.searchField();
    const struct Case {
        const char* what;
        std::function<void()> keys;
        QString chosen;
        int cursor;
    } cases[] = {
        {"after a pause",
         [&] {
             Taps::typeByHand(QStringLiteral("zz"), 120, &window);
             QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
             Taps::scan(QStringLiteral("5200000000028"), &window);
         },
         QStringLiteral("K200"), 2},
        {"running into the words, a key of it late",
         [&] { Taps::scanWithLateKey(QStringLiteral("5200000000028"), 7, 30, QStringLiteral("zz"), 40, &window); },
         QStringLiteral("K200"), 2},
        {"among the words",
         [&] {
             Taps::typeByHand(QStringLiteral("zaz"), 120, &window);
             field->setCursorPosition(1);
             QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
             Taps::scan(QStringLiteral("5200000000035"), &window);
         },
         QStringLiteral("P300"), 1},
        {"naming no item",
         [&] {
             Taps::typeByHand(QStringLiteral("zz"), 120, &window);
             QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
             Taps::scan(QStringLiteral("5209999999999"), &window);
         },
         QString(), 2},
        {"from a pad closed over the search",
         [&] {
             Taps::typeByHand(QStringLiteral("zz"), 120, &window);
             auto* pad = newFromXib<NumPadViewController>();
             pad->applyDecimalDigits(0);
             pad->applySelectedNumber(1.0);
             pad->presentAsKeyboardFromViewController(&search);
             Taps::settle();
             Taps::scan(QStringLiteral("5201111111111"), &window);
         },
         QStringLiteral("L400"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->clear();
        search.shouldSearchBarBecomeFirstResponder(true);
        chosen.clear();
        c.keys();
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
        const QString words = QString::fromLatin1(c.cursor == 1 ? "zaz" : "zz");
        EXPECT_EQ(field->text(), words) << "the hand's words were lost to the scan";
        EXPECT_EQ(field->cursorPosition(), c.cursor);
        if (c.chosen.isEmpty()) {
            EXPECT_TRUE(search.messageLabel()->isVisible()) << "the code named no item without a word";
            EXPECT_TRUE(search.messageLabel()->text().contains(QStringLiteral("5209999999999")))
                << search.messageLabel()->text().toStdString();
        }
        EXPECT_TRUE(Taps::visibleSheets().isEmpty());
    }
}

// Counts the paint events of the widget it filters.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int* count)
        : m_count(count)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_count;
        return false;
    }

private:
    int* m_count;
};

// Words typed and entered while a catalogue waits for the word index, the index filling: the Enter returns at
// once and the screen goes on (it repaints, its timers run) while the search is held on the pool; the Enter is
// answered when the search is, as on the settled catalogue: the one item found added, or the same message.
TEST_F(ItemSearchTest, AnEnterOnWordsWhileTheIndexFillsIsAnsweredWhenItsSearchIsAndNeverHoldsTheScreen)
{
    QWidget window;
    window.resize(1024, 768);
    ItemSearchViewController search(&window);
    ASSERT_NO_FATAL_FAILURE(showSearch(window, search));
    XLNTextField* field = search.searchField();

    struct Answer {
        QStringList chosen;
        bool said = false;
        QString message;
    };
    const auto answer = [&] {
        const bool said = !search.messageLabel()->isHidden();
        return Answer{chosen, said, said ? search.messageLabel()->text() : QString()};
    };
    // Typed by hand (not a scanner's burst), read at once by a busy till, and entered.
    const auto enter = [&](const QString& words) {
        chosen.clear();
        Taps::typedWhileBusy(words, 120, &window);
        Taps::pressKey(Qt::Key_Return, &window);
    };
    // One item found, several, none (by their codes: the keys go as a keyboard's Latin ones).
    const QStringList typed{QStringLiteral("s5"), QStringLiteral("k"), QStringLiteral("zzz")};
    ASSERT_TRUE(ItemSearchCatalogue::indexAllQueued());
    QList<Answer> settled;
    for (const QString& words : typed) {
        enter(words);
        settled << answer();
    }
    ASSERT_EQ(settled.at(0).chosen, QStringList{"S500"});
    ASSERT_TRUE(settled.at(1).said && settled.at(2).said);

    // A catalogue's update, whose fill runs throughout.
    for (const char* prefix : {"BA", "BB", "BC", "BD"})
        addItems(QString::fromLatin1(prefix), 9999, QStringLiteral("Βάζο μέλι"));
    int painted = 0;
    const std::unique_ptr<QObject> paints(new PaintCounter(&painted));
    field->installEventFilter(paints.get());
    for (qsizetype n = 0; n < typed.size(); ++n) {
        SCOPED_TRACE(typed.at(n).toStdString());
        db.exec("INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item WHERE code LIKE 'B%'");
        SearchCatalogues::shared().prepare();
        ASSERT_TRUE(SearchCatalogues::shared().itemsIndexing());
        // Every pool thread taken (the fill keeps the one it has): the search queues behind them.
        QThreadPool* pool = QThreadPool::globalInstance();
        const auto release = std::make_shared<QSemaphore>();
        const int blockers = pool->maxThreadCount();
        for (int b = 0; b < blockers; ++b)
            pool->start([release] { release->acquire(); });
        enter(typed.at(n));
        EXPECT_TRUE(chosen.isEmpty() && search.messageLabel()->isHidden()) << "the Enter was answered before its search ran";
        // The screen goes on meanwhile: its timers run, it repaints.
        bool timerRan = false;
        QTimer::singleShot(0, &window, [&] { timerRan = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, QtWaitsForGtest::kDefaultWaitMs)) << "the screen's timers waited";
        const int paintedBefore = painted;
        field->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return painted > paintedBefore; }, QtWaitsForGtest::kDefaultWaitMs)) << "the screen did not repaint";
        EXPECT_TRUE(chosen.isEmpty() && search.messageLabel()->isHidden()) << "answered before its search ran";
        release->release(blockers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty() || !search.messageLabel()->isHidden(); }, 60000));
        const Answer now = answer();
        EXPECT_EQ(now.chosen, settled.at(n).chosen);
        EXPECT_EQ(now.said, settled.at(n).said);
        EXPECT_EQ(now.message, settled.at(n).message);
        EXPECT_TRUE(field->text().isEmpty());
    }
    field->removeEventFilter(paints.get());
}

// The heap in use by the whole process (every thread's arena and the large blocks mapped apart).
static qint64 processHeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

// A search over a long queue of items with words no other item has (a catalogue of names and numbers) gives
// back what it kept of their words once it answers, on a pool thread as on the screen's: neither holds a
// whole catalogue's words for the rest of the day.
TEST_F(ItemSearchTest, ASearchOverTheQueueKeepsNothingOnceItAnswers)
{
    // 60,000 distinct Greek words, each one item's: kept, they would take some 18 MB.
    constexpr int Words = 60000;
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
            "INSERT INTO item (code, descr, vat_category, price) "
            "SELECT 'W' || substr('00000' || i, -5), 'Μέλι ' || char(945 + i % 24, 945 + i / 24 % 24, "
            "945 + i / 576 % 24, 945 + i / 13824 % 24) || 'ά', 1, 2 FROM n",
            {Words});
    ASSERT_GE(ItemSearchCatalogue::queuedItems(Words + 10), Words);
    // The items' pages in this connection's cache first: what the search reads is the same then.
    const auto warm = [] {
        DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT count(*), sum(length(i.descr)) FROM item_search_pending p JOIN item i ON i.code = p.code"));
    };
    warm();
    const auto searched = [this] { return codesOf(ItemSearchCatalogue::search(QStringLiteral("μελ"))).size(); };
    const struct {
        const char* where;
        std::function<qsizetype()> search;
    } cases[] = {
        {"on a pool thread",
         [&] {
             qsizetype found = -1;
             bool delivered = false;
             BackgroundWork::run(nullptr, searched, [&](const BackgroundResult<qsizetype>& r) {
                 found = r.isAnswered() ? r.value() : -2;
                 delivered = true;
             });
             EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, 60000));
             return found;
         }},
        {"on the screen's thread", searched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        warm();
        const qint64 before = processHeapInUse();
        EXPECT_EQ(c.search(), ItemSearchCatalogue::MaxResults);
        const qint64 kept = processHeapInUse() - before;
        EXPECT_LT(kept, 4 * 1024 * 1024) << "kept " << kept / 1024 << " KiB after the search answered";
    }
}

// The index takes a catalogue in while the counter saves: a save that waits for the lock waits for the chunk
// under way and the commit, never for the rest of a batch.
TEST_F(ItemSearchTest, TheIndexEndsItsTransactionAtTheNextChunkWhileTheCounterWaits)
{
    for (const char* prefix : {"WA", "WB"})
        addItems(QString::fromLatin1(prefix), 9999, QStringLiteral("Ποτήρι κρασιού κρυστάλλινο"));
    db.exec("CREATE TABLE counter_probe (n INTEGER)");
    // Items the index took off the queue in its current transaction while a save waited, and the most of any.
    WritesWhileSaving counts;
    bool indexed = false;
    ASSERT_TRUE(writeWhileSaving(
        &counts,
        [&](DatabaseConnection& own) {
            own.execute(QStringLiteral("CREATE TEMP TRIGGER taken_seen AFTER DELETE ON main.item_search_pending "
                                       "BEGIN SELECT written_while_waited(); END"));
            Error error;
            indexed = ItemSearchCatalogue::indexAllQueued(&error);
        },
        [](DatabaseConnection& counter, int saves, Error* e) {
            return counter.execute(QStringLiteral("INSERT INTO counter_probe (n) VALUES (?)"), {saves}, e) >= 0;
        }));
    ASSERT_TRUE(indexed);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM item_search_pending"), 0);
    EXPECT_EQ(codesFor("WB9998"), QStringList{"WB9998"});
    EXPECT_GT(counts.transactions.load(), 5) << "the index went in without the counter's saves between its transactions";
    // The chunk under way when the save came, and the next one at most where the save's tries paused just then.
    EXPECT_LE(counts.most.load(), 2 * ItemSearchCatalogue::IndexChunk) << "the index went on while the counter waited to save";
}

// The application quits while the index takes in a whole catalogue: the work stops between two batches (each
// a transaction of its own) instead of taking the rest of the queue first, and the next start goes on from
// where it stopped, losing no item.
TEST_F(ItemSearchTest, QuittingWhileTheIndexWorksStopsBetweenBatches)
{
    for (const char* prefix : {"QA", "QB", "QC", "QD"})
        addItems(QString::fromLatin1(prefix), 9999, QStringLiteral("Ποτήρι κρασιού κρυστάλλινο"));
    const qint64 queued = db.scalar("SELECT count(*) FROM item_search_pending");
    ASSERT_GT(queued, 40 * ItemSearchCatalogue::IndexBatch);

    SearchCatalogues::shared().prepare();
    ASSERT_TRUE(SearchCatalogues::shared().itemsIndexing());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return db.scalar("SELECT count(*) FROM item_search_pending") < queued - 2 * ItemSearchCatalogue::IndexBatch; },
        30000));
    // What is still queued once the quit has cancelled the work (its own handler comes first).
    qint64 leftAtQuit = -1;
    const QMetaObject::Connection atQuit = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] {
        leftAtQuit = db.scalar("SELECT count(*) FROM item_search_pending");
    });
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QObject::disconnect(atQuit);
    EXPECT_TRUE(BackgroundWork::waitForAll(15000));
    const qint64 left = db.scalar("SELECT count(*) FROM item_search_pending");
    // After the cancel only the batch under way may still go in, whole.
    ASSERT_GE(leftAtQuit, left);
    EXPECT_LE(leftAtQuit - left, ItemSearchCatalogue::IndexBatch) << "batches went on after the quit";
    // Each item goes in whole with its leaving the queue, whatever the size of the transaction it went in with.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM item i WHERE i.code LIKE 'Q%' "
                        "AND NOT EXISTS (SELECT 1 FROM item_search_pending p WHERE p.code = i.code) "
                        "AND NOT EXISTS (SELECT 1 FROM item_search_word w WHERE w.code = i.code)"),
              0)
        << "an item left the queue without its words";
    EXPECT_EQ(db.scalar("SELECT count(*) FROM item_search_pending p WHERE p.code LIKE 'Q%' "
                        "AND EXISTS (SELECT 1 FROM item_search_word w WHERE w.code = p.code)"),
              0)
        << "an item's words went in while it stayed queued";
    EXPECT_GT(left, 10 * ItemSearchCatalogue::IndexBatch) << "the whole queue was taken in before the quit ended";

    // The next start takes in the rest.
    SearchCatalogues::shared().forgetAll();
    ASSERT_TRUE(awaitSearchCatalogues(60000));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM item_search_pending"), 0);
    EXPECT_EQ(codesFor("ποτηρ κρυσταλ").size(), ItemSearchCatalogue::MaxResults);
    EXPECT_EQ(codesFor("QD9998"), QStringList{"QD9998"});
}
