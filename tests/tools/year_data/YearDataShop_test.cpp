#include "support/GuiTestApplication.h"

#include "YearData.h"
#include "YearDataShop.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/GiftcardTran.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/list/ReceiptTranMasterCriteriaMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

namespace {

qint64 scalar(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

// A small folder of the busy shop: a few days of a few sales. Its gift cards and goods receipts are those
// a day of the shop makes, and the application reads them as its own: a card's balance is what was sold
// less what was used, a used card refuses more than it holds, the receipt list finds every receipt of the
// last days and a receipt opens with its counted lines and its document.
class YearDataShopTest : public ::testing::Test {
protected:
    static constexpr int Days = 4;
    static void SetUpTestSuite()
    {
        GuiTestApplication::ensure();
        s_dir = new QTemporaryDir;
        YearDataOptions options = YearData::scaledOptions(Days);
        options.folder = s_dir->filePath(QStringLiteral("shop"));
        options.documentsPerDay = 20;
        options.items = 0;
        options.customers = 0;
        s_today = options.today;
        Error error;
        s_made = YearData::generate(options, &error);
        s_error = error.errorMessage() + QLatin1Char(' ') + error.detail();
    }
    static void TearDownTestSuite()
    {
        // The next suite's device is another: what this one's clock check learnt goes with it.
        DocumentClock::reset();
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        delete s_dir;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << s_error.toStdString(); }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_made = false;
    static inline QString s_error;
    // The day the folder was made for. The originals' completion is stamped by the system's clock, which may
    // have passed midnight since: the list is of the later day, whose ten days hold them all.
    static inline QDate s_today;
};

TEST_F(YearDataShopTest, GiftCardsHoldWhatWasSoldLessWhatWasUsed)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const Rows cards = db.query(QStringLiteral(
        "SELECT code1, SUM(CASE type WHEN 1 THEN 1 ELSE 0 END) AS issues, SUM(CASE type WHEN 3 THEN 1 ELSE 0 END) AS uses, "
        "SUM(CASE type WHEN 1 THEN value ELSE -value END) AS held FROM giftcard_tran WHERE canceled = 0 GROUP BY code1"));
    // One sold and used today by the sale object, then at least two sold a day and one used from the second day.
    EXPECT_GE(cards.size(), 1 + Days * YearDataShop::MinCardsPerDay);
    EXPECT_LE(cards.size(), 1 + Days * YearDataShop::MaxCardsPerDay);
    int used = 0;
    QString usedCard;
    QString freshCard;
    for (const Row& card : cards) {
        const QString code = card.value("code1").toString();
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(GiftcardTran::isValidCardNumber(code));
        EXPECT_EQ(card.value("issues").toInt(), 1) << "every card is sold once";
        EXPECT_LE(card.value("uses").toInt(), 1);
        EXPECT_GT(card.value("held").toDouble(), 0.0);
        EXPECT_EQ(GiftcardTran::balanceCentsForCode(code), qRound64(card.value("held").toDouble() * 100))
            << "the application's balance is what was sold less what was used";
        if (card.value("uses").toInt() > 0) {
            ++used;
            usedCard = code;
        } else {
            freshCard = code;
        }
    }
    EXPECT_GE(used, Days) << "cards of earlier days are used to pay";
    ASSERT_FALSE(usedCard.isEmpty());
    ASSERT_FALSE(freshCard.isEmpty());
    // Every use is a sale paid in part with the gift-card way, in the register's rows of its document.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM giftcard_tran g WHERE g.type = 3 AND NOT EXISTS (SELECT 1 FROM ct c "
                     "JOIN payway p ON p.code = c.payway WHERE c.map = g.map AND c.pda = g.pda AND p.type = 3)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM giftcard_tran g WHERE NOT EXISTS (SELECT 1 FROM dt d WHERE d.map = g.map "
                     "AND d.pda = g.pda)"),
              0);

    // A sale takes from a card no more than it holds.
    const qint64 usedBalance = GiftcardTran::balanceCentsForCode(usedCard);
    const qint64 freshBalance = GiftcardTran::balanceCentsForCode(freshCard);
    ASSERT_LT(usedBalance, freshBalance);
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    ASSERT_TRUE(sale->createTransactionWithDocCode(QStringLiteral("ALP"), &error)) << error.detail().toStdString();
    const Row item = db.query(QStringLiteral("SELECT code, price FROM item WHERE price > 0 AND active = 1 LIMIT 1")).value(0);
    ASSERT_FALSE(item.isEmpty());
    const int enough = int(100.0 / item.value("price").toDouble()) + 1;
    ASSERT_TRUE(sale->addItemWithCode(item.value("code").toString(), enough, &error)) << error.detail().toStdString();
    const double aboveUsed = double(usedBalance + 100) / 100.0;
    EXPECT_FALSE(sale->addGiftcardRedemptionWithCodeAndValue(usedCard, aboveUsed, &error));
    EXPECT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(freshCard, aboveUsed, &error)) << error.detail().toStdString();
}

TEST_F(YearDataShopTest, GoodsReceiptsAreListedAndOpenWithTheirLinesAndDocument)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const qint64 receipts = scalar("SELECT COUNT(*) FROM receipt_tran_master");
    EXPECT_GE(receipts, 1 + Days);
    EXPECT_LE(receipts, 1 + Days * YearDataShop::MaxReceiptsPerDay);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM receipt_tran_master m WHERE m.is_closed = 1 AND EXISTS (SELECT 1 FROM dt "
                     "WHERE dt.map = m.map_receipt AND dt.pda = m.pda_receipt)"),
              receipts)
        << "each is completed into its receipt document";

    ReceiptTranMasterCriteriaMethods criteria;
    Error error;
    const auto listed =
        criteria.executeLocalQueryFromDatabaseForCriteria(criteria.modelClassCriteriaArrayForToday(std::max(s_today, QDate::currentDate())), &error);
    ASSERT_FALSE(error) << error.detail().toStdString();
    ASSERT_EQ(listed.size(), receipts) << "the list finds the receipts of the last days";
    for (int i = 1; i < listed.size(); ++i)
        EXPECT_GE(listed.at(i - 1)->insdate(), listed.at(i)->insdate()) << "newest first";

    // The oldest is a copy: it opens with its lines, all counted as expected, of items of the catalogue.
    const auto oldest = listed.last();
    ReceiptTranDetailMethods engine;
    QSignalSpy finished(&engine, &ReceiptTranDetailMethods::loadingFinished);
    engine.loadWithReceiptTranMaster(oldest);
    ASSERT_TRUE(!engine.isLoading() || finished.wait(20000));
    const auto objects = engine.tranDetailObjectsArray();
    ASSERT_EQ(objects.size(), 4);
    qint64 counted = 0;
    for (const auto& o : objects) {
        SCOPED_TRACE(o->item().toStdString());
        EXPECT_TRUE(o->itemModel());
        EXPECT_GT(o->docQty(), 0);
        EXPECT_EQ(o->scanQty(), o->docQty());
        counted += o->scanQty();
    }
    // Its document has a line of each item, of the counted quantities.
    const Rows lines = db.query(QStringLiteral("SELECT pt.item, pt.qty FROM pt WHERE pt.map = ? AND pt.pda = ?"),
                                {*oldest->map_receipt(), oldest->pda_receipt()});
    ASSERT_EQ(lines.size(), objects.size());
    qint64 documented = 0;
    for (const Row& line : lines) {
        documented += line.value("qty").toLongLong();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM receipt_tran_detail2 WHERE map = ? AND item = ?",
                         {*oldest->map(), line.value("item")}),
                  1);
    }
    EXPECT_EQ(documented, counted);
}

} // namespace
