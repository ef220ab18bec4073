/*
 * Runs the print walk's device, sale and window code against a freshly prepared demo device and
 * checks what each sale would print, where it would go and what the window offers. The fixture
 * reads the recipe from the demo packet and prepares the device in one temporary folder, while the
 * data folder variable points at another, so that a stray write shows. The tests then make sales
 * from that recipe, or from a spoiled copy, and compare database rows, print jobs and buttons with
 * what the demo data should give. Global state such as the variable, the globals delegate and the
 * main window is put back after each test.
 */
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "../../../tools/print_walk/PrintWalkDevice.h"
#include "../../../tools/print_walk/PrintWalkSale.h"
#include "../../../tools/print_walk/PrintWalkViewController.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "ui/TopContainerViewController.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The walk's demo device in a temporary folder, made from the demo packet as the walk makes it; the
// developer's own data folder is another temporary folder, which the walk must leave alone.
class PrintWalkTest : public ::testing::Test {
protected:
    // The variable and the delegate are set before the device is prepared, so the walk's code
    // already finds both. A failed ASSERT here skips the test's body, but TearDown still runs, so
    // it must cope with a half-made setup.
    void SetUp() override
    {
        GuiTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", developerFolder.path().toUtf8());
        GlobalsDelegateObject::installGlobalsDelegate(&globals);
        Error error;
        const auto read = PrintWalkRecipe::fromPacketFileWithError(AppDelegate::DemoPacketPath, &error);
        ASSERT_TRUE(read) << error.detail().toStdString();
        recipe = *read;
        ASSERT_TRUE(PrintWalkDevice::prepareInFolderWithError(walkFolder.path(), &error))
            << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    }
    // Undoes SetUp from the screen inwards: open containers are dismissed and pending events run
    // while the globals delegate is still installed. The delegate is taken out before the
    // fixture's globals object, which it points to, is destroyed.
    void TearDown() override
    {
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        TopContainerViewController::setMainWindow(nullptr);
        GuiTestApplication::processEvents();
        GlobalsDelegateObject::installGlobalsDelegate(nullptr);
        // An unset variable and an empty one both read as empty here, and both end up unset.
        if (m_previousDataDir.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }

    // Answers -1 when the query gives no row, a value no count can have, so "counted none" and "no
    // answer" stay apart. The query should select a single column, since the first value of the
    // row is taken without its name.
    static qint64 scalar(const QString& sql, const QVariantList& binds = {})
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
        return rows.isEmpty() ? -1 : rows.first().values().first().toLongLong();
    }

    // Both folders are members, so they last through TearDown and are deleted with the fixture.
    // Each test gets its own pair and so starts without sales.
    QTemporaryDir developerFolder;
    QTemporaryDir walkFolder;
    GlobalsRetail globals;
    PrintWalkRecipe recipe;

private:
    QByteArray m_previousDataDir;
};

// Makes one sale per case and follows it from the stored document to its receipt, change-card and
// voucher jobs. The cases share one database, so each query is narrowed to the sale by its map.
TEST_F(PrintWalkTest, TheSaleOfEveryStoreAndCodeHasRowsInItsThreeJobs)
{
    // The recipe's first line is taken as the change-card line. An empty text would let the
    // comparison with the cards further down pass without proving anything.
    const QString qrcode = recipe.lines.first().qrcode;
    ASSERT_FALSE(qrcode.isEmpty()) << "the change-card line carries a QR text";
    struct Case {
        const char* store;
        const char* cashRegister;
        const char* doccode;
        bool codedVouchers; // the store's voucher scenario codes them itself
        bool printServer;   // the receipt goes to the print server as JSON
    };
    // Coding goes with the store, the print server with store and register together: CR2 sends
    // JSON in S02 but not in S01. The two S01 cases also cover both document codes.
    const Case cases[] = {
        {"S01", "CR1", "ALP", true, false},
        {"S01", "CR2", "TPY", true, false},
        {"S02", "CR1", "ALP", false, false},
        {"S02", "CR2", "ALP", false, true},
    };
    QSet<qint64> maps;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.store, c.cashRegister, c.doccode).toStdString());
        Error error;
        const auto sale = PrintWalkSale::makeSaleWithError(c.store, c.cashRegister, c.doccode, recipe, &error);
        ASSERT_TRUE(sale) << error.errorMessage().toStdString() << " " << error.detail().toStdString();
        const auto dt = sale->dt();
        // Checked with ASSERT because dt is dereferenced from here on, starting with its map, the
        // key for the queries below.
        ASSERT_TRUE(dt && dt->isFinalized());
        EXPECT_EQ(dt->store(), c.store);
        EXPECT_EQ(dt->cash_register(), c.cashRegister);
        EXPECT_EQ(dt->doccode(), c.doccode);
        maps.insert(*dt->map());

        // Lines at 24, 13 and 6 %, paid in cash to the cent.
        QSet<int> rates;
        // The rate is not on the line itself but is reached through its VAT category. The cast
        // turns 24.0 into 24 and the set drops order and repeats, so a missing rate or an extra
        // one fails.
        for (const Row& r : DatabaseConnection::forCurrentThread().query(
                 QStringLiteral("SELECT DISTINCT CAST(c.vat_perc AS INTEGER) AS rate FROM pt JOIN vat_category c "
                                "ON c.code = pt.vat_category WHERE pt.map = ?"),
                 {*dt->map()}))
            rates.insert(r.value(QStringLiteral("rate")).toInt());
        EXPECT_EQ(rates, (QSet<int>{24, 13, 6}));
        // Both amounts are rounded to whole cents before they are compared, so 12.30 counts as
        // 1230 whatever its binary fraction. One cash row has to cover the total: 10.00 and 5.00
        // for a sale of 15.00 would give 0 here.
        EXPECT_EQ(scalar("SELECT count(1) FROM ct WHERE map = ? AND payway = '01' AND "
                         "round(value * 100) = (SELECT round(totalvalue * 100) FROM dt_values_analysis WHERE map = ?)",
                         {*dt->map(), *dt->map()}),
                  1);

        PrintTranFormMethods jobs(sale);
        // The receipt: the document's lines.
        EXPECT_EQ(jobs.receiptPrintFormObject()->itemsArray().size(), recipe.lines.size());
        EXPECT_TRUE(jobs.receiptPrintFormObject()->shouldPrintData());
        EXPECT_EQ(jobs.receiptPrintFormObject()->shouldCreateJson(), c.printServer);
        // The document goes to the e-invoicing provider from its receipt only, never from its cards or vouchers.
        EXPECT_TRUE(jobs.receiptPrintFormObject()->shouldAuthenticateMyDataService()) << "ALP and TPY are e-invoiced";
        for (PrintTranFormObject* job : {jobs.changeCardPrintFormObject(), jobs.voucherPrintFormObject()})
            EXPECT_FALSE(job->shouldAuthenticateMyDataService()) << job->formType();
        // Every job finds its printer on the demo device: the demo printer, or the print server for JSON.
        for (PrintTranFormObject* job : {jobs.receiptPrintFormObject(), jobs.changeCardPrintFormObject(),
                                         jobs.voucherPrintFormObject()}) {
            // A job with nothing to print is not asked for a printer. The receipt cannot slip
            // through here unnoticed, as it was expected to have data above.
            if (!job->shouldPrintData())
                continue;
            Error printerError;
            const QUrl url = job->getPrinterUrlWithError(&printerError);
            EXPECT_TRUE(printerError.isNull()) << job->formType() << " " << printerError.errorMessage().toStdString();
            // The receipt's scheme is thereby fixed by the case: http for S02/CR2, ipp for the
            // other three. Cards and vouchers are held to their own shouldCreateJson.
            EXPECT_EQ(url.scheme(), job->shouldCreateJson() ? "http" : "ipp") << job->formType();
        }
        // Change cards: one per unit of the change-card line, each with the line's QR text as stored.
        const RecordList cards = jobs.changeCardPrintFormObject()->itemsArray();
        EXPECT_EQ(cards.size(), 2);
        for (const auto& card : cards)
            EXPECT_EQ(card->columnValue(QStringLiteral("item_qrcode")).toString(), qrcode);
        // Two issued vouchers, 20.00 and 15 %: coded where the store codes them, else waiting for the
        // cashier's code.
        const RecordList vouchers = jobs.voucherPrintFormObject()->itemsArray();
        // ASSERT, not EXPECT: the next lines read positions 0 and 1, which a shorter list does not
        // have. The order counts too, as the amount is expected first and the percentage second.
        ASSERT_EQ(vouchers.size(), 2);
        EXPECT_DOUBLE_EQ(vouchers.at(0)->columnValue(QStringLiteral("value")).toDouble(), 20.0);
        EXPECT_DOUBLE_EQ(vouchers.at(1)->columnValue(QStringLiteral("pcnt_value")).toDouble(), 15.0);
        for (const auto& voucher : vouchers) {
            const QString code = voucher->columnValue(QStringLiteral("code2")).toString();
            // Holds in both directions: a voucher from S01 without a code fails, and so does one
            // from S02 that already has one.
            EXPECT_EQ(code.isEmpty(), !c.codedVouchers);
            // Short enough for the voucher's barcode on the roll: digits, at most 20 of them.
            if (!code.isEmpty()) {
                // The anchors make the whole code count, so two digits, 21 digits or a single
                // letter among them fail.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{3,20}$")).match(code).hasMatch()) << code.toStdString();
            }
        }
    }
    // Four cases must leave four different maps; a sale that reused an earlier document would make
    // the set smaller.
    EXPECT_EQ(maps.size(), std::size(cases)) << "every walk is a sale of its own";
    // Nothing of the walk reaches the developer's data folder.
    EXPECT_FALSE(QFile::exists(developerFolder.filePath(QStringLiteral("tameio.sqlite"))));
    // The demo print folder follows the data folder variable, not the folder the device was
    // prepared in. Only the path is compared here.
    EXPECT_EQ(PrintWalkDevice::demoPrintFolder(), developerFolder.path() + QStringLiteral("/demo-print"));
}

// Checks the lists the walk offers, order included, and then that a sale which cannot be completed
// leaves no document.
TEST_F(PrintWalkTest, TheChoiceOffersEachStoresRegistersAndSaleCodes)
{
    QStringList stores;
    for (const auto& s : PrintWalkSale::stores())
        stores << s.code;
    EXPECT_EQ(stores, (QStringList{"S01", "S02"}));
    QStringList codes;
    for (const auto& d : PrintWalkSale::documentCodesOfRegister("S02", "CR2"))
        codes << d.code;
    EXPECT_EQ(codes, (QStringList{"ALP", "TPY"})) << "sales only: no return, gift card or order code";

    // An unknown item is refused before the sale is finished: no document is left behind.
    PrintWalkRecipe broken = recipe;
    // The unknown item comes after the recipe's good lines, so the refusal has to hold although
    // the lines before it are valid.
    broken.lines.append({QStringLiteral("NO-SUCH-ITEM"), 1, QString()});
    Error error;
    EXPECT_FALSE(PrintWalkSale::makeSaleWithError("S01", "CR1", "ALP", broken, &error));
    EXPECT_FALSE(error.isNull());
    // Counts the whole table, which works because this test makes no other sale.
    EXPECT_EQ(scalar("SELECT count(1) FROM dt"), 0);
}

// Feeds the recipe reader small files of its own, so the result does not depend on the demo
// packet.
TEST_F(PrintWalkTest, ARecipeWithoutLinesOrFileIsRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
        bool ok;
    };
    // In order: no file, a packet without the walk's part, a walk whose lines are empty although
    // it has a voucher, and a small complete recipe. The third shows that vouchers alone are not
    // enough.
    const Case cases[] = {
        {"missing.json", {}, false},
        {"nowalk.json", R"({"packet":"initial","tables":{}})", false},
        {"nolines.json", R"({"print_walk":{"lines":[],"vouchers":[{"type_of_calc":1,"value":5}]}})", false},
        {"one.json", R"({"print_walk":{"lines":[{"item":"A","qty":3,"qrcode":"Q"}],"vouchers":[{"type_of_calc":2,"pcnt_value":10}]}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.content.isEmpty()) {
            // The file object ends with this block, which closes it and writes out its content
            // before the reader opens the path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        Error error;
        const auto read = PrintWalkRecipe::fromPacketFileWithError(path, &error);
        // Result and error must agree: a refusal has to say why, and a recipe that was read must
        // leave the error null.
        EXPECT_EQ(bool(read), c.ok);
        EXPECT_EQ(error.isNull(), c.ok);
        if (read) {
            EXPECT_EQ(read->lines.first().item, "A");
            EXPECT_EQ(read->lines.first().qty, 3);
            EXPECT_EQ(read->vouchers.first().typeOfCalc, 2);
            // The JSON has no "value" for this voucher, and that must stay distinct from a value
            // of 0.
            EXPECT_FALSE(read->vouchers.first().value.has_value());
            EXPECT_EQ(read->vouchers.first().pcntValue, 10);
        }
    }
}

// Drives the window as its user would: no sale, then a choice of store and register, then a sale.
// The buttons are checked before and after it.
TEST_F(PrintWalkTest, TheJobButtonsFollowTheSaleAndTheWindowFits)
{
    auto* walk = newFromXib<PrintWalkViewController>(recipe);
    // Deletes the window when the body ends, also when the ASSERT below returns early.
    std::unique_ptr<PrintWalkViewController> owner(walk);
    walk->resize(1024, 768);
    walk->show();
    TopContainerViewController::setMainWindow(walk);
    GuiTestApplication::processEvents();
    EXPECT_EQ(walk->selectedStore(), "S01");
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(walk->jobButton(row, PrintWalkViewController::Print)->isEnabled()) << "no sale, nothing to print";

    // The register is chosen after its store because its code alone does not identify it: S01 and
    // S02 both have a CR2.
    walk->selectStore("S02");
    walk->selectRegister("CR2");
    // No document code was selected here, so this is the window's own preselection, the first of
    // ALP and TPY.
    EXPECT_EQ(walk->selectedDocumentCode(), "ALP");
    // ASSERT, because the next line goes through the sale, which is there only when this
    // succeeded.
    ASSERT_TRUE(walk->makeSale());
    EXPECT_EQ(walk->sale()->dt()->store(), "S02");
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(walk->jobButton(row, PrintWalkViewController::Preview)->isEnabled());
        // The receipt is the whole document; cards and vouchers are chosen.
        EXPECT_EQ(walk->jobButton(row, PrintWalkViewController::Choose)->isEnabled(), row > 0);
    }
    EXPECT_TRUE(walk->jobButton(1, PrintWalkViewController::Print)->isEnabled());
    EXPECT_TRUE(walk->jobButton(0, PrintWalkViewController::Authenticate)->isEnabled()) << "ALP is e-invoiced";
    EXPECT_FALSE(walk->jobButton(1, PrintWalkViewController::Authenticate)->isEnabled())
        << "only the receipt sends the document";

    // Runs last, with a sale made, so the texts are measured in the state the sale leaves. The
    // problems are joined one to a line, so a single failure names them all.
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        walk, QStringLiteral("printWalk"), [&]() -> QWidget* { return walk; });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}
