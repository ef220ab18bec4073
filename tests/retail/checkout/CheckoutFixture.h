#pragma once

#include "support/RetailScreenTest.h"

#include "retail/sale/SalesTransactionObject.h"

#include <memory>

class Ct;

// A logged-in till (store "S1", device "PDA1", register "CR1", opening 1000) with receipt "RCP" (payment type
// "PS": default cash "01", allows 01, 02, 03, 30), refund "CRCP" (type "PR", sign -1, allows 01 only), items
// "A" 10.00 and "B" 2.50 at 24 %. Ways: "01" cash, "02".."05" card, "30" other, "40" gift card.
class CheckoutTest : public RetailScreenTest {
protected:
    static constexpr qint64 OpeningMap = 1000;

    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<SalesTransactionObject> newSale(const QString& doccode = QStringLiteral("RCP"));
    void add(SalesTransactionObject& sale, const QString& item, double qty = 1);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }
};
