/*
 * Stocks the shop that the print form tests print from, and turns a document into PDF bytes. SetUp
 * adds the company, items, customers, voucher data, templates and forms to the sale tests'
 * database. From there a test makes a sale, fetches a print form by its code, has table lay the
 * sale's lines out on it, and passes the view to pdfOf. The rows are written with plain SQL, so a
 * test that changes one later should drop the cached records before it prints.
 */
#include "PrintFormsFixture.h"

#include "support/GuiTestApplication.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "print/PrintMethods.h"
#include "records/Pt.h"
#include "retail/print/PrintForm.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/shared/Ct.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The rows go in after the base set-up, because the updates on store need row S1 there already: an
// UPDATE that matches no row changes nothing and is no SQL error.
void PrintFormsTest::SetUp()
{
    GuiTestApplication::ensure();
    SaleTest::SetUp();
    Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S1"));
    db.exec("UPDATE store SET company = 'CO1', descr = 'Κεντρικό κατάστημα' WHERE code = 'S1'");
    db.exec("INSERT INTO company (code, descr, fulldescr, address, zip, city, phone1, afm, doy, freetext1) VALUES "
            "('CO1', 'Ταμείο Α.Ε.', 'Ταμείο Εμπορική Α.Ε.', 'Σταδίου 5', '10562', 'Αθήνα', '2101234567', "
            "'099999999', '1104', '<b>Καλή σας μέρα</b>')");
    db.exec("INSERT INTO doy (code, descr) VALUES ('1104', 'Δ΄ Αθηνών')");
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (2, '13%', 13)");
    // Prices include VAT: R1 at 12.40 with 24 % splits into 10.00 net and 2.40 tax, and two R2
    // make 2.60 at 13 %, or 2.30 and 0.30. The tests look for these figures on paper.
    db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
            "('R1', 'Ελαιόλαδο 1L', '5201234567894', 1, 12.40), ('R2', 'Ψωμί χωριάτικο', '2001', 2, 1.30)");
    db.exec("INSERT INTO customer (code, fname, lname, address, address_nr, city, zip, mobile, afm, doy, occupation) "
            "VALUES ('C0001', 'Μαρία', 'Παππά', 'Πανεπιστημίου', '12', 'Αθήνα', '10679', '6901234567', '123456789', "
            "'1104', 'Έμπορος'), ('C0002', 'Νίκος', 'Δήμου', NULL, '7', 'Πάτρα', '26221', NULL, NULL, NULL, NULL)");
    db.exec("INSERT INTO voucher_message (code, descr) VALUES ('VM1', '<b>Ισχύει για αγορές άνω των 20 €</b>')");
    db.exec("INSERT INTO voucher_scenario (code, descr, voucher_message, print_form_voucher) VALUES "
            "('VS1', 'Vouchers', 'VM1', 'VCH')");
    db.exec("INSERT INTO change_card_scenario (code, descr, type_of_barcode) VALUES ('CC1', 'Barcode', 1), "
            "('CC2', 'QR', 2)");
    db.exec("UPDATE store SET voucher_scenario = 'VS1', changecard_scenario = 'CC1' WHERE code = 'S1'");
    db.exec("INSERT INTO print_form_setup (code, descr) VALUES ('HDR', 'Header'), ('FTR', 'Footer')");
    db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES "
            "('HDR', 1, 'Απόδειξη λιανικής'), ('FTR', 1, 'Ευχαριστούμε για την προτίμηση')");
    db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, header_logo, footer_code, type_of_paper, "
            "width_of_paper_roll) VALUES "
            "('RCP79', 'Receipt 79', 'PrintReceipt', 'HDR', 'storeLogo', 'FTR', 1, 79), "
            "('INVA4', 'Invoice A4', 'PrintInvoice', 'HDR', 'storeLogo', 'FTR', 3, NULL), "
            "('VCH', 'Voucher', 'PrintVoucher', 'HDR', NULL, 'FTR', 1, 79), "
            "('CCARD', 'Change card', 'PrintReturnCard', 'HDR', NULL, NULL, 1, 79), "
            "('BARE', 'No layout classes', 'PrintNothing', NULL, NULL, NULL, 1, 79), "
            "('NOXIB', 'Print server', NULL, NULL, NULL, NULL, 1, 79)");
}

std::shared_ptr<SalesTransactionObject> PrintFormsTest::workedSale()
{
    auto sale = newSale();
    add(*sale, QStringLiteral("R1"), 1);
    add(*sale, QStringLiteral("R2"), 2);
    // The cash covers the total exactly, 12.40 + 2 x 1.30 = 15.00, so a changed price in SetUp
    // needs a new amount here.
    sale->setCtModelsArray({cashRow(1, 15.00)});
    finalize(*sale);
    return sale;
}

std::shared_ptr<PrintForm> PrintFormsTest::form(const QString& code)
{
    return PrintForm::initWithCode(code);
}

// Takes its items from the sale's pt records only; a document whose lines lie elsewhere has to
// fill a view by itself, as the voucher and register tests do. The view gets the bare address of
// the sale, so keep the sale alive while the view is in use.
std::unique_ptr<PrintFormTableView> PrintFormsTest::table(const std::shared_ptr<PrintForm>& printForm,
                                                          SalesTransactionObject& sale, quint64 formType)
{
    auto view = std::make_unique<PrintFormTableView>();
    view->loadWithTransactionObjectAndPrintFormForType(&sale, printForm, formType);
    QList<std::shared_ptr<PersistentRecord>> items;
    for (const auto& pt : sale.ptModelsArray())
        items << pt;
    view->applyItems(items);
    return view;
}

QByteArray PrintFormsTest::pdfOf(const PrintableContent& content, const QSizeF& pageSize)
{
    const QByteArray pdf = PrintMethods::getPdfDataFromView(
        content, pageSize, {{QStringLiteral("leftMargin"), 10}, {QStringLiteral("rightMargin"), 10}});
    // For looking at the pages by eye: TAMEIO_PRINT_DUMP_DIR keeps each test's PDF.
    const QString dumpFolder = qEnvironmentVariable("TAMEIO_PRINT_DUMP_DIR");
    // The file bears the name of the running test and is cleared on opening, so a test that
    // renders several PDFs leaves the last one. QFile creates no folder, and a failed open is
    // passed over without failing the test.
    if (!dumpFolder.isEmpty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QFile file(QDir(dumpFolder).filePath(QString::fromLatin1(info ? info->name() : "print") + QStringLiteral(".pdf")));
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
    return pdf;
}

QSizeF PrintFormsTest::rollPage()
{
    return {79 * 96 / 25.4, 0};
}

void PrintFormsTest::useDemoTemplates()
{
    QFile file(QStringLiteral(":/demo/initial.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll())
                                .object()
                                .value(QStringLiteral("tables"))
                                .toObject()
                                .value(QStringLiteral("print_form_setup_detail"))
                                .toArray();
    // A key missing anywhere in the chain above gives an empty array, not an error. Checking
    // before the DELETE keeps the fixture's templates in place when there is nothing to replace
    // them with.
    ASSERT_FALSE(rows.isEmpty());
    auto& connection = DatabaseConnection::forCurrentThread();
    db.exec("DELETE FROM print_form_setup_detail");
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        Error error;
        ASSERT_EQ(connection.execute(
                      QStringLiteral("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES (?, ?, ?)"),
                      {row.value(QStringLiteral("print_form_setup")).toString(), row.value(QStringLiteral("line")).toInt(),
                       row.value(QStringLiteral("note")).toString()},
                      &error),
                  1)
            << error.errorMessage().toStdString();
    }
    // The SQL above bypasses the record classes, so templates read earlier could still come from
    // the cache.
    PersistentRecord::uncacheAllModels();
}
