/*
 * Checks the lookups of print setups, print forms and tax-free bands against rows inserted by each
 * test. The cached lookups are changed behind their back, by deleting or adding rows after a first
 * read, to show that hits and misses are both remembered. Other tests fix the result order, the
 * filtering by store and register, and the edges of the amount ranges.
 */
#include "PrintFixture.h"

#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/TaxFreeValues.h"

#include "core/Globals.h"

namespace {

// Marks a record without a setup as "<empty>", so that one list comparison covers both the order
// and the misses.
QStringList doccodesOf(const QList<std::shared_ptr<DocumentPrintSetup>>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << (s->isSetup() ? s->doccode() : QStringLiteral("<empty>"));
    return out;
}

} // namespace

TEST_F(PrintTest, SetupLookupKeepsCachedThenReadThenEmptyOrderAndReadsACodeOnce)
{
    addSetup("ALP", "RCP79");
    addSetup("TPY", "INVA4");
    addSetup("PEP", "RCP79", {}, "CR2"); // another register's row never counts
    // Puts TPY in the cache ahead of the list lookup; without this the test could not tell cached
    // codes from freshly read ones.
    ASSERT_TRUE(DocumentPrintSetup::cachedDocumentPrintSetupForDoccode("TPY")->isSetup());

    const auto list = DocumentPrintSetup::cachedDocumentPrintSetupArrayForDoccodes({"PEP", "TPY", "ALP"});
    // The request order was PEP, TPY, ALP. TPY comes first as already cached, ALP follows as read
    // now, and PEP ends as an empty record because its only row belongs to CR2.
    EXPECT_EQ(doccodesOf(list), QStringList({"TPY", "ALP", "<empty>"}));

    // Once looked up, the database is not read again: rows deleted now are still answered from the cache.
    db.exec("DELETE FROM document_print_setup");
    // PEP now has a row for CR1, yet the remembered miss must still answer; the pointer comparison
    // below proves it is the same record.
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode) VALUES ('S1', 'CR1', 'PEP')");
    const auto again = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode("PEP");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isSetup());
    EXPECT_TRUE(again->doccode().isNull());
    EXPECT_EQ(again.get(), list.at(2).get());
    EXPECT_EQ(DocumentPrintSetup::cachedDocumentPrintSetupForDoccode("ALP")->print_form(), "RCP79");
}

TEST_F(PrintTest, SetupLookupWithoutStoreRegisterOrCodeIsNone)
{
    addSetup("ALP", "RCP79");
    EXPECT_FALSE(DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(QString()));
    EXPECT_TRUE(DocumentPrintSetup::cachedDocumentPrintSetupArrayForDoccodes({}).isEmpty());
    // Register and store are blanked one at a time, each with the other still set, so every
    // refusal has a single cause. The store is set again before the last check, which would
    // otherwise come back empty for the wrong reason.
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    EXPECT_FALSE(DocumentPrintSetup::cachedDocumentPrintSetupForDoccode("ALP"));
    GlobalsDelegateObject::applyCashRegisterCode("CR1");
    Globals::sharedSingletonInstance().setStoreCode(QString());
    EXPECT_FALSE(DocumentPrintSetup::cachedDocumentPrintSetupForDoccode("ALP"));
    EXPECT_TRUE(DocumentPrintSetup::fetchDocumentPrintSetupArrayForDoccodes({"ALP"}).isEmpty());
    Globals::sharedSingletonInstance().setStoreCode("S1");
    // A code typed into a lookup is bound, never pasted into the query.
    EXPECT_TRUE(DocumentPrintSetup::fetchDocumentPrintSetupArrayForDoccodes({"x') OR 1=1 --"}).isEmpty());
}

TEST_F(PrintTest, PrintFormLookupCachesTheEmptyRecordOfAMissingCode)
{
    addForm("RCP79", "Receipt", "PrintReceipt");
    EXPECT_EQ(PrintForm::cachedPrintFormForCode("RCP79")->xib_name(), "PrintReceipt");
    // A miss gives a non-null record with a null code, so callers must test the code and not just
    // the pointer. initWithCode differs: it gives null for an unknown code.
    const auto missing = PrintForm::cachedPrintFormForCode("NOPE");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->code().isNull());
    EXPECT_TRUE(missing->xib_name().isEmpty() && missing->datawindow_name().isEmpty());
    addForm("NOPE", "Now there", "X");
    EXPECT_EQ(PrintForm::cachedPrintFormForCode("NOPE").get(), missing.get());
    EXPECT_FALSE(PrintForm::cachedPrintFormForCode(QString()));
    EXPECT_FALSE(PrintForm::initWithCode("NONE"));
}

TEST_F(PrintTest, FormsInUseComeOnceFromSetupsOfExistingDocumentsAndTheStoreVoucherScenario)
{
    db.exec("INSERT INTO document (code, descr) VALUES ('ALP', 'Receipt'), ('TPY', 'Invoice')");
    for (const char* f : {"RCP79", "INVA4", "CARD", "VCH", "GHOST", "OTHER"})
        addForm(f, QString::fromLatin1(f) + QStringLiteral(" form"));
    addSetup("ALP", "RCP79", "RCP79"); // the same form as receipt and card form
    addSetup("TPY", "INVA4", "CARD");
    addSetup("ZZZ", "GHOST");            // no such document
    addSetup("ALP", "OTHER", {}, "CR2"); // another register
    db.exec("INSERT INTO voucher_scenario (code, print_form_voucher) VALUES ('S01', 'VCH')");
    db.exec("UPDATE store SET voucher_scenario = 'S01' WHERE code = 'S1'");
    // The UPDATE above changes nothing when no S1 row exists, so the row is inserted here with the
    // same scenario.
    if (db.scalar("SELECT COUNT(*) FROM store WHERE code = 'S1'") == 0)
        db.exec("INSERT INTO store (code, voucher_scenario) VALUES ('S1', 'S01')");

    QStringList codes;
    for (const auto& f : PrintForm::fetchActivePrintFormForLoginStoreAndCashRegister())
        codes << f->code();
    // RCP79 appears once though it is both receipt and card form, CARD comes from the card column
    // and VCH through the store's scenario. GHOST and OTHER drop out, and the codes come back
    // sorted.
    EXPECT_EQ(codes, QStringList({"CARD", "INVA4", "RCP79", "VCH"}));
}

TEST_F(PrintTest, TaxFreeBandIncludesBothBoundsAndSkipsZeros)
{
    db.exec("INSERT INTO tax_free_values (vat_pcnt, from_value, to_value, return_vat_value) VALUES "
            "(24, 50, 99.99, 5), (24, 100, 199.99, 12), (13, 50, 99.99, 3)");
    struct Case {
        std::optional<double> rate, amount;
        std::optional<double> expected;
    };
    // At rate 24, 99.99 still falls in the first band and gives 5, while 100 opens the next and
    // gives 12. Amount 20 lies below both bands, rate 6 has no rows, and a zero or absent value
    // finds nothing.
    const Case cases[] = {{24, 50, 5},  {24, 99.99, 5},          {24, 100, 12},          {13, 75, 3},
                          {24, 20, {}}, {0, 75, {}},             {24, 0, {}},            {{}, 75, {}},
                          {6, 75, {}}};
    for (const Case& c : cases) {
        const auto band = TaxFreeValues::fetchTaxFreeValuesForVatPcnt(c.rate, c.amount);
        if (c.expected) {
            ASSERT_TRUE(band) << c.rate.value_or(-1) << " " << c.amount.value_or(-1);
            EXPECT_EQ(band->return_vat_value(), c.expected);
        } else {
            EXPECT_FALSE(band) << c.rate.value_or(-1) << " " << c.amount.value_or(-1);
        }
    }
}
