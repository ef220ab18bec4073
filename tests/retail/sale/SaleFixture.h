#pragma once

#include "support/TempDatabase.h"

#include "db/PersistentRecord.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"

#include <gtest/gtest.h>

#include <memory>

class Ct;

// A handwritten series as the header editor hands it over: only `check_exists` is read.
class TestHandwrittenSeq : public PersistentRecord {
    TAMEIO_RECORD(TestHandwrittenSeq)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_INT(check_exists, setCheck_exists)
};

// A logged-in till: store "S1", device "PDA1", user "U1", register "CR1" (series "A") with the open
// opening 1000. Codes: RCP receipt (sequence at 41, e-invoiced by service "SRV", cancelled by CRCP whose
// payments count -1), CRCP (sequence at 7), INV (sequence at 3, not e-invoiced), NOSEQ (no sequence),
// HW handwritten. Items "A" 10.00 and "B" 2.50, both at 24 %. Payment way "CASH".
class SaleTest : public ::testing::Test {
protected:
    static constexpr qint64 OpeningMap = 1000;

    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<SalesTransactionObject> newSale(const QString& doccode = QStringLiteral("RCP"),
                                                    bool temporary = true);
    void add(SalesTransactionObject& sale, const QString& item, double qty = 1);
    std::shared_ptr<Ct> cashRow(qint64 line, double value);
    void finalize(SalesTransactionObject& sale);
    // Parks `sale` with item "A" and 10,00 in cash; its map.
    qint64 park(std::shared_ptr<SalesTransactionObject> sale);
    // The parked sale taken up again by a new object (null, with a failure, when it cannot be).
    std::shared_ptr<SalesTransactionObject> resume(qint64 map);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db.scalar(sql, binds); }
    void openRegister();
    void closeRegister();

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;

private:
    QByteArray m_previousDataDir;
};
