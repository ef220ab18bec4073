/*
 * Prints vouchers, change cards and gift cards through PrintFormTableView and checks the paper
 * itself: the PDF is read back as text, as word boxes or by scanning its codes. The printed
 * records are built in memory with a few fields set, while forms, store and services come from the
 * fixture's database. A view is loaded with a sale and a form, then given items, then rendered,
 * and further items can follow on the same view. Rows written with raw SQL need the record caches
 * cleared before they are used.
 */
#include "PrintFormsFixture.h"
#include "support/CodeScanner.h"
#include "support/PdfTools.h"

#include "core/Language.h"
#include "records/GiftcardTran.h"
#include "records/Pt.h"
#include "records/Store.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintCardLayouts.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/print/forms/PrintFormTableView.h"

#include <QRegularExpression>

namespace {

// The kind decides which amount the voucher shows: 1 the value as money, 2 the percentage, 3
// neither. Both amounts can be set at once to see that the kind alone chooses.
std::shared_ptr<VoucherTran> issuedVoucher(const QString& code, std::optional<qint64> typeOfCalc, double value,
                                           double percent)
{
    auto voucher = VoucherTran::create();
    voucher->setCode2(code);
    voucher->setType_of_calc(typeOfCalc);
    voucher->setValue(value);
    voucher->setPcnt_value(percent);
    return voucher;
}

// A null QString stands for a missing barcode or QR text. The item code is fixed to R1, since none
// of the expected scans uses it.
std::shared_ptr<Pt> soldLine(const QString& barcode, const QString& qrText)
{
    auto pt = Pt::create();
    pt->setItem(QStringLiteral("R1"));
    pt->setItem_barcode(barcode);
    pt->setItem_qrcode(qrText);
    return pt;
}

} // namespace

class CardLayoutsTest : public PrintFormsTest {
protected:
    // One PDF per item, as a voucher or change-card job prints them.
    QList<QByteArray> pdfsPerItem(const QString& formCode, SalesTransactionObject& sale,
                                  const QList<std::shared_ptr<PersistentRecord>>& items, quint64 formType)
    {
        // One view serves all items: it is loaded once, and applyItems replaces what the previous
        // round put there.
        PrintFormTableView view;
        view.loadWithTransactionObjectAndPrintFormForType(&sale, form(formCode), formType);
        QList<QByteArray> pdfs;
        for (const auto& item : items) {
            view.applyItems({item});
            // Rendered inside the loop because the next applyItems changes the same view.
            pdfs << pdfOf(view, rollPage());
        }
        // Counted after the last item, so a header rebuilt for a later item would show up here.
        EXPECT_EQ(view.headerView()->refreshCount(), 1) << "header built once for the table";
        EXPECT_EQ(view.footerView()->refreshCount(), 1) << "footer built once for the table";
        return pdfs;
    }
};

TEST_F(CardLayoutsTest, EachVoucherIsAPageWithHeaderCodeAndMessage)
{
    const auto sale = workedSale();
    const QList<std::shared_ptr<PersistentRecord>> vouchers = {
        issuedVoucher(QStringLiteral("VC-2026-0001"), 1, 20.0, 0),
        issuedVoucher(QStringLiteral("VC-2026-0002"), 2, 0, 15)};
    // Type 2 goes with the voucher form; the change-card form is loaded with 1 and the gift-card
    // form with 0.
    const QList<QByteArray> pdfs = pdfsPerItem(QStringLiteral("VCH"), *sale, vouchers, 2);
    ASSERT_EQ(pdfs.size(), 2);
    // Runs parallel to the vouchers: 20.0 of kind 1 prints as 20,00 with the Greek comma, 15 of
    // kind 2 as 15%.
    const QStringList values = {QStringLiteral("20,00"), QStringLiteral("15%")};
    for (int i = 0; i < 2; ++i) {
        const QString text = PdfTools::layoutText(pdfs.at(i));
        for (const QString& expected : {QStringLiteral("Απόδειξη λιανικής"), QStringLiteral("Ταμείο Α.Ε."),
                                        QStringLiteral("Κουπόνια"), values.at(i),
                                        QStringLiteral("Ισχύει για αγορές άνω των 20 €"),
                                        QStringLiteral("Ευχαριστούμε για την προτίμηση")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        // The code must be readable and not just present: the scanner has to find exactly one,
        // holding the code2 of this very voucher.
        const QList<ScannedCode> codes = CodeScanner::scanPdf(PdfTools::writeTemporaryPdf(pdfs.at(i), QStringLiteral("v.pdf")));
        ASSERT_EQ(codes.size(), 1) << i;
        // The list holds base pointers; the downcast is valid because both objects came from
        // issuedVoucher.
        EXPECT_EQ(codes.first().data, std::static_pointer_cast<VoucherTran>(vouchers.at(i))->code2());
    }
    // All vouchers in one table: a section each, every one with its header and footer.
    PrintFormTableView all;
    all.loadWithTransactionObjectAndPrintFormForType(sale.get(), form(QStringLiteral("VCH")), 2);
    all.applyItems(vouchers);
    // Sections count from 0, so section 1 holds the second voucher, while 2 is past the end and
    // gives an empty list.
    EXPECT_EQ(all.numberOfSections(), 2);
    EXPECT_EQ(all.getPrintObjectsForSection(1), QList<std::shared_ptr<PersistentRecord>>{vouchers.at(1)});
    EXPECT_TRUE(all.getPrintObjectsForSection(2).isEmpty());
}

TEST_F(CardLayoutsTest, VoucherValueFollowsItsKindAndBadCodesShowThePlaceholder)
{
    struct Case {
        const char* what;
        std::shared_ptr<PersistentRecord> object;
        QString value;
        QString code;
        bool placeholder;
    };
    // The voucher of kind 3 carries both 20.0 and 15 and still shows no value, but its code
    // prints. A code that is empty, has Greek letters or an emoji, or runs to 200 characters gives
    // the placeholder and an empty code text, while the value stays. An object of another class
    // gives the placeholder and no value.
    const Case cases[] = {
        {"value", issuedVoucher(QStringLiteral("V1"), 1, 20.0, 0), QStringLiteral("20,00 €"), QStringLiteral("V1"), false},
        {"percentage", issuedVoucher(QStringLiteral("V2"), 2, 0, 15), QStringLiteral("15%"), QStringLiteral("V2"), false},
        {"other kind", issuedVoucher(QStringLiteral("V3"), 3, 20.0, 15), QString(), QStringLiteral("V3"), false},
        {"empty code", issuedVoucher(QString(), 1, 5.0, 0), QStringLiteral("5,00 €"), QString(), true},
        {"Greek code", issuedVoucher(QStringLiteral("ΚΟΥΠΟΝΙ-1"), 1, 5.0, 0), QStringLiteral("5,00 €"), QString(), true},
        {"emoji code", issuedVoucher(QStringLiteral("V\U0001F381"), 1, 5.0, 0), QStringLiteral("5,00 €"), QString(), true},
        {"200 characters", issuedVoucher(QString(200, u'Z'), 1, 5.0, 0), QStringLiteral("5,00 €"), QString(), true},
        {"not a voucher", Pt::create(), QString(), QString(), true},
    };
    for (const Case& c : cases) {
        // A fresh cell for each case, so no text or placeholder can remain from the one before.
        // The sale is null here because value and code come from the voucher alone.
        PrintVoucherTableViewCell cell;
        cell.loadWithPrintObjectForTranObject(c.object, nullptr);
        EXPECT_EQ(cell.valueText(), c.value) << c.what;
        EXPECT_EQ(cell.codeText(), c.code) << c.what;
        EXPECT_EQ(cell.showsPlaceholder(), c.placeholder) << c.what;
        // Rows are expected for the object of the wrong class too, not just for vouchers.
        EXPECT_FALSE(cell.rows().isEmpty()) << c.what;
    }
}

// The store's changecard_scenario picks the image: CC1 the line's barcode, CC2 its QR text.
// Neither falls back on the other, so a text missing for the chosen scenario gives the placeholder
// even when the other text is there.
TEST_F(CardLayoutsTest, ChangeCardsScanAsTheirBarcodeOrQrText)
{
    const auto sale = workedSale();
    struct Case {
        const char* what;
        const char* scenario;
        std::shared_ptr<Pt> line;
        QString scanned; // empty: the placeholder, nothing to scan
    };
    // In the last case 13 characters repeated 7 times make 91, cut to 80, which is more than the
    // barcode is expected to take.
    const Case cases[] = {
        {"barcode scenario", "CC1", soldLine(QStringLiteral("5201234567894"), QString()), QStringLiteral("5201234567894")},
        {"QR scenario", "CC2", soldLine(QStringLiteral("5201234567894"), QStringLiteral("CC|S1|R1|12.40")),
         QStringLiteral("CC|S1|R1|12.40")},
        {"no barcode", "CC1", soldLine(QString(), QStringLiteral("ignored")), QString()},
        {"QR scenario without QR text", "CC2", soldLine(QStringLiteral("5201234567894"), QString()), QString()},
        {"80-character barcode", "CC1", soldLine(QStringLiteral("ITEM-BARCODE-").repeated(7).left(80), QString()),
         QString()},
    };
    for (const Case& c : cases) {
        db.exec("UPDATE store SET changecard_scenario = ? WHERE code = 'S1'", {QString::fromLatin1(c.scenario)});
        // The scenario was changed by SQL; a cached store record would keep the one of the
        // previous case.
        PersistentRecord::uncacheAllModels();
        PrintReturnCardTableViewCell cell;
        // The same line is tried twice: here on the bare cell, which tells whether it chose the
        // placeholder, and below through the whole form, where the printed image is scanned.
        cell.loadWithPrintObjectForTranObject(c.line, sale.get());
        EXPECT_EQ(cell.showsPlaceholder(), c.scanned.isEmpty()) << c.what;

        const QList<QByteArray> pdfs = pdfsPerItem(QStringLiteral("CCARD"), *sale, {c.line}, 1);
        ASSERT_EQ(pdfs.size(), 1);
        const QList<ScannedCode> codes =
            CodeScanner::scanPdf(PdfTools::writeTemporaryPdf(pdfs.first(), QStringLiteral("card.pdf")));
        if (c.scanned.isEmpty()) {
            // The placeholder must not scan as a code of its own.
            EXPECT_TRUE(codes.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(codes.size(), 1) << c.what;
            EXPECT_EQ(codes.first().data, c.scanned) << c.what;
        }
        // The item's barcode is printed under the image, whichever image it is.
        if (!c.line->getItemBarcode().isEmpty() && c.line->getItemBarcode().size() < 20) {
            // This holds under the QR image too, and under the placeholder when the QR text is
            // missing. The limit of 20 leaves the 80-character barcode out of the check.
            EXPECT_TRUE(PdfTools::layoutText(pdfs.first()).contains(c.line->getItemBarcode())) << c.what;
        }
    }
}

// A printed gift-card row names its service by the synchronised service's description, by its code when the
// till holds no record of it, and leaves the place empty without a service: read back from the PDF.
TEST_F(CardLayoutsTest, AGiftCardRowNamesItsServiceByItsRecord)
{
    // The form has to be in the database before form() asks for it. It borrows the header and
    // footer blocks HDR and FTR.
    db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, footer_code, type_of_paper, width_of_paper_roll) "
            "VALUES ('GCF', 'Gift cards', 'PrintGiftcard', 'HDR', 'FTR', 1, 79)");
    // BARE has a record without a description, while NOREC, used below, is left out on purpose:
    // the two ways a description can be lacking.
    db.exec("INSERT INTO service (code, descr) VALUES ('WRAP', 'Τύλιγμα δώρου'), ('BARE', NULL)");
    PersistentRecord::uncacheAllModels();
    auto card = [](const QString& code1, const QString& service, double value) {
        auto row = GiftcardTran::create();
        row->setCode1(code1);
        row->setType(GiftcardTran::Issue);
        row->setService(service);
        row->setValue(value);
        return std::static_pointer_cast<PersistentRecord>(row);
    };
    // The cards have different numbers, which is how the line of each is found in the page text
    // afterwards.
    const QList<std::shared_ptr<PersistentRecord>> cards = {card(QStringLiteral("9000000000018"), QStringLiteral("WRAP"), 25),
                                                            card(QStringLiteral("9000000000025"), QStringLiteral("NOREC"), 10),
                                                            card(QStringLiteral("9000000000032"), QStringLiteral("BARE"), 5),
                                                            card(QStringLiteral("9000000000049"), QString(), 15)};
    const auto sale = workedSale();
    PrintFormTableView view;
    view.loadWithTransactionObjectAndPrintFormForType(sale.get(), form(QStringLiteral("GCF")), 0);
    view.applyItems(cards);
    const QString text = PdfTools::layoutText(pdfOf(view, rollPage()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Gives the first line that holds the number, with runs of spaces reduced to one, or an empty
    // string when no line does.
    auto lineOf = [&](const char* code1) {
        for (const QString& line : lines)
            if (line.contains(QLatin1String(code1)))
                return line.simplified();
        return QString();
    };
    // The description may wrap in its column, the row growing around it.
    for (const QString& word : {QStringLiteral("Τύλιγμα"), QStringLiteral("δώρου")})
        EXPECT_TRUE(text.contains(word)) << text.toStdString();
    // Where the description prints, the service's code must not.
    EXPECT_FALSE(text.contains(QStringLiteral("WRAP"))) << text.toStdString();
    EXPECT_TRUE(lineOf("9000000000025").contains(QStringLiteral("NOREC"))) << text.toStdString();
    EXPECT_TRUE(lineOf("9000000000032").contains(QStringLiteral("BARE"))) << "a record without a text: its code";
    // An absent row would pass these checks too, because lineOf then returns an empty string; the
    // check after the loop makes sure the row did print.
    for (const QString& service : {QStringLiteral("Τύλιγμα"), QStringLiteral("NOREC"), QStringLiteral("BARE")})
        EXPECT_FALSE(lineOf("9000000000049").contains(service)) << text.toStdString();
    EXPECT_FALSE(lineOf("9000000000049").isEmpty()) << text.toStdString();
}

// A gift card's number stands whole on its line, clear of the type beside it, at the usual lengths and in
// both languages: read from the words' boxes on the page.
TEST_F(CardLayoutsTest, AGiftCardNumberStandsClearOfItsType)
{
    // Greek again after the test, whatever stops it.
    const std::shared_ptr<void> greekAfter(nullptr, [](void*) { Language::setCurrentLanguage(QStringLiteral("el")); });
    db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, footer_code, type_of_paper, width_of_paper_roll) "
            "VALUES ('GCF', 'Gift cards', 'PrintGiftcard', 'HDR', 'FTR', 1, 79)");
    db.exec("INSERT INTO service (code, descr) VALUES ('WRAP', 'Τύλιγμα')");
    PersistentRecord::uncacheAllModels();
    // Two lengths, 16 and 20 digits, each in Greek and in English, since the translated type
    // beside the number can differ in width.
    const struct {
        const char* code;
        const char* language;
    } cases[] = {{"6037990000001234", "el"}, {"6037990000001234", "en"},
                 {"60379900000012345678", "el"}, {"60379900000012345678", "en"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.language);
        // Set before the sale and the view are made, so that the type's text and the number format
        // follow this language.
        Language::setCurrentLanguage(QString::fromLatin1(c.language));
        auto row = GiftcardTran::create();
        row->setCode1(QString::fromLatin1(c.code));
        row->setType(GiftcardTran::Issue);
        row->setService(QStringLiteral("WRAP"));
        row->setValue(250);
        const auto sale = workedSale();
        PrintFormTableView view;
        view.loadWithTransactionObjectAndPrintFormForType(sale.get(), form(QStringLiteral("GCF")), 0);
        view.applyItems({std::static_pointer_cast<PersistentRecord>(row)});
        const QList<PdfTools::Word> words = PdfTools::words(pdfOf(view, rollPage()));
        const auto code = std::find_if(words.begin(), words.end(),
                                       [&](const PdfTools::Word& w) { return w.text == QLatin1String(c.code); });
        // A number wrapped over two lines would come back as two words, neither of them equal to
        // the whole code.
        ASSERT_NE(code, words.end()) << "the number whole, on one line";
        // Finds a word whose box overlaps the number's box vertically, so small differences in
        // height do not matter. With the number between 100 and 110, a word from 108 to 118 counts
        // and one from 110 to 120 does not.
        auto onItsLine = [&](const QString& text) {
            return std::find_if(words.begin(), words.end(), [&](const PdfTools::Word& w) {
                return w.text == text && w.box.top() < code->box.bottom() && w.box.bottom() > code->box.top();
            });
        };
        // The page comes back word by word, so a type of several words is looked up by its first.
        const QString kind = Language::translate(row->getTypeTranslationKey()).split(u' ').first();
        const auto type = onItsLine(kind);
        ASSERT_NE(type, words.end()) << kind.toStdString();
        EXPECT_LT(code->box.right(), type->box.left()) << "the number runs under the type";
        const auto service = onItsLine(QStringLiteral("Τύλιγμα"));
        // Formatted by the current formatters and not written out, because the decimal separator
        // follows the language.
        const auto value = onItsLine(PrintFormFormatters::current().decimal.stringFromNumber(250));
        // A missing word has to stop the test here, since the comparisons below read through these
        // iterators.
        ASSERT_NE(service, words.end());
        ASSERT_NE(value, words.end());
        EXPECT_LT(type->box.right(), service->box.left());
        EXPECT_LT(service->box.right(), value->box.left());
        // The page is measured in units of 96 to the inch and the word boxes in points of 72 to
        // the inch: a width of 320 would be 240 points.
        EXPECT_LE(value->box.right(), rollPage().width() * 72 / 96) << "the value stays on the paper";
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// A gift-card document's paper ends as a receipt's money does: the total the customer paid and each payment,
// above the print form's footer, read back from the PDF.
TEST_F(CardLayoutsTest, AGiftCardPaperShowsItsTotalAndPayments)
{
    db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, footer_code, type_of_paper, width_of_paper_roll) "
            "VALUES ('GCF', 'Gift cards', 'PrintGiftcard', 'HDR', 'FTR', 1, 79)");
    PersistentRecord::uncacheAllModels();
    // The row is given neither a service nor a payment, so the cash line looked for below can only
    // come from the sale.
    auto row = GiftcardTran::create();
    row->setCode1(QStringLiteral("9000000000018"));
    row->setType(GiftcardTran::Issue);
    row->setValue(15);
    const auto sale = workedSale();
    PrintFormTableView view;
    view.loadWithTransactionObjectAndPrintFormForType(sale.get(), form(QStringLiteral("GCF")), 0);
    view.applyItems({std::static_pointer_cast<PersistentRecord>(row)});
    // The page text pads its columns with blanks; reducing each run to one lets a label and its
    // amount be matched as one string. Line breaks stay, so a match still means that both stand on
    // the same line.
    const QString text = PdfTools::layoutText(pdfOf(view, rollPage())).replace(QRegularExpression(QStringLiteral("[ \\t]+")),
                                                                             QStringLiteral(" "));
    // The label is looked up in the current language, while the amount is written out with the
    // Greek decimal comma.
    const QString total = Language::translate(QStringLiteral("labelFormTotal")) + QStringLiteral(" 15,00");
    EXPECT_TRUE(text.contains(total)) << total.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(Language::translate(QStringLiteral("labelFormPaymentMethod")))) << text.toStdString();
    // The order check that follows leans on this one: indexOf gives -1 for an absent text, and any
    // position of the footer would be greater than that.
    EXPECT_TRUE(text.contains(QStringLiteral("Cash 15,00"))) << text.toStdString();
    // Then the footer block, last.
    EXPECT_GT(text.indexOf(QStringLiteral("Ευχαριστούμε για την προτίμηση")), text.indexOf(QStringLiteral("Cash 15,00")));
}
