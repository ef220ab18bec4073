/*
 * Checks how payment rows of table ct are created, saved and queried, against a test database that
 * is seeded afresh for each test. The tests add rows, mostly through addCt, call the static
 * fetches of Ct and compare what comes back with the rows that should have matched. Much of the
 * outcome depends on shared state outside the rows: the current store S1, register CR1 and device
 * PDA1, and in one test the active opening and working date. Many seeded rows therefore differ
 * from a matching row in a single field, so that a lost filter shows up as an extra row.
 */
#include "ShellFixture.h"

#include "records/Payway.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosTranMaster.h"

namespace {

class CtTest : public ShellTest {
protected:
    // The second argument of addPayway is the type that joined queries hand back as paywayType, so
    // code "01" reads as 1 and code "20" as 3.
    void SetUp() override
    {
        ShellTest::SetUp();
        addPayway("01", 1, "Cash");
        addPayway("10", 2, "Card");
        addPayway("20", 3, "Gift card");
    }

    // Turns each row into "map/line" and keeps the order of the list, so comparing the result
    // checks sorting as well as content. A null map or line prints as 0 and cannot be told from a
    // real 0 here.
    static QStringList keys(const QList<std::shared_ptr<Ct>>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << QString("%1/%2").arg(r->map().value_or(0)).arg(r->line().value_or(0));
        return out;
    }
};

TEST_F(CtTest, NewRowOutsideAnOpeningHasNoOpeningAndSavesWithItsLog)
{
    auto ct = Ct::initWithDefaultValues();
    EXPECT_TRUE(ct->isNew());
    EXPECT_TRUE(ct->map().has_value());
    EXPECT_EQ(ct->pda(), "PDA1");
    EXPECT_EQ(ct->store(), "S1");
    EXPECT_EQ(ct->iuser(), "U1");
    EXPECT_EQ(ct->cash_register(), "CR1");
    EXPECT_FALSE(ct->map_tran_pos().has_value()) << "no active opening: null, not 0";
    EXPECT_EQ(ct->from_document(), 0);
    EXPECT_EQ(ct->canceled(), 0);
    EXPECT_EQ(ct->isFromGiftCard(), 0);
    EXPECT_EQ(ct->insdate().date(), QDate::currentDate()) << "no last active date: today is the working date";
    EXPECT_FALSE(ct->line().has_value());
    EXPECT_FALSE(ct->value().has_value());

    // The maker's columns missing: the save is refused and nothing is written.
    Error error;
    EXPECT_FALSE(ct->save(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ct"), 0);

    ct->setLine(1);
    ct->setPayway_doctype("PD");
    ct->setPayway("01");
    ct->setSign(1);
    ct->setValue(12.5);
    ASSERT_TRUE(ct->save(&error)) << error.detail().toStdString();
    // A count of 1 also shows that the refused save above left no log entry, because both saves
    // were tried on the same row.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ct_log"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ct WHERE map_tran_pos IS NULL"), 1);
}

TEST_F(CtTest, NewRowCountsInTheActiveOpeningOnTheWorkingDate)
{
    auto opening = PosTranMaster::initWithDefaultValues();
    opening->setStart(QDateTime::currentDateTime());
    // Both globals have to be in place before the row is made, because the row takes its opening
    // and its date at creation. The date lies in the past, so falling back to today would fail the
    // check.
    GlobalsRetail::applyPosTranMaster(opening);
    GlobalsRetail::applyLastActiveDate(at("2024-03-02 00:00"));

    auto ct = Ct::initWithDefaultValues();
    EXPECT_EQ(ct->map_tran_pos(), opening->map());
    EXPECT_EQ(ct->insdate(), at("2024-03-02 00:00"));
}

TEST_F(CtTest, PaywayDescrFallsBackToTheCodeAndIsKept)
{
    // This record is read twice. The first read looks up "Card" for code "10" and stores it on the
    // record, which the last check of the test relies on.
    auto known = Ct::create();
    known->setPayway("10");
    EXPECT_EQ(known->paywayDescr(), "Card");

    auto unknown = Ct::create();
    unknown->setPayway("99");
    EXPECT_EQ(unknown->paywayDescr(), "99");

    auto given = Ct::create();
    given->setPayway("10");
    given->setPaywayDescr("From the payment screen");
    EXPECT_EQ(given->paywayDescr(), "From the payment screen");

    // Once held, the text stays even when the payment way changes later.
    db.exec("UPDATE payway SET descr = 'Renamed' WHERE code = '10'");
    // Dropping the cached payment ways forces a new lookup to see "Renamed". Without this step
    // "Card" could simply come from the cache, and the check would not prove that the record holds
    // its own text.
    Payway::uncacheClassModelDictionary();
    EXPECT_EQ(known->paywayDescr(), "Card");
}

TEST_F(CtTest, DocumentRowsWithDescriptionsIncludeCancelledRowsAndMarkGiftCards)
{
    // The arguments are map, line, payment way, sign, value and opening, then optionally the
    // cancelled flag, store, register and device. Rows that leave out the optional ones count as
    // uncancelled rows of S1, CR1 and PDA1.
    addCt(100, 1, "01", 1, 10, 7);
    addCt(100, 2, "20", 1, 5, 7, 1);                          // gift card, cancelled
    addCt(100, 3, "10", 1, 2, 7, 0, "S2");                    // another store
    addCt(100, 1, "10", 1, 3, 7, 0, "S1", "CR1", "PDA2");     // another device

    const auto rows = Ct::fetchCtWithDescriptionsForDtMapAndPda(100, "PDA1").value();
    ASSERT_EQ(rows.size(), 2);
    for (const auto& r : rows) {
        if (r->payway() == "20") {
            EXPECT_EQ(r->isFromGiftCard(), 1);
            EXPECT_EQ(r->paywayType(), 3);
            EXPECT_EQ(r->paywayDescr(), "Gift card");
            EXPECT_EQ(r->canceled(), 1);
        } else {
            EXPECT_FALSE(r->isFromGiftCard().has_value()) << "null, not 0, for other payment ways";
            EXPECT_EQ(r->paywayType(), 1);
            EXPECT_EQ(r->paywayDescr(), "Cash");
        }
        EXPECT_FALSE(r->isNew());
    }

    // Joined values are kept on the record but never written back.
    auto first = rows.first();
    first->prepareUpdate();
    first->setNotes("checked");
    Error error;
    ASSERT_TRUE(first->save(&error)) << error.detail().toStdString();
}

TEST_F(CtTest, DocumentAndMovementQueries)
{
    addCt(100, 2, "01", 1, 10, 7);
    addCt(100, 1, "10", 1, 5, 7, 1);
    addCt(100, 3, "01", 1, 1, 7, 0, "S2");
    addCt(100, 1, "01", 1, 1, 7, 0, "S1", "CR1", "PDA2");

    EXPECT_EQ(keys(Ct::fetchCtForMapAndPda(100, "PDA1").value()), QStringList({"100/1", "100/2"}));
    EXPECT_EQ(keys(Ct::fetchCtForDtMap(100).value()), QStringList({"100/2"})) << "uncancelled only";
    EXPECT_EQ(Ct::fetchCtForPosTranMasterMapAndPosTranMasterPda(100, "PDA1").value().size(), 3) << "any store";

    // Each pair lacks a usable map or device, and the fetches must answer with an empty list. Rows
    // for map 100 do exist, so a query that merely dropped the device filter would return them.
    struct EmptyKey {
        std::optional<qint64> map;
        QString pda;
    } emptyKeys[] = {{std::nullopt, "PDA1"}, {0, "PDA1"}, {100, ""}, {100, QString()}};
    for (const EmptyKey& k : emptyKeys) {
        EXPECT_TRUE(Ct::fetchCtWithDescriptionsForDtMapAndPda(k.map, k.pda).value().isEmpty());
        EXPECT_TRUE(Ct::fetchCtForMapAndPda(k.map, k.pda).value().isEmpty());
        EXPECT_TRUE(Ct::fetchCtForPosTranMasterMapAndPosTranMasterPda(k.map, k.pda).value().isEmpty());
    }
    // A synchronised code with a quote is bound, not pasted: no failure and no stray rows.
    db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
            "payway_doctype, payway, sign, value, canceled) VALUES (200, 'O''Neil', 1, 'S1', 'CR1', 'U1', 0, "
            "'2024-05-01', '2024-05-01', 'PD', '01', 1, 4, 0)");
    EXPECT_EQ(keys(Ct::fetchCtForMapAndPda(200, "O'Neil").value()), QStringList({"200/1"}));
    EXPECT_TRUE(Ct::fetchCtForMapAndPda(200, "x' OR '1'='1").value().isEmpty());
}

TEST_F(CtTest, RegisterSumsPerPaymentWayLeaveOutCancelledAndRegisterLineRows)
{
    const qint64 opening = 7;
    addCt(100, 1, "01", 1, 0.1, opening);
    addCt(101, 1, "01", 1, 0.2, opening);
    addCt(102, 1, "01", 1, 50, opening, 1);                       // cancelled
    addCt(103, 1, "10", 1, 30, opening);
    addCt(104, 1, "10", -1, 12.25, opening);                      // a refund
    addCt(105, 1, "01", -1, 40, opening);                         // transfer row, pointed at below
    addCt(106, 1, "01", 1, 15, opening);                          // opening difference, pointed at below
    addCt(107, 1, "01", 1, 99, 8);                                // another opening
    addCt(108, 1, "01", 1, 99, opening, 0, "S1", "CR2");          // another register
    // These details refer to ct rows 106 and 105. A row that a detail of the opening points at is
    // a register line and not a payment, so it stays out of the sums. If both were counted, code
    // "01" would come to 0.3 + 15 - 40 = -24.7.
    addDetail(opening, 1, 1, 1, 100, 106, "PDA1");
    addDetail(opening, 2, 3, -1, 40, 105, "PDA1");

    QMap<QString, Row> byCode;
    for (const Row& r : Ct::fetchCashRegisterPaywaysAmountForMap(opening).value())
        byCode.insert(r.value("code").toString(), r);
    ASSERT_EQ(byCode.keys(), QStringList({"01", "10"}));
    // Added as doubles, 0.1 and 0.2 give 0.30000000000000004, so this exact comparison holds only
    // when the sum is rounded.
    EXPECT_EQ(byCode["01"].value("sumValue").toDouble(), 0.3) << "rounded to cents";
    EXPECT_EQ(byCode["01"].value("paywayType").toInt(), 1);
    EXPECT_EQ(byCode["01"].value("paywayDescr").toString(), "Cash");
    // Values are stored positive and the sign is applied while summing: 30 - 12.25 = 17.75.
    EXPECT_EQ(byCode["10"].value("sumValue").toDouble(), 17.75);

    EXPECT_TRUE(Ct::fetchCashRegisterPaywaysAmountForMap(std::nullopt).value().isEmpty());
    EXPECT_TRUE(Ct::fetchCashRegisterPaywaysAmountForMap(999).value().isEmpty());
}

TEST_F(CtTest, CashRowsOfAnOpeningForClosing)
{
    const qint64 opening = 7;
    addCt(100, 1, "01", 1, 10, opening);
    addCt(100, 2, "10", 1, 5, opening);                          // card
    addCt(101, 1, "01", 1, 3, opening, 1);                       // cancelled
    addCt(102, 1, "01", 1, 4, opening, 0, "S1", "CR2");          // another register
    addCt(103, 1, "01", 1, 4, 8);                                // another opening
    addCt(104, 1, "01", 1, 4, opening, 0, "S1", "CR1", "PDA2");  // another device

    // Each of the other five rows breaks exactly one condition: cash payment, not cancelled,
    // register, opening or device. Losing one condition in the query would therefore add exactly
    // one key to this list.
    EXPECT_EQ(keys(Ct::fetchCtForCloseCashRegisterPosTranMasterMap(opening).value()), QStringList({"100/1"}));
    EXPECT_TRUE(Ct::fetchCtForCloseCashRegisterPosTranMasterMap(std::nullopt).value().isEmpty());
}

} // namespace
