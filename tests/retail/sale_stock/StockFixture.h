#pragma once

#include "support/RetailScreenTest.h"

#include "peers/FakeBackOffice.h"

#include <memory>

class Pt;
class SalesItemBalanceViewController;

// Stores S1 (with a position), S2 (an address but no position) and W9 (a warehouse), the item "HON"
// with local stock in S1 and S2, and a loopback back office the device is pointed at (1 s per query).
class StockTest : public RetailScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back office's answer for the stock procedure.
    void answerRows(const QList<QStringList>& rows);
    std::shared_ptr<Pt> line(const QString& item = QStringLiteral("HON"), const QString& batch = QString());
    // The stock screen for a line, shown in the window, with its entries in.
    SalesItemBalanceViewController* openStock(const std::shared_ptr<Pt>& pt);

    std::unique_ptr<FakeBackOffice> office;
    std::unique_ptr<SalesItemBalanceViewController> screen;
};
