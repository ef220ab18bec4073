#pragma once

#include "SaleScreenFixture.h"

#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "retail/sale/ui/lines/SalesTableViewCell.h"
#include "retail/sale/ui/lines/SalesViewController.h"

// The sale screen with the lines' own data: item "HON" (honey, batches H1 expiring 2027-03-01 and H0
// expired), "BOOK" under the policy without discount, "TS" a T-shirt with colour and size, "OFF" at an
// offer price, the justification "DMG", and salesman "S7".
class SalesLinesTest : public SaleScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    SalesViewController* openLines();
    std::shared_ptr<Pt> addLine(const QString& code, double qty = 1);
    SalesTableViewCell* rowAt(int row);
    SalesItemDetailsViewController* openEditor(int row);
    std::shared_ptr<TransactionsObject> tran();

    SalesViewController* lines = nullptr;
};
