/*
 * Prints sales invoices through the INVA4 form and checks both the finished PDF and the header
 * view built for it. invoiceFor makes a sale for a customer code, table lays it out in the form,
 * and pdfOf turns that layout into A4 pages, whose sizes and text PdfTools reads back. Customer
 * C0001 must print its tax data, 00001 just the block title and a name, and C0002 no address. A
 * sixty-line invoice must run over several pages with its rows intact.
 */
#include "PrintFormsFixture.h"
#include "support/PdfTools.h"

#include "records/Dt.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/print/forms/PrintInvoiceLayout.h"

#include <QRegularExpression>

namespace {

// A4 in pixels at 96 per inch. The PDF measures in points, 72 per inch, so 794 becomes 595.5 and
// 1123 becomes 842.25, which is why the page size below is compared with 595 x 842 within a
// tolerance of 1.
QSizeF a4Page()
{
    return {794, 1123};
}

} // namespace

class InvoiceLayoutTest : public PrintFormsTest {
protected:
    // Items alternate from R1, so one line gives R1 alone and 60 lines give 30 of each. A failed
    // creation is reported with EXPECT, as gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    std::shared_ptr<SalesTransactionObject> invoiceFor(const QString& customer, int lines = 1)
    {
        auto sale = std::make_shared<SalesTransactionObject>();
        sale->setShouldCreateTempTransaction(false);
        Error error;
        EXPECT_TRUE(sale->createTransactionWithDocCodeForCustomerCode(QStringLiteral("INV"), customer, &error))
            << error.errorMessage().toStdString();
        for (int i = 0; i < lines; ++i)
            add(*sale, i % 2 ? QStringLiteral("R2") : QStringLiteral("R1"));
        return sale;
    }
};

TEST_F(InvoiceLayoutTest, AnInvoiceToACustomerPrintsItsTaxDataOnAnA4Page)
{
    auto sale = invoiceFor(QStringLiteral("C0001"));
    sale->dt()->setNotes(QStringLiteral("Παράδοση στην αποθήκη"));
    const auto invoice = table(form(QStringLiteral("INVA4")), *sale);
    const QByteArray pdf = pdfOf(*invoice, a4Page());
    const QList<QSizeF> pages = PdfTools::pageSizes(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages.first().width(), 595, 1);
    EXPECT_NEAR(pages.first().height(), 842, 1);

    const QString text = PdfTools::layoutText(pdf);
    for (const char* expected : {"Πανεπιστημίου 12, Αθήνα", "10679", "Δ΄ Αθηνών", "123456789", "Έμπορος",
                                 "Στοιχεία πελάτη", "Αρχική αξία", "Εκπτώσεις", "Καθαρή αξία", "Αξία ΦΠΑ",
                                 "Σημειώσεις", "Παράδοση στην αποθήκη", "Αιτιολογία", "Ελαιόλαδο 1L", "Invoice"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(invoice->heightOfBlock(QStringLiteral("priceAnalysis"), 774), 100) << "five price rows";

    // The cast yields null when the form built another kind of header, so the ASSERT has to come
    // before the first use of the pointer.
    const auto* header = dynamic_cast<const PrintInvoiceTableViewHeaderView*>(invoice->headerView());
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->showsCustomerTaxData());
    EXPECT_FALSE(header->headerView().showsDocumentDetails()) << "the information row replaces the block's own";
    EXPECT_EQ(header->customerText(QStringLiteral("customerDoyLabel")), QStringLiteral("Δ΄ Αθηνών"));
}

TEST_F(InvoiceLayoutTest, TheDefaultCustomerPrintsTitleAndDescriptionOnly)
{
    auto sale = invoiceFor(QStringLiteral("00001"));
    const auto invoice = table(form(QStringLiteral("INVA4")), *sale);
    const auto* header = dynamic_cast<const PrintInvoiceTableViewHeaderView*>(invoice->headerView());
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->showsCustomerTaxData());
    EXPECT_EQ(header->customerText(QStringLiteral("customerNameLabel")), QStringLiteral("Retail Customer"));
    // Collecting the block's rows in print order and comparing the whole list also catches an
    // extra row, such as an empty tax label, which a search for expected texts would miss.
    QStringList customerRows;
    for (const auto& row : invoice->printRows())
        if (row.block == QStringLiteral("customer"))
            customerRows << row.plainText();
    EXPECT_EQ(customerRows, (QStringList{QStringLiteral("Στοιχεία πελάτη"), QStringLiteral("Retail Customer")}));
}

TEST_F(InvoiceLayoutTest, AddressLineNeedsAStreet)
{
    struct Case {
        const char *street, *number, *city, *expected;
    };
    // The number follows the street after a blank and the city follows a comma; an empty part
    // takes its separator with it. Without a street the result is empty, even with number 7 and a
    // city given.
    const Case cases[] = {{"Πανεπιστημίου", "12", "Αθήνα", "Πανεπιστημίου 12, Αθήνα"},
                          {"Πανεπιστημίου", "", "Αθήνα", "Πανεπιστημίου, Αθήνα"},
                          {"Πανεπιστημίου", "12", "", "Πανεπιστημίου 12"},
                          {"", "7", "Πάτρα", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(printInvoiceAddressLine(QString::fromUtf8(c.street), QString::fromUtf8(c.number),
                                          QString::fromUtf8(c.city)),
                  QString::fromUtf8(c.expected));
    auto sale = invoiceFor(QStringLiteral("C0002"));
    const auto invoice = table(form(QStringLiteral("INVA4")), *sale);
    const auto* header = dynamic_cast<const PrintInvoiceTableViewHeaderView*>(invoice->headerView());
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->customerText(QStringLiteral("customerAddressLabel")).isEmpty());
}

TEST_F(InvoiceLayoutTest, SixtyLinesBreakIntoPagesBetweenRows)
{
    auto sale = invoiceFor(QStringLiteral("C0001"), 60);
    const auto invoice = table(form(QStringLiteral("INVA4")), *sale);
    const QByteArray pdf = pdfOf(*invoice, a4Page());
    const QList<QSizeF> pages = PdfTools::pageSizes(pdf);
    EXPECT_GE(pages.size(), 2);
    const QString text = PdfTools::layoutText(pdf);
    // Every line is printed whole: 30 of each item, each row with its code, description and value.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("R1\\s+Ελαιόλαδο 1L\\s.*12,40"))), 30);
    // A dot does not match a line break, so the price must stand on the same text line as the
    // description. Being greedy, it also lets a line count once, so 30 matches mean 30 separate
    // rows.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("R2\\s+Ψωμί χωριάτικο\\s.*1,30"))), 30);
}
