#include "support/GuiTestApplication.h"
#include "support/SearchCatalogueWait.h"
#include "support/TempDatabase.h"

#include "records/Item.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/XLNProgressHUD.h"
#include "ui/transaction/ItemSearchViewController.h"

#include <QApplication>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {
class ItemSearchTest : public ::testing::Test, public ItemSearchViewControllerDelegate {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        ItemSearchCatalogue::forgetAll();
        SearchCatalogues::shared().forgetAll();
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
                "('K100', 'Κούπα πορσελάνης λευκή', '5200000000011', 1, 6), "
                "('K200', 'ΚΟΥΠΑ ΤΑΞΙΔΙΟΥ', '5200000000028', 1, 9), "
                "('P300', 'Πιάτο βαθύ', '5200000000035', 1, 4), "
                "('L400', 'Λάδι ελαιόλαδο', '5201111111111', 1, 8), "
                "('S500', 'Σαπούνι ελαιολάδου φυσικός', '5202222222222', 1, 3)");
    }
    void TearDown() override
    {
        ItemSearchCatalogue::forgetAll();
        SearchCatalogues::shared().forgetAll();
    }

    QStringList codesFor(const QString& text)
    {
        QStringList codes;
        for (const auto& hit : ItemSearchCatalogue::catalogueForStore(QStringLiteral("S1"))->search(text))
            codes << hit.code;
        codes.sort();
        return codes;
    }

    void itemSearchViewControllerDidSelectItem(ItemSearchViewController*, const std::shared_ptr<Item>& item) override
    {
        chosen << item->code();
    }

    TempDatabase db;
    QStringList chosen;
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
    ASSERT_TRUE(QTest::qWaitFor([&search] { return search.results().size() == 2; }, 10000));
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

// The catalogue is read in the background: keys typed before it is in wait with the progress indicator and
// none is lost; a saved item reaches it without a restart, the old catalogue answering meanwhile.
TEST_F(ItemSearchTest, KeysTypedBeforeTheCatalogueIsInWaitForItAndASavedItemReachesIt)
{
    ItemSearchViewController search;
    search.loadViewIfNeeded();
    search.setDelegate(this);
    search.resize(600, 400);
    search.show();
    search.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
    search.shouldSearchBarBecomeFirstResponder(true);
    QTest::keyClicks(QApplication::focusWidget(), "k");
    EXPECT_NE(XLNProgressHUD::HUDForView(search.view()), nullptr) << "the wait shows";
    // The next key goes wherever the focus now is: the indicator must not have taken it.
    QTest::keyClicks(QApplication::focusWidget(), "2");
    ASSERT_TRUE(QTest::qWaitFor([&search] { return !search.results().isEmpty(); }, 10000));
    EXPECT_EQ(search.searchField()->text(), QStringLiteral("k2"));
    ASSERT_EQ(search.results().size(), 1);
    EXPECT_EQ(search.results().first().code, QStringLiteral("K200"));
    EXPECT_EQ(XLNProgressHUD::HUDForView(search.view()), nullptr);

    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES ('K250', 'Κούπα εσπρέσο', '5209', 1, 3)");
    search.searchField()->clear();
    QTest::keyClicks(search.searchField(), "k2");
    EXPECT_EQ(search.results().size(), 1) << "the catalogue held answers while the new one is read";
    ASSERT_TRUE(awaitSearchCatalogues());
    search.refreshResults();
    QStringList codes;
    for (const auto& hit : search.results())
        codes << hit.code;
    EXPECT_EQ(codes, QStringList({"K200", "K250"}));
}
