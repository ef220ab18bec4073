/*
 * Sets up and takes down what the stock tests share: three stores, one item with local stock, and
 * a running fake back office whose address goes into the device's settings. A test calls
 * answerRows or changes the office first and openStock after that, since opening the screen starts
 * the query. The records written here are the values the tests compare with.
 */
#include "StockFixture.h"

#include "core/SettingsBundle.h"
#include "records/Pt.h"
#include "records/Store.h"
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"
#include "sync/BackOfficeSettings.h"
#include "sync/CheckConnection.h"

#include <QSignalSpy>

void StockTest::SetUp()
{
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr, address, city, district, country, latitude, longitude) VALUES "
             "('S1', 'Athens store', 'Ermou 25', 'Athens', 'Syntagma', 'GR', '37.9757', '23.7339'), "
             "('S2', 'Patras store', 'Maizonos 10', 'Patras', '', 'GR', NULL, NULL), "
             "('W9', 'Warehouse', '', '', '', '', '', '')");
    db->exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('HON', 'Thyme honey', 1, 12.40)");
    db->exec("INSERT INTO item_balance_inventory (store, item, batch_number, stock, type) VALUES "
             "('S1', 'HON', 'H1', 7, 1), ('S1', 'HON', 'H2', 2, 1), ('S2', 'HON', 'H1', 5, 1)");
    // Drops stores cached before the inserts, which would lack these rows.
    Store::uncacheClassModelDictionary();
    office = std::make_unique<FakeBackOffice>();
    ASSERT_TRUE(office->start());
    SettingsBundle::writeToSettingsValueForKey(office->url(), BackOfficeSettings::UrlKey);
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("1"), BackOfficeSettings::TimeoutKey);
    CheckConnection::sharedCheckConnection().resetCachedAnswer();
}

void StockTest::TearDown()
{
    // The screen goes first, before the base fixture and the office it queries are taken down.
    screen.reset();
    RetailScreenTest::TearDown();
    office.reset();
    CheckConnection::sharedCheckConnection().resetCachedAnswer();
    Store::uncacheClassModelDictionary();
}

void StockTest::answerRows(const QList<QStringList>& rows)
{
    office->setRowsForStatementPrefix(QStringLiteral("EXEC spc_tavro_item_balance_per_store"), rows);
}

std::shared_ptr<Pt> StockTest::line(const QString& item, const QString& batch)
{
    auto pt = Pt::create();
    pt->setItem(item);
    if (!batch.isEmpty())
        pt->setBatch_number(batch);
    return pt;
}

SalesItemBalanceViewController* StockTest::openStock(const std::shared_ptr<Pt>& pt)
{
    screen.reset(newFromXib<SalesItemBalanceViewController>());
    screen->setTempPtModel(pt);
    QSignalSpy loaded(screen.get(), &SalesItemBalanceViewController::itemBalancesLoaded);
    screen->resize(900, 600);
    screen->show();
    screen->loadViewIfNeeded();
    // The signal may have come before the wait starts, and wait sees only new ones, so the count
    // is checked first. EXPECT is used because GoogleTest's ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(loaded.count() > 0 || loaded.wait(10000)) << "the entries came in";
    return screen.get();
}
