#pragma once

#include "support/TempDatabase.h"

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/shared/GlobalsRetail.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A logged-in till (store "S1", device "PDA1", user "U1", register "CR1" with an open opening) whose store
// uses scenario "SC" of policies:
//   DOCS  type 1, receives "SUP" documents, makes "GRN" receipts and "GDF" differences;
//   FREE  type 2, makes "GRN" and "GDF";
//   MERGE type 2, scans merged (merge_qty 2), makes "GRN";
//   NODIF type 2, makes "GRN" only.
// Items A to E; supplier "SUPP1". "GRN" is numbered from 20, "GDF" from 50.
class GoodsReceiptTest : public ::testing::Test {
protected:
    struct Line {
        QString box; // null: no box number
        QString item;
        qint64 qty;
        qint64 docMap = 0; // expected lines: the source document, 0 for a typed line
    };

    void SetUp() override;
    void TearDown() override;

    // A stored receipt with its boxes, expected and scanned lines (numbered from 1 in the order given).
    std::shared_ptr<ReceiptTranMaster> makeReceipt(const QString& policy, const QStringList& boxes,
                                                   const std::vector<Line>& expected,
                                                   const std::vector<Line>& scanned);
    // A source document of the receipt (doccode "SUP").
    void addSourceDocument(const ReceiptTranMaster& header, qint64 line, qint64 docMap, const QString& tradecode,
                           qint64 seqNr, const QString& insdate);
    // Loads and waits for the load to end.
    void load(ReceiptTranDetailMethods& engine, const std::shared_ptr<ReceiptTranMaster>& header);
    // "item doc/scan/diff" of each row.
    static QStringList rows(const ReceiptTranDetailObjects& objects);
    static QStringList boxNumbers(const ReceiptTranBoxes& boxes);
    static ReceiptTranBoxPtr box(ReceiptTranDetailMethods& engine, const QString& number);
    static std::shared_ptr<Item> item(const QString& code);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db.scalar(sql, binds); }
    // A snapshot of the receipt tables (and the documents), to compare before and after a failure.
    QString dump();

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;

private:
    QByteArray m_previousDataDir;
};
