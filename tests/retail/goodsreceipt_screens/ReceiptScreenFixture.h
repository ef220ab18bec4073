#pragma once

#include "support/RetailScreenTest.h"

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"

#include <memory>
#include <vector>

class ReceiptTranDetailViewController;

// A logged-in till (store "S1", register "CR1" with an open opening, user "U1" named "Maria Pappa") whose
// scenario "SC" holds the policies
//   DOCS  type 1 from "DAP" documents, makes "DPA" and "DDP", reopened with "4321", report allowed;
//   FREE  type 2, makes "DPA" and "DDP";
//   MERGE type 2, scans merged, makes "DPA";
//   BARE  type 2, makes no document, no passkey, no report.
// Items A to E (barcodes 1001 to 1005).
class ReceiptScreenTest : public RetailScreenTest {
protected:
    struct Line {
        QString box; // null: no box number
        QString item;
        qint64 qty;
    };

    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<ReceiptTranMaster> makeReceipt(const QString& policy, const QStringList& boxes,
                                                   const std::vector<Line>& expected,
                                                   const std::vector<Line>& scanned);
    // The receipt of the worked example: boxes B1 and B2 stored, X9 not.
    std::shared_ptr<ReceiptTranMaster> e1Receipt();
    // A loaded engine (owned by the test) and the receipt screen on it, shown over the window.
    ReceiptTranDetailViewController* openScreen(const std::shared_ptr<ReceiptTranMaster>& header);
    static QStringList rows(const ReceiptTranDetailObjects& objects);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }

    std::unique_ptr<ReceiptTranDetailMethods> engine;
};
