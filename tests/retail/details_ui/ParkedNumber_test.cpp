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
    EXPECT_FALSE(showsNumber(showDetails(parkedRow), 52));

    auto finished = cashSale(1052);
    RetailTransactionsObject finishedRow = rowFor(*finished);
    ASSERT_EQ(finishedRow.status.value_or(1), 1);
    ASSERT_TRUE(finishedRow.seq_nr.value_or(0) > 0);
    EXPECT_TRUE(showsNumber(showDetails(finishedRow), *finishedRow.seq_nr));
}
