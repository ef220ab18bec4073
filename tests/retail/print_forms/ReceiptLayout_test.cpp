/*
 * Checks the receipt layouts in two ways. Some tests lay a sale out as a table in memory and ask
 * it for heights, rows and label texts; others make the PDF and read its page size and its words
 * back. The sales, forms and tables come from the fixture, and what a form's layout name leads to
 * decides which header, rows and footer the table builds. Forms or records changed by SQL in the
 * middle of a test have to be dropped from the record cache before a sale or a job reads them
 * again.
 */
#include "PrintFormsFixture.h"
#include "support/PdfTools.h"

#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/forms/PrintAnalysisCells.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/print/forms/PrintFormTableViewHeaderView.h"
#include "retail/print/forms/PrintReceiptLayout.h"
#include "retail/shared/Ct.h"

#include <QRegularExpression>

namespace {

// The printed text with runs of blanks made one, so that columns read as words.
QString squeezedReceiptText(const QString& text)
{
    // Works on a copy, since QString::replace changes the string it is called on. The pattern
    // takes in blanks and tabs but not line breaks, so an expected text such as "R1 1 12,40"
    // matches only when its words stand on one printed line.
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

// Takes the same sale down two paths, the laid-out table and the PDF made from it, so the page
// height can be checked against the table's own measure instead of a fixed number.
TEST_F(PrintFormsTest, TheWorkedSalePrintsOnOneRollPageAsTallAsItsContent)
{
    const auto sale = workedSale();
    const auto receipt = table(form(QStringLiteral("RCP79")), *sale);
    const QByteArray pdf = pdfOf(*receipt, rollPage());
    ASSERT_FALSE(pdf.isEmpty());

    const QList<QSizeF> pages = PdfTools::pageSizes(pdf);
    ASSERT_EQ(pages.size(), 1);
    // 79 mm / 25.4 * 72 gives 223.9 points, hence 224 with one point of tolerance.
    EXPECT_NEAR(pages.first().width(), 224, 1) << "79 mm";
    // The table measures at 96 units to the inch and a PDF page at 72 points, so 960 units of
    // content would make 720 points of page. The width passed in must be the one the lines are
    // laid out in, the page less 20, because wrapped texts make the height depend on it.
    const qreal contentPoints = receipt->contentHeight(rollPage().width() - 20) * 72 / 96;
    EXPECT_NEAR(pages.first().height(), contentPoints, 2);

    const QString text = squeezedReceiptText(PdfTools::layoutText(pdf));
    // The figures follow from the two lines. R1 is 12,40 at 24%, which splits into 10,00 net and
    // 2,40 tax; R2 is 2 x 1,30 = 2,60 at 13%, which splits into 2,30 and 0,30. The rate rows print
    // tax before net, the pieces add up to 1 + 2 = 3 and the total to 15,00.
    for (const char* expected : {"Ταμείο Α.Ε.", "Ταμείο Εμπορική Α.Ε.", "Σταδίου 5, 10562 Αθήνα", "099999999",
                                 "Δ΄ Αθηνών", "Καλή σας μέρα", "Κεντρικό κατάστημα", "Receipt", "Απόδειξη λιανικής",
                                 "Ευχαριστούμε για την προτίμηση", "Retail Customer", "Ελαιόλαδο 1L", "Ψωμί χωριάτικο",
                                 "R1 1 12,40 0% 24% 12,40", "R2 2 1,30 0% 13% 2,60", "Σύνολο τεμ. 3 Τελική αξία 15,00",
                                 "24% 2,40 10,00", "13% 0,30 2,30", "Σύνολο 15,00", "Εκπτώσεις κουπονιών 0,00",
                                 "Έκπτωση επί του συνόλου 0,00", "Cash 15,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(" 1104"))) << "the tax office by name, not by code";
    EXPECT_FALSE(text.contains(QStringLiteral("Κουπόνια"))) << "no voucher title without redeemed vouchers";
    // The number and series of the document.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bA 42\\b")))) << text.toStdString();
}

TEST_F(PrintFormsTest, FooterBlocksTakeTheirBoundHeights)
{
    // R1 and R2 cover the 24% and 13% rates, so a third rate needs an item of its own to add a row
    // to the VAT block.
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (3, '6%', 6)");
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('R3', 'Βιβλίο', 3, 5.30)");
    struct Case {
        const char* what;
        QStringList items;
        int vatRows;
    };
    const Case cases[] = {{"two rates", {QStringLiteral("R1"), QStringLiteral("R2")}, 2},
                          {"three rates", {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")}, 3}};
    for (const Case& c : cases) {
        auto sale = newSale();
        for (const QString& item : c.items)
            add(*sale, item);
        // Two payment rows, for the height of the payway block. The amounts need not add up to the
        // sale's total, because the test reads heights alone.
        sale->setCtModelsArray({cashRow(1, 5.00), cashRow(2, 100.00)});
        const auto receipt = table(form(QStringLiteral("RCP79")), *sale);
        const qreal width = rollPage().width() - 20;
        // The VAT block grows by 20 for each different rate on top of a fixed 50: 90 for two rates
        // and 110 for three. The other blocks must not move with the number of rates, which is why
        // their expected heights are plain numbers.
        EXPECT_DOUBLE_EQ(receipt->heightOfBlock(QStringLiteral("vatAnalysis"), width), 20.0 * c.vatRows + 50) << c.what;
        EXPECT_DOUBLE_EQ(receipt->heightOfBlock(QStringLiteral("payway"), width), 40) << c.what;
        EXPECT_DOUBLE_EQ(receipt->heightOfBlock(QStringLiteral("priceAnalysis"), width), 60) << c.what;
        // Without redeemed vouchers the block takes no room at all, and the footer agrees by
        // hiding its title below.
        EXPECT_DOUBLE_EQ(receipt->heightOfBlock(QStringLiteral("voucherTran"), width), 0) << c.what;
        // The cast gives null if the form got some other footer, and the ASSERT then stops the
        // test before the pointer is used.
        const auto* footer = dynamic_cast<const PrintReceiptTableViewFooterView*>(receipt->footerView());
        ASSERT_TRUE(footer);
        EXPECT_DOUBLE_EQ(footer->vatAnalysisViewHeight(), 20.0 * c.vatRows + 50);
        EXPECT_FALSE(footer->showsVoucherTitle());
    }
}

TEST_F(PrintFormsTest, AReceiptIsOneSectionWithItsHeaderAndFooterBuiltOnce)
{
    const auto sale = workedSale();
    const auto receipt = table(form(QStringLiteral("RCP79")), *sale);
    EXPECT_EQ(receipt->numberOfSections(), 1);
    EXPECT_EQ(receipt->getPrintObjectsForSection(0).size(), 2);
    EXPECT_EQ(receipt->headerView()->refreshCount(), 1);
    EXPECT_TRUE(receipt->headerView()->didLoadOnce());
    // Laid out again (a refreshed preview): the same document and form build nothing again.
    QList<std::shared_ptr<PersistentRecord>> items;
    // applyItems takes base record pointers, so the typed lines are copied over one by one. They
    // stay the same record objects as in the first layout.
    for (const auto& pt : sale->ptModelsArray())
        items << pt;
    const int rowsBefore = receipt->rowCount();
    const_cast<PrintFormTableView&>(*receipt).applyItems(items);
    // A count still at 1 after the second applyItems shows that header and footer were kept, while
    // the row count shows that the lines were replaced.
    EXPECT_EQ(receipt->headerView()->refreshCount(), 1);
    EXPECT_EQ(receipt->footerView()->refreshCount(), 1);
    EXPECT_EQ(receipt->rowCount(), rowsBefore) << "a refresh replaces the rows, never stacks them";
}

TEST_F(PrintFormsTest, FormsWithoutLayoutClassesFallBackOrStayEmpty)
{
    const auto sale = workedSale();
    // No layout name at all: nothing is loaded and nothing is laid out.
    const auto none = table(form(QStringLiteral("NOXIB")), *sale);
    EXPECT_EQ(none->formType(), PrintFormTableView::NoFormType);
    EXPECT_EQ(none->rowCount(), 0);
    // A name without classes: the default header block, plain rows and the plain footer.
    const auto bare = table(form(QStringLiteral("BARE")), *sale);
    EXPECT_EQ(bare->numberOfSections(), 1);
    const auto* header = dynamic_cast<const PrintFormTableViewHeaderView*>(bare->headerView());
    ASSERT_TRUE(header);
    // Labels are asked for by name. The tax office label has to hold the office's description, as
    // on the printed receipt, even though this form has no layout class of its own.
    EXPECT_EQ(header->labelText(QStringLiteral("companyDoyLabel")), QStringLiteral("Δ΄ Αθηνών"));
    EXPECT_EQ(header->labelText(QStringLiteral("documentSeqNrLabel")), QStringLiteral("42"));
    EXPECT_TRUE(header->showsDocumentDetails());
    EXPECT_FALSE(header->hasLogo());
    // A table made without a document still prints the company and the store.
    PrintFormTableView orphan;
    // With a null transaction the table has no sale to read from, so the labels split in two: the
    // company name is still filled in, while the document number has to come back empty.
    orphan.loadWithTransactionObjectAndPrintFormForType(nullptr, form(QStringLiteral("RCP79")), 0);
    orphan.applyItems({Pt::create()});
    EXPECT_GT(orphan.rowCount(), 0);
    // The receipt header holds a default header block inside it, so its labels are reached through
    // a second headerView().
    const auto* orphanHeader = dynamic_cast<const PrintReceiptTableViewHeaderView*>(orphan.headerView());
    ASSERT_TRUE(orphanHeader);
    EXPECT_EQ(orphanHeader->headerView().labelText(QStringLiteral("companyDescrLabel")), QStringLiteral("Ταμείο Α.Ε."));
    EXPECT_TRUE(orphanHeader->headerView().labelText(QStringLiteral("documentSeqNrLabel")).isEmpty());
}

TEST_F(PrintFormsTest, RowsOfTheInnerTablesPrintTheirRecords)
{
    // Makes a voucher whose kind of calculation decides what prints after the code: 1 the amount,
    // 2 the percentage, anything else or no value nothing.
    const auto voucher = [](std::optional<qint64> typeOfCalc, double value, double percent) {
        auto v = VoucherTran::create();
        v->setCode2(QStringLiteral("VC-17"));
        v->setType_of_calc(typeOfCalc);
        v->setValue(value);
        v->setPcnt_value(percent);
        return v;
    };
    auto ct = Ct::create();
    ct->setPayway(QStringLiteral("CASH"));
    ct->setValue(15.0);
    struct Case {
        const char* what;
        std::shared_ptr<PersistentRecord> object;
        QString expected;
    };
    // The last two voucher cases carry both an amount and a percentage, so either one printed by
    // mistake would show up in the text. The blank Pt shows that a record of another type gives an
    // empty row, not a failure.
    const Case cases[] = {{"amount voucher", voucher(1, 20.0, 0), QStringLiteral("VC-17 20,00")},
                          {"percentage voucher", voucher(2, 0, 15), QStringLiteral("VC-17 15%")},
                          {"other kind: code only", voucher(3, 20.0, 15), QStringLiteral("VC-17")},
                          {"no kind: code only", voucher(std::nullopt, 20.0, 15), QStringLiteral("VC-17")},
                          {"payment", ct, QStringLiteral("Cash 15,00")},
                          {"any other record", Pt::create(), QString()}};
    // One cell serves all the cases, so each row must depend on the record passed in and on
    // nothing kept from the row before.
    PrintSimpleTableViewCell cell;
    for (const Case& c : cases) {
        const PrintFormRow row = cell.rowForObject(c.object);
        EXPECT_EQ(row.plainText(), c.expected) << c.what;
        // The height stays 20 for an empty text too, so a row without content still takes its
        // place.
        EXPECT_DOUBLE_EQ(row.heightForWidth(200), 20) << c.what;
    }
    // A line that is not a line record prints empty texts, and zero for its rates.
    PrintReceiptTableViewCell line;
    line.loadWithPrintObjectForTranObject(Ct::create(), nullptr);
    ASSERT_EQ(line.rows().size(), 1);
    EXPECT_EQ(line.rows().first().plainText(), QStringLiteral("0% 0%"));
}

// A receipt form naming a layout this system does not have prints the default header block with its
// template, a plain row per line and the footer with its template, not a bare list of lines.
TEST_F(PrintFormsTest, AFormWithAnUnknownLayoutPrintsTheDefaultHeaderRowsAndFooter)
{
    db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, footer_code, type_of_paper, width_of_paper_roll) "
            "VALUES ('ODD', 'Layout of another system', 'PrintCustomLayout', 'HDR', 'FTR', 1, 79)");
    // The job is given a sale and no form, so the layout under test has to be reached through the
    // print setup of the document code RCP.
    db.exec("UPDATE document_print_setup SET print_form = 'ODD', print_way = 2 WHERE doccode = 'RCP'");
    // The two statements above go past the record cache, so without this the job could still find
    // the former setup of RCP.
    PersistentRecord::uncacheAllModels();
    const auto sale = workedSale();
    PrintTranFormObject job(sale, 0);
    Error error;
    const QByteArray pdf = job.getPDFDataWithError(&error);
    ASSERT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    ASSERT_FALSE(pdf.isEmpty());

    const QString text = squeezedReceiptText(PdfTools::layoutText(pdf));
    const QStringList expected{QStringLiteral("Απόδειξη λιανικής"), QStringLiteral("Ταμείο Α.Ε."), QStringLiteral("Δ΄ Αθηνών"),
                               QStringLiteral("A 42"),
                               QStringLiteral("Ελαιόλαδο 1L 1 x 12,40 12,40"),
                               QStringLiteral("Ψωμί χωριάτικο 2 x 1,30 2,60"),
                               QStringLiteral("Ευχαριστούμε για την προτίμηση")};
    // Each search starts where the last match ended, so the texts must appear in this order and
    // not merely somewhere. A text that is missing leaves the position alone, and the ones after
    // it are still checked.
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype at = text.indexOf(line, from);
        EXPECT_GE(at, 0) << line.toStdString() << " in order in\n" << text.toStdString();
        if (at >= 0)
            from = at + line.size();
    }
}
