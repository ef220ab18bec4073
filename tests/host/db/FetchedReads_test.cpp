/*
 * Puts the same questions to six ways of reading the sample table: a stored key, a missing key and
 * a read that is refused. Each way is wrapped in a function from a map to an Answer, so results of
 * different types go through one loop. Refusals are armed by static calls on RefusedReads, not on
 * a record or connection, so each one is followed by a clear. A second test covers loadWithKey and
 * load, which report through an Error argument instead.
 */
#include "TestRecords.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/RecordQuery.h"
#include "db/RefusedReads.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class FetchedReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables must exist before the save below. That save stores the row with map 1 and the
        // default pda, PDA1, which the tests then ask for. If it fails, the ASSERT ends the set-up
        // and googletest does not run the test body.
        createSampleTables();
        auto s = Sample::initWithDefaultValues();
        s->setMap(1);
        s->setCode(QStringLiteral("A"));
        ASSERT_TRUE(s->save());
    }
    // Runs even when a test ends early, so a refusal still armed cannot spoil the reads of the
    // next test.
    void TearDown() override { RefusedReads::clear(); }

    TempDatabase db;
};

// What a read answered: failed, or found something (a row, a record) or nothing.
struct Answer {
    bool failed;
    bool found;
    QString errorKey;
};

// Callers name T themselves, because it cannot be deduced from a lambda passed as a std::function.
template <class T>
Answer answerOf(const Fetched<T>& f, const std::function<bool(const T&)>& found)
{
    // The value is read only when the fetch did not fail, so a failure never counts as found.
    return {f.failed(), !f.failed() && found(f.value()), f.error().messageTranslationKey()};
}

// Every reader of the record layer that answers `Fetched` tells the three apart: a row that is there, a row
// that is not (nothing, no failure), and a read the database refused (a failure in the user's words, never
// nothing).
TEST_F(FetchedReadsTest, EachReaderTellsFoundNothingAndFailedApart)
{
    using Records = QList<std::shared_ptr<Sample>>;
    const std::function<Answer(qint64)> readers[] = {
        [](qint64 map) {
            return answerOf<std::shared_ptr<Sample>>(Sample::fetchWithKey({map, QStringLiteral("PDA1")}),
                                                     [](const auto& r) { return r != nullptr; });
        },
        [](qint64 map) {
            return answerOf<Rows>(DatabaseConnection::forCurrentThread().fetchRows(
                                      QStringLiteral("SELECT * FROM sample WHERE map = ?"), {map}),
                                  [](const Rows& r) { return !r.isEmpty(); });
        },
        [](qint64 map) {
            return answerOf<Records>(DatabaseConnection::forCurrentThread().fetchAs<Sample>(
                                         QStringLiteral("SELECT * FROM sample WHERE map = ?"), {map}),
                                     [](const Records& r) { return !r.isEmpty(); });
        },
        [](qint64 map) {
            return answerOf<std::shared_ptr<PersistentRecord>>(
                RecordQuery::initWithModel<Sample>().where(QStringLiteral("map"), QStringLiteral("="), map).fetchFirst(),
                [](const auto& r) { return r != nullptr; });
        },
        [](qint64 map) {
            // fetchStored fills the record it is called on, so the key columns are set first. Its
            // value already says whether a row was loaded.
            auto s = Sample::create();
            s->setMap(map);
            s->setPda(QStringLiteral("PDA1"));
            return answerOf<bool>(s->fetchStored(), [](bool loaded) { return loaded; });
        },
        [](qint64 map) {
            // forEachRow returns a bool and fills an Error instead of giving a Fetched, so the
            // Answer is put together by hand, with the handler noting that a row came.
            Error error;
            bool any = false;
            const bool read = DatabaseConnection::forCurrentThread().forEachRow(
                QStringLiteral("SELECT map FROM sample WHERE map = ?"), {map}, [&](const QVariantList&) { any = true; },
                &error);
            return Answer{!read, read && any, error.messageTranslationKey()};
        },
    };
    // The refused case asks for map 1, which is stored, so a reader that hid the failure would
    // wrongly report that nothing is there.
    struct Case {
        const char* what;
        qint64 map;
        bool refused;
        Answer expected;
    } cases[] = {
        {"a stored row", 1, false, {false, true, QString()}},
        {"a missing row", 2, false, {false, false, QString()}},
        {"a refused read of a stored row", 1, true, {true, false, QStringLiteral("alertMessageDatabaseError")}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < std::size(readers); ++i) {
            SCOPED_TRACE(std::string(c.what) + ", reader " + std::to_string(i));
            if (c.refused)
                RefusedReads::refuse(QStringLiteral("FROM sample"));
            const Answer a = readers[i](c.map);
            EXPECT_EQ(a.failed, c.expected.failed);
            EXPECT_EQ(a.found, c.expected.found);
            EXPECT_EQ(a.errorKey, c.expected.errorKey);
            if (c.refused) {
                // A count of 0 would mean the refusal never met this reader's statement, and the
                // failure came from something else.
                EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read itself was refused";
            }
            RefusedReads::clear();
        }
    }
}

// The quiet readers, kept for screens, still answer nothing when refused; their `error` and `load`'s answer
// tell which it was, and a refused `load` leaves the record as it was.
TEST_F(FetchedReadsTest, QuietReadersAnswerNothingAndSayWhyThroughTheirError)
{
    // With -1 the refusal outlasts a single read: both loadWithKey and the later load must fail on
    // this one call.
    RefusedReads::refuse(QStringLiteral("FROM sample"), -1);
    Error error;
    EXPECT_EQ(Sample::loadWithKey({1, QStringLiteral("PDA1")}, &error), nullptr);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));

    auto s = Sample::create();
    s->setMap(1);
    s->setPda(QStringLiteral("PDA1"));
    // Taken after the key is set, since setting a column changes the revision too. An equal
    // revision afterwards shows that the refused load changed no value.
    const quint64 before = s->revision();
    Error loadError;
    EXPECT_FALSE(s->load(&loadError));
    EXPECT_EQ(loadError.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));
    EXPECT_TRUE(s->isNew());
    EXPECT_EQ(s->revision(), before);
    RefusedReads::clear();

    Error missing;
    // The refusal is cleared by now and map 2 has no row, so load is false again but with the key
    // for a missing record.
    s->setMap(2);
    EXPECT_FALSE(s->load(&missing));
    EXPECT_EQ(missing.messageTranslationKey(), QStringLiteral("alertMessageRecordNotFound"));
}

} // namespace
