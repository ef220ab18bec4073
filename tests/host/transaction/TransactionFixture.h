#pragma once

#include "support/TempDatabase.h"

#include "db/PersistentRecord.h"
#include "transaction/TransactionsObject.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

// A payment row of the tests' own table `tpay`; its CHECK (value >= 0) lets a test make a save fail
// inside SQLite itself.
class TestPayment : public PersistentRecord {
    TAMEIO_RECORD(TestPayment)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_NUMBER(value, setValue)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_INT(sign, setSign)
};

// A document object that writes down every hook it receives and keeps payment rows the way a retail
// document does: saved with the document, marked cancelled by a cancellation, copied by the opposite
// document.
class RecordingTransaction : public TransactionsObject {
public:
    explicit RecordingTransaction(std::shared_ptr<QStringList> log = std::make_shared<QStringList>())
        : m_log(std::move(log))
    {
    }

    QStringList& log() { return *m_log; }
    QList<std::shared_ptr<TestPayment>> payments;
    // Answered by the finalisation hook in addition to the payments.
    RecordList extraFinalizationRecords;

    std::shared_ptr<TransactionsObject> newTransactionObject() const override
    {
        return std::make_shared<RecordingTransaction>(m_log);
    }
    void didApplyTransaction() override { m_log->append(QStringLiteral("didApplyTransaction")); }
    void didCreateNewTransaction() override { m_log->append(QStringLiteral("didCreateNewTransaction")); }
    void willLoadRestoredTransaction() override { m_log->append(QStringLiteral("willLoadRestoredTransaction")); }
    void doccodeDidChangedFrom(const QString& old) override { m_log->append(QStringLiteral("doccodeDidChangedFrom:") + old); }
    void didTransactionModifiedForColumnWithOldValue(const QString& column, const QVariant&) override
    {
        m_log->append(QStringLiteral("didTransactionModifiedForColumn:") + column);
    }
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& others) override;
    RecordList prepareCancelationForDelete(bool forDelete) override;
    void createOppositeTransactionItems() override;
    void didFinalizeTransaction() override { m_log->append(QStringLiteral("didFinalizeTransaction")); }

    // A payment row of this document.
    std::shared_ptr<TestPayment> addPayment(double value);

private:
    std::shared_ptr<QStringList> m_log;
};

// A fresh database with a small catalogue and the document codes the tests use:
// RCP receipt (paid, cancelled by CRCP), INV invoice, ORD order (transformed into INV), HW handwritten.
// Items: "A" 12.40 at 24 % (barcode 1001), "B" 1.30 at 13 % (1002), "C" 0.01 at 24 % (1003),
// "Z" 5.00 at 0 % (1004), "F" 0.00 at 24 % (1005).
class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A new receipt in the temporary tables, failing the test when it cannot be made.
    std::shared_ptr<RecordingTransaction> newReceipt(const QString& doccode = QStringLiteral("RCP"));
    std::shared_ptr<Pt> add(TransactionsObject& tran, const QString& code, double qty = 1);
    qint64 count(const QString& sql, const QVariantList& binds = {});
    double number(const QString& sql, const QVariantList& binds = {});

    std::unique_ptr<TempDatabase> db;
};
