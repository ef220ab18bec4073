/*
 * Builds the world the e-invoicing tests run in: a database with one store, its register, items,
 * documents and payment ways, and a running fake provider whose addresses are written into the
 * service row. SetUp starts the provider before it fills the tables, and TearDown undoes the
 * settings that outlive a test. The helpers then make finished sales through the real sales
 * object, or write a trace row directly, and read traces back from the database.
 */
#include "EInvoicingFixture.h"

#include "support/CoreTestApplication.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QJsonDocument>

void EInvoicingTest::SetUp()
{
    CoreTestApplication::ensure();
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    // Points the data directory at this test's own database folder. The former value is kept for
    // TearDown, as the environment is shared by the whole process.
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("001"));
    // Half of the key of every trace: the tests look documents up by map together with PDA01.
    Globals::sharedSingletonInstance().setPda(QStringLiteral("PDA01"));
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("02"));
    GlobalsDelegateObject::applyLastSalesmanCode(QString());
    globals = std::make_unique<GlobalsRetail>();
    // The delegate gets a plain pointer; the object stays owned by the fixture's globals member.
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
    // Has to run before the mydata_service row is written below, which asks the provider for its
    // URLs. If it can't start, SetUp ends here.
    ASSERT_TRUE(provider.start());
    provider.setExpectedApiKey(QStringLiteral("secret"));

    db.exec("INSERT INTO country (code, descr, alpha2) VALUES ('GR', 'Ελλάδα', 'GR')");
    db.exec("INSERT INTO company (code, descr, mydata_official_descr, country) VALUES "
            "('CO1', 'Demo', 'DEMO RETAIL S.A.', 'GR')");
    db.exec("INSERT INTO store (code, descr, company, address, city, district, mydata_code, def_customer, "
            "document_relative_scenario) VALUES ('001', 'Athens store', 'CO1', 'Ermou 25', 'Athens', 'Syntagma', "
            "'3', '00001', '')");
    // The store's default customer, without a VAT number; C1 below is the one that has one.
    db.exec("INSERT INTO customer (code, fname, lname, country) VALUES ('00001', '', 'Retail customer', 'GR')");
    db.exec("INSERT INTO customer (code, fname, lname, afm, city, zip, country) VALUES "
            "('C1', 'Maria', 'Konstantinou', '987654321', 'Thessaloniki', '54622', 'GR')");
    db.exec("INSERT INTO vat_category (code, descr, vat_perc, mydata_descr) VALUES "
            "(1, '24%', 24, 'VAT 24%'), (2, '13%', 13, 'VAT 13%')");
    db.exec("INSERT INTO measure (code, descr, mydata_code) VALUES ('TEM', 'Pieces', '1')");
    // Z points to VAT category 9, which has no row above, so a sale of Z meets a missing category.
    // X and Y use the two that exist.
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, measure, price) VALUES "
            "('X', 'Olive oil', '1001', 1, 'TEM', 6.20), ('Y', 'Bread', '1002', 2, 'TEM', 2.26), "
            "('Z', 'Mystery', '1003', 9, 'TEM', 5.00)");
    // The documents differ in their mydata codes and in mydata_cust_info, which takes the values
    // 0, 1 and 2. NOMY has no mydata codes at all, for the case of an unmapped document.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten, mydata_code, mydata_descr, mydata_type_code, mydata_cust_info, mydata_cancel_doc_success) "
            "VALUES ('ALP', 'Receipt', 3, 0, 0, 1, 0, 'SC', 0, '11.1', 'Retail receipt', 'ALP', 0, 0), "
            "('ALP2', 'Receipt', 3, 0, 0, 1, 0, 'SC', 0, '11.2', 'Service receipt', 'ALP2', 2, 0), "
            "('TPY', 'Invoice', 3, 0, 0, 1, 0, 'SC', 0, '1.1', 'Sales invoice', 'TPY', 1, 0), "
            "('PIS', 'Credit', 3, 0, 0, 1, 0, 'SC', 0, '5.1', 'Credit invoice', 'PIS', 1, 0), "
            "('TIM', 'Services', 3, 0, 0, 1, 0, 'SC', 0, '2.1', 'Service invoice', 'TIM', 0, 0), "
            "('NOMY', 'Unmapped', 3, 0, 0, 1, 0, 'SC', 0, NULL, NULL, NULL, 0, 0)");
    // Our payment codes and the platform's are different: 01 is sent as 3 and 10 as 7.
    db.exec("INSERT INTO payway (code, descr, type, mydata_code, mydata_descr) VALUES "
            "('01', 'Cash', 1, '3', 'Cash'), ('10', 'Card', 2, '7', 'POS / e-POS')");
    db.exec("INSERT INTO payway_doctype (code, descr, sign, payway, payways_allowed) VALUES "
            "('SC', 'Sale payment', 1, '01', '01,10')");
    db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES "
            "('001', '02', 'Register', 'A', 1)");
    // Each document code needs a number sequence for this store and register, and a print setup
    // row that ties it to the SRV service. A code added to the document table must be added here
    // too.
    for (const char* code : {"ALP", "ALP2", "TPY", "PIS", "TIM", "NOMY"}) {
        db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('001', '02', ?, 124)",
                {QString::fromLatin1(code)});
        db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, mydata_service) VALUES "
                "('001', '02', ?, 'SRV')",
                {QString::fromLatin1(code)});
    }
    // The key must equal the one the provider was told to expect above, or its answers become
    // refusals. The URLs are bound as parameters because they are known only at run time.
    db.exec("INSERT INTO mydata_service (code, descr, apikey, vatnumber, url_rest_api, url_doc_identification, "
            "debug_mode) VALUES ('SRV', 'Provider', 'secret', '123456789', ?, ?, 0)",
            {provider.invoicesUrl(), provider.docUrl()});
}

void EInvoicingTest::TearDown()
{
    // A time-out written by one test would otherwise shorten the waits of the next.
    SettingsBundle::removeSettingsValueForKey(EInvoicingMethods::TimeoutKey);
    globals.reset();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    Globals::sharedSingletonInstance().setPda(QStringLiteral("PDA1"));
    // qgetenv returns an empty array for an unset variable, so empty is restored as unset.
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}

QDateTime EInvoicingTest::caseADate()
{
    // The same moment as the map 240315104207250 used in the tests: 24-03-15, 10:42:07.250.
    return QDateTime(QDate(2024, 3, 15), QTime(10, 42, 7, 250));
}

// Takes a sale through all its steps: create, add lines, apply payments, finalise. The payments
// must cover the lines. Failures are reported by EXPECT, so the caller gets a sale object back in
// any case, possibly an unfinished one.
std::shared_ptr<SalesTransactionObject> EInvoicingTest::finishedSale(const QString& doccode,
                                                                     const QList<std::pair<QString, double>>& lines,
                                                                     const QList<Payment>& payments,
                                                                     const QString& customer, qint64 map,
                                                                     const QDateTime& date)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    const bool created = customer.isEmpty()
        ? sale->createTransactionWithDocCode(doccode, &error)
        : sale->createTransactionWithDocCodeForCustomerCode(doccode, customer, &error);
    EXPECT_TRUE(created) << error.errorMessage().toStdString();
    // Without a created transaction the steps below have nothing to work on; the failure is
    // already recorded.
    if (!created)
        return sale;
    // Fixed before finalising, because that step writes the trace under this map and the tests
    // look for it there.
    sale->dt()->setMap(map);
    sale->dt()->setCurdate(date);
    for (const auto& [item, qty] : lines)
        EXPECT_TRUE(sale->addItemWithCode(item, qty, &error)) << item.toStdString() << error.detail().toStdString();
    QList<std::shared_ptr<Ct>> rows;
    qint64 line = 0;
    for (const Payment& p : payments) {
        auto row = Ct::initWithDefaultValues();
        // Payment lines count from 1, so two payments with the same payway remain separate rows.
        row->setLine(++line);
        row->setPayway(p.payway);
        row->setPayway_doctype(QStringLiteral("SC"));
        row->setSign(1);
        row->setValue(p.value);
        row->setCustomer(sale->dt()->customer());
        rows.append(row);
    }
    // Payments go in before finalising, which closes the document.
    EXPECT_TRUE(sale->applyCtModelsWithError(rows, &error)) << error.detail().toStdString();
    EXPECT_TRUE(sale->finalizeTransactionWithError(&error))
        << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
    return sale;
}

// Two X at 6.20 and one Y at 2.26 make 14.66, paid by two cash rows of 10.00 and 4.66.
std::shared_ptr<SalesTransactionObject> EInvoicingTest::caseASale(const QString& doccode)
{
    return finishedSale(doccode, {{QStringLiteral("X"), 2}, {QStringLiteral("Y"), 1}},
                        {{QStringLiteral("01"), 10.00}, {QStringLiteral("01"), 4.66}});
}

std::shared_ptr<MyDataDocumentTrace> EInvoicingTest::storedTrace(const SalesTransactionObject& sale)
{
    // Drops the cached traces first, so the result is what the database holds and not an object a
    // test has just changed.
    PersistentRecord::uncacheClassModelDictionary(MyDataDocumentTrace::staticRecordClass());
    return MyDataDocumentTrace::initWithMapAndPda(sale.dt()->map(), sale.dt()->pda()).value();
}

// Writes an unsent trace without a sale behind it, so that status, series and date can be chosen
// freely. The JSON holds just a few fields, with the map as its number; an existing row with the
// same key is replaced.
std::shared_ptr<MyDataDocumentTrace> EInvoicingTest::unsentTrace(qint64 map, qint64 status, const QString& series,
                                                                 const QString& curdate)
{
    const QJsonObject document{{QStringLiteral("series"), series},
                               {QStringLiteral("number"), QString::number(map)},
                               {QStringLiteral("isDelayedCode"), 0},
                               {QStringLiteral("dateIssued"), QStringLiteral("2024-03-15T10:42:07.250")},
                               {QStringLiteral("issuer"), QJsonObject{{QStringLiteral("vat"), QStringLiteral("EL123456789")}}}};
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, send_data, canceled, curdate) "
            "VALUES (?, 'PDA01', 'SRV', ?, ?, 0, ?)",
            {map, status, QString::fromUtf8(QJsonDocument(document).toJson()), curdate});
    return MyDataDocumentTrace::initWithMapAndPda(map, QStringLiteral("PDA01")).value();
}

QJsonObject EInvoicingTest::parse(const QByteArray& json)
{
    // Text that is not JSON, or not an object, gives an empty object, so a test then fails on the
    // missing value instead of crashing.
    return QJsonDocument::fromJson(json).object();
}
