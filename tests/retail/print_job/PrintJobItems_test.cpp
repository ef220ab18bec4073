/*
 * Checks what each kind of print job takes from a finished sale and what it marks afterwards. The
 * number given to PrintTranFormObject picks the kind: 0 the document itself, 1 its change cards, 2
 * its issued vouchers. Sales are finalized, stored and read back, then printed to a loopback
 * printer whose spooled files are counted. A print ends through the delegate while the event loop
 * runs, so tests wait for the listener before they look at marks. Settings changed by SQL take
 * effect after the record cache is emptied, which must come before the job is made.
 */
#include "../sale/SaleFixture.h"
#include "peers/LoopbackIppPrinter.h"
#include "support/GuiTestApplication.h"

#include "db/DatabaseConnection.h"
#include "print/PrintMethods.h"
#include "records/ChangeCardScenario.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/VoucherMethods.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"

#include <QTest>

namespace {

// Keeps every end in the order it came. Success and error are stored side by side because they are
// not opposites: a print can succeed and still bring a warning.
class ItemsListener : public PrintTranFormObjectDelegate {
public:
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject*, bool success, const Error& error) override
    {
        ends << std::make_pair(success, error);
    }
    QList<std::pair<bool, Error>> ends;
};

// Receipts RCP print on RCP79 with change cards on CARD; item A belongs to change-card category C1 (scenario
// CC1), item N to C9 (no scenario), item S is a sample. The store's voucher scenario VS prints on VCH.
class PrintJobItemsTest : public SaleTest {
protected:
    void SetUp() override
    {
        // Qt needs its GUI application object before fonts and painting can be used, so it comes
        // ahead of everything that may lay out a page.
        GuiTestApplication::ensure();
        SaleTest::SetUp();
        // print_sample starts as NULL on the receipt form, which counts as not asking for samples.
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper, print_sample) VALUES "
                "('RCP79', 'Receipt', 'PrintReceipt', 1, NULL), ('CARD', 'Change card', 'PrintReturnCard', 1, NULL), "
                "('VCH', 'Voucher', 'PrintVoucher', 1, NULL)");
        db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_form_card = 'CARD', print_way = 2 "
                "WHERE doccode = 'RCP'");
        db.exec("INSERT INTO change_card_scenario (code, descr, type_of_barcode) VALUES ('CC1', 'Cards', 1)");
        db.exec("INSERT INTO change_card_scenario_per_doc (doccode, changecard_scenario, allows_issue) VALUES "
                "('RCP', 'CC1', 1)");
        db.exec("INSERT INTO change_card_scenario_per_categ (changecard_categ, changecard_scenario) VALUES "
                "('C1', 'CC1'), ('C9', '')");
        // The two types differ in vsales3 alone, so the sample test can show that this flag, and
        // not vsales2, separates a sample from a gift that stays on the receipt.
        db.exec("INSERT INTO itemtype (code, descr, vsales, vsales2, vsales3) VALUES "
                "('SMP', 'Samples', 0, 1, 0), ('GFT', 'Gifts', 0, 1, 1)");
        db.exec("UPDATE item SET changecard_categ = 'C1' WHERE code = 'A'");
        db.exec("INSERT INTO item (code, descr, barcode, vat_category, price, changecard_categ, itemtype) VALUES "
                "('N', 'Scarf', '1003', 1, 4.00, 'C9', NULL), ('S', 'Tester', '1004', 1, 0.50, NULL, 'SMP'), "
                "('G', 'Gift wrap', '1005', 1, 0.50, NULL, 'GFT')");
        db.exec("INSERT INTO voucher_scenario (code, descr, print_form_voucher, auto_create_code, auto_print, "
                "allows_reprint, issue_min_value, issue_value, valid_days) VALUES "
                "('VS', 'Vouchers', 'VCH', 1, 1, 1, 5, 3, 30)");
        db.exec("UPDATE store SET voucher_scenario = 'VS' WHERE code = 'S1'");
        PersistentRecord::uncacheAllModels();
        PrintMethods::setIppTimeouts(10000, 10000);
    }

    // Builds the entry a job finds its printer by. printForms lists form codes, so one printer
    // given VCH and CARD serves both the voucher job and the change card job.
    static QVariantMap printer(const QString& url, const QStringList& forms)
    {
        return {{"URLString", url}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"}, {"origin", 0},
                {"active", true}, {"printForms", QVariantList(forms.cbegin(), forms.cend())}};
    }

    // A finished sale of A x qty, B and N (20.00 or more issues one voucher), read back from the database
    // with `extraVouchers` more issued rows of its own.
    std::shared_ptr<SalesTransactionObject> finishedSale(double qtyA = 3, int extraVouchers = 0)
    {
        auto sale = newSale();
        add(*sale, "A", qtyA);
        add(*sale, "B", 1);
        add(*sale, "N", 1);
        finalize(*sale);
        // Taken after finalize, since the extra rows and the reload below both go by the number of
        // the stored document.
        const qint64 map = *sale->dt()->map();
        for (int i = 0; i < extraVouchers; ++i)
            db.exec("INSERT INTO voucher_tran (map, pda, line, code2, value, sign, printed, canceled) "
                    "VALUES (?, 'PDA1', ?, ?, 3, 1, 0, 0)",
                    {map, i + 2, QStringLiteral("EXTRA-%1").arg(i)});
        // The object that made the sale was filled before the extra rows went in, so a second one
        // is loaded to see them.
        auto shown = std::make_shared<SalesTransactionObject>();
        Error error;
        // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(shown->loadTransaction(Dt::loadWithMapAndPda(map, QStringLiteral("PDA1")), &error))
            << error.detail().toStdString();
        return shown;
    }

    // Writes each item as its code, an x and its quantity, so a list can be compared at once. The
    // quantity goes through QVariant, which turns 1.0 into "1" and 0.5 into "0.5", giving "Ax1"
    // and "Ax0.5".
    static QStringList itemCodes(const RecordList& items)
    {
        QStringList out;
        for (const auto& item : items)
            out << item->columnValue("item").toString() + "x" + item->columnValue("qty").toString();
        return out;
    }
};

} // namespace

TEST_F(PrintJobItemsTest, ChangeCardsAreOnePerWholeUnitOfEachLineWhoseCategoryHasAScenario)
{
    struct Case {
        double qty;
        QStringList units;
        bool copies;
    };
    // The quantity is cut down to whole units: 3 gives three cards and 2.5 gives two. Where there
    // is no more than one card to print, at 1 and at 0.5, the job uses the line itself with its
    // own quantity instead of making copies; the last field says which of the two is expected.
    const Case cases[] = {{3, {"Ax1", "Ax1", "Ax1"}, true},
                          {2.5, {"Ax1", "Ax1"}, true},
                          {1, {"Ax1"}, false},
                          {0.5, {"Ax0.5"}, false}};
    for (const Case& c : cases) {
        auto sale = finishedSale(1);
        const auto lineA = sale->ptModelsArray().first();
        lineA->setQty(c.qty); // what the job reads is the document in memory
        const QVariantList key = lineA->primaryKeyValues();
        PrintTranFormObject job(sale, 1);
        const RecordList units = job.itemsArray();
        EXPECT_EQ(itemCodes(units), c.units) << c.qty;
        // A new job starts with everything selected, so printing without a choice prints all the
        // units.
        EXPECT_EQ(job.selectedItemsMutableArray(), units);
        ASSERT_TRUE(job.printForm());
        EXPECT_EQ(job.printForm()->code(), QStringLiteral("CARD"));
        EXPECT_TRUE(job.shouldPrintData());
        // Compares pointers, not contents: it tells whether the first unit is the sale's own line
        // or a copy of it.
        EXPECT_EQ(units.first() != lineA, c.copies);
        // Copies stay in memory: the line keeps its quantity and nothing new reaches the database.
        EXPECT_DOUBLE_EQ(*lineA->qty(), c.qty);
        // The first two parts of a line's key are the document's map and pda. The three rows are
        // the lines A, B and N, so a copy that had been saved would make a fourth.
        EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ? AND pda = ?", key.mid(0, 2)), 3);
    }

    // A code whose settings do not issue cards: the units are listed but nothing prints.
    db.exec("UPDATE change_card_scenario_per_doc SET allows_issue = 0");
    PersistentRecord::uncacheAllModels();
    auto sale = finishedSale(2);
    PrintTranFormObject job(sale, 1);
    EXPECT_EQ(job.itemsArray().size(), 2);
    EXPECT_FALSE(job.printForm());
    EXPECT_FALSE(job.shouldPrintData());
}

TEST_F(PrintJobItemsTest, SampleLinesPrintOnlyOnAFormThatAsksForThem)
{
    struct Case {
        QVariant printSample;
        QStringList lines;
    };
    // NULL has to act like 0 and leave the sample S out. The gift G is there in all three cases.
    const Case cases[] = {{1, {"Ax1", "Sx1", "Gx1"}}, {0, {"Ax1", "Gx1"}}, {QVariant(), {"Ax1", "Gx1"}}};
    for (const Case& c : cases) {
        db.exec("UPDATE print_form SET print_sample = ? WHERE code = 'RCP79'", {c.printSample});
        PersistentRecord::uncacheAllModels();
        auto sale = newSale();
        add(*sale, "A", 1);
        add(*sale, "S", 1);
        add(*sale, "G", 1);
        finalize(*sale);
        PrintTranFormObject job(sale, 0);
        EXPECT_EQ(itemCodes(job.itemsArray()), c.lines) << c.printSample.toString().toStdString();
    }
}

TEST_F(PrintJobItemsTest, TheVoucherJobFollowsTheStoreScenario)
{
    struct Case {
        int autoCreateCode;
        int autoPrint;
        std::optional<qint64> expected;
    };
    // Codes still to be typed give 3 and codes made by the system give 2, both with auto_print on.
    // With auto_print off there is no value at all, which is not the same as 0.
    const Case cases[] = {{0, 1, 3}, {1, 1, 2}, {1, 0, std::nullopt}};
    for (const Case& c : cases) {
        // The two settings for checking typed codes are filled in for every case, so when the
        // system makes the codes it is the job that has to leave them empty.
        db.exec("UPDATE voucher_scenario SET auto_create_code = ?, auto_print = ?, check_value_in_issue = 1, "
                "found_value_in_code = 'VC'",
                {c.autoCreateCode, c.autoPrint});
        PersistentRecord::uncacheAllModels();
        auto sale = finishedSale(2, 1);
        PrintTranFormObject job(sale, 2);
        EXPECT_EQ(job.autoPrint(), c.expected) << c.autoCreateCode << c.autoPrint;
        EXPECT_TRUE(job.allowsReprint());
        // The voucher the sale issued itself and EXTRA-0.
        EXPECT_EQ(job.itemsArray().size(), 2);
        ASSERT_TRUE(job.printForm());
        EXPECT_EQ(job.printForm()->code(), QStringLiteral("VCH"));
        EXPECT_FALSE(job.isPrinted());
        // Only a scenario whose codes are typed keeps what the typing is checked against.
        EXPECT_EQ(job.checkValueInIssue(), c.autoCreateCode == 0 ? std::optional<qint64>(1) : std::nullopt);
        EXPECT_EQ(job.foundValueInCode(), c.autoCreateCode == 0 ? QStringLiteral("VC") : QString());
    }

    // One printed voucher makes the job printed; typed codes not yet given and printed ones leave the choice.
    auto sale = finishedSale(2, 2);
    db.exec("UPDATE voucher_tran SET printed = 1 WHERE code2 = 'EXTRA-0'");
    db.exec("UPDATE voucher_tran SET code2 = NULL WHERE code2 = 'EXTRA-1'");
    // Loaded afresh, because `sale` was read before the two updates and still holds both rows as
    // unprinted and coded.
    auto shown = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(shown->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1")));
    PrintTranFormObject job(shown, 2);
    EXPECT_TRUE(job.isPrinted());
    // The selection starts with all three vouchers, the printed one and the one without a code
    // included. The two calls below narrow it step by step: EXTRA-1 goes for its missing code,
    // then EXTRA-0 for being printed.
    ASSERT_EQ(job.selectedItemsMutableArray().size(), 3);
    job.checkSelectedItemsArrayAndRemoveEmptyBarcode();
    EXPECT_EQ(job.selectedItemsMutableArray().size(), 2);
    job.checkSelectedItemsArrayAndRemovePrinted();
    ASSERT_EQ(job.selectedItemsMutableArray().size(), 1);
    EXPECT_EQ(job.selectedItemsMutableArray().first()->columnValue("code2").toString(),
              VoucherTran::issuedCodeForDocument(QStringLiteral("PDA1"), *sale->dt()->map()))
        << "the voucher the sale coded itself";

    // Without a scenario the store's voucher job has nothing.
    db.exec("UPDATE store SET voucher_scenario = NULL");
    PersistentRecord::uncacheAllModels();
    // Uses the same document, which still has its three voucher rows. The empty list therefore
    // comes from the missing scenario and not from a lack of vouchers.
    PrintTranFormObject none(shown, 2);
    EXPECT_TRUE(none.itemsArray().isEmpty());
    EXPECT_FALSE(none.printForm());
    EXPECT_FALSE(none.shouldPrintData());
}

// Runs both kinds of job from one holder against one printer, so the spooled files and the
// listener's ends add up across the two prints: 2 files after the vouchers, 4 after the cards.
TEST_F(PrintJobItemsTest, VouchersAndCardsPrintOnePagePerItemAndPrintedVouchersAreMarked)
{
    LoopbackIppPrinter device;
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printer(device.url(), {"VCH", "CARD"})}));
    auto sale = finishedSale(2, 1);
    PrintTranFormMethods holder(sale);
    ItemsListener listener;
    // Set once on the holder, the listener hears the ends of both jobs it hands out.
    holder.applyDelegate(&listener);

    PrintTranFormObject* vouchers = holder.voucherPrintFormObject();
    ASSERT_EQ(vouchers->selectedItemsMutableArray().size(), 2);
    // No presenter is needed, as a single printer for the form leaves nothing to choose.
    vouchers->printFromVC(nullptr);
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().first);
    EXPECT_TRUE(listener.ends.first().second.isNull());
    EXPECT_TRUE(vouchers->isPrinted());
    // Marking covers every voucher of the job, while the mark of the document itself stays
    // untouched, as the last check shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE sign = 1 AND printed = 1"), 2);
    EXPECT_EQ(device.spooledFiles().size(), 2);

    PrintTranFormObject* cards = holder.changeCardPrintFormObject();
    // Two units of A make two cards; the lines B and N add none.
    ASSERT_EQ(cards->selectedItemsMutableArray().size(), 2);
    cards->printFromVC(nullptr);
    QTRY_COMPARE(listener.ends.size(), 2);
    EXPECT_TRUE(listener.ends.last().first);
    EXPECT_FALSE(cards->isPrinted()); // a change card never marks anything
    EXPECT_EQ(device.spooledFiles().size(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE printed = 1"), 0);
}

TEST_F(PrintJobItemsTest, AVoucherMarkThatCannotBeSavedChangesNothingAndWarns)
{
    auto sale = finishedSale(2, 1);
    const auto vouchers = sale->issuedVoucherTranArray();
    ASSERT_EQ(vouchers.size(), 2);
    // Refuses the mark of one voucher out of two. The other update would go through by itself, so
    // finding no marked row at all proves that the marks are saved together or not at all.
    db.exec("CREATE TRIGGER no_voucher_mark BEFORE UPDATE OF printed ON voucher_tran WHEN NEW.code2 = 'EXTRA-0' "
            "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    Error error;
    EXPECT_FALSE(VoucherMethods::didPrintedVouchersWithError(vouchers, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE printed = 1"), 0);
    // The records in memory must agree with the database after the failure, or a later check of
    // the same sale would take a voucher for printed.
    for (const auto& voucher : vouchers)
        EXPECT_EQ(voucher->printed().value_or(0), 0);

    // Through a print: the paper is out, so the print stays a success and the listeners get a warning.
    LoopbackIppPrinter device;
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printer(device.url(), {"VCH"})}));
    PrintTranFormObject job(sale, 2);
    ItemsListener listener;
    job.addDelegate(&listener);
    job.printFromVC(nullptr);
    // Waits for the end of the print, which comes after the attempt to save the marks and so can
    // carry the warning along with the success.
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().first);
    EXPECT_TRUE(listener.ends.first().second.isWarning());
    EXPECT_EQ(job.printingStatus(), PrintTranFormObject::Printed);
}

TEST_F(PrintJobItemsTest, OnlyIssuedVouchersOfVanishedDocumentsAreDeleted)
{
    db.exec("INSERT INTO dt_temp (map, pda, doccode, store, cash_register, iuser) VALUES (77, 'PDA1', 'RCP', 'S1', "
            "'CR1', 'U1')");
    const char* row = "INSERT INTO voucher_tran_temp (map, pda, line, code2, value, sign) VALUES (?, 'PDA1', ?, ?, 3, ?)";
    db.exec(row, {77, 1, "PARKED", 1});   // a parked sale keeps its voucher
    db.exec(row, {88, 1, "ORPHAN", 1});   // its sale is gone
    db.exec(row, {88, 2, "REDEEMED", -1}); // a redemption is not an issued voucher
    // This voucher has no document either, but it lies in the table of finished documents, which
    // the clean-up must leave alone.
    db.exec("INSERT INTO voucher_tran (map, pda, line, code2, value, sign) VALUES (99, 'BO', 1, 'BACKOFFICE', 3, 1)");
    Error error;
    EXPECT_TRUE(VoucherMethods::deleteUncompletedIssuedVouchersWithError(&error));
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran_temp WHERE code2 = 'ORPHAN'"), 0);
    // PARKED and REDEEMED remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran_temp"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran"), 1);
}

// The original is marked as under way before a byte goes out: a kill between the paper and the printed
// mark leaves the attempt, which reads as printed (a reprint) after a restart. A printer that says nothing
// came out takes the mark back.
TEST_F(PrintJobItemsTest, TheOriginalIsMarkedBeforeItIsSentSoAKillNeverGivesASecondOriginal)
{
    // The mark is written twice within one print and the document keeps just the last value. The
    // trigger copies every value as it is written, so the first one and the order can be checked
    // too.
    db.exec("CREATE TABLE printed_marks (value INTEGER)");
    db.exec("CREATE TRIGGER printed_marks_kept AFTER UPDATE OF printed ON dt "
            "BEGIN INSERT INTO printed_marks VALUES (NEW.printed); END");
    // Reads the values in the order they were written and then empties the table, so each case
    // sees its own marks only.
    const auto marks = [this] {
        QList<qint64> out;
        for (const auto& row : DatabaseConnection::forCurrentThread().query("SELECT value FROM printed_marks ORDER BY rowid"))
            out << row.value("value").toLongLong();
        db.exec("DELETE FROM printed_marks");
        return out;
    };
    struct Case {
        LoopbackIppPrinter::Mode mode;
        QList<qint64> marks;
        bool printed;
    };
    // 2 stands for an attempt under way. A printer that fails turns it back to 0, and one that
    // prints turns it into 1, so the two runs leave {2, 0} and {2, 1}.
    for (const Case& c : {Case{LoopbackIppPrinter::Fail, {2, 0}, false}, Case{LoopbackIppPrinter::Ok, {2, 1}, true}}) {
        LoopbackIppPrinter device(c.mode);
        ASSERT_TRUE(device.start());
        ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({printer(device.url(), {"RCP79"})}));
        auto sale = finishedSale();
        PrintTranFormObject job(sale, 0);
        ItemsListener listener;
        job.addDelegate(&listener);
        ASSERT_FALSE(job.isPrinted());
        job.printFromVC(nullptr);
        QTRY_COMPARE(listener.ends.size(), 1);
        EXPECT_EQ(listener.ends.first().first, c.printed);
        EXPECT_EQ(marks(), c.marks);
    }

    // Killed after the paper, before the mark: the attempt is what the disk holds.
    auto killed = finishedSale();
    // Writes the value 2 by hand to put the document in the state a kill between paper and mark
    // would leave behind.
    db.exec("UPDATE dt SET printed = 2 WHERE map = ?", {*killed->dt()->map()});
    // Called for its clearing alone: it drops the value the trigger has just copied.
    marks();
    PersistentRecord::uncacheAllModels();
    // A new object after an emptied cache stands in for the restart, so the mark has to come from
    // the database.
    auto restarted = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(restarted->loadTransaction(Dt::loadWithMapAndPda(*killed->dt()->map(), QStringLiteral("PDA1")), &error));
    PrintTranFormObject again(restarted, 0);
    EXPECT_TRUE(again.isPrinted()) << "offered as a reprint";
}
