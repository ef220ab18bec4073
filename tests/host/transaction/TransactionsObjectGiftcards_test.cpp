/*
 * Tests gift cards and vouchers as they pass through sales, from the temporary rows of an open
 * document to the stored rows that decide what a card or voucher is still worth. A card's balance
 * is computed from its stored movements: a paid issue raises it, a redemption or a return lowers
 * it, and a cancellation gives the amount back. A voucher is spent by a second row with sign -1
 * and acts as a discount, while a card redemption acts as a payment and leaves the document total
 * alone. The fixture writes its data by SQL, so cached records have to be dropped before the code
 * under test reads it.
 */
#include "TransactionFixture.h"

#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/GiftcardScenario.h"
#include "records/GiftcardTran.h"
#include "records/VoucherTran.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kCard = QStringLiteral("9000000000018");

// The store sells gift cards (GCI issues, GCR pays back) and takes them as payment through way "20";
// items H (15.00 at 24 %) and K (10.00 at 13 %) make a 25.00 sale, E (8.00 at 24 %) an 8.00 one. The
// back office issued V-1001 (10.00, valid), V-1002 (5.00, expired) and V-1003 (20.00, already redeemed).
class GiftcardTest : public TransactionTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it provides the database and the tables that the statements
        // below extend.
        TransactionTest::SetUp();
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                 "handwritten) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0), "
                 "('GCR', 'Gift card return', 5, 1, 0, 0, 1, 'PR', 0)");
        db->exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI', doccode_return_giftcard = 'GCR'");
        db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('01', 'Cash', 1, 1), ('20', 'Gift card', 3, 1)");
        db->exec("INSERT INTO giftcard_scenario (code, descr, allows_redeem, payway_redeem) VALUES ('GC1', 'Cards', 1, '20')");
        db->exec("INSERT INTO voucher_scenario (code, descr) VALUES ('VS1', 'Vouchers')");
        db->exec("UPDATE store SET giftcard_scenario = 'GC1', voucher_scenario = 'VS1'");
        db->exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('H', 'Scarf', 1, 15.00), "
                 "('K', 'Jam', 2, 10.00), ('E', 'Mug', 1, 8.00)");
        // Dates are relative to the day of the run, so the valid voucher does not expire and the
        // expired one stays expired whenever the tests are executed.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString lastYear = QDate::currentDate().addYears(-1).toString(Qt::ISODate);
        const QString nextYear = QDate::currentDate().addYears(1).toString(Qt::ISODate);
        // The bound dates fill the rows in order, one from/to pair each. V-1002 ends on 31
        // December of last year, which is before today on every day of the year and not before its
        // own start. V-1003 has two rows: the issue with sign 1 and, under another map, its
        // redemption with sign -1.
        db->exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, fdate_redeem, tdate_redeem, sign) "
                 "VALUES (1, 'BO', 1, 'V-1001', 1, 10.00, ?, ?, 1), (1, 'BO', 2, 'V-1002', 1, 5.00, ?, ?, 1), "
                 "(1, 'BO', 3, 'V-1003', 1, 20.00, ?, ?, 1), (2, 'BO', 1, 'V-1003', 1, 20.00, ?, ?, -1)",
                 {lastYear, nextYear, lastYear, lastYear.left(4) + "-12-31", today, nextYear, today, nextYear});
        // Without this, a store or scenario read before the updates could be served from the cache
        // with its old values.
        PersistentRecord::uncacheAllModels();
    }

    // Issued and paid in cash (the payment row as the till writes it with the document).
    std::shared_ptr<RecordingTransaction> issueCard(const QString& code, double value, const QString& doccode = "GCI",
                                                    bool paid = true)
    {
        auto doc = newReceipt(doccode);
        Error error;
        // EXPECT and not ASSERT, because the ASSERT macros can be used only in functions that
        // return void.
        EXPECT_TRUE(doc->addGiftcardWithCodeAndValue(code, value, &error)) << error.messageTranslationKey().toStdString();
        EXPECT_TRUE(doc->finalizeTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
        // Payment comes after finalisation, since the payment row takes its map, device and total
        // from the finished document. With paid = false the caller gets a card that is issued but
        // still worth nothing.
        if (paid)
            payIssue(*doc);
        return doc;
    }
    // The issue's payment row, as the till writes it with the document: of the document's payment type and sign.
    void payIssue(RecordingTransaction& doc)
    {
        // The sign comes from the payment type; if there is no such row, the LEFT JOIN leaves it
        // null and the document decides: GCI gives 1, GCR as a return gives -1. The placeholders
        // are bound in the order map, pda, value, document code.
        db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                 "payway_doctype, payway, sign, value, canceled) SELECT ?, ?, 1, 'S1', 'CR1', 'U1', 1, "
                 "'2026-12-14', '2026-12-14', d.payway_doctype, '01', "
                 "ifnull(p.sign, CASE d.is_return WHEN 1 THEN -1 ELSE 1 END), ?, 0 FROM document d "
                 "LEFT JOIN payway_doctype p ON p.code = d.payway_doctype WHERE d.code = ?",
                 {*doc.dt()->map(), doc.dt()->pda(), doc.dt()->totalvalue().value_or(0), doc.dt()->doccode()});
    }
    // Leaves the sale open, so each test can add redemptions or vouchers before it finalises.
    std::shared_ptr<RecordingTransaction> saleOf(std::initializer_list<const char*> codes)
    {
        auto sale = newReceipt();
        for (const char* code : codes)
            add(*sale, code);
        return sale;
    }
    // The balance is kept in whole cents and turned into currency only for comparison: 5000 gives
    // 50.00.
    static double balance(const QString& code = kCard) { return GiftcardTran::balanceCentsForCode(code) / 100.0; }
    static QString keyOf(const Error& e) { return e.messageTranslationKey(); }
};

} // namespace

TEST_F(GiftcardTest, ModuleSwitchesFollowTheStoreScenario)
{
    EXPECT_TRUE(GiftcardScenario::isGiftCardModuleActive());
    EXPECT_TRUE(GiftcardScenario::isGiftcardRedeemModuleActive());
    EXPECT_EQ(GiftcardScenario::redeemPaywayCode(), "20");
    // Redeeming can be switched off on its own while cards remain active; taking the scenario away
    // from the store switches off the module itself. Each update needs the cache dropped before
    // the next question.
    db->exec("UPDATE giftcard_scenario SET allows_redeem = 0");
    PersistentRecord::uncacheAllModels();
    EXPECT_TRUE(GiftcardScenario::isGiftCardModuleActive());
    EXPECT_FALSE(GiftcardScenario::isGiftcardRedeemModuleActive());
    db->exec("UPDATE store SET giftcard_scenario = NULL");
    PersistentRecord::uncacheAllModels();
    EXPECT_FALSE(GiftcardScenario::isGiftCardModuleActive());
}

// Issue 50.00, spend 20.00, refuse 40.00, pay back 30.00, refuse 0.01.
TEST_F(GiftcardTest, ACardIsIssuedRedeemedReturnedAndNeverOverdrawn)
{
    auto issue = newReceipt("GCI");
    Error error;
    ASSERT_TRUE(issue->addGiftcardWithCodeAndValue(kCard, 50.00, &error));
    EXPECT_DOUBLE_EQ(issue->totalPayValue(), 50.00);
    EXPECT_TRUE(issue->shouldCompleteTransaction());
    // The open document already keeps its card row in the temporary table; finalising moves it to
    // giftcard_tran and empties the temporary one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran_temp"), 1);
    ASSERT_TRUE(issue->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran WHERE code1 = ? AND type = 1 AND value = 50", {kCard}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran_temp"), 0);
    EXPECT_DOUBLE_EQ(balance(), 0.00) << "not paid yet";
    payIssue(*issue);
    EXPECT_DOUBLE_EQ(balance(), 50.00);

    // A new document does not make the card new: a number with a stored issue cannot be issued
    // again.
    auto again = newReceipt("GCI");
    EXPECT_FALSE(again->addGiftcardWithCodeAndValue(kCard, 10.00, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAlreadyIssued");

    auto sale = saleOf({"H", "K", "K"}); // 35.00
    ASSERT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 20.00, &error)) << keyOf(error).toStdString();
    EXPECT_DOUBLE_EQ(sale->giftCardPaywayTotalValue(), 20.00);
    ASSERT_EQ(sale->giftCardPaywayTranArray().size(), 1);
    EXPECT_EQ(sale->giftCardPaywayTranArray().first()->payway_redeem(), "20");
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    // 50.00 - 20.00. The redemption counts as soon as the sale is finalised, with no payment row
    // of its own, unlike an issue.
    EXPECT_DOUBLE_EQ(balance(), 30.00);

    // The sale is made larger than the attempted 40.00, so that the card's 30.00 is the limit that
    // refuses and not the amount due.
    auto second = saleOf({"H", "H", "K", "K"}); // 50.00
    EXPECT_FALSE(second->addGiftcardRedemptionWithCodeAndValue(kCard, 40.00, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAboveBalance");
    // The error carries the card number and what is left on it. The expected text goes through the
    // same formatter, so the test does not depend on the currency format in use.
    EXPECT_EQ(error.arguments(), (QStringList{kCard, GlobalFormatters::currencyFormatter().stringFromNumber(30.0)}));
    EXPECT_TRUE(second->giftCardTranArray().isEmpty());

    // The helper serves for returns too: the GCR document takes the remaining 30.00 off the card,
    // after which even one cent is too much.
    issueCard(kCard, 30.00, "GCR");
    EXPECT_DOUBLE_EQ(balance(), 0.0);
    EXPECT_FALSE(second->addGiftcardRedemptionWithCodeAndValue(kCard, 0.01, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAboveBalance");
}

TEST_F(GiftcardTest, RedemptionsOfOneCardCountTogetherAndStayWithinWhatIsDue)
{
    issueCard(kCard, 50.00);
    Error error;
    auto sale = saleOf({"H"}); // 15.00
    // The card holds 50.00, so only the 15.00 due can refuse this.
    EXPECT_FALSE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 15.01, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAboveDue");
    ASSERT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 10.00, &error));
    // Earlier redemptions in the same document are counted in: 10.00 + 5.01 would be 15.01 against
    // 15.00 due.
    EXPECT_FALSE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 5.01, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAboveDue");
    add(*sale, "H"); // 30.00 due now
    ASSERT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 20.00, &error));
    EXPECT_DOUBLE_EQ(sale->giftCardPaywayTotalValue(), 30.00);
    // In cents, and net of what this open sale has taken: 5000 - 1000 - 2000 = 2000.
    EXPECT_EQ(sale->availableCentsForGiftcardCode(kCard), 2000);
    // Another sale may not spend what the first one holds once it is finished.
    auto other = saleOf({"H", "H"});
    // Accepted because the first sale is still open and its 30.00 is not yet booked on the card.
    ASSERT_TRUE(other->addGiftcardRedemptionWithCodeAndValue(kCard, 30.00, &error));
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error));
    // The balance is checked again at finalisation. The first sale has left 20.00, so the 30.00
    // accepted earlier no longer fits, and nothing of this document reaches the permanent table.
    EXPECT_FALSE(other->finalizeTransactionWithError(&error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardAboveBalance");
    EXPECT_FALSE(other->isFinalized());
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran WHERE map = ?", {*other->dt()->map()}), 0);
    // Removing a redemption frees it.
    ASSERT_TRUE(other->removeGiftcardTran(other->giftCardTranArray().first(), &error));
    EXPECT_DOUBLE_EQ(other->giftCardPaywayTotalValue(), 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran_temp WHERE map = ?", {*other->dt()->map()}), 0);
}

TEST_F(GiftcardTest, BadCardInputIsRefusedWithAClearErrorAndAddsNothing)
{
    issueCard(kCard, 50.00);
    // Each row is tried on both ways of taking money off a card, redeeming in a sale and paying
    // back through GCR, and both must report the same key. 1e12 has to fail as an invalid value
    // and not as above the balance, so the range of the value is judged before the balance.
    const struct {
        QString code;
        std::optional<double> value;
        const char* key;
    } cases[] = {
        {"", 5.0, "alertMessageGiftcardInvalidNumber"},
        {QString(200, '9'), 5.0, "alertMessageGiftcardInvalidNumber"},
        {"ABCDEFGH", 5.0, "alertMessageGiftcardInvalidNumber"},
        {"' OR 1=1", 5.0, "alertMessageGiftcardInvalidNumber"},
        {"12", 5.0, "alertMessageGiftcardInvalidNumber"},
        {kCard, 0.0, "alertMessageGiftcardInvalidValue"},
        {kCard, -5.0, "alertMessageGiftcardInvalidValue"},
        {kCard, std::nullopt, "alertMessageGiftcardInvalidValue"},
        {kCard, 1e12, "alertMessageGiftcardInvalidValue"},
        {kCard, 50.01, "alertMessageGiftcardAboveBalance"},
        {"9000000000025", 5.0, "alertMessageGiftcardUnknown"},
    };
    // 60.00 due lies above every acceptable amount in the table, so 50.01 fails on the card's
    // 50.00 and not on the sale.
    auto sale = saleOf({"H", "H", "H", "H"}); // 60.00
    auto giveBack = newReceipt("GCR");
    for (const auto& c : cases) {
        // A fresh error for each attempt, so a key left from the previous case cannot satisfy the
        // comparison.
        Error error;
        EXPECT_FALSE(sale->addGiftcardRedemptionWithCodeAndValue(c.code, c.value, &error)) << c.key;
        EXPECT_EQ(keyOf(error), c.key) << c.code.left(20).toStdString();
        Error back;
        EXPECT_FALSE(giveBack->addGiftcardWithCodeAndValue(c.code, c.value, &back)) << c.key;
        EXPECT_EQ(keyOf(back), c.key) << c.code.left(20).toStdString();
    }
    EXPECT_TRUE(sale->giftCardTranArray().isEmpty());
    EXPECT_TRUE(giveBack->giftCardTranArray().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran_temp"), 0);
    EXPECT_DOUBLE_EQ(balance(), 50.00);
    // A gift-card document takes no redemption and a sale no issue.
    Error error;
    EXPECT_FALSE(giveBack->addGiftcardRedemptionWithCodeAndValue(kCard, 1.0, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardRedeemNotActive");
    // Uses a number that has not been issued, so the kind of document is the only ground for
    // refusing it.
    EXPECT_FALSE(sale->addGiftcardWithCodeAndValue("9000000000032", 1.0, &error));
    EXPECT_EQ(keyOf(error), "alertMessageGiftcardNotGiftcardDocument");
}

// V-1001 on 25.00: 10.00 off spread over both VAT rates; then it is used; V-1002 expired; V-1003 used.
TEST_F(GiftcardTest, AVoucherLowersTheSaleAndIsRedeemedOnce)
{
    auto sale = saleOf({"H", "K"});
    Error error;
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1001", &error)) << keyOf(error).toStdString();
    // The voucher's discount is held apart from the document discount: disc_voucher is 10.00 and
    // disc_value 0, while totalDiscValue gives the two together.
    EXPECT_DOUBLE_EQ(*sale->valueAnalysis()->disc_voucher(), 10.00);
    EXPECT_DOUBLE_EQ(sale->totalPayValue(), 15.00);
    EXPECT_DOUBLE_EQ(sale->totalDiscValue(), 10.00);
    EXPECT_DOUBLE_EQ(sale->valueAnalysis()->disc_value().value_or(0), 0.0);
    double vatTotal = 0;
    for (const auto& row : sale->vatAnalysisArray())
        vatTotal += *row->netvalue() + *row->vatvalue();
    // The reduced amounts must add up to 25.00 - 10.00 over the two rates. A tolerance is used
    // because doubles are being summed.
    EXPECT_NEAR(vatTotal, 15.00, 1e-9);
    EXPECT_EQ(sale->vatAnalysisArray().size(), 2);
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE code2 = 'V-1001' AND sign = -1 AND canceled = 0"), 1);
    EXPECT_DOUBLE_EQ(number("SELECT disc_voucher FROM dt_values_analysis WHERE map = ?", {*sale->dt()->map()}), 10.00);

    // Codes that cannot be valid are told apart from well-formed ones that are unknown, expired or
    // used. The last entry has 31 characters and is refused as invalid, whereas the 27-digit codes
    // the store issues itself are accepted.
    const struct {
        const char* code;
        const char* key;
    } refused[] = {{"V-1001", "alertMessageVoucherAlreadyRedeemed"}, {"V-1002", "alertMessageVoucherExpired"},
                   {"V-1003", "alertMessageVoucherAlreadyRedeemed"}, {"V-9999", "alertMessageVoucherUnknown"},
                   {"", "alertMessageVoucherInvalidCode"}, {"' OR 1=1", "alertMessageVoucherInvalidCode"},
                   {"V1001V1001V1001V1001V1001V1001V", "alertMessageVoucherInvalidCode"}};
    auto next = saleOf({"H", "K"});
    for (const auto& c : refused) {
        EXPECT_FALSE(next->addRedeemVoucherWithCode(c.code, &error)) << c.code;
        EXPECT_EQ(keyOf(error), c.key) << c.code;
    }
    EXPECT_TRUE(next->redeemVoucherTranArray().isEmpty());
    // None of the refused codes may leave a discount behind, so the sale is still worth the full
    // 25.00.
    EXPECT_DOUBLE_EQ(next->totalPayValue(), 25.00);
}

TEST_F(GiftcardTest, AVoucherAboveTheSaleGivesNoChangeAndPercentVouchersTakeTheirShare)
{
    auto sale = saleOf({"E"});
    Error error;
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1001", &error));
    EXPECT_DOUBLE_EQ(sale->totalPayValue(), 0.0);
    // The discount is capped at the sale: 8.00 of the voucher's 10.00 is used and the other 2.00
    // is not paid out.
    EXPECT_DOUBLE_EQ(*sale->valueAnalysis()->disc_voucher(), 8.00);
    // The spaces around the code are ignored, so it is recognised as the voucher already in this
    // document.
    EXPECT_FALSE(sale->addRedeemVoucherWithCode(" V-1001 ", &error));
    EXPECT_EQ(keyOf(error), "alertMessageVoucherAlreadyInDocument");
    // A document discount comes first; the voucher takes what is left, at most.
    ASSERT_TRUE(sale->applyDiscValue(3.00, &error));
    // The voucher is worked out again when the discount changes: 8.00 - 3.00 leaves 5.00 for it.
    // Once it is removed, that 5.00 is due again.
    EXPECT_DOUBLE_EQ(*sale->valueAnalysis()->disc_voucher(), 5.00);
    EXPECT_DOUBLE_EQ(*sale->valueAnalysis()->disc_value(), 3.00);
    EXPECT_DOUBLE_EQ(sale->totalPayValue(), 0.0);
    ASSERT_TRUE(sale->removeRedeemVoucherTran(sale->redeemVoucherTranArray().first(), &error));
    EXPECT_DOUBLE_EQ(sale->totalPayValue(), 5.00);

    // This voucher has no redemption dates, which does not stop it from being used. With
    // type_of_calc 2 the amount comes from pcnt_value: 10 % of 25.00 is 2.50.
    db->exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, pcnt_value, sign) "
             "VALUES (3, 'BO', 1, 'P-10', 2, 10, 1)");
    auto big = saleOf({"H", "K"});
    ASSERT_TRUE(big->addRedeemVoucherWithCode("P-10", &error)) << keyOf(error).toStdString();
    EXPECT_DOUBLE_EQ(*big->valueAnalysis()->disc_voucher(), 2.50);
    EXPECT_DOUBLE_EQ(big->totalPayValue(), 22.50);
}

// Parked with a redemption and a voucher, read again from the database: both back; discarded: gone.
TEST_F(GiftcardTest, AParkedSaleKeepsItsRedemptionAndVoucher)
{
    issueCard(kCard, 50.00);
    auto sale = saleOf({"H", "K"});
    Error error;
    ASSERT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 5.00, &error));
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1001", &error));
    const qint64 map = *sale->dt()->map();
    // Both the object and the cached records are dropped, so what comes back below can only have
    // been read from the database.
    sale.reset();
    PersistentRecord::uncacheAllModels();

    auto parked = DtTemp::loadWithMapAndPda(map, "PDA1");
    ASSERT_TRUE(parked);
    auto resumed = std::make_shared<RecordingTransaction>();
    ASSERT_TRUE(resumed->editTransaction(parked, &error));
    ASSERT_EQ(resumed->giftCardTranArray().size(), 1);
    EXPECT_DOUBLE_EQ(resumed->giftCardPaywayTotalValue(), 5.00);
    ASSERT_EQ(resumed->redeemVoucherTranArray().size(), 1);
    // 25.00 less the voucher's 10.00. The 5.00 from the card is a way of paying and does not lower
    // the total.
    EXPECT_DOUBLE_EQ(resumed->totalPayValue(), 15.00);

    ASSERT_TRUE(resumed->deleteTransactionWithError(&error));
    // Some entries bring their own WHERE clause, which works because the text is appended to the
    // query as it is. They limit the check to redemptions, since the card's issue and the
    // voucher's issue must survive the discarded sale.
    for (const char* table : {"giftcard_tran_temp", "voucher_tran_temp", "giftcard_tran WHERE type = 3",
                              "voucher_tran WHERE sign = -1 AND code2 = 'V-1001'"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_DOUBLE_EQ(balance(), 50.00);
    auto fresh = saleOf({"H"});
    EXPECT_TRUE(fresh->addRedeemVoucherWithCode("V-1001", &error)) << keyOf(error).toStdString();
}

TEST_F(GiftcardTest, ACancelledSaleGivesTheCardAndTheVoucherBack)
{
    issueCard(kCard, 50.00);
    auto sale = saleOf({"H", "K"});
    Error error;
    // 15.00 is also what remains due once the voucher has taken 10.00 off the 25.00, so the
    // redemption still fits after the next step.
    ASSERT_TRUE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 15.00, &error));
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1001", &error));
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    EXPECT_DOUBLE_EQ(balance(), 35.00);
    EXPECT_TRUE(VoucherTran::isRedeemedCode("V-1001"));

    // Cancels through a second object loaded from the stored document, so the card and voucher
    // rows must be found from the database and not from the memory of the sale that created them.
    auto shown = std::make_shared<RecordingTransaction>();
    ASSERT_TRUE(shown->loadTransaction(Dt::loadWithKey({*sale->dt()->map(), "PDA1"}), &error));
    ASSERT_EQ(shown->giftCardTranArray().size(), 1);
    ASSERT_EQ(shown->redeemVoucherTranArray().size(), 1);
    ASSERT_TRUE(shown->cancelTransactionWithErrorAndOppositeTransaction(&error)) << keyOf(error).toStdString();
    EXPECT_DOUBLE_EQ(balance(), 50.00);
    EXPECT_FALSE(VoucherTran::isRedeemedCode("V-1001"));
    // One row is flagged: the redemption. The card's issue stays in force, which is why the
    // balance returns to 50.00 and not to zero.
    EXPECT_EQ(count("SELECT COUNT(*) FROM giftcard_tran WHERE canceled = 1"), 1);
}

TEST_F(GiftcardTest, TheStoreScenarioIssuesAVoucherOnALargeSale)
{
    db->exec("UPDATE voucher_scenario SET issue_min_value = 25, issue_value = 5, valid_days = 30, auto_create_code = 1");
    PersistentRecord::uncacheAllModels();
    Error error;
    // 8.00 is under the minimum of 25, so finishing the sale issues nothing.
    auto small = saleOf({"E"});
    ASSERT_TRUE(small->finalizeTransactionWithError(&error));
    EXPECT_TRUE(small->issuedVoucherTranArray().isEmpty());

    // Exactly 25.00, which shows that the minimum itself is enough.
    auto sale = saleOf({"H", "K"});
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    ASSERT_EQ(sale->issuedVoucherTranArray().size(), 1);
    const auto voucher = sale->issuedVoucherTranArray().first();
    EXPECT_EQ(voucher->code2(), VoucherTran::issuedCodeForDocument(QStringLiteral("PDA1"), *sale->dt()->map()));
    EXPECT_DOUBLE_EQ(*voucher->value(), 5.00);
    // The date is taken from the document and not from the clock, so the expected last day stays
    // right if the test runs across midnight.
    const QDate day = sale->dt()->insdate().date();
    EXPECT_EQ(voucher->tdate_redeem(), day.addDays(30).toString(Qt::ISODate));
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE sign = 1 AND code2 = ?", {voucher->code2()}), 1);

    // The voucher is good on the next sale; cancelling the sale that issued it voids it.
    VoucherTran::Status status = VoucherTran::Unknown;
    EXPECT_TRUE(VoucherTran::issuedVoucherForCode(voucher->code2(), day, &status));
    EXPECT_EQ(status, VoucherTran::Redeemable);
    ASSERT_TRUE(sale->cancelTransactionWithErrorAndOppositeTransaction(&error)) << keyOf(error).toStdString();
    EXPECT_FALSE(VoucherTran::issuedVoucherForCode(voucher->code2(), day, &status));
    // The status was Redeemable before this call, so Unknown must have been set by it: a voided
    // voucher is treated as if it had not been issued, not as a redeemed one.
    EXPECT_EQ(status, VoucherTran::Unknown);
}

TEST_F(GiftcardTest, ASaleThatRedeemsAVoucherCanStillIssueOne)
{
    // The minimum is 10, so the sale qualifies both before the voucher (25.00) and after it
    // (15.00).
    db->exec("UPDATE voucher_scenario SET issue_min_value = 10, issue_value = 5, auto_create_code = 1");
    PersistentRecord::uncacheAllModels();
    Error error;
    auto sale = saleOf({"H", "K"});
    ASSERT_TRUE(sale->addRedeemVoucherWithCode("V-1001", &error)) << keyOf(error).toStdString();
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << keyOf(error).toStdString();
    ASSERT_EQ(sale->redeemVoucherTranArray().size(), 1);
    ASSERT_EQ(sale->issuedVoucherTranArray().size(), 1);
    // The redeemed and the issued voucher are stored under the same map and pda. Finding two rows
    // shows that neither has taken the other's place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_tran WHERE map = ? AND pda = 'PDA1'", {*sale->dt()->map()}), 2);
}

// Runs without the database fixture, because the code is worked out from the device and map alone.
TEST(VoucherCodeTest, IssuedCodesAreDigitsUniquePerDeviceAndDocument)
{
    // 17 digits; with 10 more for the device they make the 27 that the pattern below demands.
    const qint64 key = 20261215043119702;
    struct Case {
        const char* what;
        QString pda;
        qint64 map;
        // Left empty where the exact result is not laid down; such a case is still checked for
        // form, repeatability and uniqueness.
        QString code;
    };
    // A device code of our own making keeps its 32 bits as they stand; others give 32 bits of their hash.
    const Case cases[] = {
        {"generated device", QStringLiteral("PDA-0000000A"), key, QStringLiteral("202612150431197020000000010")},
        {"lower-case hex", QStringLiteral("PDA-ffffffff"), key, QStringLiteral("202612150431197024294967295")},
        {"next device", QStringLiteral("PDA-0000000B"), key, QStringLiteral("202612150431197020000000011")},
        {"next document", QStringLiteral("PDA-0000000A"), key + 1, QStringLiteral("202612150431197030000000010")},
        {"device set by hand", QStringLiteral("PDA1"), key, QString()},
        {"another by hand", QStringLiteral("PDA2"), key, QString()},
        {"Greek device", QStringLiteral("Ταμείο 1"), key, QString()},
    };
    // Collects the codes over all cases, so each one is compared with those before it, whether its
    // device part was hashed or not.
    QSet<QString> seen;
    const QRegularExpression digits(QStringLiteral("^[0-9]{27}$"));
    for (const Case& c : cases) {
        const QString code = VoucherTran::issuedCodeForDocument(c.pda, c.map);
        if (!c.code.isEmpty()) {
            EXPECT_EQ(code, c.code) << c.what;
        }
        EXPECT_TRUE(digits.match(code).hasMatch()) << c.what << " " << code.toStdString();
        EXPECT_TRUE(VoucherTran::isValidCode(code)) << c.what;
        EXPECT_EQ(VoucherTran::issuedCodeForDocument(c.pda, c.map), code) << c.what << ": the same every time";
        EXPECT_FALSE(seen.contains(code)) << c.what << ": another device's or document's code";
        seen.insert(code);
    }
}

// A 50.00 card document is worth 50.00 to pay; until that is paid the card holds nothing.
TEST_F(GiftcardTest, AnIssuedCardHoldsItsValueOnlyOnceItsDocumentIsPaid)
{
    // Finalised without a payment row. The document is worth 50.00 and carries no VAT, but the
    // card cannot yet be used, not even for 15.00.
    auto unpaid = issueCard(kCard, 50, "GCI", false);
    EXPECT_DOUBLE_EQ(unpaid->totalPayValue(), 50.0);
    EXPECT_DOUBLE_EQ(unpaid->dt()->totalvalue().value_or(0), 50.0);
    EXPECT_DOUBLE_EQ(unpaid->dt()->vatvalue().value_or(0), 0.0);
    EXPECT_DOUBLE_EQ(balance(), 0.0);
    auto sale = saleOf({"H"});
    Error error;
    EXPECT_FALSE(sale->addGiftcardRedemptionWithCodeAndValue(kCard, 15, &error));

    // Paid short: still nothing; paid in full: the whole value.
    const QVariantList key = {*unpaid->dt()->map(), unpaid->dt()->pda()};
    // One cent short of the total. Part payment does not give a part balance: the card stays at
    // zero until the payment reaches the full 50.00.
    db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
             "payway_doctype, payway, sign, value, canceled) VALUES (?, ?, 1, 'S1', 'CR1', 'U1', 1, '2026-12-14', "
             "'2026-12-14', 'PS', '01', 1, 49.99, 0)", key);
    EXPECT_DOUBLE_EQ(balance(), 0.0);
    // Raises the existing payment instead of adding another, so the change from 49.99 to 50 is all
    // that separates the two results.
    db->exec("UPDATE ct SET value = 50 WHERE map = ? AND pda = ?", key);
    EXPECT_DOUBLE_EQ(balance(), 50.0);
}
