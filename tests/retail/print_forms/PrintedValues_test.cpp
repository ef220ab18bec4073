/*
 * Checks what a customer would read on paper: documents are rendered to PDF, the text is taken
 * back out of the PDF, and the amounts, dates, captions and codes in it are compared with expected
 * strings. The tests follow one path, from a finished sale or register document through a print
 * form to a PDF, then through PdfTools::layoutText and squeezedText to the comparison; barcodes
 * and fonts are checked on the PDF itself. Language and cached records outlive a single rendering,
 * so tests that switch the language or edit rows clear the cache before they print and set Greek
 * again at the end.
 */
#include "PrintFormsFixture.h"
#include "support/CodeScanner.h"
#include "support/PdfTools.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/LanguageOverride.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "retail/print/PrintTranFormObject.h"
#include "records/VoucherTran.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Columns come out of the PDF padded with blanks of varying width; squeezed to one blank, a
// printed row can be matched as "24% 2,40 10,00". Line breaks are kept, so an expected string has
// to stand on a single line, and a pattern can ask for the end of one.
QString squeezedText(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// An amount written with one decimal ("1,6"), or a date-time as the database keeps it.
const QRegularExpression kOneDecimal(QStringLiteral("\\d,\\d(?!\\d)"));
// Matches either half of a stored value: in "2026-12-15 04:31:19.702" the day matches the first
// part and "1:19.702", seconds with milliseconds, the second. A time shown as hours and minutes
// matches neither.
const QRegularExpression kStoredDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}|\\d:\\d{2}\\.\\d{3}"));

} // namespace

// Adds vouchers to the fixture. They are built in memory and printed through the form VCH, with a
// sale standing behind them for the document's own data.
class PrintedValuesTest : public PrintFormsTest {
protected:
    // The caller gives both an amount and a percentage and sets the one not in use to 0; the tests
    // here pass type 1 with an amount, such as 7.5 and 0.
    std::shared_ptr<VoucherTran> voucher(const QString& code, qint64 typeOfCalc, double value, double percent)
    {
        auto v = VoucherTran::create();
        v->setCode2(code);
        v->setType_of_calc(typeOfCalc);
        v->setValue(value);
        v->setPcnt_value(percent);
        return v;
    }
    // Fills the view itself instead of calling table, which would apply the sale's item lines:
    // here the voucher is the only item, and the form is loaded for form type 2.
    QByteArray voucherPdf(SalesTransactionObject& sale, const std::shared_ptr<VoucherTran>& v)
    {
        PrintFormTableView view;
        view.loadWithTransactionObjectAndPrintFormForType(&sale, form(QStringLiteral("VCH")), 2);
        view.applyItems({v});
        return pdfOf(view, rollPage());
    }
};

TEST_F(PrintedValuesTest, AmountsShowTheirCentsAndDatesTheirDisplayForm)
{
    // The sale is stamped when it is made, so the expected dates are formatted from its own record
    // with the display formatters. An invalid date is stopped first, as it could give an empty
    // string, and every text contains that.
    const auto sale = workedSale();
    const QDateTime curdate = sale->dt()->curdate();
    ASSERT_TRUE(curdate.isValid());
    const QString shownDateTime = GlobalFormatters::displayDateTimeFormatter().stringFromDate(curdate);
    const QString shownDate = GlobalFormatters::displayDateFormatter().stringFromDate(sale->dt()->insdate());
    struct Case {
        const char* what;
        QByteArray pdf;
        QStringList expected;
    };
    // In the VAT rows the tax comes before the net value: 12.40 x 24 / 124 = 2.40 leaves 10.00,
    // and 2.60 x 13 / 113 = 0.299, printed as 0,30, leaves 2.30. The invoice page of 794 by 1123
    // is A4 at 96 units an inch, 210 mm / 25.4 x 96 = 793.7 and 297 mm giving 1122.5, both rounded
    // up.
    const Case cases[] = {
        {"receipt", pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage()),
         {QStringLiteral("24% 2,40 10,00"), QStringLiteral("13% 0,30 2,30"), QStringLiteral("Cash 15,00"),
          shownDateTime}},
        {"invoice", pdfOf(*table(form(QStringLiteral("INVA4")), *sale), QSizeF(794, 1123)),
         {QStringLiteral("24% 2,40 10,00"), QStringLiteral("13% 0,30 2,30"), shownDateTime}},
        {"voucher", voucherPdf(*sale, voucher(QStringLiteral("V7"), 1, 7.5, 0)),
         {QStringLiteral("7,50"), QStringLiteral("%1 - %2").arg(shownDate).arg(*sale->dt()->seq_nr())}},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.pdf.isEmpty()) << c.what;
        const QString text = squeezedText(PdfTools::layoutText(c.pdf));
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << c.what << ": " << expected.toStdString() << "\n" << text.toStdString();
        // This pattern knows only the decimal comma, so the check has force only while the amounts
        // print in the Greek way. It finds "7,5" but passes over "7,50", where a second digit
        // follows.
        EXPECT_FALSE(text.contains(kOneDecimal)) << c.what << ": " << kOneDecimal.match(text).captured().toStdString()
                                                 << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(kStoredDate)) << c.what << ": " << kStoredDate.match(text).captured().toStdString();
    }
}

TEST_F(PrintedValuesTest, TheDemoTemplatesFillEveryTagOnAReceipt)
{
    // Has to come before the form is fetched and laid out, so that the header and footer are read
    // from the demo's rows.
    useDemoTemplates();
    const auto sale = workedSale();
    const QByteArray pdf = pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage());
    const QString text = squeezedText(PdfTools::layoutText(pdf));
    // The bold title of the header (the type of the document printed), the store and the footer's number.
    for (const QString& expected : {QStringLiteral("Receipt"), QStringLiteral("Κεντρικό κατάστημα"),
                                    QStringLiteral("Ευχαριστούμε")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // A tag no model answers prints its reference ("company.phone1"): none may be left.
    const QRegularExpression reference(QStringLiteral("\\b[a-z_]+\\.[a-z_0-9]+\\b"));
    // The pattern takes any two lowercase Latin words joined by a dot, so a web address in the
    // shop's data or in a template would be reported as a leftover tag too.
    EXPECT_FALSE(text.contains(reference)) << reference.match(text).captured().toStdString() << "\n" << text.toStdString();
    // An output name HTML styles itself ("address" in italics) would set part of the header aslant.
    QProcess fonts;
    // pdffonts is a separate program that lists the fonts used in a PDF. If it is not installed
    // the process never starts, waitForFinished returns false and the test stops at the assertion.
    fonts.start(QStringLiteral("pdffonts"), {PdfTools::writeTemporaryPdf(pdf, QStringLiteral("demo.pdf"))});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
    // A slanted face shows by its font name, so the names are searched; the text alone would read
    // the same upright or in italics.
    EXPECT_FALSE(used.contains(QStringLiteral("Oblique")) || used.contains(QStringLiteral("Italic"))) << used.toStdString();
}

// Longer codes need more bars on the same 79 mm, so the roll is tried with a code made from Greek
// text and with the largest key as well as an ordinary one. Each code is printed as a voucher and
// read back by a scanner, which shows that the bars can be read and carry the same characters as
// the record.
TEST_F(PrintedValuesTest, VoucherCodesASaleMakesScanOnTheRoll)
{
    const auto sale = workedSale();
    // A device code of our own making, one set by hand, and the latest key a document can have.
    const QString codes[] = {VoucherTran::issuedCodeForDocument(QStringLiteral("PDA-9F3C01AB"), 20261215043119702),
                             VoucherTran::issuedCodeForDocument(QStringLiteral("Ταμείο Κέντρου 2"), 20261215043119702),
                             VoucherTran::issuedCodeForDocument(QStringLiteral("PDA-FFFFFFFF"), 99991231235959999)};
    for (const QString& code : codes) {
        EXPECT_TRUE(VoucherTran::isValidCode(code)) << code.toStdString();
        const QByteArray pdf = voucherPdf(*sale, voucher(code, 1, 20.0, 0));
        const QList<ScannedCode> scanned = CodeScanner::scanPdf(PdfTools::writeTemporaryPdf(pdf, QStringLiteral("v.pdf")));
        // Exactly one code is expected on the voucher. This must be an ASSERT, because first() on
        // an empty list is undefined and a barcode that cannot be read gives just such a list.
        ASSERT_EQ(scanned.size(), 1) << code.toStdString();
        EXPECT_EQ(scanned.first().data, code);
        EXPECT_TRUE(PdfTools::layoutText(pdf).contains(code)) << "the code in text under its barcode";
    }
}

// A discount given as an amount has to print as that amount and one given as a percentage as that
// percentage, while the receipt's total of line discounts adds both up in money: 1.50 + 0.26 =
// 1.76.
TEST_F(PrintedValuesTest, LineDiscountsPrintAsTheyWereGivenAndTheReceiptSumsThem)
{
    auto sale = newSale();
    Error error;
    // 12,40 less 1,50 given as an amount; 2 x 1,30 less 10 % (0,26).
    const auto oil = sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("R1")), 1, std::nullopt,
                                             std::nullopt, 1.50);
    // The percentage goes in the fourth argument, while the oil above leaves that one empty and
    // gives its amount in the fifth. Two loaves come to 2.60, less 0.26, or 2.34.
    const auto bread = sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("R2")), 2, std::nullopt, 10.0);
    ASSERT_TRUE(sale->addPtModels({oil, bread}, &error)) << error.errorMessage().toStdString();
    // The cash equals what is left after the discounts, 10.90 + 2.34 = 13.24.
    sale->setCtModelsArray({cashRow(1, 13.24)});
    finalize(*sale);
    struct Case {
        const char* what;
        QByteArray pdf;
        QStringList expected;
    };
    // The rows show the two kinds side by side: "1,50" in the discount column for the oil and
    // "10%" for the bread, each followed by the VAT rate and the discounted value. On the invoice
    // the rows are compared from the price onwards.
    const Case cases[] = {
        {"receipt", pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage()),
         {QStringLiteral("R1 1 12,40 1,50 24% 10,90"), QStringLiteral("R2 2 1,30 10% 13% 2,34"),
          QStringLiteral("Εκπτώσεις γραμμών 1,76"), QStringLiteral("Σύνολο 13,24")}},
        {"invoice", pdfOf(*table(form(QStringLiteral("INVA4")), *sale), QSizeF(794, 1123)),
         {QStringLiteral("12,40 1,50 24% 10,90"), QStringLiteral("1,30 10% 13% 2,34")}},
    };
    for (const Case& c : cases) {
        const QString text = squeezedText(PdfTools::layoutText(c.pdf));
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << c.what << ": " << expected.toStdString() << "\n" << text.toStdString();
    }
}

// A register document (till expenses) prints its variable lines as lines, under its own title, with its
// VAT and its value.
TEST_F(PrintedValuesTest, ARegisterDocumentPrintsItsVariableLinesUnderItsOwnTitle)
{
    useDemoTemplates();
    // The document type, the variables and the setup row have to agree for a line to be accepted:
    // EXO allows variables of type EXP, both variables below are of that type, and document_setup
    // lists EXO among the documents for variables.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten, "
            "allows_variable_type) VALUES ('EXO', 'Έξοδα ταμείου', 4, 0, 0, 1, 0, 0, 'EXP')");
    db.exec("UPDATE document_setup SET allowed_doccodes_variable = 'EXO'");
    // One variable has VAT category 1 and the other none, so that the VAT analysis gets a 24 % row
    // and a 0 % row.
    db.exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES "
            "('E24', 'Καθαριότητα', 'EXP', 1), ('E0', 'Ταχυδρομικά', 'EXP', NULL)");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'EXO', 0)");
    // Ties the document to the form RCP79 for this store and register; the print job further down
    // gets its form from the document's setup and not from a code named in the test.
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, print_way) VALUES "
            "('S1', 'CR1', 'EXO', 'RCP79', 2)");
    // The rows above were written by SQL, so records cached earlier are dropped before newSale
    // looks the document up.
    PersistentRecord::uncacheAllModels();
    auto doc = newSale(QStringLiteral("EXO"));
    ASSERT_TRUE(doc->isVariableTransaction());
    Error error;
    ASSERT_TRUE(doc->addVariableModels({Variable::cachedVariable(QStringLiteral("E24")),
                                        Variable::cachedVariable(QStringLiteral("E0"))},
                                       &error));
    const auto lines = doc->variableTranModelsArray();
    // The next lines read elements 0 and 1, so the count has to stop the test when it is wrong.
    ASSERT_EQ(lines.size(), 2);
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(lines.at(0), 12.40, QStringLiteral("linevalue"), &error));
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(lines.at(1), 3.50, QStringLiteral("linevalue"), &error));
    finalize(*doc);

    // The job works out both the items and the form from the document, and the view is filled from
    // the job, so the choice of lines is tested together with their layout.
    PrintTranFormObject job(doc, 0);
    ASSERT_EQ(job.itemsArray().size(), 2) << "the variable lines, not the document's other records";
    PrintFormTableView view;
    view.loadWithTransactionObjectAndPrintFormForType(doc.get(), job.printForm(), 0);
    view.applyItems(job.itemsArray());
    // The total is 12.40 + 3.50 = 15.90, and the VAT rows split it into 10.00 net with 2.40 tax
    // and 3.50 with none.
    const QString text = squeezedText(PdfTools::layoutText(pdfOf(view, rollPage())));
    // 12,40 holds 2,40 of VAT at 24 %; postage carries none.
    for (const QString& expected : {QStringLiteral("E24 1 12,40 0% 24% 12,40"), QStringLiteral("Καθαριότητα"),
                                    QStringLiteral("E0 1 3,50 0% 0% 3,50"), QStringLiteral("Ταχυδρομικά"),
                                    QStringLiteral("24% 2,40 10,00"), QStringLiteral("0% 0,00 3,50"),
                                    QStringLiteral("Τελική αξία 15,90"), QStringLiteral("Σύνολο 15,90")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ΑΠΟΔΕΙΞΗ"))) << "a till expense is no receipt\n" << text.toStdString();
    // Two lines of one unit each; no customer, though the document is stored with the default one.
    EXPECT_TRUE(text.contains(QStringLiteral("Σύνολο τεμ. 2 Τελική αξία 15,90"))) << text.toStdString();
    // The customer could show up under its stored name or under a translated label, so both kinds
    // of wording are looked for.
    for (const QString& customer : {QStringLiteral("Retail"), QStringLiteral("Customer"),
                                    tr_(QStringLiteral("labelRetailDefCustomer"))})
        EXPECT_FALSE(text.contains(customer)) << customer.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Έξοδα ταμείου")), 2) << "the heading and the document block\n"
                                                                 << text.toStdString();
}

// Amounts keep the number format of the store they are printed for, whatever the screen's language; the
// captions are in the screen's language.
TEST_F(PrintedValuesTest, AmountsFollowTheStoreAndCaptionsTheScreen)
{
    // One sale serves all the cases. Only the language and the store's country change between
    // printings, so a difference in the text comes from the printing and not from the document.
    const auto sale = workedSale();
    // The store refers to a country by code, so a case sets "UK", although the two-letter alpha2
    // of that row is "GB".
    db.exec("INSERT INTO country (code, descr, alpha2) VALUES ('GR', 'Ελλάδα', 'GR'), ('UK', 'United Kingdom', 'GB')");
    struct Case {
        const char* what;
        const char* language;
        const char* country;
        QStringList expected;
        QStringList absent;
    };
    const Case cases[] = {
        {"Greek store, English screen", "en", "GR",
         {QStringLiteral("R1 1 12,40 0% 24% 12,40"), QStringLiteral("Total 15,00")},
         {QStringLiteral("12.40"), QStringLiteral("Σύνολο")}},
        {"Greek store, Greek screen", "el", "GR",
         {QStringLiteral("R1 1 12,40 0% 24% 12,40"), QStringLiteral("Σύνολο 15,00")},
         {QStringLiteral("12.40"), QStringLiteral("Total")}},
        {"British store, Greek screen", "el", "UK",
         {QStringLiteral("R1 1 12.40 0% 24% 12.40"), QStringLiteral("Σύνολο 15.00")},
         {QStringLiteral("12,40"), QStringLiteral("Total")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Language::setCurrentLanguage(QString::fromLatin1(c.language));
        db.exec("UPDATE store SET country = ? WHERE code = 'S1'", {QString::fromLatin1(c.country)});
        // Without this the store could still be read with the country of the case before.
        PersistentRecord::uncacheAllModels();
        const QString text = squeezedText(PdfTools::layoutText(pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage())));
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // The same amount in the other notation and the caption in the other language must both be
        // missing; a receipt that mixed the two could still pass the checks above.
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
    }
    // The language is set for the whole process, and other tests look for Greek captions and
    // decimal commas.
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// A receipt is in one language, the screen's: every caption, the payment way and the document's type (stored
// texts with a translation) in it, none in the other; only the shop's own data (names, addresses, the items,
// a template's typed words) stays as it was written.
TEST_F(PrintedValuesTest, AReceiptPrintsInTheScreensLanguageOnly)
{
    db.exec("INSERT INTO payway_lang_descr (code, language, descr) VALUES ('CASH', 'el', 'Μετρητά'), "
            "('CASH', 'en', 'Cash')");
    db.exec("INSERT INTO document_lang_descr (code, language, descr) VALUES ('RCP', 'el', 'Απόδειξη λιανικής πώλησης'), "
            "('RCP', 'en', 'Retail sales receipt')");
    // Puts a tag in place of the header's typed words, so that the document's type is printed from
    // its record and can follow the language; typed words would stay as they are.
    db.exec("UPDATE print_form_setup_detail SET note = '<column table=document; name=heading>document.descr</column>' "
            "WHERE print_form_setup = 'HDR'");
    db.exec("UPDATE store SET phone = '2103231450' WHERE code = 'S1'");
    // Each of these captions is looked for in both languages. A key with the same wording in both
    // does not belong here: printed as a word of its own, it would pass the first check and fail
    // the second.
    const QStringList captionKeys{
        QStringLiteral("labelFormItem"), QStringLiteral("labelFormQty"), QStringLiteral("labelFormPrice"),
        QStringLiteral("labelFormDisc"), QStringLiteral("labelFormVAT"), QStringLiteral("labelFormValue"),
        QStringLiteral("labelFormTotalQty"), QStringLiteral("labelFormFinalValue"),
        QStringLiteral("labelFormVatAnalysis"), QStringLiteral("labelFormPaymentMethod"),
        QStringLiteral("labelPercentage"), QStringLiteral("labelFormVatValue"), QStringLiteral("labelFormNetValue"),
        QStringLiteral("labelFormTotal"), QStringLiteral("labelFormVoucherDiscounts"),
        QStringLiteral("labelFormDiscountOnTotal"), QStringLiteral("labelFormAddress"), QStringLiteral("labelFormAfm"),
        QStringLiteral("labelFormDoy"), QStringLiteral("labelFormPhone"), QStringLiteral("labelFormStoreDescr"),
        QStringLiteral("labelFormStorePhone")};
    const struct {
        const char* screen;
        const char* other;
        QStringList stored;
        QStringList otherStored;
    } cases[] = {
        // A store without a country writes its amounts as the screen's language does.
        {"en", "el", {QStringLiteral("Cash 15.00"), QStringLiteral("Retail sales receipt")},
         {QStringLiteral("Μετρητά"), QStringLiteral("Απόδειξη λιανικής πώλησης")}},
        {"el", "en", {QStringLiteral("Μετρητά 15,00"), QStringLiteral("Απόδειξη λιανικής πώλησης")},
         {QStringLiteral("Cash"), QStringLiteral("Retail sales receipt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // The order matters: first the language, then the empty cache, then the sale, so that
        // stored texts picked up while the sale is made are already in the language of this round.
        Language::setCurrentLanguage(QString::fromLatin1(c.screen));
        PersistentRecord::uncacheAllModels();
        const auto sale = workedSale();
        // Ligatures drawn as one glyph ("ﬃ") read back as their letters.
        const QString text = squeezedText(PdfTools::layoutText(pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage())))
                                 .normalized(QString::NormalizationForm_KC);
        for (const QString& key : captionKeys) {
            const QString shown = LanguageOverride::translateIn(key, QString::fromLatin1(c.screen));
            const QString other = LanguageOverride::translateIn(key, QString::fromLatin1(c.other));
            EXPECT_TRUE(text.contains(shown)) << key.toStdString() << ": " << shown.toStdString() << "\n" << text.toStdString();
            // The other language's caption counts only as a whole word between blanks or line
            // breaks, since a short one may well occur inside a longer word. Escaping keeps the
            // dot of a caption such as "Τηλ. καταστήματος" from matching any character.
            const QRegularExpression otherWord(QStringLiteral("(^|\\s)") + QRegularExpression::escape(other) + QStringLiteral("(\\s|$)"));
            EXPECT_FALSE(text.contains(otherWord)) << key.toStdString() << ": " << other.toStdString() << "\n" << text.toStdString();
        }
        // Caption and number are matched as one string, so they have to stand next to each other
        // on the same line.
        const QString phone = LanguageOverride::translateIn(QStringLiteral("labelFormStorePhone"), QString::fromLatin1(c.screen))
            + QStringLiteral(" 2103231450");
        EXPECT_TRUE(text.contains(phone)) << phone.toStdString() << "\n" << text.toStdString();
        for (const QString& expected : c.stored)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& absent : c.otherStored)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// The default customer prints by its stored description on paper of either language, as any customer does;
// a cancellation names the receipt it cancels, its number and its day, so that two slips of different days
// are linked.
TEST_F(PrintedValuesTest, TheDefaultCustomerPrintsAsStoredAndTheCancellationNamesItsReceipt)
{
    // Greek again after the test, whatever stops it.
    const std::shared_ptr<void> greekAfter(nullptr, [](void*) { Language::setCurrentLanguage(QStringLiteral("el")); });
    // The demo's header names the customer by a template tag as well.
    useDemoTemplates();
    // The cached customer is dropped at the start of each round below, after this update, so both
    // languages print the new name.
    db.exec("UPDATE customer SET fname = '', lname = 'Πελάτης λιανικής' WHERE code = '00001'");
    for (const char* language : {"en", "el"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        PersistentRecord::uncacheAllModels();
        const auto sale = workedSale();
        Error error;
        // The cancellation starts from a second object, loaded from the database by the sale's map
        // and pda, so it works from the stored document. The first object stays in hand to be
        // printed as the plain receipt.
        auto loaded = std::make_shared<SalesTransactionObject>();
        ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), sale->dt()->pda()), &error));
        std::shared_ptr<TransactionsObject> made;
        ASSERT_TRUE(loaded->cancelTransactionWithErrorAndOppositeTransaction(&error, &made))
            << error.messageTranslationKey().toStdString();
        // The cancellation comes back through a pointer to the base class, and table needs a
        // SalesTransactionObject. The cast gives null for another type, which the next line
        // catches.
        const auto cancellation = std::dynamic_pointer_cast<SalesTransactionObject>(made);
        ASSERT_TRUE(cancellation);

        const QString receipt = squeezedText(PdfTools::layoutText(pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage())));
        const QString cancelled = squeezedText(
            PdfTools::layoutText(pdfOf(*table(form(QStringLiteral("RCP79")), *cancellation), rollPage())));
        // Builds the whole reference as it should print: caption, document code, series, number
        // and day. The blank after the series is added only when there is one, so with an empty
        // series and number 12 the middle reads "RCP 12, " and has no double blank.
        const QString origin = LanguageOverride::translateIn(QStringLiteral("labelCancelationDocument"), QString::fromLatin1(language))
            + QStringLiteral(" RCP ") + sale->dt()->seq() + (sale->dt()->seq().isEmpty() ? QString() : QStringLiteral(" "))
            + QString::number(*sale->dt()->seq_nr()) + QStringLiteral(", ")
            + GlobalFormatters::displayDateFormatter().stringFromDate(sale->dt()->insdate());
        for (const QString* paper : {&receipt, &cancelled})
            EXPECT_TRUE(paper->contains(QStringLiteral("Πελάτης λιανικής"))) << paper->toStdString();
        EXPECT_TRUE(cancelled.contains(origin)) << origin.toStdString() << "\n" << cancelled.toStdString();
        // Only the first word of the caption is looked for, so that even part of the reference on
        // the plain receipt would be noticed.
        EXPECT_FALSE(receipt.contains(origin.section(u' ', 0, 0))) << "a receipt cancels nothing\n" << receipt.toStdString();
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// The header block prints the store's own phone under its caption, on the receipt and on the invoice.
TEST_F(PrintedValuesTest, TheStorePhonePrintsInTheHeader)
{
    db.exec("UPDATE store SET phone = '2103231450' WHERE code = 'S1'");
    // The set-up may already have read the store, and a cached record would print without the new
    // phone.
    PersistentRecord::uncacheAllModels();
    const auto sale = workedSale();
    const struct {
        const char* what;
        QByteArray pdf;
    } cases[] = {{"receipt", pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage())},
                 {"invoice", pdfOf(*table(form(QStringLiteral("INVA4")), *sale), QSizeF(794, 1123))}};
    for (const auto& c : cases) {
        // squeezedText leaves the line breaks in, which lets the pattern below demand that the
        // caption and number fill one line, right under the store's name. The optional blanks
        // allow for padding left at either end of a line.
        const QString text = squeezedText(PdfTools::layoutText(c.pdf));
        // The caption stands whole on the number's line, in the store's block (not broken around the number).
        const QRegularExpression phone(
            QStringLiteral("Κατάστημα Κεντρικό κατάστημα *\\n *Τηλ\\. καταστήματος 2103231450 *\\n"));
        EXPECT_TRUE(text.contains(phone))
            << c.what << "\n" << text.toStdString();
    }
}
