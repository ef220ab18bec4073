// A parked sale holds a running number only for the time being: it is numbered again when it is finished,
// so its details show no number, while a finished document shows its own.

#include "DetailsFixture.h"

#include "retail/sale/SalesTransactionObject.h"

#include <gtest/gtest.h>

namespace {

bool showsNumber(TransactionHistoryDetailsViewController* screen, qint64 number)
{
    for (const auto& row : screen->mainTransactionInfoArray()) {
        if (row->codeid() == TransactionHistoryDetailsViewController::SequenceNumberRow)
            return row->descr() == QString::number(number);
    }
    return false;
}

// The trade code ("ALP A 53") is the number with its series: a parked sale shows none either.
bool showsTradeCode(TransactionHistoryDetailsViewController* screen)
{
    for (const auto& row : screen->mainTransactionInfoArray()) {
        if (row->codeid() == TransactionHistoryDetailsViewController::TradeCodeRow)
            return true;
    }
    return false;
}

} // namespace

TEST_F(DetailsTest, AParkedSaleShowsNoRunningNumberAndAFinishedOneShowsItsOwn)
{
    auto parked = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(parked->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    ASSERT_TRUE(parked->addItemWithCode(QStringLiteral("X"), 1, &error));
    RetailTransactionsObject parkedRow = rowFor(*parked);
    parkedRow.seq_nr = 52;
    parkedRow.status = 0;
    ASSERT_FALSE(parked->dt()->tradecode().isEmpty()) << "the open sale holds a trade code in memory";
    auto* parkedScreen = showDetails(parkedRow);
    ASSERT_TRUE(parkedScreen->salesTranObject() && parkedScreen->salesTranObject()->dt());
    ASSERT_FALSE(parkedScreen->salesTranObject()->dt()->tradecode().isEmpty()) << "the loaded document holds one";
    EXPECT_FALSE(showsNumber(parkedScreen, 52));
    EXPECT_FALSE(showsTradeCode(parkedScreen));

    auto finished = cashSale(1052);
    RetailTransactionsObject finishedRow = rowFor(*finished);
    ASSERT_EQ(finishedRow.status.value_or(1), 1);
    ASSERT_TRUE(finishedRow.seq_nr.value_or(0) > 0);
    auto* finishedScreen = showDetails(finishedRow);
    EXPECT_TRUE(showsNumber(finishedScreen, *finishedRow.seq_nr));
    EXPECT_TRUE(showsTradeCode(finishedScreen));
}
