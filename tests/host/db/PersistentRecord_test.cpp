/*
 * Takes sample records through saves, loads, copies, caching, queries and deletes, then mostly
 * reads the tables back in plain SQL to compare. A save turns a record's new mark into an insert
 * or an update and adds a row to the log table in the same transaction. The mark and the
 * remembered original values move only when the outermost transaction commits, which the failing
 * and nested saves check. Cached records and known table columns are held outside the records, so
 * tests that need them fresh drop them first.
 */
#include "TestRecords.h"
#include "support/StoredMoment.h"
#include "support/TempDatabase.h"

#include "core/DateTimeMethods.h"
#include "db/DatabaseConnection.h"
#include "db/RecordQuery.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// googletest builds a new fixture for each test, so each has its own TempDatabase and counts its
// rows from zero.
class MapperTest : public ::testing::Test {
protected:
    void SetUp() override { createSampleTables(); }

    // Builds a record in memory only; nothing reaches the table until the test saves it. The key's
    // second column, pda, comes from the default values.
    std::shared_ptr<Sample> sample(qint64 map, const QString& code, double value = 1.0)
    {
        auto s = Sample::initWithDefaultValues();
        s->setMap(map);
        s->setCode(code);
        s->setValue(value);
        return s;
    }
    // The name is joined into the SQL because a table name cannot be bound as a value.
    qint64 rows(const QString& table) { return db.scalar("SELECT count(*) FROM " + table); }

    TempDatabase db;
};

// These defaults carry the other tests: the sample helper never sets pda, although it is part of
// the key and may not be null.
TEST_F(MapperTest, ClassAnswersAndDefaults)
{
    EXPECT_EQ(Sample::table(), "sample");
    EXPECT_EQ(Sample::primaryKey(), QStringList({"map", "pda"}));
    EXPECT_EQ(Sample::notNull(), QStringList({"map", "pda", "code"}));
    // Compared by address, since a class is described by one static object.
    EXPECT_EQ(&Sample::staticRecordClass().logModelClass(), &SampleLog::staticRecordClass());
    EXPECT_TRUE(SampleLog::isAutoIncremented());
    EXPECT_FALSE(Sample::isAutoIncremented());

    auto s = Sample::initWithDefaultValues();
    EXPECT_TRUE(s->isNew());
    EXPECT_EQ(s->store(), "S1");
    EXPECT_EQ(s->pda(), "PDA1");
    EXPECT_EQ(s->iuser(), "U1");
    EXPECT_TRUE(s->curdate().isValid());
    EXPECT_FALSE(s->value().has_value()) << "a column never set is null, not 0";
}

// Follows one row through insert, update, load and copy. The log read at the end shows which
// action each save really took, which row counts alone would not.
TEST_F(MapperTest, MarksDecideInsertOrUpdate)
{
    // New, then prepareUpdate: the next save still inserts.
    auto s = sample(1, "A");
    // The record has never been stored, so an update would find no row to change.
    s->prepareUpdate();
    ASSERT_TRUE(s->save());
    EXPECT_EQ(rows("sample"), 1);
    EXPECT_FALSE(s->isNew());

    // Saved once and saved again: an update of the same row.
    s->setValue(2.5);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(rows("sample"), 1);
    // Multiplied by ten so that 2.5 can be compared as the whole number 25.
    EXPECT_EQ(db.scalar("SELECT value * 10 FROM sample"), 25);

    // A loaded record marked for update is updated.
    auto loaded = Sample::loadWithKey({1, "PDA1"});
    // The key values go in the order of primaryKey: map, then pda.
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->isNew());
    loaded->prepareUpdate();
    loaded->setCode("B");
    ASSERT_TRUE(loaded->save());
    EXPECT_EQ(rows("sample"), 1);

    // A record built otherwise (a copy) becomes new with prepareInsert.
    auto copy = Sample::create();
    copy->copyAllFromModel(*loaded);
    // The copy has taken over the key of the loaded record, so it needs another map before it can
    // be inserted beside it.
    copy->setMap(2);
    copy->prepareInsert();
    ASSERT_TRUE(copy->save());
    EXPECT_EQ(rows("sample"), 2);

    // Each save and each delete wrote one log row, with its action.
    ASSERT_TRUE(PersistentRecord::deleteModelsArray({copy}));
    EXPECT_EQ(rows("sample"), 1);
    // Three saves of map 1, one insert of map 2 and its delete make five.
    EXPECT_EQ(rows("sample_log"), 5);
    Error e;
    const Rows actions = DatabaseConnection::forCurrentThread().query(
        "SELECT log_action, map, code FROM sample_log ORDER BY log_id", {}, &e);
    QStringList seen;
    for (const Row& r : actions)
        seen << r["log_action"].toString() + r["map"].toString() + r["code"].toString();
    // Each entry is action, map and code as they stood at that moment: U1A is the second save,
    // before the code became B, and D2B shows that the log keeps the values of a deleted row.
    EXPECT_EQ(seen, QStringList({"I1A", "U1A", "U1B", "I2B", "D2B"}));
}

// The bad record stands last, so the update of stored and the insert of fresh have already run
// when it is refused and must both be undone.
TEST_F(MapperTest, FailingListSaveWritesNothingAndKeepsRememberedValues)
{
    auto stored = sample(1, "A", 1.0);
    ASSERT_TRUE(stored->save());
    const qint64 logBefore = rows("sample_log");

    // Changed in memory only. After the failed save the table and the remembered value must both
    // still say 1.0.
    stored->setValue(9.0);
    auto fresh = sample(2, "C");
    auto bad = sample(3, "BAD"); // refused by the table's CHECK, last in the list
    Error error;
    EXPECT_FALSE(PersistentRecord::saveModelsArray({stored, fresh, bad}, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(error.errorType(), Error::Blocking);
    EXPECT_FALSE(error.errorMessage().isEmpty());

    EXPECT_EQ(rows("sample"), 1);
    EXPECT_EQ(rows("sample_log"), logBefore);
    EXPECT_EQ(db.scalar("SELECT value FROM sample WHERE map = 1"), 1);
    EXPECT_TRUE(fresh->isNew()) << "a record whose insert was rolled back must insert again";
    // Had the remembered value moved to 9.0, the reset below would restore a value that the table
    // never kept.
    EXPECT_EQ(stored->originalRecordDictionary().value("value").toDouble(), 1.0);
    stored->resetToOriginalRecord();
    EXPECT_EQ(stored->value(), 1.0);

    // The same list, mended, saves in full: the earlier attempt left no half-state behind.
    bad->setCode("D");
    // Set again because the reset above put the value back to 1.0.
    stored->setValue(9.0);
    ASSERT_TRUE(PersistentRecord::saveModelsArray({stored, fresh, bad}, &error));
    EXPECT_EQ(rows("sample"), 3);
    EXPECT_EQ(stored->originalRecordDictionary().value("value").toDouble(), 9.0);
}

// The map is set and pda has its default, so code is the one required column left empty. The error
// names it as its first argument, and no row is written.
TEST_F(MapperTest, RequiredColumnIsAClearErrorBeforeSQLite)
{
    auto s = Sample::initWithDefaultValues();
    s->setMap(7);
    Error error;
    EXPECT_FALSE(s->save(&error));
    EXPECT_EQ(error.messageTranslationKey(), "alertMessageRequiredValueMissing");
    EXPECT_EQ(error.arguments().value(0), "code");
    EXPECT_EQ(rows("sample"), 0);
}

TEST_F(MapperTest, LoadMissingGivesNoRecord)
{
    EXPECT_EQ(Sample::loadWithKey({42, "PDA1"}), nullptr);
    // A null in the key gives no record, just like a key that is not stored.
    EXPECT_EQ(Sample::loadWithKey({QVariant(), "PDA1"}), nullptr);
}

// Records a and b share the key (1, PDA1) and differ in code, so other columns must not count; c
// has the same code under another key.
TEST_F(MapperTest, EqualityIsClassAndKey)
{
    auto a = sample(1, "A");
    auto b = sample(1, "other code");
    auto c = sample(2, "A");
    auto log = SampleLog::create();
    log->copyAllFromModel(*a);
    EXPECT_TRUE(a->isEqualToRecord(*b));
    EXPECT_FALSE(a->isEqualToRecord(*c));
    EXPECT_FALSE(a->isEqualToRecord(*log)) << "same key, other class";
}

TEST_F(MapperTest, CacheHandsOutOneObjectPerKeyUntilUncached)
{
    ASSERT_TRUE(sample(1, "A")->save());
    auto first = Sample::cachedModelForPrimaryKeyValue({1, "PDA1"});
    auto second = Sample::cachedModelForPrimaryKeyValue({1, "PDA1"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(PersistentRecord::allCachedModelsForClassMutableDictionary(Sample::staticRecordClass()).size(), 1);
    EXPECT_EQ(Sample::cachedModelForPrimaryKeyValue({2, "PDA1"}), nullptr) << "missing rows are not cached";
    EXPECT_EQ(Sample::cachedModelForPrimaryKeyValue({QString(), "PDA1"}), nullptr);
    Sample::uncacheClassModelDictionary();
    // The variable first still holds the old object, so its address cannot be used again and a
    // record read anew must differ from it.
    EXPECT_NE(Sample::cachedModelForPrimaryKeyValue({1, "PDA1"}).get(), first.get());
}

TEST_F(MapperTest, RevisionChangesWithEveryChangeOfValues)
{
    // A screen compares revisions to skip reading rows that did not change: every way a value changes must
    // show, and no two states of any records may share one.
    ASSERT_TRUE(sample(1, "A", 2.0)->save());
    auto a = sample(2, "B");
    auto other = sample(3, "C");
    // Starts with the revisions of both records, so a copy that simply took over the revision of
    // other would be caught.
    QList<quint64> seen{a->revision(), other->revision()};
    const QList<std::pair<const char*, std::function<void()>>> changes = {
        {"set", [&] { a->setValue(4.0); }},
        {"copied", [&] { a->copyAllFromModel(*other); }},
        {"reset", [&] { a->resetToOriginalRecord(); }},
        {"loaded", [&] {
             a->setMap(1);
             a->setColumnValue("pda", "PDA1");
             ASSERT_TRUE(a->load());
         }},
        {"log saved with its new id", [&] {
             // The new log_id is given during the save, after the values were copied, and must
             // count as a change too. The log record then takes the place of a, so the loop checks
             // its revision against all the earlier ones.
             auto log = SampleLog::create();
             log->copyAllFromModel(*a);
             const quint64 before = log->revision();
             ASSERT_TRUE(log->save());
             a = log;
             EXPECT_NE(a->revision(), before);
         }},
    };
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_FALSE(seen.contains(a->revision())) << name;
        seen << a->revision();
    }
    const quint64 now = a->revision();
    EXPECT_TRUE(a->value().has_value());
    EXPECT_EQ(a->revision(), now) << "reading changes nothing";
}

// The table has a descr column of its own, and the alias gives the result a second one. The record
// answers with the joined text, yet saving it must leave the table's column null.
TEST_F(MapperTest, ExtraQueryColumnsAreKeptButNeverWritten)
{
    ASSERT_TRUE(sample(1, "A")->save());
    auto list = DatabaseConnection::forCurrentThread().queryAs<Sample>(
        "SELECT sample.*, 'joined text' AS descr, 5 AS other FROM sample");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first()->columnValue("descr").toString(), "joined text");
    EXPECT_EQ(list.first()->columnValue("other").toInt(), 5);
    list.first()->prepareUpdate();
    ASSERT_TRUE(list.first()->save());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sample WHERE descr IS NULL"), 1);
}

TEST_F(MapperTest, QueryKeepsNullsAndBindsEveryValue)
{
    ASSERT_TRUE(sample(1, "O'Brien")->save());
    auto noValue = sample(2, "B");
    // Stored as a null value, which the null marker cases below look for: map 2 has no value, map
    // 1 has one.
    noValue->setValue(std::nullopt);
    ASSERT_TRUE(noValue->save());

    const Rows r = DatabaseConnection::forCurrentThread().query(
        "SELECT value, code FROM sample WHERE code = ? OR map = ? ORDER BY map", {"O'Brien", 2});
    ASSERT_EQ(r.size(), 2);
    EXPECT_FALSE(r[1]["value"].isValid()) << "SQL NULL must stay null";
    EXPECT_EQ(r[0]["code"].toString(), "O'Brien");

    struct Case {
        const char* name;
        RecordQuery query;
        QList<qint64> maps;
    };
    // The maps are compared in order. The bracketed case reads as pda = PDA1 AND (code = B OR code
    // = nothing), which leaves map 2. In the join each record has one log row with action I, so
    // neither map comes twice.
    const QList<Case> cases = {
        {"quote in a value", RecordQuery(Sample::staticRecordClass()).where("code", "=", "O'Brien"), {1}},
        {"null marker with = is IS NULL",
         RecordQuery(Sample::staticRecordClass()).where("sample.value", "=", RecordQuery::nullMarker()), {2}},
        {"null marker with <> is IS NOT NULL",
         RecordQuery(Sample::staticRecordClass()).where("value", "<>", RecordQuery::nullMarker()), {1}},
        {"bracketed OR inside AND",
         RecordQuery(Sample::staticRecordClass())
             .where("pda", "=", "PDA1")
             .beginBlock("AND")
             .where("code", "=", "B")
             .where("code", "=", "nothing", "OR")
             .endBlock(),
         {2}},
        {"IN list", RecordQuery(Sample::staticRecordClass()).where("map", "IN", QVariantList{1, 2}).orderBy("map DESC"),
         {2, 1}},
        {"limit", RecordQuery(Sample::staticRecordClass()).orderBy("map").limit(1), {1}},
        {"join on column and value",
         RecordQuery(Sample::staticRecordClass())
             .join("sample_log")
             .joinOn("sample_log.map", "=", "sample.map")
             .joinOnValue("sample_log.log_action", "=", "I"),
         {1, 2}},
    };
    for (const Case& c : cases) {
        QList<qint64> maps;
        Error e;
        for (const auto& s : c.query.queryAs<Sample>(&e))
            maps << *s->map();
        EXPECT_TRUE(e.isNull()) << c.name << ": " << e.detail().toStdString();
        EXPECT_EQ(maps, c.maps) << c.name;
        // Values are bound, so the quote in O'Brien never becomes part of the statement's text.
        EXPECT_FALSE(c.query.statement().contains("O'Brien")) << c.name;
    }
}

TEST_F(MapperTest, BadSqlBecomesAnErrorNotACrash)
{
    Error e;
    const Rows r = DatabaseConnection::forCurrentThread().query("SELECT * FROM no_such_table", {}, &e);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(e.messageTranslationKey(), "alertMessageDatabaseError");
    EXPECT_TRUE(e.detail().contains("no_such_table"));
    // A column name cannot be bound like a value, so where checks it and throws while the query is
    // being built, instead of filling an Error.
    EXPECT_THROW(RecordQuery(Sample::staticRecordClass()).where("code; DROP TABLE sample", "=", 1),
                 std::invalid_argument);
}

// The inner save succeeds, but the outer function returns false, so its insert is rolled back
// along with the rest.
TEST_F(MapperTest, NestedSaveJoinsTheOuterTransaction)
{
    auto& conn = DatabaseConnection::forCurrentThread();
    auto a = sample(1, "A");
    Error e;
    const bool ok = conn.inTransaction(
        [&](Error* inner) {
            if (!PersistentRecord::saveModelsArray({a}, inner))
                return false;
            EXPECT_TRUE(a->isNew()) << "remembered values move only when the outer transaction commits";
            return false; // the outer work fails afterwards
        },
        &e);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rows("sample"), 0);
    EXPECT_TRUE(a->isNew());
    // The record still counts as new, so this save inserts. Had it been marked as stored, the save
    // would look for a row that the rollback removed.
    ASSERT_TRUE(a->save());
    EXPECT_EQ(rows("sample"), 1);
}

} // namespace

namespace {

// Rows of one class holding different sets of columns, saved in one call, then changed: each row and each
// log row holds exactly what its record held, whatever the rows written before it looked like.
TEST_F(MapperTest, RowsOfDifferentShapesInOneSaveWriteExactlyTheirValues)
{
    // The shapes alternate on purpose: value set, never touched, set to null, then set again. A
    // value left over from the row before would show in the stored text.
    struct Case {
        qint64 map;
        std::optional<double> value; // nullopt: the column is never touched
        bool valueSetToNull;
        const char* descr;           // carried by the record, never written
        // An empty place means null, so A2||S1 has a code and a store but no value.
        QString stored;              // "code|value|store"
    } cases[] = {{1, 2.5, false, nullptr, "A1|2.5|S1"},
                 {2, std::nullopt, false, nullptr, "A2||S1"},
                 {3, std::nullopt, true, "carried", "A3||S1"},
                 {4, 4.0, false, "carried", "A4|4|S1"},
                 {5, std::nullopt, false, nullptr, "A5||S1"}};
    RecordList records;
    for (const Case& c : cases) {
        auto s = Sample::create();
        s->setMap(c.map);
        // The record comes from create, without the default values, so the key and the store are
        // set by hand.
        s->setPda("PDA1");
        s->setCode(QStringLiteral("A%1").arg(c.map));
        s->setStore("S1");
        if (c.value)
            s->setValue(c.value);
        if (c.valueSetToNull)
            s->setValue(std::nullopt);
        if (c.descr)
            s->setColumnValue("descr", QString::fromLatin1(c.descr));
        records << s;
    }
    Error error;
    ASSERT_TRUE(PersistentRecord::saveModelsArray(records, &error)) << error.detail().toStdString();
    auto& conn = DatabaseConnection::forCurrentThread();
    // Gives one text per row in map order. A descr that reached the table adds a suffix no
    // expected text has. When extra is given, the action and the two transfer marks are added at
    // the end.
    auto texts = [&](const QString& table, const QString& extra) {
        QStringList out;
        for (const Row& r : conn.query(QStringLiteral("SELECT code, value, store, descr%1 FROM %2 ORDER BY map")
                                           .arg(extra, table)))
            out << r["code"].toString() + '|' + r["value"].toString() + '|' + r["store"].toString()
                    + (r["descr"].isNull() ? QString() : QStringLiteral("|descr written"))
                    + (extra.isEmpty() ? QString()
                                       : '|' + r["log_action"].toString() + r["log_transfer"].toString()
                                             + r["log_transfer2"].toString());
        return out;
    };
    QStringList expected;
    QStringList expectedLog;
    for (const Case& c : cases) {
        expected << c.stored;
        // I00 is an insert that neither transfer has confirmed, so the first log row must read
        // A1|2.5|S1|I00.
        expectedLog << c.stored + QStringLiteral("|I00");
    }
    EXPECT_EQ(texts("sample", {}), expected);
    EXPECT_EQ(texts("sample_log", QStringLiteral(", log_action, log_transfer, log_transfer2")), expectedLog);
    // The log date is the local time as the database keeps all dates, read back as the application does.
    const QString logDate = conn.query("SELECT log_date FROM sample_log LIMIT 1").first()["log_date"].toString();
    const QDateTime when = DateTimeMethods::dateFromDbText(logDate);
    ASSERT_TRUE(when.isValid()) << logDate.toStdString();
    // A minute's leeway covers the time between the save and this check.
    EXPECT_LE(qAbs(when.secsTo(asStored(QDateTime::currentDateTime()))), 60);

    // Updates of different shapes: a value only, a code and a value, a key edit.
    std::static_pointer_cast<Sample>(records[0])->setValue(7.0);
    std::static_pointer_cast<Sample>(records[1])->setCode("B2");
    std::static_pointer_cast<Sample>(records[1])->setValue(1.0);
    // The row must be found by the key it was stored under, 3, and moved to 30; looking for the
    // new key would find nothing.
    std::static_pointer_cast<Sample>(records[2])->setMap(30);
    ASSERT_TRUE(PersistentRecord::saveModelsArray(records, &error)) << error.detail().toStdString();
    QStringList after;
    for (const Row& r : conn.query("SELECT map, code, value FROM sample ORDER BY map"))
        after << r["map"].toString() + '|' + r["code"].toString() + '|' + r["value"].toString();
    // Map is sorted as a number, so 30 comes last. No row with map 3 remains.
    EXPECT_EQ(after, QStringList({"1|A1|7", "2|B2|1", "4|A4|4", "5|A5|", "30|A3|"}));
    // Five, though only three records were changed: saving an unchanged record still writes its
    // log row.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sample_log WHERE log_action = 'U'"), 5);
}

// A table that gains a column is written with it once the connection has forgotten the old columns.
TEST_F(MapperTest, AChangedTableIsWrittenWithItsNewColumns)
{
    // This save has the connection write to both tables before they change, so that there are old
    // columns to forget.
    ASSERT_TRUE(sample(1, "A")->save());
    auto& conn = DatabaseConnection::forCurrentThread();
    db.exec("ALTER TABLE sample ADD COLUMN extra TEXT");
    // The log table gets the column too, since a log row repeats the values of its record.
    db.exec("ALTER TABLE sample_log ADD COLUMN extra TEXT");
    conn.forgetTableColumns();
    auto s = sample(2, "B");
    s->setColumnValue("extra", "kept");
    ASSERT_TRUE(s->save());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sample WHERE extra = 'kept'"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sample_log WHERE extra = 'kept'"), 1);
}

// Dates reach SQLite as one text, whatever kind of date value the record holds.
TEST(DatabaseValues, DatesBecomeTheDatabasesText)
{
    // Milliseconds are padded to three digits, so 7 becomes .007. A plain date gets midnight, and
    // a UTC time keeps its own clock reading, 10:00, without being turned into local time.
    struct Case {
        QVariant value;
        QString text;
    } cases[] = {{QDateTime(QDate(2026, 3, 29), QTime(4, 5, 6, 7)), "2026-03-29 04:05:06.007"},
                 {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), "2026-12-31 23:59:59.999"},
                 {QDateTime(QDate(987, 1, 2), QTime(0, 0)), QDateTime(QDate(987, 1, 2), QTime(0, 0)).toString("yyyy-MM-dd HH:mm:ss.zzz")},
                 {QDate(2026, 3, 1), "2026-03-01 00:00:00.000"},
                 {QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC), "2026-01-05 10:00:00.000"}};
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseConnection::toSqlValue(c.value).toString(), c.text) << c.text.toStdString();
    // An invalid date gives an empty text, not a made-up moment.
    EXPECT_TRUE(DatabaseConnection::toSqlValue(QDateTime()).toString().isEmpty());
    // Between the moments before and after it was asked, however long that took, each read as a stored date.
    const QDateTime before = asStored(QDateTime::currentDateTime());
    const QDateTime now = DateTimeMethods::dateFromDbText(DatabaseConnection::currentDateTimeText());
    const QDateTime after = asStored(QDateTime::currentDateTime());
    ASSERT_TRUE(now.isValid());
    // Both bounds include equality, because all three moments can fall within the same
    // millisecond.
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

} // namespace
