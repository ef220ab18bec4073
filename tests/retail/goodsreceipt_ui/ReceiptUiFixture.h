#pragma once

#include "support/RetailScreenTest.h"

#include "peers/FakeBackOffice.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"

#include <memory>

// A till of store "S1" whose scenario "SC" holds policy GR1 (type 1, receives "DAP", 7 days) and FREE
// (type 2) and a back office on loopback answering the report address.
class ReceiptUiTest : public RetailScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<ReceiptTranMaster> storedReceipt(const QString& policy, bool closed, qint64 map,
                                                     const QString& insdate);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }

    std::unique_ptr<FakeBackOffice> office;
};
