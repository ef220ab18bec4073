/*
 * Checks how a register opening, its amount lines and its signature are created, saved, read back
 * and summed. The three records are tied together by the pair of map and pda, so a lookup needs
 * both halves. Rows come either from save(), which also writes a log row, or straight from
 * addOpening and addDetail, which write none. Reads return a wrapper whose failed() tells a broken
 * read from one that found nothing; its value() can therefore be a null pointer or an empty
 * optional. The last test compares the record classes with those of their logs.
 */
#include "ShellFixture.h"

#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/PosTranMasterSignature.h"

namespace {

// Adds nothing to the session; since each test has a fresh database, a count over a whole table
// counts that test's rows alone.
class PosTranRecordsTest : public ShellTest {};

TEST_F(PosTranRecordsTest, NewOpeningIsOpenOnTheDeviceRegisterAndSavesWithItsLog)
{
    // Device, store, user and register are taken from the session. The start is not among the
    // defaults, so the caller has to set it before the opening counts as open.
    auto opening = PosTranMaster::initWithDefaultValues();
    EXPECT_TRUE(opening->isNew());
    EXPECT_TRUE(opening->map().has_value());
    EXPECT_EQ(opening->pda(), "PDA1");
    EXPECT_EQ(opening->store(), "S1");
    EXPECT_EQ(opening->iuser(), "U1");
    EXPECT_EQ(opening->cash_register(), "CR1");
    EXPECT_EQ(opening->closed(), 0);
    EXPECT_EQ(opening->status(), 1);
    EXPECT_EQ(opening->has_sign(), 0);
    EXPECT_FALSE(opening->isOpened()) << "not open before it has a start";

    opening->setStart(QDateTime::currentDateTime());
    EXPECT_TRUE(opening->isOpened());
    Error error;
    ASSERT_TRUE(opening->save(&error)) << error.detail().toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_master_log WHERE log_action = 'I'"), 1);

    auto loaded = PosTranMaster::initWithMapAndPda(opening->map(), "PDA1").value();
    ASSERT_TRUE(loaded);
    // Closing is checked twice: on the object right after this call, and in the table after
    // save(), where the row has closed 1 and a finish.
    loaded->preparePosTranMasterToClose();
    EXPECT_FALSE(loaded->isOpened());
    ASSERT_TRUE(loaded->save());
    EXPECT_EQ(db.scalar("SELECT closed FROM pos_tran_master"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_master WHERE finish IS NOT NULL"), 1);

    // The same map under another device is a different opening, and a null map finds nothing.
    EXPECT_FALSE(PosTranMaster::initWithMapAndPda(opening->map(), "PDA2").value()) << "no row, no record";
    EXPECT_FALSE(PosTranMaster::initWithMapAndPda(std::nullopt, "PDA1").value());
}

TEST_F(PosTranRecordsTest, IsOpenedNeedsKeyRegisterStartAndNoClosing)
{
    // Each change is applied to an opening that is otherwise open, so a false answer has a single
    // cause. A finish ends the opening even while closed is 0, and a null closed counts as not
    // closed.
    struct Case {
        const char* name;
        std::function<void(PosTranMaster&)> change;
        bool opened;
    } cases[] = {
        {"complete", [](PosTranMaster&) {}, true},
        {"finish set", [](PosTranMaster& p) { p.setFinish(QDateTime::currentDateTime()); }, false},
        {"closed 1", [](PosTranMaster& p) { p.setClosed(1); }, false},
        {"closed null", [](PosTranMaster& p) { p.setClosed(std::nullopt); }, true},
        {"no start", [](PosTranMaster& p) { p.setStart({}); }, false},
        {"no register", [](PosTranMaster& p) { p.setCash_register({}); }, false},
        {"no map", [](PosTranMaster& p) { p.setMap(std::nullopt); }, false},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps one change from leaking into the next.
        auto p = PosTranMaster::initWithDefaultValues();
        p->setStart(QDateTime::currentDateTime());
        c.change(*p);
        EXPECT_EQ(p->isOpened(), c.opened) << c.name;
    }
}

TEST_F(PosTranRecordsTest, OpenOpeningIsTheNewestOfThisDeviceStoreAndRegister)
{
    // Map 2 is the expected answer. Maps 3 to 7 all start later than it and each fails one
    // condition, so dropping any of these filters would return the wrong map. The user is no
    // condition: the session runs as U1, while map 2 belongs to B.
    addOpening(1, "A", at("2024-05-01 08:00"));
    addOpening(2, "B", at("2024-05-01 09:00"));
    addOpening(3, "C", at("2024-05-01 10:00"), at("2024-05-01 11:00"), 1);        // closed
    addOpening(4, "D", at("2024-05-01 12:00"), {}, 0, "S1", "CR2");                // another register
    addOpening(5, "E", at("2024-05-01 12:00"), {}, 0, "S2");                       // another store
    addOpening(6, "F", at("2024-05-01 12:00"), {}, 0, "S1", "CR1", "PDA2");        // another device
    addOpening(7, "G", at("2024-05-01 13:00"), at("2024-05-01 14:00"), 0);         // finished, flag not set

    const auto read = PosTranMaster::fetchOpenedStorePosTranMaster();
    ASSERT_FALSE(read.failed());
    const auto open = read.value();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->map(), 2);
    EXPECT_FALSE(open->isNew());

    // Blanks the register for the rest of this test; the next SetUp puts CR1 back. Having no
    // register is an empty answer, not a failed read.
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    const auto none = PosTranMaster::fetchOpenedStorePosTranMaster();
    ASSERT_FALSE(none.failed());
    EXPECT_FALSE(none.value()) << "no register code, no lookup";
}

TEST_F(PosTranRecordsTest, LastClosedOpeningsAreAtMostFiveNewestFirst)
{
    // Seven closed openings on 1 to 7 May, two more than the limit. Map 8 is still open and map 9
    // is on another register; both are newer, so without the filters they would push out older
    // ones.
    for (int i = 1; i <= 7; ++i)
        addOpening(i, "A", at(QString("2024-05-0%1 08:00").arg(i)), at(QString("2024-05-0%1 20:00").arg(i)), 1);
    addOpening(8, "A", at("2024-05-09 08:00"));
    addOpening(9, "A", at("2024-05-09 08:00"), at("2024-05-09 20:00"), 1, "S1", "CR2");

    const auto closed = PosTranMaster::fetchLastClosedStorePosTranMaster().value();
    QList<qint64> maps;
    for (const auto& p : closed)
        maps << p->map().value_or(0);
    EXPECT_EQ(maps, QList<qint64>({7, 6, 5, 4, 3}));
}

TEST_F(PosTranRecordsTest, SumsOfAnOpeningWithoutLinesAreNullAndTheFirstLineIsOne)
{
    // The first value() unwraps the read, has_value() then looks at the sum itself. No lines gives
    // null and not 0, so callers can tell an opening without amounts from one that adds up to
    // zero.
    EXPECT_FALSE(PosTranDetail::getPosTranDetailInitialAmountForMapCodeAndPda(10, "PDA1").value().has_value());
    EXPECT_FALSE(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "PDA1").value().has_value());
    EXPECT_TRUE(PosTranDetail::getPosTranDetailAmountForAllTypesWithMapcodeAnPda(10, "PDA1").value().isEmpty());
    EXPECT_EQ(PosTranDetail::getPosTranDetailNextLineForMapCodeAndPda(10, "PDA1").value(), 1);

    // Only a transfer line: the initial amount still has no line to sum.
    addDetail(10, 1, 3, -1, 50);
    EXPECT_FALSE(PosTranDetail::getPosTranDetailInitialAmountForMapCodeAndPda(10, "PDA1").value().has_value());
    // The remaining amount takes in the transfer with its sign, -1 * 50, even with no opening
    // amount to draw on.
    EXPECT_EQ(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "PDA1").value(), -50.0);
}

TEST_F(PosTranRecordsTest, SignedSumsByKind)
{
    addDetail(10, 1, 1, 1, 100.004);   // opening amount
    addDetail(10, 2, 4, 1, 20.10);     // modified register: counts as opening amount
    addDetail(10, 3, 3, -1, 50);       // transfer
    addDetail(10, 4, 2, 1, 33.333);    // cash
    addDetail(11, 1, 1, 1, 999);       // another opening

    // Types 1 and 4 are summed and rounded to two decimals: 100.004 + 20.10 = 120.104, giving
    // 120.1.
    EXPECT_EQ(PosTranDetail::getPosTranDetailInitialAmountForMapCodeAndPda(10, "PDA1").value(), 120.1);
    // Rounding comes after the sum: 120.104 - 50 + 33.333 = 103.437 gives 103.44, while rounding
    // each line first would give 103.43.
    EXPECT_EQ(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "PDA1").value(), 103.44);

    // Collected in a map so that the order of the rows doesn't matter. Type 4 has no entry of its
    // own because its 20.10 is added to type 1.
    QMap<qint64, double> perType;
    for (const Row& r : PosTranDetail::getPosTranDetailAmountForAllTypesWithMapcodeAnPda(10, "PDA1").value())
        perType.insert(r.value("type").toLongLong(), r.value("amount").toDouble());
    EXPECT_EQ(perType.keys(), QList<qint64>({1, 2, 3}));
    EXPECT_DOUBLE_EQ(perType.value(1), 120.104) << "per-type sums are not rounded";
    EXPECT_DOUBLE_EQ(perType.value(3), -50);
    EXPECT_DOUBLE_EQ(perType.value(2), 33.333);

    EXPECT_EQ(PosTranDetail::getPosTranDetailNextLineForMapCodeAndPda(10, "PDA1").value(), 5);
    EXPECT_EQ(PosTranDetail::fetchPosTranDetailForMapAndPda(10, "PDA1").value().size(), 4);
    const auto forEdit = PosTranDetail::fetchPosTranDetailForEditWithMapAndPda(10, "PDA1").value();
    ASSERT_EQ(forEdit.size(), 3);
    for (const auto& d : forEdit)
        EXPECT_NE(d->type(), 1);
}

TEST_F(PosTranRecordsTest, TypedLinesTakeTheirSignAndTheNextStoredLine)
{
    addDetail(10, 1, 1, 1, 100);
    // The four lines are built before any is saved, so each one gets number 2. Code that adds
    // several lines has to save one before it creates the next, or their numbers collide.
    struct Case {
        std::shared_ptr<PosTranDetail> line;
        qint64 type;
        qint64 sign;
    } cases[] = {
        {PosTranDetail::initForOpenWithMapAndPda(10, "PDA1"), 1, 1},
        {PosTranDetail::initForCashWithMapAndPda(10, "PDA1"), 2, 1},
        {PosTranDetail::initForTransferWithMapAndPda(10, "PDA1"), 3, -1},
        {PosTranDetail::initForModifiedCrWithMapAndPda(10, "PDA1"), 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line->type(), c.type);
        EXPECT_EQ(c.line->sign(), c.sign);
        EXPECT_EQ(c.line->map(), 10);
        EXPECT_EQ(c.line->pda(), "PDA1");
        EXPECT_EQ(c.line->line(), 2) << "only stored lines count";
        EXPECT_TRUE(c.line->isNew());
    }
    auto transfer = cases[2].line;
    // The amount is entered as a positive number and the sign of -1 makes it a withdrawal: 100 -
    // 50 leaves 50.
    transfer->setAmount(50);
    ASSERT_TRUE(transfer->save());
    EXPECT_EQ(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "PDA1").value(), 50.0);
    // The line from addDetail went past save(), so the single log row is that of the transfer.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_detail_log"), 1);
}

TEST_F(PosTranRecordsTest, EmptyKeysReadNothing)
{
    addDetail(10, 1, 1, 1, 100);
    // Without this row the empty device code would find nothing anyway. With it, a lookup that let
    // the blank key through would return 5.
    db.exec("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount) VALUES (10, '', 1, 1, 1, 5)");
    EXPECT_FALSE(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "").value().has_value());
    EXPECT_FALSE(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(std::nullopt, "PDA1").value().has_value());
    EXPECT_TRUE(PosTranDetail::fetchPosTranDetailForMapAndPda(10, "").value().isEmpty());
    EXPECT_TRUE(PosTranDetail::fetchPosTranDetailForMapAndPda(0, "PDA1").value().isEmpty());
    // A device code with a quote is a value like any other.
    EXPECT_FALSE(PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(10, "PDA1' OR '1'='1").value().has_value());
}

TEST_F(PosTranRecordsTest, SignatureRowBelongsToItsOpening)
{
    auto opening = PosTranMaster::initWithDefaultValues();
    // Differs from the session's PDA1, so the signature can get this value from the opening alone.
    // The opening is not saved in this test, and the signature is stored without it.
    opening->setPda("PDA9");
    auto signature = PosTranMasterSignature::initWithPosTranMaster(opening);
    EXPECT_EQ(signature->map(), opening->map());
    EXPECT_EQ(signature->pda(), "PDA9");
    EXPECT_TRUE(signature->signature().isEmpty());
    EXPECT_TRUE(signature->isNew());

    // A null opening still gives a record, but one with no map.
    auto unbound = PosTranMasterSignature::initWithPosTranMaster(nullptr);
    EXPECT_FALSE(unbound->map().has_value());

    // The first byte is not valid text in UTF-8, so equality after loading shows that the bytes
    // went through storage without a text conversion.
    signature->setSignature(QByteArray("\x89PNG", 4));
    ASSERT_TRUE(signature->save());
    auto loaded = PosTranMasterSignature::initWithMapAndPda(opening->map(), "PDA9").value();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->signature(), QByteArray("\x89PNG", 4));
    EXPECT_EQ(loaded->originalRecordDictionary().value("signature").toByteArray(), QByteArray("\x89PNG", 4));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pos_tran_master_signature_log"), 1);
    EXPECT_FALSE(PosTranMasterSignature::initWithMapAndPda(opening->map(), "PDA1").value());
}

TEST_F(PosTranRecordsTest, LogTwinsFollowTheChangeLogForm)
{
    // Holds references to the class descriptions, since the check below compares addresses: a
    // record must point to that very log class, not to an equal copy.
    struct Case {
        const RecordClass& record;
        const RecordClass& log;
        bool autoIncremented;
    } cases[] = {
        {PosTranMaster::staticRecordClass(), PosTranMasterLog::staticRecordClass(), false},
        {PosTranDetail::staticRecordClass(), PosTranDetailLog::staticRecordClass(), false},
        {PosTranMasterSignature::staticRecordClass(), PosTranMasterSignatureLog::staticRecordClass(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(&c.record.logModelClass(), &c.log) << c.record.className.toStdString();
        EXPECT_EQ(c.log.table, c.record.table + "_log");
        EXPECT_EQ(c.log.primaryKey, QStringList({"log_id"}));
        EXPECT_EQ(c.log.isAutoIncremented, c.autoIncremented) << c.log.className.toStdString();
        // The signature log is the one marked as auto-incremented, and its required columns are
        // not compared with those of its record.
        if (!c.autoIncremented) {
            EXPECT_EQ(c.log.notNull, c.record.notNull) << "takes its record's required columns";
        }
    }
}

} // namespace
