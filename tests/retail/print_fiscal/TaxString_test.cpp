/*
 * Writes finished documents with raw SQL, loads them through Dt and TransactionsObject, and
 * compares the tax line TaxStringObject makes of each with the exact text expected. The fixture
 * points the data directory at a temporary database and clears the record caches around each test,
 * since records read earlier would otherwise hide the rows just written. The layout comes from the
 * print setup row of the document's code, so it has to be set before the line is asked for. Other
 * tests drive a TaxStringObject directly to pin its start values, rounding and signs.
 */
#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "db/PersistentRecord.h"
#include "records/Dt.h"
#include "records/DtVatAnalysis.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/fiscal/TaxStringObject.h"
#include "transaction/TransactionsObject.h"

#include <gtest/gtest.h>

#include <optional>

// Finished documents of store "S1", register "CR1", device "P1". Codes: RC receipt (tax code 173, sign 1),
// AK its cancellation (opposite, tax code 174, no sign), NS (no tax code, no sign). Customers: C0
// without VAT number, C1 with 987654321. The language is Greek, so the formatter writes "," and the
// line must still carry ".".
class TaxStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTestApplication::ensure();
        // Kept for TearDown: the variable belongs to the whole process, so later tests would
        // otherwise inherit this test's directory.
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        // Follows the change of directory and comes before the first read, so nothing cached from
        // another database answers for this one.
        PersistentRecord::uncacheAllModels();
        Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S1"));
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        // Stops here if the language is not Greek: with a decimal point on the screens as well,
        // the locale checks would pass without proving anything.
        ASSERT_EQ(SettingsBundle::languageSelection(), QStringLiteral("el"));

        db.exec("INSERT INTO document (code, descr, is_opposite, tax_code, tax_sign) VALUES "
                "('RC', 'Receipt', 0, '173', 1), ('AK', 'Cancel', 1, '174', NULL), "
                "('NS', 'Plain', 0, NULL, NULL)");
        db.exec("INSERT INTO customer (code, lname, afm) VALUES ('C0', 'Retail', NULL), ('C1', 'Firm', '987654321'), "
                "('C2', 'Trader', '123456789')");
        // map, doccode, seq, seq_nr, customer, mapcancel
        addDt(1, "RC", "A", 125, "C0");
        // Points at document 1, whose tax code and number come back in the line as #173#125#.
        addDt(2, "AK", "A", 7, "C0", 1);
        addDt(3, "AK", "A", 8, "C0", 99);  // cancels a document that is not here
        addDt(4, "RC", "A", 126, "C0");    // no VAT analysis
        // A null series is stored as NULL, so the code stands alone in the line: RC, not RCA.
        addDt(5, "RC", QString(), 127, "C0");
        addDt(6, "RC", "B", 128, "C1");
        addDt(7, "NS", "A", 3, "C1");
        // Same code, series, number and amounts as document 1, so the two lines differ in the
        // customer's VAT number alone.
        addDt(8, "RC", "A", 125, "C2");
        addVat(1, 24, 10.00, 2.40);
        addVat(1, 13, 2.30, 0.30);
        addVat(2, 24, 10.00, 2.40);
        addVat(2, 13, 2.30, 0.30);
        addVat(8, 24, 10.00, 2.40);
        addVat(8, 13, 2.30, 0.30);
        addVat(3, 24, 10.00, 2.40);
        addVat(5, 6, 5.00, 0.30);   // outside the table: total only
        addVat(5, 0, 3.00, 0.00);
        addVat(6, 24, 10.00, 2.40); // 24 % and 17 % share category 3: their amounts add up
        addVat(6, 17, 20.00, 3.40);
        // Both amounts fall on half a cent and are expected as 1.01 and 0.13. A double holds 1.005
        // slightly low, so plain two-decimal formatting would give 1.00.
        addVat(6, 13, 1.005, 0.125);
        addVat(7, 36, 1.00, 0.36);
        addVat(7, 5, 2.00, 0.10);
    }
    void TearDown() override
    {
        // The caches go before the directory changes back, so no record of this database reaches
        // the next test.
        PersistentRecord::uncacheAllModels();
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }

    // A null seq and an absent mapcancel are both bound as NULL. The rows share device, store,
    // register and date, which leaves map to tell the documents apart.
    void addDt(qint64 map, const char* doccode, const QString& seq, qint64 seqNr, const char* customer,
               std::optional<qint64> mapcancel = std::nullopt)
    {
        db.exec("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, customer, mapcancel, curdate) "
                "VALUES (?, 'P1', 'S1', 'CR1', ?, ?, ?, ?, ?, '2024-03-15 10:42:07.250')",
                {map, QString::fromLatin1(doccode), seq.isNull() ? QVariant() : QVariant(seq), seqNr,
                 QString::fromLatin1(customer), mapcancel ? QVariant(*mapcancel) : QVariant()});
    }
    void addVat(qint64 map, double rate, double net, double vat)
    {
        db.exec("INSERT INTO dt_vat_analysis (map, pda, vat_perc, store, netvalue, vatvalue, totalvalue) "
                "VALUES (?, 'P1', ?, 'S1', ?, ?, ?)",
                {map, rate, net, vat, net + vat});
    }
    // The layout of a code: nullopt removes its setup row.
    void setLayout(const QString& doccode, std::optional<int> layout)
    {
        // Clearing the old row first lets the cases set the same code again and again without
        // leaving two rows behind.
        db.exec("DELETE FROM document_print_setup WHERE doccode = ?", {doccode});
        if (layout)
            db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, type_of_taxstring) "
                    "VALUES ('S1', 'CR1', ?, ?)",
                    {doccode, *layout});
        // The row was changed by SQL, so without this the next case could still get the previous
        // case's layout from the cache.
        DocumentPrintSetup::uncacheClassModelDictionary();
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a method
    // that returns one.
    std::shared_ptr<TransactionsObject> loaded(qint64 map)
    {
        auto dt = Dt::loadWithMapAndPda(map, QStringLiteral("P1"));
        EXPECT_TRUE(dt) << map;
        auto tran = std::make_shared<TransactionsObject>();
        Error error;
        EXPECT_TRUE(tran->loadTransaction(dt, &error)) << error.detail().toStdString();
        return tran;
    }

    TempDatabase db;

private:
    QByteArray m_previousDataDir;
};

TEST_F(TaxStringTest, WritesTheLineOfEachDocumentInItsLayout)
{
    struct Case {
        const char* what;
        qint64 map;
        std::optional<int> layout;
        const char* expected;
    };
    // In layout 2 the amounts after the first 0.00 run net1 to net4, net0, fpa1 to fpa4 and the
    // total. Document 1 has 2.30 at 13 % in net2 and 10.00 at 24 % in net3, with VAT 0.30 and
    // 2.40, so the total is 15.00. In document 6 the total is summed before rounding: the exact
    // amounts give 36.93, while the rounded ones in the line would add up to 36.94.
    const Case cases[] = {
        {"receipt, layout 2", 1, 2,
         "<;;;;173;RCA;125;;0.00;0.00;2.30;10.00;0.00;0.00;0.00;0.30;2.40;0.00;15.00;EUR>"},
        {"receipt, layout 1", 1, 1,
         "<%SL;;;;;;;;173;RCA;125;0.00;2.30;10.00;0.00;0.00;0.00;0.30;2.40;0.00;15.00;EUR>"},
        {"receipt, layout 3", 1, 3,
         "<!173;125;RCA;;;0.00;2.30;10.00;0.00;0.00;0.00;0.30;2.40;0.00;15.00;;0.00;EUR;;>"},
        {"receipt with the customer's VAT number, layout 3", 8, 3,
         "<!173;125;RCA;123456789;;0.00;2.30;10.00;0.00;0.00;0.00;0.30;2.40;0.00;15.00;;0.00;EUR;;>"},
        {"its cancellation: origin code and number, amounts negated", 2, 2,
         "<;;;;174;#173#125#;7;;0.00;0.00;-2.30;-10.00;0.00;0.00;0.00;-0.30;-2.40;0.00;-15.00;EUR>"},
        {"cancellation of a missing document: empty series, sign 1", 3, 2,
         "<;;;;174;###;8;;0.00;0.00;0.00;10.00;0.00;0.00;0.00;0.00;2.40;0.00;12.40;EUR>"},
        {"no VAT analysis: every amount 0.00", 4, 2,
         "<;;;;173;RCA;126;;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;EUR>"},
        {"6 % counts in the total only; 0 % fills net0; no series suffix", 5, 2,
         "<;;;;173;RC;127;;0.00;0.00;0.00;0.00;0.00;3.00;0.00;0.00;0.00;0.00;8.30;EUR>"},
        {"17 % and 24 % add up in category 3; cents rounded; customer VAT number", 6, 2,
         "<;987654321;;;173;RCB;128;;0.00;0.00;1.01;30.00;0.00;0.00;0.00;0.13;5.80;0.00;36.93;EUR>"},
        {"no tax code and no sign: empty code, sign 1, categories 1 and 4", 7, 3,
         "<!;3;NSA;987654321;;2.00;0.00;0.00;1.00;0.00;0.10;0.00;0.00;0.36;3.46;;0.00;EUR;;>"},
        {"layout 0", 1, 0, ""},
        {"layout 4", 1, 4, ""},
        {"no print setup row", 1, std::nullopt, ""},
    };
    // A case names its document but not its code, so all three codes get the same layout and the
    // document finds it whichever code it has.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setLayout(QStringLiteral("RC"), c.layout);
        setLayout(QStringLiteral("AK"), c.layout);
        setLayout(QStringLiteral("NS"), c.layout);
        EXPECT_EQ(TaxStringObject::getTaxStringForTransactionObject(loaded(c.map)), QString::fromLatin1(c.expected));
    }
}

TEST_F(TaxStringTest, ANewObjectAndADocumentWithoutLayoutKeepTheStartValues)
{
    setLayout(QStringLiteral("AK"), 0);
    TaxStringObject object;
    // Document 2 is a cancellation with amounts, yet under layout 0 loading leaves the object as
    // constructed, isCancel included.
    object.loadWithTransactionObject(loaded(2));
    EXPECT_EQ(object.taxType(), 0u);
    EXPECT_FALSE(object.isCancel());
    EXPECT_EQ(object.sign(), 1);
    EXPECT_EQ(object.seq(), QString());
    EXPECT_EQ(object.amount(QStringLiteral("sumValue")), QStringLiteral("0.00"));
    EXPECT_EQ(object.cur(), QStringLiteral("EUR"));
    EXPECT_EQ(object.taxString(), QString());
    EXPECT_EQ(TaxStringObject::getTaxStringForTransactionObject(nullptr), QString());
}

TEST_F(TaxStringTest, FieldsAreWrittenAsTheyStand)
{
    TaxStringObject object;
    // Choosing the layout by hand is enough to get a line; no transaction has to be loaded.
    object.setTaxType(2);
    // Nothing is escaped or trimmed: the semicolon inside this value and the spaces around the 9
    // reach the line unchanged.
    object.setComAfm(QStringLiteral("1;2"));
    object.setCusAfm(QStringLiteral(" 9 "));
    EXPECT_EQ(object.taxString(),
              QStringLiteral("<1;2; 9 ;;;;;;;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;EUR>"));
    // The sign is applied to the amount before it is written, while a missing value stays 0.00
    // without a minus.
    object.setSign(-1);
    EXPECT_EQ(object.getStringFromValue(std::nullopt), QStringLiteral("0.00"));
    EXPECT_EQ(object.getStringFromValue(1234.565), QStringLiteral("-1234.57"));
}

TEST_F(TaxStringTest, AmountsOfOneCategoryAddUpAndAreWrittenInCLocale)
{
    // No totalvalue is set on the row, so sumValue below has to be worked out from net and VAT.
    const auto row = [](double rate, double net, double vat) {
        auto r = DtVatAnalysis::create();
        r->setVat_perc(rate);
        r->setNetvalue(net);
        r->setVatvalue(vat);
        return r;
    };
    TaxStringObject object;
    // 17 % and 24 % both fall in category 3: net 5.00 + 10.00 = 15.00, VAT 0.85 + 2.40 = 3.25,
    // together 18.25.
    const auto values = object.calculateValuesForVatAnalysisArray({row(17, 5.00, 0.85), row(24, 10.00, 2.40)});
    EXPECT_EQ(values.value(QStringLiteral("net3")), QStringLiteral("15.00"));
    EXPECT_EQ(values.value(QStringLiteral("fpa3")), QStringLiteral("3.25"));
    EXPECT_EQ(values.value(QStringLiteral("sumValue")), QStringLiteral("18.25"));
    // A category without rows gets no entry in the result, although the finished line shows 0.00
    // in its place.
    EXPECT_FALSE(values.contains(QStringLiteral("net1")));

    // The screens speak Greek ("1.234,50" there); the tax line does not follow them.
    ASSERT_EQ(SettingsBundle::languageSelection(), QStringLiteral("el"));
    EXPECT_EQ(object.getStringFromValue(1234.5), QStringLiteral("1234.50"));
    // No thousands separator appears either, however large the amount.
    EXPECT_EQ(object.getStringFromValue(1234567.891), QStringLiteral("1234567.89"));
    object.setSign(-1);
    // With the sign this is -0.001, which rounds to zero, and a zero must not keep the minus:
    // 0.00, not -0.00.
    EXPECT_EQ(object.getStringFromValue(0.001), QStringLiteral("0.00"));
    EXPECT_EQ(object.getStringFromValue(0.0), QStringLiteral("0.00"));
}
