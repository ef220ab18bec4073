/*
 * Checks the JSON document that a sale's print job builds for the print server, from seeded
 * database rows to the bytes that are posted. The fixture seeds items, print form and templates,
 * and builds a finished receipt. Tests wrap that sale in a print job or call the static builders
 * and the writer directly, then compare the parsed document or, where escaping matters, its raw
 * text. One test sends the document to a loopback server. Rows changed by SQL must be in place,
 * and cached models dropped, before the sale or job that reads them is made.
 */
#include "../sale/SaleFixture.h"
#include "peers/FakePrintServer.h"
#include "support/GuiTestApplication.h"

#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "records/Justification.h"
#include "records/Company.h"
#include "records/Dt.h"
#include "records/DtVatAnalysis.h"
#include "records/ItemBarcode.h"
#include "records/Pt.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/fiscal/PrintServerJsonWriter.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Receipts RCP print through the print-server form SRVR (layout d_receipt) with templates HDR and FTR,
// tax code 173 and tax-string layout 2. Items CF "Coffee 1/2 kg" 12.40 and BR "Bread" 1.30, at 24 %.
class PrintServerJsonTest : public SaleTest {
protected:
    // The base SetUp runs before the inserts because they need its database, and the updates rely
    // on the RCP rows it has already put there.
    void SetUp() override
    {
        GuiTestApplication::ensure();
        SaleTest::SetUp();
        // The NULLs matter: CF starts without a barcode and BR without a brand, so the tests can
        // tell a filled column from one that is left out.
        db.exec("INSERT INTO item (code, descr, barcode, vat_category, price, brand) VALUES "
                "('CF', 'Coffee 1/2 kg', NULL, 1, 12.40, 'Loumidis'), ('BR', 'Bread', '2002', 1, 1.30, NULL), "
                "('TF', 'Gift box', NULL, 1, 9.99, NULL)");
        db.exec("UPDATE document SET tax_code = '173', tax_sign = 1 WHERE code = 'RCP'");
        db.exec("INSERT INTO print_form (code, descr, datawindow_name, header_code, footer_code) VALUES "
                "('SRVR', 'Server receipt', 'd_receipt', 'HDR', 'FTR')");
        // These values come back in the document: num_of_copy as numOfCopy, and the symbol A both
        // as taxSymbol in the header and glued to the document code in the tax string, giving
        // RCPA.
        db.exec("UPDATE document_print_setup SET print_form = 'SRVR', print_way = 2, type_of_taxstring = 2, "
                "symbol_for_taxstring = 'A', num_of_copy = 2, mydata_service = '' WHERE doccode = 'RCP'");
        db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES "
                "('HDR', 1, '<column table=store; name=storeName>store.descr</column>'), "
                "('HDR', 2, 'No <column table=dt; name=nr>dt.seq_nr</column>'), "
                "('HDR', 3, '<column table=custom; name=title><b>RECEIPT</b></column>'), "
                "('FTR', 1, 'Thank you'), ('FTR', 2, '<tr><td><column name=nr>dt.seq_nr</column></td></tr>')");
        // The print setup was changed by SQL behind the model cache; a copy cached earlier would
        // still carry the old form and print way.
        DocumentPrintSetup::uncacheClassModelDictionary();
    }

    // Builds a finalized sale of 12.40 + 2 x 1.30 = 15.00, paid exactly by one cash row. Notes
    // must be set before finalize, while map and pda are overwritten after it, so that the QR text
    // has fixed values to compare with.
    std::shared_ptr<SalesTransactionObject> coffeeReceipt(const QString& notes = QString())
    {
        auto sale = newSale(QStringLiteral("RCP"));
        add(*sale, QStringLiteral("CF"), 1);
        add(*sale, QStringLiteral("BR"), 2);
        if (!notes.isEmpty())
            sale->dt()->setNotes(notes);
        sale->setCtModelsArray({cashRow(1, 15.00)});
        finalize(*sale);
        sale->dt()->setMap(20240105101530);
        sale->dt()->setPda(QStringLiteral("P01"));
        return sale;
    }
    // A parse error is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The caller then gets an empty object, and its own checks fail as well.
    static QJsonObject parsed(const QByteArray& json)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json.constData();
        return document.object();
    }
};

} // namespace

TEST_F(PrintServerJsonTest, AReceiptCarriesItsLinesTotalsTaxStringAndQrTexts)
{
    auto sale = coffeeReceipt(QStringLiteral("Door 2/B &&& bell"));
    db.exec("INSERT INTO mydata_service (code, url_doc_identification) VALUES ('SRV', 'https://qr.example/v/')");
    auto trace = MyDataDocumentTrace::initWithDefaultValues();
    // The service code links the trace to the row inserted above. The printed invoicingQR is that
    // row's url_doc_identification followed directly by the trace's signature.
    trace->setMydata_service(QStringLiteral("SRV"));
    trace->setStatus(1);
    trace->setSignature(QStringLiteral("SIG"));
    // Map and pda repeat the ones coffeeReceipt gave the sale, so the trace belongs to this very
    // document.
    trace->setMap(20240105101530);
    trace->setPda(QStringLiteral("P01"));
    sale->applyMyDataDocumentTrace(trace);

    // The second argument is the form type: 0 prints the receipt, 1 the change cards and 2 the
    // vouchers.
    PrintTranFormObject job(sale, 0);
    ASSERT_TRUE(job.shouldCreateJson());
    Error error;
    const QByteArray json = job.getJSONDataWithError(&error);
    ASSERT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    // Escaping is checked on the raw text, since a parser turns an escaped and a plain slash into
    // the same string and would hide the difference.
    const QString raw = QString::fromUtf8(json);
    // Column values keep their "/", every other text escapes it; a typed "&&&" is left alone.
    EXPECT_TRUE(raw.contains(QStringLiteral("\"2\":\"Coffee 1/2 kg\""))) << json.constData();
    EXPECT_TRUE(raw.contains(QStringLiteral("\"invoicingQR\":\"https:\\/\\/qr.example\\/v\\/SIG\"")));
    EXPECT_TRUE(raw.contains(QStringLiteral("Door 2\\/B &&& bell")));
    // The document is written on a single line, and line breaks inside values would appear as
    // escapes.
    EXPECT_FALSE(raw.contains(QLatin1Char('\n')));

    const QJsonObject doc = parsed(json);
    EXPECT_EQ(doc.value("datawindow.name").toString(), QStringLiteral("d_receipt"));
    EXPECT_EQ(doc.value("numOfCopy").toInt(), 2);
    EXPECT_EQ(doc.value("exportPdf").toInt(), 0);
    EXPECT_EQ(doc.value("decimal_separator").toString(), QString(GlobalFormatters::decimalFormatter().decimalSeparator()));
    EXPECT_EQ(doc.value("pda").toString(), QStringLiteral("P01"));
    const QJsonArray rows = doc.value("rows").toArray();
    // A receipt is one row holding all its lines as items, unlike change cards, which get a row
    // each.
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject header = rows[0].toObject().value("header").toObject();
    const QJsonObject footer = rows[0].toObject().value("footer").toObject();
    const QJsonArray items = rows[0].toObject().value("detail").toObject().value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    const QJsonObject coffee = items[0].toObject();
    // Expected amounts go through the same formatter as the document, so the test holds whatever
    // decimal separator is in force.
    const auto dec = [](double v) { return GlobalFormatters::decimalFormatter().stringFromNumber(v); };
    // Item columns are keyed by number: 1 is the item code, 2 its description, 3 the quantity, 5
    // the VAT percentage and 11 the brand. Quantity and percentage print without decimals, as 1
    // and 24.
    EXPECT_EQ(coffee.value("1").toString(), QStringLiteral("CF"));
    EXPECT_EQ(coffee.value("3").toString(), QStringLiteral("1"));
    EXPECT_EQ(coffee.value("4").toString(), dec(12.40));
    EXPECT_EQ(coffee.value("5").toString(), QStringLiteral("24"));
    EXPECT_EQ(coffee.value("11").toString(), QStringLiteral("Loumidis"));
    // A column with nothing to print is left out altogether, not written as an empty string.
    for (const char* absent : {"6", "7", "15"})
        EXPECT_FALSE(coffee.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(items[1].toObject().value("3").toString(), QStringLiteral("2"));
    EXPECT_FALSE(items[1].toObject().contains("11"));

    EXPECT_EQ(header.value("dt.seq_nr").toString(), QString::number(*sale->dt()->seq_nr()));
    // The map is expected as a JSON string: QJsonValue::toString returns an empty string for a
    // number, so a numeric map would fail here.
    EXPECT_EQ(header.value("dt.map").toString(), QStringLiteral("20240105101530"));
    EXPECT_EQ(header.value("store.descr").toString(), QStringLiteral("Store"));
    // The names storeName, nr and title come from the HDR template and stand beside the fixed keys
    // such as store.descr, which hold the same data.
    EXPECT_EQ(header.value("storeName").toString(), QStringLiteral("Store"));
    EXPECT_EQ(header.value("nr").toString(), QString::number(*sale->dt()->seq_nr()));
    EXPECT_EQ(header.value("title").toString(), QStringLiteral("RECEIPT"));
    EXPECT_EQ(header.value("taxSymbol").toString(), QStringLiteral("A"));
    EXPECT_EQ(header.value("customer.lname").toString(), QStringLiteral("Customer"));

    EXPECT_EQ(footer.value("nr").toString(), QString::number(*sale->dt()->seq_nr()));
    EXPECT_EQ(footer.value("qrCodeReceipt").toString(), QStringLiteral("RECEIPT_QR|map:20240105101530|pda:P01"));
    // Net and VAT are worked out per line: 12.40 / 1.24 = 10.00 with 2.40 VAT, and 2.60 / 1.24 =
    // 2.10 with 0.50 VAT. That gives 12.10, 2.90 and the total 15.00. The amounts here are
    // literals with a dot, as this string does not follow the formatter's separator.
    EXPECT_EQ(footer.value("taxString").toString(),
              QStringLiteral("<;;;;173;RCPA;%1;;0.00;0.00;0.00;12.10;0.00;0.00;0.00;0.00;2.90;0.00;15.00;EUR>")
                  .arg(*sale->dt()->seq_nr()));
    // Quantities are added over the lines, 1 + 2 = 3, not counted as lines.
    EXPECT_EQ(footer.value("totalQty").toString(), QStringLiteral("3"));
    EXPECT_EQ(footer.value("totalLineValue").toString(), dec(15.00));
    EXPECT_EQ(footer.value("dt.notes").toString(), QStringLiteral("Door 2/B &&& bell"));
    // Both items are in VAT category 1, so their amounts merge into one entry.
    const QJsonArray vat = footer.value("vatAnalysis").toArray();
    ASSERT_EQ(vat.size(), 1);
    EXPECT_EQ(vat[0].toObject().value("dt_vat_analysis.vat_perc").toString(), QStringLiteral("24"));
    EXPECT_EQ(vat[0].toObject().value("dt_vat_analysis.vatvalue").toString(), dec(2.90));
    const QJsonArray payway = footer.value("payway").toArray();
    ASSERT_EQ(payway.size(), 1);
    EXPECT_EQ(payway[0].toObject().value("ct.payway").toString(), QStringLiteral("CASH"));
    EXPECT_EQ(payway[0].toObject().value("paywayValue").toString(), dec(15.00));
    EXPECT_FALSE(footer.contains("taxFreeAmount"));

    // Kept until the selection changes.
    EXPECT_EQ(job.getJSONDataWithError(&error), json);
    EXPECT_FALSE(footer.contains("justificationDescr"));

    // The header's justification prints as its text; a code without its record prints nothing.
    db.exec("INSERT INTO justification (code, descr) VALUES ('DMG', 'Damaged box')");
    // Dropped after the insert so that the lookup by code reads the new row and not an earlier
    // cached state.
    Justification::uncacheClassModelDictionary();
    for (const auto& [code, text] : {std::pair{QStringLiteral("DMG"), QStringLiteral("Damaged box")},
                                     std::pair{QStringLiteral("ZZZ"), QString()}}) {
        sale->dt()->setJustification(code);
        // Each code needs a new job, because a job keeps the JSON it has built and would hand back
        // the footer made before the justification changed.
        PrintTranFormObject justified(sale, 0);
        const QJsonObject justifiedFooter = parsed(justified.getJSONDataWithError(&error))
                                                .value("rows").toArray()[0].toObject().value("footer").toObject();
        EXPECT_EQ(justifiedFooter.value("justificationDescr").toString(), text) << code.toStdString();
        EXPECT_EQ(justifiedFooter.contains("justificationDescr"), !text.isEmpty()) << code.toStdString();
    }
}

// The receipt QR needs a non-zero map, a pda and form type 0. Each of the first three checks
// breaks just one of these conditions and expects an empty string.
TEST_F(PrintServerJsonTest, WithoutMapOrPdaThereIsNoReceiptQrAndCardsGiveOneRowEach)
{
    auto sale = coffeeReceipt();
    sale->dt()->setMap(0);
    const auto lines = sale->ptModelsArray();
    // The job is filled in by hand, so one object can be altered between calls without the caching
    // that PrintTranFormObject adds.
    PrintTranFormMethods::JsonJob job{sale, 0, PrintForm::cachedPrintFormForCode(QStringLiteral("SRVR")), {},
                                      RecordList(lines.cbegin(), lines.cend())};
    EXPECT_EQ(PrintTranFormMethods::createReceiptQrCodeStringForJob(job), QString());
    sale->dt()->setMap(5);
    sale->dt()->setPda(QString());
    EXPECT_EQ(PrintTranFormMethods::createReceiptQrCodeStringForJob(job), QString());
    sale->dt()->setPda(QStringLiteral("P01"));
    // Map and pda are both valid again at this point, so only the form type can suppress the QR
    // text.
    job.formType = 1;
    EXPECT_EQ(PrintTranFormMethods::createReceiptQrCodeStringForJob(job), QString());

    // Three change cards: three rows, the same header and footer, one item each.
    job.selectedItems = {sale->ptModelsArray()[0], sale->ptModelsArray()[1], sale->ptModelsArray()[0]};
    Error error;
    const QJsonObject doc = parsed(PrintTranFormMethods::getJSONDataForJob(job, &error));
    const QJsonArray rows = doc.value("rows").toArray();
    ASSERT_EQ(rows.size(), 3);
    for (const auto& row : rows) {
        EXPECT_EQ(row.toObject().value("header"), rows[0].toObject().value("header"));
        EXPECT_EQ(row.toObject().value("footer"), rows[0].toObject().value("footer"));
        EXPECT_EQ(row.toObject().value("detail").toObject().value("items").toArray().size(), 1);
        EXPECT_FALSE(row.toObject().value("footer").toObject().contains("qrCodeReceipt"));
        // Besides the QR text, a change card also lacks the customer's name that the receipt
        // header carries.
        EXPECT_FALSE(row.toObject().value("header").toObject().contains("customer.lname"));
    }
    EXPECT_EQ(rows[1].toObject().value("detail").toObject().value("items").toArray()[0].toObject().value("2").toString(),
              QStringLiteral("Bread"));
}

TEST_F(PrintServerJsonTest, ListsTextsAndSpacesAreWrittenAsTheServerReadsThem)
{
    // Gift cards: an empty service prints a rule, a long one is cut to 17; a non-card gives {}.
    const QVariantList cards = PrintTranFormMethods::createGiftcardsArrayOfDictionariesFromArray(
        {QVariantMap{{"code1", "G1"}, {"serviceDescr", ""}, {"value", 20.0}},
         QVariantMap{{"code1", "G2"}, {"serviceDescr", "ABCDEFGHIJKLMNOPQRST"}}, TemplateModel()});
    // The entry that is not a card keeps its place as an empty map, so the result has as many
    // elements as the input.
    ASSERT_EQ(cards.size(), 3);
    // The 20 letters A to T are cut after the 17th, which is Q.
    EXPECT_EQ(cards[1].toMap().value("giftcardtran.serviceDescr").toString(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_TRUE(cards[2].toMap().isEmpty());
    // Checked after writing, to show that the blanks around the dashes reach the output.
    const QString written = QString::fromUtf8(PrintServerJsonWriter::write(cards[0]));
    EXPECT_TRUE(written.contains(QStringLiteral("\"giftcardtran.serviceDescr\":\" ------- \""))) << written.toStdString();

    struct Case {
        QString in;
        QString out;
    };
    // Spaces are removed in groups of three, and what remains of a run is its length modulo 3: 3
    // and 6 spaces vanish, 4 and 7 leave one, and 2 are too few to be touched.
    for (const Case& c : {Case{"a   b", "ab"}, Case{"a    b", "a b"}, Case{"a      b", "ab"}, Case{"a       b", "a b"},
                          Case{"  ", "  "}}) {
        EXPECT_EQ(PrintServerJsonWriter::removeTripleSpaces(c.in), c.out) << c.in.toStdString();
    }
    // Greek and emoji as UTF-8, control characters escaped, quotes and backslashes too.
    const QByteArray json = PrintServerJsonWriter::write(
        QVariantMap{{"t", QStringLiteral("\u039a\u03b1\u03bb\u03ae \U0001F600 \"q\" \\ \x01")},
                    {"p", PrintServerJsonWriter::plain("1/2")}, {"n", 20240105101530LL}});
    // Keys come out as n, p, t because QVariantMap keeps them sorted, whatever the order they were
    // given in. The 14-digit number must be written in full, without an exponent, and the text
    // marked plain keeps its slash.
    EXPECT_EQ(json, QByteArray("{\"n\":20240105101530,\"p\":\"1/2\",\"t\":\"")
                        + QStringLiteral("\u039a\u03b1\u03bb\u03ae \U0001F600 \\\"q\\\" \\\\ \\u0001").toUtf8() + "\"}");
    EXPECT_EQ(parsed(json).value("t").toString(), QStringLiteral("\u039a\u03b1\u03bb\u03ae \U0001F600 \"q\" \\ \x01"));
}

TEST_F(PrintServerJsonTest, TaxFreeBandsAreFoundForSumsRoundedToCents)
{
    // The bands leave a gap between 9.99 and 10. Added as doubles, 8.06 + 1.93 can land a hair off
    // 9.99, and an amount in the gap would match no band, hence the rounding to cents first.
    db.exec("INSERT INTO tax_free_values (vat_pcnt, from_value, to_value, return_vat_value) VALUES "
            "(24, 0, 9.99, 1.25), (24, 10, 50, 3.00)");
    auto sale = newSale(QStringLiteral("RCP"));
    add(*sale, QStringLiteral("TF"), 1); // 8.06 net + 1.93 VAT
    sale->setCtModelsArray({cashRow(1, 9.99)});
    finalize(*sale);
    ASSERT_EQ(sale->vatAnalysisArray().size(), 1);
    EXPECT_DOUBLE_EQ(*sale->vatAnalysisArray()[0]->netvalue(), 8.06);
    // The rounded sum of 9.99 still belongs to the first band, upper limit included, so the refund
    // is 1.25 and not 3.00.
    EXPECT_DOUBLE_EQ(PrintTranFormMethods::taxFreeAmount(*sale), 1.25);
    PrintTranFormObject job(sale, 0);
    Error error;
    EXPECT_EQ(parsed(job.getJSONDataWithError(&error))["rows"][0]["footer"]["taxFreeAmount"].toString(),
              GlobalFormatters::decimalFormatter().stringFromNumber(1.25));
}

TEST_F(PrintServerJsonTest, TheJobPostsItsDocumentToThePrintServer)
{
    FakePrintServer server;
    ASSERT_TRUE(server.start());
    // The printer has to be registered before the job is made. It is active and lists the form
    // SRVR, the one that the RCP setup prints with, and so the job selects it.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", server.url()}, {"printerName", "Counter"}, {"displayName", "(WEB) Counter"},
                     {"origin", 1}, {"active", true}, {"printForms", QVariantList{"SRVR"}}}}));
    auto sale = coffeeReceipt();
    PrintTranFormObject job(sale, 0);
    // Stops the test here if another printer was chosen, before anything is sent.
    ASSERT_EQ(job.selectedPrinterURL().toString(), server.url());
    job.printFromVC(nullptr);
    // Printing finishes asynchronously, so this keeps the event loop running until the status
    // changes or the wait runs out.
    QTRY_COMPARE(job.printingStatus(), qint64(PrintTranFormObject::Printed));
    ASSERT_EQ(server.bodies().size(), 1);
    Error error;
    // The posted body must match the job's own JSON byte for byte.
    EXPECT_EQ(server.bodies().first(), job.getJSONDataWithError(&error));
    // The server is given printerName, not the displayName with its prefix.
    EXPECT_EQ(parsed(server.bodies().first()).value("printerName").toString(), QStringLiteral("Counter"));
    // For a look at what the server gets: TAMEIO_SHOT_DIR=/some/folder keeps the document there.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SHOT_DIR"); !dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/print_server_receipt.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(server.bodies().first());
    }

    // No selection: error 202 and nothing sent.
    job.applySelectedItems({});
    job.getJSONDataWithError(&error);
    EXPECT_EQ(error.code(), 202);
}

TEST_F(PrintServerJsonTest, TheHolderMakesThreeJobsAndCompletesMissingBarcodesInOneQuery)
{
    auto sale = coffeeReceipt();
    PrintTranFormMethods holder(sale);
    EXPECT_EQ(holder.receiptPrintFormObject()->formType(), 0u);
    EXPECT_EQ(holder.changeCardPrintFormObject()->formType(), 1u);
    EXPECT_EQ(holder.voucherPrintFormObject()->formType(), 2u);
    // For this plain sale only the receipt job has something to print, though the holder creates
    // all three jobs.
    EXPECT_TRUE(holder.receiptPrintFormObject()->shouldPrintData());
    EXPECT_FALSE(holder.changeCardPrintFormObject()->shouldPrintData());
    EXPECT_FALSE(holder.voucherPrintFormObject()->shouldPrintData());
    EXPECT_EQ(holder.tranObject(), sale);

    // Set only now, after the sale was built, so the barcode has to come from the item table when
    // the lines are completed.
    db.exec("UPDATE item SET barcode = '5201' WHERE code = 'CF'");
    auto a = Pt::create();
    a->setItem(QStringLiteral("CF"));
    auto b = Pt::create();
    b->setItem(QStringLiteral("CF"));
    auto c = Pt::create();
    c->setItem(QStringLiteral("BR"));
    // BR has barcode 2002 in the table, so this shows that a line's own barcode is never
    // overwritten by the item's.
    c->setItem_barcode(QStringLiteral("own"));
    auto d = Pt::create();
    d->setItem(QStringLiteral("TF")); // no barcode anywhere
    PrintTranFormMethods::applyItemBarcodeToPtModelsArray({a, b, c, d});
    EXPECT_EQ(a->getItemBarcode(), QStringLiteral("5201"));
    EXPECT_EQ(b->getItemBarcode(), QStringLiteral("5201"));
    EXPECT_EQ(c->getItemBarcode(), QStringLiteral("own"));
    EXPECT_EQ(d->getItemBarcode(), QString());
    EXPECT_TRUE(a->isNew()); // in memory only

    // A repeated code gives one entry, and the code with quotes is matched as a plain value, finds
    // no item and adds none.
    EXPECT_EQ(ItemBarcode::fetchBarcodesDictionaryForItems({"CF", "CF", "BR", "x' OR '1'='1"}),
              (QHash<QString, QString>{{"CF", "5201"}, {"BR", "2002"}}));
    EXPECT_TRUE(ItemBarcode::fetchBarcodesDictionaryForItems({}).isEmpty());

    std::weak_ptr<SalesTransactionObject> weak = sale;
    // Drops the test's own reference. If the holder or one of its jobs owned the sale, tranObject
    // would still return it.
    sale.reset();
    EXPECT_EQ(holder.tranObject(), nullptr); // the holder does not keep the document alive
}

TEST_F(PrintServerJsonTest, TheCompanyPrintsItsAddressAndFreeTextsInTheHeader)
{
    db.exec("INSERT INTO doy (code, descr) VALUES ('1159', 'FAE Athens')");
    db.exec("INSERT INTO company (code, descr, address, zip, city, afm, doy, freetext1, freetext3) VALUES "
            "('CO1', 'Demo', 'Ermou 25', '10563', 'Athens', '099999914', '1159', 'Open 8-21', 'Thank you')");
    db.exec("UPDATE store SET company = 'CO1' WHERE code = 'S1'");
    // Store and company were changed by SQL, so cached copies must go before the company is looked
    // up and the sale built.
    PersistentRecord::uncacheAllModels();
    const auto company = Company::cachedCompanyForCode(QStringLiteral("CO1"));
    ASSERT_TRUE(company);
    EXPECT_EQ(company->getFullAddress(), QStringLiteral("Ermou 25, 10563 Athens"));
    // The second free text is NULL and is skipped when joining, without leaving an empty line
    // between the others.
    EXPECT_EQ(company->getCombinedFreeTexts(), QStringLiteral("Open 8-21\nThank you"));
    auto sale = coffeeReceipt();
    PrintTranFormObject job(sale, 0);
    Error error;
    const QJsonObject header = parsed(job.getJSONDataWithError(&error))["rows"][0]["header"].toObject();
    EXPECT_EQ(header.value("company.afm").toString(), QStringLiteral("099999914"));
    // The company row holds only the code 1159; the text printed is looked up in the doy table.
    EXPECT_EQ(header.value("company.doyDescr").toString(), QStringLiteral("FAE Athens"));
    EXPECT_EQ(header.value("company.freetext3").toString(), QStringLiteral("Thank you"));
    // The NULL text has no key at all, as with empty item columns.
    EXPECT_FALSE(header.contains("company.freetext2"));
}
