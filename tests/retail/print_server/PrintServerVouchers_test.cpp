/*
 * Checks how vouchers and gift cards reach the print server's JSON. Vouchers print through a job
 * of form type 2, one row each, while redeemed vouchers and issued cards are lists in the footer
 * of an ordinary receipt. Tests seed their setup by SQL, drop the cached models, build and
 * finalize a sale, and then read the job's JSON. The last one reads the body that a loopback
 * server received. A voucher added by SQL after the sale is finalized is seen only once the
 * transaction is loaded again.
 */
#include "../sale/SaleFixture.h"
#include "peers/FakePrintServer.h"
#include "support/GuiTestApplication.h"

#include "core/GlobalFormatters.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Vouchers print through the server form VCHS with the message VM of the store's scenario VS; receipts RCP
// and gift-card issues GCI through SRVR. The back office issued voucher V-1 (5.00, valid this year).
class PrintServerVouchersTest : public SaleTest {
protected:
    // The base SetUp comes first because it creates the database and the store and RCP rows that
    // are updated here.
    void SetUp() override
    {
        GuiTestApplication::ensure();
        SaleTest::SetUp();
        db.exec("INSERT INTO print_form (code, descr, datawindow_name) VALUES ('VCHS', 'Voucher', 'd_voucher'), "
                "('SRVR', 'Receipt', 'd_receipt')");
        db.exec("INSERT INTO voucher_message (code, descr) VALUES ('VM', '<p>Valid 1/2 year</p>')");
        // The scenario issues a voucher worth 3 on a sale that reaches the minimum of 5. The first
        // test relies on this, as its sale adds no voucher itself.
        db.exec("INSERT INTO voucher_scenario (code, descr, voucher_message, print_form_voucher, auto_create_code, "
                "issue_min_value, issue_value, valid_days) VALUES ('VS', 'Vouchers', 'VM', 'VCHS', 1, 5, 3, 30)");
        db.exec("UPDATE store SET voucher_scenario = 'VS'");
        db.exec("UPDATE document_print_setup SET print_form = 'SRVR', print_way = 2, mydata_service = '' "
                "WHERE doccode = 'RCP'");
        // The redeem period runs from yesterday to 30 days ahead, relative to the current date, so
        // V-1 can be redeemed on whatever day the tests run.
        const QDate today = QDate::currentDate();
        db.exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, fdate_redeem, tdate_redeem, "
                "sign) VALUES (1, 'BO', 1, 'V-1', 1, 5.00, ?, ?, 1)",
                {today.addDays(-1).toString(Qt::ISODate), today.addDays(30).toString(Qt::ISODate)});
        // Must follow the last update: the store's scenario and the print setup would otherwise be
        // read from stale cached models.
        PersistentRecord::uncacheAllModels();
    }

    static QJsonObject parsed(const QByteArray& json)
    {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
        return object;
    }
    // Formats expected amounts as the document does, so the checks do not depend on the decimal
    // separator.
    static QString dec(double v) { return GlobalFormatters::decimalFormatter().stringFromNumber(v); }
};

} // namespace

TEST_F(PrintServerVouchersTest, EachVoucherIsARowWithItsCodeValueDatesAndTheStoreMessage)
{
    auto sale = newSale();
    add(*sale, "A", 2);
    finalize(*sale);
    // Finalizing has given the document its map, which ties the next voucher to this sale.
    const qint64 map = *sale->dt()->map();
    // A percentage voucher, 10 with type_of_calc 2, stands next to the amount voucher issued by
    // the scenario. Its code holds a slash to test how column values are written.
    db.exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, pcnt_value, fdate_redeem, tdate_redeem, "
            "sign) VALUES (?, 'PDA1', 2, 'P/2', 2, 10, '2026-01-01', '2026-06-30', 1)",
            {map});
    // Loaded afresh from the database, since the sale in memory does not know the voucher just
    // inserted by SQL.
    auto shown = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(shown->loadTransaction(Dt::loadWithMapAndPda(map, "PDA1")));
    PrintTranFormObject job(shown, 2);
    ASSERT_TRUE(job.shouldCreateJson());
    Error error;
    const QByteArray json = job.getJSONDataWithError(&error);
    ASSERT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    const QString raw = QString::fromUtf8(json);
    // The message is a plain value (its "/" escaped), the typed code a column value (kept plain).
    EXPECT_TRUE(raw.contains(QStringLiteral("\"voucherMessage\":\"Valid 1\\/2 year\""))) << json.constData();
    EXPECT_TRUE(raw.contains(QStringLiteral("\"50\":\"P/2\"")));
    // The receipt QR belongs to form type 0 and must not appear on vouchers.
    EXPECT_FALSE(raw.contains(QStringLiteral("qrCodeReceipt")));
    EXPECT_FALSE(raw.contains(QStringLiteral("\"55\"")));

    const QJsonArray rows = parsed(json).value("rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject issued = rows[0].toObject().value("detail").toObject().value("items").toArray()[0].toObject();
    // The scenario creates codes automatically, and the code is derived from the document's pda
    // and map, so the test can compute the same one.
    EXPECT_EQ(issued.value("50").toString(), VoucherTran::issuedCodeForDocument(QStringLiteral("PDA1"), map));
    EXPECT_EQ(issued.value("51").toString(), dec(3));
    // Column 51 holds an amount and 52 a percentage. A voucher has one or the other, and the
    // unused column is left out.
    EXPECT_FALSE(issued.contains("52"));
    // Column 53 is the start of the redeem period, which for an issued voucher is the day the
    // document was entered; 54 is its end.
    EXPECT_EQ(issued.value("53").toString(), sale->dt()->insdate().date().toString(Qt::ISODate));
    const QJsonObject percent = rows[1].toObject().value("detail").toObject().value("items").toArray()[0].toObject();
    EXPECT_EQ(percent.value("52").toString(), QStringLiteral("10"));
    EXPECT_EQ(percent.value("54").toString(), QStringLiteral("2026-06-30"));
    EXPECT_FALSE(percent.contains("51"));
    EXPECT_EQ(rows[0].toObject().value("footer"), rows[1].toObject().value("footer"));
}

TEST_F(PrintServerVouchersTest, AReceiptListsTheVouchersItRedeemed)
{
    auto sale = newSale();
    add(*sale, "A", 1);
    Error error;
    // Redeeming has to happen before finalize, so that the voucher is stored with the sale.
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1", &error)) << error.messageTranslationKey().toStdString();
    finalize(*sale);
    PrintTranFormObject job(sale, 0);
    const QJsonObject footer = parsed(job.getJSONDataWithError(&error))
                                   .value("rows").toArray()[0].toObject().value("footer").toObject();
    const QJsonArray redeemed = footer.value("redeemVoucherTran").toArray();
    ASSERT_EQ(redeemed.size(), 1);
    EXPECT_EQ(redeemed[0].toObject().value("voucher_tran.code2").toString(), QStringLiteral("V-1"));
    EXPECT_EQ(redeemed[0].toObject().value("voucher_tran.value").toString(), dec(5));
    // A list with no entries is omitted from the footer, not written as an empty array.
    EXPECT_FALSE(footer.contains("giftcards"));

    // A sale that redeemed none has no list.
    auto plain = newSale();
    add(*plain, "B", 1);
    finalize(*plain);
    PrintTranFormObject other(plain, 0);
    // Searching the raw text shows that the key is missing everywhere in the document, not just in
    // the footer.
    EXPECT_FALSE(QString::fromUtf8(other.getJSONDataWithError(&error)).contains("redeemVoucherTran"));
}

TEST_F(PrintServerVouchersTest, AGiftCardReceiptListsItsCards)
{
    // Issuing cards needs the whole chain set up: the document GCI, its entry in document_setup, a
    // scenario on the store, a number sequence, and a print setup that leads to SRVR.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0)");
    db.exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI'");
    db.exec("INSERT INTO giftcard_scenario (code, descr) VALUES ('GC1', 'Cards')");
    db.exec("UPDATE store SET giftcard_scenario = 'GC1'");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GCI', 1)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, print_way) VALUES "
            "('S1', 'CR1', 'GCI', 'SRVR', 2)");
    // Dropped again because the rows above were added after the fixture's own reset.
    PersistentRecord::uncacheAllModels();
    auto doc = newSale("GCI");
    Error error;
    ASSERT_TRUE(doc->addGiftcardWithCodeAndValue("9000000000018", 25.0, &error))
        << error.messageTranslationKey().toStdString();
    ASSERT_TRUE(doc->addGiftcardWithCodeAndValue("9000000000025", 10.0, &error));
    // Only the second card gets a service, so the first one shows what prints when there is none.
    doc->giftCardTranArray().last()->setService("Birthday wrapping service");
    // Cards are issued only against their whole value.
    ASSERT_TRUE(doc->applyCtModelsWithError({cashRow(1, doc->totalPayValue())}, &error)) << error.detail().toStdString();
    finalize(*doc);

    PrintTranFormObject job(doc, 0);
    // For a gift-card document the job's items are the cards themselves.
    ASSERT_EQ(job.itemsArray().size(), 2);
    const QByteArray json = job.getJSONDataWithError(&error);
    ASSERT_TRUE(error.isNull());
    const QJsonObject row = parsed(json).value("rows").toArray()[0].toObject();
    const QJsonArray cards = row.value("footer").toObject().value("giftcards").toArray();
    ASSERT_EQ(cards.size(), 2);
    const QJsonObject first = cards[0].toObject();
    EXPECT_EQ(first.value("giftcardtran.code1").toString(), QStringLiteral("9000000000018"));
    EXPECT_EQ(first.value("giftcardtran.value").toString(), dec(25));
    EXPECT_FALSE(first.value("giftcardtran.typeDescr").toString().isEmpty());
    EXPECT_EQ(first.value("giftcardtran.serviceDescr").toString(), QStringLiteral(" ------- "));
    // The text is cut to 17 characters: Birthday (8), a space and wrapping (8) just fit, and the
    // rest is dropped.
    EXPECT_EQ(cards[1].toObject().value("giftcardtran.serviceDescr").toString(), QStringLiteral("Birthday wrapping"));
    // The total quantity counts the cards.
    EXPECT_EQ(row.value("footer").toObject().value("totalQty").toString(), QStringLiteral("2"));
    // The cards appear only in the footer list, so the detail part carries no items.
    EXPECT_FALSE(row.value("detail").toObject().contains("items"));
}

// A gift-card receipt sent to the stores' print server names each card's service by the synchronised
// service's description (its code when the till has no record of it): the JSON the loopback server received.
TEST_F(PrintServerVouchersTest, AGiftCardRowNamesItsServiceByItsRecordOnThePrintServer)
{
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
            "handwritten) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0)");
    db.exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI'");
    db.exec("INSERT INTO giftcard_scenario (code, descr) VALUES ('GC1', 'Cards')");
    db.exec("UPDATE store SET giftcard_scenario = 'GC1'");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GCI', 1)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, print_way) VALUES "
            "('S1', 'CR1', 'GCI', 'SRVR', 2)");
    // Only WRAP gets a record. NOREC, used for the second card, stays unknown and so shows the
    // fallback to the code.
    db.exec("INSERT INTO service (code, descr) VALUES ('WRAP', 'Τύλιγμα δώρου')");
    PersistentRecord::uncacheAllModels();
    FakePrintServer server;
    ASSERT_TRUE(server.start());
    // Registered before the job is made, with SRVR among its forms, so that the job picks this
    // printer.
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", server.url()}, {"printerName", "Counter"}, {"displayName", "(WEB) Counter"},
                     {"origin", 1}, {"active", true}, {"printForms", QVariantList{"SRVR"}}}}));
    auto doc = newSale("GCI");
    Error error;
    ASSERT_TRUE(doc->addGiftcardWithCodeAndValue("9000000000018", 25.0, &error))
        << error.messageTranslationKey().toStdString();
    ASSERT_TRUE(doc->addGiftcardWithCodeAndValue("9000000000025", 10.0, &error));
    doc->giftCardTranArray().first()->setService("WRAP");
    doc->giftCardTranArray().last()->setService("NOREC");
    // Cards are issued only against their whole value.
    ASSERT_TRUE(doc->applyCtModelsWithError({cashRow(1, doc->totalPayValue())}, &error)) << error.detail().toStdString();
    finalize(*doc);

    PrintTranFormObject job(doc, 0);
    ASSERT_EQ(job.selectedPrinterURL().toString(), server.url());
    job.printFromVC(nullptr);
    // The post is asynchronous; waiting this way keeps the event loop running so that the reply
    // can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.printingStatus() == qint64(PrintTranFormObject::Printed); }, QtWaitsForGtest::kDefaultWaitMs));
    ASSERT_EQ(server.bodies().size(), 1);
    // Reads the body the server received, not the job's own copy, which also shows that the Greek
    // text survives the transfer.
    const QJsonArray cards =
        parsed(server.bodies().first()).value("rows").toArray()[0].toObject().value("footer").toObject().value("giftcards").toArray();
    ASSERT_EQ(cards.size(), 2);
    // The description has 13 characters, below the limit of 17, so it prints uncut.
    EXPECT_EQ(cards[0].toObject().value("giftcardtran.serviceDescr").toString(), QStringLiteral("Τύλιγμα δώρου"));
    EXPECT_EQ(cards[1].toObject().value("giftcardtran.serviceDescr").toString(), QStringLiteral("NOREC"));
}
