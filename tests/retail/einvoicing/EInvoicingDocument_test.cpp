/*
 * Builds the JSON that a sale is sent to the e-invoicing service with, and checks it field by
 * field against sales made by the fixture. Each test shapes the sale through the document code,
 * the customer and the rows in the database, then passes it to EInvoicingMethods and reads either
 * the JSON or the Error. A refusal shows as empty bytes with the error set. Records are cached, so
 * a test that changes rows with SQL must clear the model cache before it makes its sale.
 */
#include "EInvoicingFixture.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingObjects.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Looked up on each call rather than held, so a build after uncacheAllModels() does not go on
// using a service object from before it.
std::shared_ptr<MyDataService> service()
{
    return MyDataService::cachedMyDataService(QStringLiteral("SRV"));
}

QByteArray build(SalesTransactionObject& sale, Error* error)
{
    return EInvoicingMethods::buildJsonDataForTransactionObject(sale, service(), error);
}

} // namespace

TEST_F(EInvoicingTest, CaseARetailReceiptWritesTheWholeDocument)
{
    // The figures tie together: 2 x 6.20 = 12.40 is 10.00 net plus 2.40 VAT, 2.26 is 2.00 plus
    // 0.26, and 12.40 + 2.26 gives the 14.66 paid.
    auto sale = caseASale();
    Error error;
    const QByteArray json = build(*sale, &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();

    const QJsonObject expected = parse(R"({
      "iaprSignPolicy": "STRICT", "currencyCode": "EUR",
      "invoiceType": "Retail receipt", "invoiceTypeCode": "11.1",
      "documentType": "Retail receipt", "documentTypeCode": "ALP",
      "series": "00102ALPA", "number": "125", "dateIssued": "2024-03-15T10:42:07.250", "isDelayedCode": 0,
      "issuer": {"registeredName": "DEMO RETAIL S.A.", "vat": "EL123456789", "address": {"countryCode": "GR"},
                 "branch": "Athens store", "branchCode": 3, "posId": "02",
                 "branchAddress": {"country": "Ελλάδα", "countryCode": "GR", "region": "Syntagma",
                                   "city": "Athens", "street": "Ermou 25"}},
      "distributionDetails": {"internalDocumentId": "240315104207250|PDA01"},
      "paymentDetails": {"paymentMethods": [{"PaymentMethodTypeCode": 3, "PaymentMethodType": "Cash",
                                             "amount": "14.66"}]},
      "details": [
        {"lineNo": 1, "code": "X", "descriptions": ["Olive oil"], "quantity": 2, "unitPrice": "6.20",
         "netTotal": "10.00", "vatTotal": "2.40", "vatCategory": "VAT 24%", "vatCategoryCode": 1,
         "measurementUnitCode": 1},
        {"lineNo": 2, "code": "Y", "descriptions": ["Bread"], "quantity": 1, "unitPrice": "2.26",
         "netTotal": "2.00", "vatTotal": "0.26", "vatCategory": "VAT 13%", "vatCategoryCode": 2,
         "measurementUnitCode": 1}],
      "summaries": {"totalNetAmount": "12.00", "totalVATAmount": "2.66", "totalGrossValue": "14.66"}
    })");
    // Guards the comparison below: a slip in the literal that left it empty could otherwise match
    // output that is empty too.
    ASSERT_FALSE(expected.isEmpty());
    // Whole objects are compared, so key order does not matter but an extra key fails, for example
    // a counterParty on this sale without a customer.
    EXPECT_EQ(parse(json), expected) << json.toStdString();
}

TEST_F(EInvoicingTest, CaseBServiceReceiptWithCustomerAfterARefusal)
{
    // Two payments of code 01 stand on either side of one of code 10, so equal methods have to be
    // summed even when they are not adjacent: 3.33 + 1.67 = 5.00, and with 9.66 that makes 14.66.
    auto sale = finishedSale(QStringLiteral("ALP2"), {{QStringLiteral("X"), 2}, {QStringLiteral("Y"), 1}},
                             {{QStringLiteral("01"), 3.33}, {QStringLiteral("10"), 9.66}, {QStringLiteral("01"), 1.67}},
                             QStringLiteral("C1"));
    // Must come before the build: with the trace at status 0 the document is expected to carry
    // isDelayedCode 2, where case A carries 0.
    sale->myDataDocumentTrace()->setStatus(0);
    Error error;
    const QJsonObject doc = parse(build(*sale, &error));
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    EXPECT_EQ(doc.value("isDelayedCode").toInt(), 2);
    EXPECT_EQ(doc.value("counterParty").toObject(),
              parse(R"({"registeredName": "Maria Konstantinou", "vat": "EL987654321",
                        "address": {"countryCode": "GR", "city": "Thessaloniki", "postal": "54622"}})"));
    // Keyed by type code, a later entry replaces an earlier one. Had the two 01 payments stayed
    // separate, code 3 would show 3.33 or 1.67 instead of 5.00.
    QMap<int, QString> amounts;
    for (const QJsonValue& m : doc.value("paymentDetails").toObject().value("paymentMethods").toArray())
        amounts.insert(m.toObject().value("PaymentMethodTypeCode").toInt(), m.toObject().value("amount").toString());
    EXPECT_EQ(amounts, (QMap<int, QString>{{3, "5.00"}, {7, "9.66"}}));
    // The same items carry measurementUnitCode 1 under ALP in case A; under ALP2 the key must be
    // left out, not merely empty.
    for (const QJsonValue& line : doc.value("details").toArray())
        EXPECT_FALSE(line.toObject().contains("measurementUnitCode"));
}

TEST_F(EInvoicingTest, NumbersStayJsonIntegersAndAmountsNeverShowMinusZero)
{
    auto credit = creditNoteOfCaseA();
    Error error;
    const QByteArray json = build(*credit, &error);
    ASSERT_FALSE(error) << error.errorMessage().toStdString();
    // Checked in the raw bytes, since a mark written in exponent form would parse back to the same
    // number and pass the check on the parsed array.
    EXPECT_TRUE(json.contains("400001234567890")) << json.toStdString();
    EXPECT_FALSE(json.contains("e+")) << json.toStdString();
    EXPECT_EQ(parse(json).value("correlatedInvoices").toArray(), QJsonArray{qint64(400001234567890LL)});
    EXPECT_EQ(parse(json).value("paymentDetails").toObject().value("paymentMethods").toArray(), QJsonArray());

    // Tiny negatives must lose their sign after rounding, while -2.5 keeps it. 1.005 is stored as
    // a double slightly below that value, so plain rounding to two decimals would give 1.00, not
    // the 1.01 wanted here.
    for (const auto& [value, text] : QList<std::pair<double, QString>>{
             {-0.001, "0.00"}, {-0.0, "0.00"}, {1234567.891, "1234567.89"}, {1.005, "1.01"}, {-2.5, "-2.50"}})
        EXPECT_EQ(EInvoicingMethods::decimalText(value), text) << value;
}

TEST_F(EInvoicingTest, CheckNamesTheFirstMissingPropertyAsTheCodeAndCustomerRequire)
{
    struct Case {
        const char* doccode;
        const char* customerSql; // applied to customer C1 before the sale
        QList<std::pair<QString, double>> lines;
        const char* missing;     // nullptr: passes
    };
    // What is required depends on the document code: TPY passes without city and zip but not
    // without a VAT number, ALP2 needs the zip, and a measure code that is no number stops ALP but
    // not TIM.
    const QList<Case> cases = {
        {"TPY", "UPDATE customer SET city = NULL, zip = NULL WHERE code = 'C1'", {{"X", 1}}, nullptr},
        {"TPY", "UPDATE customer SET afm = '' WHERE code = 'C1'", {{"X", 1}}, "counterPartyVat"},
        {"ALP2", "UPDATE customer SET zip = '' WHERE code = 'C1'", {{"X", 1}}, "counterPartyPostal"},
        {"TIM", "", {{"X", 1}}, nullptr},
        {"PIS", "", {{"X", 1}}, nullptr},
        {"ALP", "", {{"W", 1}}, "vatCategory"},
        {"NOMY", "", {{"X", 1}}, "documentType"},
        {"ALP", "UPDATE measure SET mydata_code = 'pieces'", {{"X", 1}}, "measurementUnitCode"},
        {"TIM", "UPDATE measure SET mydata_code = 'pieces'", {{"X", 1}}, nullptr},
    };
    // The category exists but has no mydata_descr, which is what makes item W fail on vatCategory.
    db.exec("INSERT INTO vat_category (code, descr, vat_perc, mydata_descr) VALUES (3, '6%', 6, NULL)");
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, measure, price) VALUES "
            "('W', 'Book', '1004', 3, 'TEM', 10.60)");
    qint64 map = 240315104300000LL;
    for (const Case& c : cases) {
        // Cases share one customer and one measure, so both are put back first; otherwise the
        // emptied afm of the second case would still be there in the third.
        db.exec("UPDATE customer SET afm = '987654321', city = 'Thessaloniki', zip = '54622' WHERE code = 'C1'");
        db.exec("UPDATE measure SET mydata_code = '1'");
        if (*c.customerSql)
            db.exec(QString::fromLatin1(c.customerSql));
        // Needed after the SQL and before the sale is made, or cached records could still show the
        // values of the previous case.
        PersistentRecord::uncacheAllModels();
        const QString customer = QString::fromLatin1(c.doccode).startsWith("ALP2") || QString::fromLatin1(c.doccode) == "TPY"
                || QString::fromLatin1(c.doccode) == "PIS"
            ? QStringLiteral("C1")
            : QString();
        // The map is raised before use, so each case has a document of its own, the first being
        // 240315104300001.
        auto sale = finishedSale(QString::fromLatin1(c.doccode), c.lines, {{QStringLiteral("01"), 1.0}}, customer, ++map);
        Error error;
        const QByteArray json = build(*sale, &error);
        if (!c.missing) {
            EXPECT_FALSE(error) << c.doccode << " " << c.customerSql << ": " << error.errorMessage().toStdString();
            EXPECT_FALSE(json.isEmpty());
        } else {
            EXPECT_TRUE(json.isEmpty()) << c.doccode << " " << c.missing;
            EXPECT_EQ(error.code(), -2);
            EXPECT_EQ(error.domain(), MyDataDocumentTraceErrorDomain);
            // Only the ending is compared: the property name stands in brackets on the message's
            // last line, whatever the text before it says.
            EXPECT_TRUE(error.errorMessage().endsWith(QStringLiteral("\n(%1)").arg(QLatin1String(c.missing))))
                << c.doccode << ": " << error.errorMessage().toStdString();
        }
    }
}

TEST_F(EInvoicingTest, CounterPartyOnlyWhenTheCodeSendsTheCustomer)
{
    // NULL and 0 both leave the customer out; 7 shows that a value other than 1 and 2 sends it as
    // well.
    for (const auto& [info, present] : QList<std::pair<QVariant, bool>>{
             {QVariant(), false}, {0, false}, {1, true}, {2, true}, {7, true}}) {
        db.exec("UPDATE document SET mydata_cust_info = ? WHERE code = 'ALP'", {info});
        PersistentRecord::uncacheAllModels();
        // The map differs per round: 1 gives 240315104400001, and NULL, whose toInt() is 0, gets
        // 50 added so that it does not share a map with the value 0.
        auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                                 QStringLiteral("C1"), 240315104400000LL + info.toInt() + (info.isNull() ? 50 : 0));
        Error error;
        const QJsonObject doc = parse(build(*sale, &error));
        ASSERT_FALSE(error) << error.errorMessage().toStdString();
        EXPECT_EQ(doc.contains("counterParty"), present) << info.toString().toStdString();
    }
}

// A credit note names the invoices it corrects; while their links or marks cannot be read it is not built
// for sending (it would go naming none) and the refusal says why; the traces stay as they were.
TEST_F(EInvoicingTest, ACreditNoteIsNotBuiltWhileTheInvoicesItCorrectsCannotBeRead)
{
    // Made before any read is refused, so the refusals below meet the build and not the
    // preparation of the sale.
    auto credit = creditNoteOfCaseA();
    // Row count, sum of statuses and rows with the corrected invoice's mark together reveal an
    // added, changed or lost trace. IFNULL turns the sum over no rows into 0.
    const auto traces = [&] {
        return QList<qint64>{count("SELECT COUNT(*) FROM mydata_document_trace"),
                             count("SELECT IFNULL(SUM(status), 0) FROM mydata_document_trace"),
                             count("SELECT COUNT(*) FROM mydata_document_trace WHERE mark = '400001234567890'")};
    };
    const auto before = traces();
    // The first fragment stops the read of the links to the corrected invoices, the second the
    // read of their marks.
    for (const char* fragment : {"FROM dt_relative", "FROM mydata_document_trace"}) {
        SCOPED_TRACE(fragment);
        RefusedReads::refuse(QString::fromLatin1(fragment), -1);
        Error error;
        const QByteArray json = build(*credit, &error);
        // The count is taken before clear(), and the refusal is lifted before traces() runs, since
        // its own queries contain the second fragment.
        const int refused = RefusedReads::refusedCount();
        RefusedReads::clear();
        EXPECT_GE(refused, 1) << "the read was reached";
        EXPECT_TRUE(json.isEmpty()) << json.toStdString();
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageCorrelatedInvoicesUnread"));
        EXPECT_EQ(error.errorMessage(), Language::translate(QStringLiteral("alertMessageCorrelatedInvoicesUnread")));
        EXPECT_EQ(traces(), before);
    }
    // The same sale object builds once reads work again, so an earlier refusal leaves nothing
    // behind in it that blocks a later try.
    Error error;
    EXPECT_TRUE(build(*credit, &error).contains("400001234567890")) << error.errorMessage().toStdString();
}
