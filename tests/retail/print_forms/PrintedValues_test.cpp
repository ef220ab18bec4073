#include "PrintFormsFixture.h"
#include "support/CodeScanner.h"
#include "support/PdfTools.h"

#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/VoucherTran.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/print/ui/forms/PrintFormTableView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString squeezedText(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// An amount written with one decimal ("1,6"), or a date-time as the database keeps it.
const QRegularExpression kOneDecimal(QStringLiteral("\\d,\\d(?!\\d)"));
const QRegularExpression kStoredDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}|\\d:\\d{2}\\.\\d{3}"));

} // namespace

class PrintedValuesTest : public PrintFormsTest {
protected:
    std::shared_ptr<VoucherTran> voucher(const QString& code, qint64 typeOfCalc, double value, double percent)
    {
        auto v = VoucherTran::create();
        v->setCode2(code);
        v->setType_of_calc(typeOfCalc);
        v->setValue(value);
        v->setPcnt_value(percent);
        return v;
    }
    QByteArray voucherPdf(SalesTransactionObject& sale, const std::shared_ptr<VoucherTran>& v)
    {
        PrintFormTableView view;
        view.loadWithTransactionObjectAndPrintFormForType(&sale, form(QStringLiteral("VCH")), 2);
        view.applyItems({v});
        return pdfOf(view, rollPage());
    }
    // The receipt templates the demo device ships with, in place of the fixture's.
    void useDemoTemplates()
    {
        QFile file(QStringLiteral(":/demo/initial.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll())
                                    .object()
                                    .value(QStringLiteral("tables"))
                                    .toObject()
                                    .value(QStringLiteral("print_form_setup_detail"))
                                    .toArray();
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
        PersistentRecord::uncacheAllModels();
    }
};

TEST_F(PrintedValuesTest, AmountsShowTheirCentsAndDatesTheirDisplayForm)
{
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
        EXPECT_FALSE(text.contains(kOneDecimal)) << c.what << ": " << kOneDecimal.match(text).captured().toStdString()
                                                 << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(kStoredDate)) << c.what << ": " << kStoredDate.match(text).captured().toStdString();
    }
}

TEST_F(PrintedValuesTest, TheDemoTemplatesFillEveryTagOnAReceipt)
{
    useDemoTemplates();
    const auto sale = workedSale();
    const QByteArray pdf = pdfOf(*table(form(QStringLiteral("RCP79")), *sale), rollPage());
    const QString text = squeezedText(PdfTools::layoutText(pdf));
    // The bold title of the header, the store and the footer's number.
    for (const QString& expected : {QStringLiteral("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ"), QStringLiteral("Κεντρικό κατάστημα"),
                                    QStringLiteral("Ευχαριστούμε")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // A tag no model answers prints its reference ("company.phone1"): none may be left.
    const QRegularExpression reference(QStringLiteral("\\b[a-z_]+\\.[a-z_0-9]+\\b"));
    EXPECT_FALSE(text.contains(reference)) << reference.match(text).captured().toStdString() << "\n" << text.toStdString();
    // An output name HTML styles itself ("address" in italics) would set part of the header aslant.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {PdfTools::writeTemporaryPdf(pdf, QStringLiteral("demo.pdf"))});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_FALSE(used.contains(QStringLiteral("Oblique")) || used.contains(QStringLiteral("Italic"))) << used.toStdString();
}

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
        ASSERT_EQ(scanned.size(), 1) << code.toStdString();
        EXPECT_EQ(scanned.first().data, code);
        EXPECT_TRUE(PdfTools::layoutText(pdf).contains(code)) << "the code in text under its barcode";
    }
}
