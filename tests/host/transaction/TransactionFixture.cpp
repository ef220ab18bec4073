/*
 * Implements the recording document and the database fixture shared by the transaction tests.
 * SetUp builds a fresh database with the tpay table and a small catalogue; newReceipt and add then
 * create a document and its lines through the real transaction code. The overridden hooks write
 * their name to the log, call the base class where it has work to do, and add the payment rows to
 * the records it returns. Payments live in the payments list until those records are saved.
 */
#include "TransactionFixture.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"

// The key is the document (map, pda) plus the payment's line, the same three columns as the
// PRIMARY KEY of tpay in SetUp.
TAMEIO_DEFINE_RECORD(TestPayment, {.table = "tpay", .primaryKey = {"map", "pda", "line"}, .notNull = {"map", "pda", "line"}})

RecordList RecordingTransaction::prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& others)
{
    // Logged before the base call, so that hooks fired inside that call appear after this entry.
    m_log->append(QStringLiteral("prepareFinalization"));
    RecordList out = TransactionsObject::prepareFinalizationWithErrorAndOtherModels(error, others);
    // The base result may already hold a payment, as createOppositeTransactionItems also hands its
    // copies to the base class. Removing it before appending keeps each payment in the list once,
    // after the base records.
    for (const auto& p : payments) {
        out.removeAll(p);
        out.append(p);
    }
    out += extraFinalizationRecords;
    return out;
}

RecordList RecordingTransaction::prepareCancelationForDelete(bool forDelete)
{
    m_log->append(forDelete ? QStringLiteral("prepareCancelationForDelete:YES") : QStringLiteral("prepareCancelationForDelete:NO"));
    RecordList out = TransactionsObject::prepareCancelationForDelete(forDelete);
    // A finalized document that was loaded again has no payments in memory, so they are read from
    // tpay. A list that is already filled is kept, with any unsaved changes.
    if (payments.isEmpty() && isFinalized()) {
        payments = DatabaseConnection::forCurrentThread().queryAs<TestPayment>(
            QStringLiteral("SELECT * FROM tpay WHERE map = ? AND pda = ? ORDER BY line"), {*dt()->map(), dt()->pda()});
    }
    for (const auto& p : payments) {
        // A cancellation keeps the rows and marks them, so they are prepared as updates. For a
        // delete they are handed over unmarked.
        if (!forDelete) {
            p->setCanceled(1);
            p->prepareUpdate();
        }
        out.append(p);
    }
    return out;
}

void RecordingTransaction::createOppositeTransactionItems()
{
    m_log->append(QStringLiteral("createOppositeTransactionItems"));
    const auto origins = getOriginTranObjectsArray();
    // The cast gives null when the origin is of another class, and then no payments are copied,
    // just as when there is no origin.
    auto origin = origins.isEmpty() ? nullptr : std::dynamic_pointer_cast<RecordingTransaction>(origins.first());
    if (!origin)
        return;
    RecordList copies;
    // Only the origin's list in memory is read, not tpay, so an origin with an empty list yields
    // no copies. The copy gets this document's map and pda, and the reversal is carried by sign
    // -1, because the CHECK on tpay refuses a negative value.
    for (const auto& p : origin->payments) {
        auto copy = TestPayment::initWithDefaultValues();
        copy->copyFromModel(*p, {QStringLiteral("map"), QStringLiteral("pda"), QStringLiteral("sign")});
        copy->setMap(dt()->map());
        copy->setPda(dt()->pda());
        copy->setSign(-1);
        payments.append(copy);
        copies.append(copy);
    }
    // The payments list serves this object's own hooks; this call gives the same copies to the
    // base class.
    appendOtherTransactionModels(copies);
}

std::shared_ptr<TestPayment> RecordingTransaction::addPayment(double value)
{
    auto p = TestPayment::initWithDefaultValues();
    p->setMap(dt()->map());
    p->setPda(dt()->pda());
    p->setLine(payments.size() + 1);
    p->setValue(value);
    p->setCanceled(0);
    p->setSign(1);
    payments.append(p);
    return p;
}

void TransactionTest::SetUp()
{
    db = std::make_unique<TempDatabase>();
    db->exec(QStringLiteral("CREATE TABLE tpay (map INTEGER NOT NULL, pda TEXT NOT NULL, line INTEGER NOT NULL, "
                            "value REAL CHECK (value >= 0), canceled INTEGER, sign INTEGER, store TEXT, "
                            "PRIMARY KEY (map, pda, line))"));
    db->exec(QStringLiteral("INSERT INTO store (code, descr, def_customer, document_relative_scenario) "
                            "VALUES ('S1', 'Store', '00001', '')"));
    db->exec(QStringLiteral("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer'), "
                            "('C2', 'Maria', 'Papadopoulou')"));
    db->exec(QStringLiteral("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24), (2, '13%', 13), "
                            "(7, '0%', 0)"));
    db->exec(QStringLiteral("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
                            "('A', 'Olive oil', '1001', 1, 12.40), ('B', 'Bread', '1002', 2, 1.30), "
                            "('C', 'Sweet', '1003', 1, 0.01), ('Z', 'Book', '1004', 7, 5.00), "
                            "('F', 'Free sample', '1005', 1, 0)"));
    db->exec(QStringLiteral("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, "
                            "payway_doctype, handwritten) VALUES "
                            "('RCP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0), ('CRCP', 'Receipt cancellation', 3, 0, 1, 0, 1, 'PR', 0), "
                            "('INV', 'Invoice', 3, 0, 0, 1, 0, 'PS', 0), ('ORD', 'Order', 1, 0, 0, 0, 0, NULL, 0), "
                            "('HW', 'Handwritten receipt', 3, 0, 0, 1, 0, 'PS', 1)"));
    db->exec(QStringLiteral("INSERT INTO document_setup (store, doccode_sales, doccode_invoice, doccode_order) "
                            "VALUES ('S1', 'RCP', 'INV', 'ORD')"));
    // The empty scenario matches the one on store S1. The codes named here must exist among the
    // documents inserted above.
    db->exec(QStringLiteral("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, "
                            "transfer_qty) VALUES ('', 2, 'RCP', 'CRCP', NULL), ('', 0, 'ORD', 'INV', 2)"));
}

std::shared_ptr<RecordingTransaction> TransactionTest::newReceipt(const QString& doccode)
{
    auto tran = std::make_shared<RecordingTransaction>();
    Error error;
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
    // failure the document is still returned and the test goes on.
    EXPECT_TRUE(tran->createTransactionWithDocCode(doccode, &error)) << error.errorMessage().toStdString() << " "
                                                                     << error.detail().toStdString();
    return tran;
}

std::shared_ptr<Pt> TransactionTest::add(TransactionsObject& tran, const QString& code, double qty)
{
    Error error;
    auto line = tran.addItemWithCode(code, qty, &error);
    EXPECT_TRUE(line) << code.toStdString() << ": " << error.messageTranslationKey().toStdString() << " "
                      << error.detail().toStdString();
    return line;
}

qint64 TransactionTest::count(const QString& sql, const QVariantList& binds)
{
    return db->scalar(sql, binds);
}

double TransactionTest::number(const QString& sql, const QVariantList& binds)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    // No row gives 0, so a result of 0 does not prove that a row exists.
    return rows.isEmpty() ? 0 : rows.first().first().toDouble();
}
