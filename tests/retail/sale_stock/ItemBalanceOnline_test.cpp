/*
 * The tests script what a back office replies and check what the device makes of it: the statement
 * sent, the records read from the rows, the figures as text and the online flag. Replies are set
 * on office first, either as fixed rows or as a function, and the call under test then sends its
 * statement and converts the rows. The last two tests plug in the demo answers, loaded from
 * resource files, and compare the records with the expected stores and with the stock in the demo
 * packet.
 */
#include "StockFixture.h"

#include "peers/DemoBackOfficeAnswers.h"
#include "records/ItemBalanceInventory.h"
#include "sync/ItemBalanceInventoryOnline.h"
#include "records/Pt.h"
#include "retail/sale/stock/ItemBalanceLookup.h"
#include "sync/CheckConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using ItemBalanceOnlineTest = StockTest;

TEST_F(ItemBalanceOnlineTest, ItemCodeAndBatchArriveQuotedInsideTheirLiterals)
{
    answerRows({});
    Error error;
    // Each quote is doubled inside its literal, so HO'N travels as N'HO''N'. The semicolon and
    // dashes in the batch number remain plain text because the literal does not end before them.
    ItemBalanceInventoryOnline::getOnlineItemBalanceInvPerItemForPtModelWithError(line("HO'N", "B'1;--"), &error);
    EXPECT_FALSE(error) << error.errorMessage().toStdString();
    ASSERT_EQ(office->receivedStatements().size(), 1);
    EXPECT_EQ(office->receivedStatements().first(),
              "EXEC spc_tavro_item_balance_per_store @item = N'HO''N' ,@batch_number = N'B''1;--'");
}

TEST_F(ItemBalanceOnlineTest, RowsAreReadCellByCellInTheOrderReceived)
{
    // The number before [:] tells which field a cell fills: 1 the store, 2 the text, 3 the type, 4
    // the quantity and 5 the batch quantity. Position in the row means nothing, so the second row
    // still reads as store W9, type W, quantity 3.
    answerRows({{"1[:]S2", "2[:]Patras", "3[:]R", "4[:]2.5", "5[:]1"},
                {"3[:]W", "1[:]W9", "4[:]3", "2[:]"},                  // cells in any order, no batch figure
                {"2[:]no store", "3[:]R", "4[:]8"},                     // no store: left out
                {"1[:]S1", "3[:]R", "4[:]many", "5[:]1,5"}});            // unreadable figures: none
    Error error;
    const auto records = ItemBalanceInventoryOnline::getOnlineItemBalanceInvPerItemForPtModelWithError(line("HON", "H1"), &error);
    ASSERT_FALSE(error);
    // Four rows go in and three records come out, so records[2] is the fourth row received.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0]->store(), "S2");
    EXPECT_EQ(records[0]->itemBalanceDescr(), "Patras");
    EXPECT_EQ(records[0]->itemBalanceType(), "R");
    EXPECT_EQ(records[0]->itemBalanceProcQuantity(), 2.5) << "quantities stay decimals";
    EXPECT_EQ(records[0]->itemBalanceProcBatchQuantity(), 1.0);
    // Item and batch number are not among the cells; they are taken from the line that was asked
    // about.
    EXPECT_EQ(records[0]->item(), "HON");
    EXPECT_EQ(records[0]->batch_number(), "H1");
    EXPECT_EQ(records[1]->store(), "W9");
    EXPECT_EQ(records[1]->itemBalanceType(), "W");
    EXPECT_EQ(records[1]->itemBalanceProcQuantity(), 3.0);
    // A missing figure stays empty and does not become 0, which would read as no stock.
    EXPECT_FALSE(records[1]->itemBalanceProcBatchQuantity());
    EXPECT_EQ(records[2]->store(), "S1");
    EXPECT_FALSE(records[2]->itemBalanceProcQuantity());
    EXPECT_FALSE(records[2]->itemBalanceProcBatchQuantity());
}

TEST_F(ItemBalanceOnlineTest, QuantitiesShowAsPlainDecimalText)
{
    // 1234567 guards against number formatting with six significant digits, which would give
    // 1.23457e+06, and 3 against a trailing decimal part.
    const QList<QPair<double, QString>> cases{
        {2.5, "2.5"}, {3, "3"}, {0, "0"}, {-4, "-4"}, {1234567, "1234567"}, {0.125, "0.125"}, {12.3, "12.3"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ItemBalanceInventory::quantityText(value), text) << value;
}

TEST_F(ItemBalanceOnlineTest, LookupIsOnlineOnlyWhenTheQueryAnswered)
{
    answerRows({{"1[:]S1", "3[:]R", "4[:]4"}});
    auto answered = ItemBalanceLookup::lookupItemAndBatchNumber("HON", {});
    EXPECT_TRUE(answered.online);
    EXPECT_EQ(answered.records.size(), 1);

    // The office still replies here, but with an error, and that alone must turn online off and
    // leave the list empty.
    office->setError("procedure failed");
    auto failed = ItemBalanceLookup::lookupItemAndBatchNumber("HON", {});
    EXPECT_FALSE(failed.online);
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(failed.records.isEmpty());

    office.reset(); // nobody listens any more
    // The connection check remembers its last answer. Unless it is dropped, the lookup could go by
    // the one obtained while the office was still there.
    CheckConnection::sharedCheckConnection().resetCachedAnswer();
    auto unreachable = ItemBalanceLookup::lookupItemAndBatchNumber("HON", {});
    EXPECT_FALSE(unreachable.online);
}

// The demo back office answers any item: the two demo stores as retail stores (their names come from the
// store records) and a warehouse of another type with its own text.
TEST_F(ItemBalanceOnlineTest, DemoBackOfficeAnswersEveryItemWithTwoStoresAndAWarehouse)
{
    DemoBackOfficeAnswers answers;
    QString problem;
    ASSERT_TRUE(answers.loadFile(":/demo/backoffice.json", &problem)) << problem.toStdString();
    // The function holds answers by reference, so statements may reach it only while this test
    // body is running.
    office->setAnswerer([&answers](const QString& statement, QList<QStringList>* rows, QString*) {
        return answers.answer(statement, QDate::currentDate(), rows);
    });
    // The second pair is a made-up code with a quote and a batch number; it must get the same
    // three rows as the first.
    for (const auto& [item, batch] : QList<QPair<QString, QString>>{{"100101", ""}, {"ANY'THING", "B-1"}}) {
        Error error;
        const auto records =
            ItemBalanceInventoryOnline::getOnlineItemBalanceInvForItemAndBatchNumberWithError(item, batch, &error);
        ASSERT_FALSE(error) << error.errorMessage().toStdString();
        QStringList seen;
        // Each record becomes store/type/mark, where the mark is a dash for an empty text, so one
        // list comparison covers order, types and which rows bring their own text.
        for (const auto& r : records)
            seen << r->store() + "/" + r->itemBalanceType() + "/" + (r->itemBalanceDescr().isEmpty() ? "-" : "text");
        EXPECT_EQ(seen, QStringList({"S01/R/-", "S02/R/-", "W01/W/text"})) << item.toStdString();
    }
}

// The demo back office answers the stock the demo device holds: the per-store list says for the device's own
// store what the line editor says (its figure comes from the device's stock of that store).
TEST_F(ItemBalanceOnlineTest, DemoBackOfficeAnswersTheStockThePacketHolds)
{
    DemoBackOfficeAnswers answers;
    QString problem;
    ASSERT_TRUE(answers.loadFile(":/demo/backoffice.json", &problem)) << problem.toStdString();
    ASSERT_TRUE(answers.loadStockFromPacket(":/demo/initial.json", &problem)) << problem.toStdString();
    office->setAnswerer([&answers](const QString& statement, QList<QStringList>* rows, QString*) {
        return answers.answer(statement, QDate::currentDate(), rows);
    });
    QMap<QString, QMap<QString, double>> packet; // item -> store -> stock, all batches
    QFile file(":/demo/initial.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Indexing a missing item or store creates it with 0, so the rows of several batches add up: 3
    // and 4 for the same item and store give 7.
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object().value("tables").toObject().value(
             "item_balance_inventory").toArray())
        packet[v.toObject().value("item").toString()][v.toObject().value("store").toString()] +=
            v.toObject().value("stock").toDouble();
    // With two items or more, firstKey and lastKey below are different items.
    ASSERT_GE(packet.size(), 2);
    for (const QString& item : {packet.firstKey(), packet.lastKey()}) {
        Error error;
        const auto records = ItemBalanceInventoryOnline::getOnlineItemBalanceInvForItemAndBatchNumberWithError(
            item, QString(), &error);
        ASSERT_FALSE(error) << error.errorMessage().toStdString();
        for (const auto& r : records) {
            // A store the packet does not list for this item has no figure to compare with and is
            // passed over.
            if (packet.value(item).contains(r->store())) {
                // An absent stock is compared as -1, so it cannot pass for a packet figure of 0.
                EXPECT_DOUBLE_EQ(r->stock().value_or(-1), packet.value(item).value(r->store()))
                    << item.toStdString() << " " << r->store().toStdString();
            }
        }
        EXPECT_EQ(records.size(), 3) << "the warehouse stays in the list";
    }
}

} // namespace
