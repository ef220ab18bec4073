/*
 * Sets up a separate database for each goods receipt test, filled with one store, its register,
 * items, documents and receipt policies, and offers helpers that build receipts and turn results
 * into comparable text. The data directory is switched before anything else is prepared, the rows
 * follow, and the cash session is applied last because it is read from one of them. Receipt lines
 * are inserted with SQL and not through the engine, so a test controls exactly what a load will
 * find. Tear-down drops the session and the globals and restores the environment.
 */
#include "GoodsReceiptFixture.h"

#include "support/CoreTestApplication.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Item.h"
#include "retail/shared/PosTranMaster.h"

#include <QSignalSpy>

void GoodsReceiptTest::SetUp()
{
    CoreTestApplication::ensure();
    // The variable belongs to the whole process, so its old value is kept and put back in
    // TearDown.
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    // These settings are static and outlive a test, so they are reset before the new globals are
    // installed.
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    GlobalsDelegateObject::applyLastSalesmanCode(QString());
    globals = std::make_unique<GlobalsRetail>();
    // Only a raw pointer is handed over. The fixture stays the owner and keeps the object until
    // TearDown.
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());

    db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario, receipt_policy_scenario) "
            "VALUES ('S1', 'Store', '00001', '', 'SC')");
    db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer'), "
            "('SUPP1', 'Olive', 'Growers')");
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    // The descriptions matter as well as the codes, since the filter tests search for parts of
    // them such as "bre" and "oli".
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
            "('A', 'Olive oil', '1001', 1, 10), ('B', 'Bread', '1002', 1, 2.5), ('C', 'Cheese', '1003', 1, 7), "
            "('D', 'Dates', '1004', 1, 4), ('E', 'Eggs', '1005', 1, 3)");
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten) VALUES ('GRN', 'Goods received', 1, 0, 0, 0, 1, NULL, 0), "
            "('GDF', 'Receipt difference', 1, 0, 0, 0, 1, NULL, 0), ('SUP', 'Supplier delivery', 1, 0, 0, 0, 1, NULL, 0)");
    db.exec("INSERT INTO document_lang_descr (code, language, descr) VALUES ('SUP', 'el', 'Δελτίο προμηθευτή')");
    db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
    // The stored value is the last number used: the first goods received document gets 21 and the
    // first difference document 51.
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GRN', 20), ('S1', 'CR1', 'GDF', 50)");
    db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
            "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)");
    db.exec("INSERT INTO receipt_policy_scenario (code, descr, policies) VALUES ('SC', 'Main', 'DOCS,FREE,MERGE,NODIF')");
    // DOCS is the one policy that names source documents. MERGE and NODIF name no difference
    // document, and MERGE alone has a merge quantity other than 0.
    db.exec("INSERT INTO receipt_policy (code, descr, type, documents, doc_receipt, doc_difference, merge_qty) VALUES "
            "('DOCS', 'From documents', 1, 'SUP', 'GRN', 'GDF', 0), ('FREE', 'Free', 2, NULL, 'GRN', 'GDF', 0), "
            "('MERGE', 'Merged', 2, NULL, 'GRN', NULL, 2), ('NODIF', 'No difference', 2, NULL, 'GRN', NULL, 0)");
    // This has to follow the inserts, because the session is loaded from the pos_tran_master row
    // added above.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
}

void GoodsReceiptTest::TearDown()
{
    GlobalsRetail::applyPosTranMaster(nullptr);
    globals.reset();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    // An unset variable and an empty one both read as empty here, so either case ends with the
    // variable unset.
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}

// The header is saved through its record class, while boxes and lines go straight into their
// tables. No scan logic runs, so quantities, boxes and document links can be combined freely, even
// with a box number that has no box row.
std::shared_ptr<ReceiptTranMaster> GoodsReceiptTest::makeReceipt(const QString& policy, const QStringList& boxes,
                                                                 const std::vector<Line>& expected,
                                                                 const std::vector<Line>& scanned)
{
    auto header = ReceiptTranMaster::initWithDefaultValues();
    header->setReceipt_policy(policy);
    Error error;
    // A fatal assertion cannot be used here, as it returns without a value and this function has a
    // result.
    EXPECT_TRUE(header->save(&error)) << error.detail().toStdString();
    const QVariantList key = {*header->map(), header->pda()};
    for (const QString& b : boxes)
        db.exec("INSERT INTO receipt_tran_box (map, pda, box_number) VALUES (?, ?, ?)", key + QVariantList{b});
    qint64 line = 0;
    // Lines are numbered from 1 in the order given. A document number of 0 stores NULL in both
    // link columns. A null box name becomes NULL too, but "" is empty without being null and is
    // stored as an empty string.
    for (const Line& l : expected)
        db.exec("INSERT INTO receipt_tran_detail (map, pda, line, doc_map, doc_pda, box_number, item, qty) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                key + QVariantList{++line, l.docMap ? QVariant(l.docMap) : QVariant(),
                                   l.docMap ? QVariant("BO") : QVariant(), l.box.isNull() ? QVariant() : QVariant(l.box),
                                   l.item, l.qty});
    // Scanned lines have their own table and so start at 1 again.
    line = 0;
    for (const Line& l : scanned)
        db.exec("INSERT INTO receipt_tran_detail2 (map, pda, line, box_number, item, qty) VALUES (?, ?, ?, ?, ?, ?)",
                key + QVariantList{++line, l.box.isNull() ? QVariant() : QVariant(l.box), l.item, l.qty});
    return header;
}

// Code, till and customer are fixed, so tests vary only what tells source documents apart. The
// document number should match that of the expected lines meant to belong to it.
void GoodsReceiptTest::addSourceDocument(const ReceiptTranMaster& header, qint64 line, qint64 docMap,
                                         const QString& tradecode, qint64 seqNr, const QString& insdate)
{
    db.exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr, "
            "doc_tradecode, doc_customer, synchronized) VALUES (?, ?, ?, 'SUP', ?, 'BO', ?, ?, ?, 'SUPP1', 0)",
            {*header.map(), header.pda(), line, docMap, insdate, seqNr, tradecode});
}

// Starts a load and runs the event loop until it ends, for at most ten seconds. The spy exists
// before the start so the signal cannot be missed. A failed assertion leaves only this helper, and
// the calling test goes on.
void GoodsReceiptTest::load(ReceiptTranDetailMethods& engine, const std::shared_ptr<ReceiptTranMaster>& header)
{
    QSignalSpy finished(&engine, &ReceiptTranDetailMethods::loadingFinished);
    engine.loadWithReceiptTranMaster(header);
    ASSERT_TRUE(engine.isLoading());
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_FALSE(engine.isLoading());
}

// Writes each row as "A 10/8/-2": expected, scanned, difference. The given order is kept, so
// comparisons check the sorting too.
QStringList GoodsReceiptTest::rows(const ReceiptTranDetailObjects& objects)
{
    QStringList out;
    for (const auto& o : objects)
        out << QStringLiteral("%1 %2/%3/%4").arg(o->item()).arg(o->docQty()).arg(o->scanQty()).arg(o->diffQty());
    return out;
}

QStringList GoodsReceiptTest::boxNumbers(const ReceiptTranBoxes& boxes)
{
    QStringList out;
    for (const auto& b : boxes)
        out << b->box_number();
    return out;
}

// Returns the engine's own box object, pseudo boxes included, or null when the number is not in
// its list.
ReceiptTranBoxPtr GoodsReceiptTest::box(ReceiptTranDetailMethods& engine, const QString& number)
{
    for (const auto& b : engine.tranBoxesArray()) {
        if (b->box_number() == number)
            return b;
    }
    return nullptr;
}

std::shared_ptr<Item> GoodsReceiptTest::item(const QString& code)
{
    return Item::fetchItemWithCode(code);
}

// Takes a text picture of the receipt tables, documents and sequences so that two moments can be
// compared with one string. The queries are sorted to keep equal contents equal, and the separator
// after each shows where one table ends. Document lines are only counted, so a changed quantity
// there would not show, and NULL looks the same as empty text.
QString GoodsReceiptTest::dump()
{
    QStringList out;
    auto& conn = DatabaseConnection::forCurrentThread();
    for (const QString& sql :
         {QStringLiteral("SELECT map, pda, is_closed, map_receipt, map_difference, finishdate FROM receipt_tran_master ORDER BY map"),
          QStringLiteral("SELECT line, box_number, item, qty FROM receipt_tran_detail ORDER BY map, line"),
          QStringLiteral("SELECT line, box_number, item, qty FROM receipt_tran_detail2 ORDER BY map, line"),
          QStringLiteral("SELECT box_number FROM receipt_tran_box ORDER BY box_number"),
          QStringLiteral("SELECT line, doccode FROM receipt_tran_doc ORDER BY line"),
          QStringLiteral("SELECT map, doccode, status FROM dt ORDER BY map"), QStringLiteral("SELECT count(*) FROM pt"),
          QStringLiteral("SELECT seq_nr FROM document_sequence ORDER BY doccode")}) {
        for (const Row& r : conn.query(sql)) {
            QStringList values;
            for (const QVariant& v : r)
                values << v.toString();
            out << values.join(QLatin1Char('|'));
        }
        out << QStringLiteral("--");
    }
    return out.join(QLatin1Char('\n'));
}
