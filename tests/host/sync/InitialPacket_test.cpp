/*
 * Applies JSON packet files to a test database through SynchroDB::applyInitialPacketFile and reads
 * back what they left: the rows in sync_probe, the device's record in remote_setup_ipad, and the
 * Error. The early tests apply good packets, singly or in succession, and check how rows merge by
 * key and how the device's mark and store are kept. The later ones feed refused packets, a missing
 * file and unusual JSON layouts. A refusal must leave both tables as they were, so the tests that
 * loop over cases plant one row first.
 */
#include "PacketFixture.h"

#include "core/Language.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// The line number is fixed at 1, so two probes are the same record exactly when their codes are
// equal.
QJsonObject probe(const QString& code, const QString& descr, double price = 1.5)
{
    return {{"code", code}, {"line", 1}, {"descr", descr}, {"price", price}};
}

} // namespace

TEST(InitialPacket, AppliedTwiceLeavesOneCopyOfEachRecordAndMarksTheDevice)
{
    PacketFixture f;
    EXPECT_FALSE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));

    Error error;
    const QString first = f.writePacket(f.probePacket({probe("A", "Apple"), probe("B", "Bread")}), "first.json");
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(first, &error)) << error.errorMessage().toStdString();
    // Same two keys as the first packet, with a new text for A: an insert without a key match
    // would give four rows or a refusal, while a skipped duplicate would keep "Apple".
    const QString second = f.writePacket(f.probePacket({probe("A", "Apples, red"), probe("B", "Bread")}), "second.json");
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(second, &error)) << error.errorMessage().toStdString();

    EXPECT_EQ(f.probeCount(), 2);
    EXPECT_EQ(f.probeDescr("A"), QStringLiteral("Apples, red"));
    // Two packets for the same device must share one record.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM remote_setup_ipad"), 1);
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));
    EXPECT_EQ(RemoteSetupIpad::getInitialStoreCodeForPda(QStringLiteral("PDA9")), QStringLiteral("S7"));
    // The logged-in device (PDA1) is another one.
    EXPECT_FALSE(RemoteSetupIpad::isInitializationCompleted());
}

TEST(InitialPacket, WithoutADeviceTheLoggedInDeviceIsMarkedAndTheFirstLoginChoosesTheStore)
{
    PacketFixture f;
    Error error;
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(f.writePacket(f.probePacket({probe("A", "Apple")}, QString())), &error))
        << error.errorMessage().toStdString();
    // Without an argument the question is about the logged-in device, which takes the mark because
    // the packet names none.
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted());
    EXPECT_TRUE(RemoteSetupIpad::getInitialStoreCodeForPda().isEmpty());
}

TEST(InitialPacket, APacketNamingNoStoreKeepsTheStoreTheDeviceHas)
{
    PacketFixture f;
    Error error;
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(f.writePacket(f.probePacket({probe("A", "Apple")}, "PDA9", "S7")), &error))
        << error.errorMessage().toStdString();
    // The store is passed as an empty text here, which must not overwrite S7.
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(f.writePacket(f.probePacket({probe("B", "Bread")}, "PDA9", "")), &error))
        << error.errorMessage().toStdString();
    EXPECT_EQ(RemoteSetupIpad::getInitialStoreCodeForPda(QStringLiteral("PDA9")), QStringLiteral("S7"));
    // A came with the first packet and is absent from the second: applying a packet adds to the
    // table and does not empty it first.
    EXPECT_EQ(f.probeCount(), 2);
    // A store named replaces it.
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(f.writePacket(f.probePacket({probe("B", "Bread")}, "PDA9", "S8")), &error));
    EXPECT_EQ(RemoteSetupIpad::getInitialStoreCodeForPda(QStringLiteral("PDA9")), QStringLiteral("S8"));
}

TEST(InitialPacket, AFaultyPacketChangesNothingAndNamesWhatIsWrong)
{
    PacketFixture f;
    // The row that has to survive each refusal. Its key is the one the good row below uses, so a
    // half-applied packet shows as "Replaced" even where the row count stays at 1.
    f.db.exec("INSERT INTO sync_probe (code, line, descr) VALUES ('A', 1, 'Apple')");

    const QJsonObject good = probe("A", "Replaced");
    // Takes the row by value, so each case alters its own copy. An undefined value removes the
    // column, which is how a missing key is made; a JSON null is inserted and stays in the row as
    // a null.
    auto with = [](QJsonObject row, const QString& column, const QJsonValue& value) {
        if (value.isUndefined())
            row.remove(column);
        else
            row.insert(column, value);
        return row;
    };
    // Builds a packet around freely chosen table names, which probePacket does not offer, and
    // without a device.
    auto tables = [](const QJsonObject& content) {
        return QJsonObject{{"packet", "initial"}, {"tables", content}};
    };
    struct Case {
        const char* what;
        QJsonObject packet;
        QString key;
        QStringList arguments;
    };
    // If this name were pasted into SQL text, its quote would end the identifier and the rest
    // would run as statements. It must come back unchanged as an error argument instead.
    const QString hostile = QStringLiteral("descr\" = 1; DROP TABLE sync_probe; --");
    const QList<Case> cases = {
        {"unknown column", f.probePacket({good, with(probe("X", "x"), "colour", "red")}),
         "alertMessageSyncPacketUnknownColumn", {"sync_probe", "colour"}},
        {"hostile column name", f.probePacket({good, with(probe("X", "x"), hostile, 1)}),
         "alertMessageSyncPacketUnknownColumn", {"sync_probe", hostile}},
        {"key column missing", f.probePacket({good, with(probe("X", "x"), "line", QJsonValue::Undefined)}),
         "alertMessageSyncPacketMissingKey", {"sync_probe", "line"}},
        {"list as a value", f.probePacket({good, with(probe("X", "x"), "price", QJsonArray{1, 2})}),
         "alertMessageSyncPacketBadValue", {"sync_probe", "price"}},
        {"unknown table after a good one",
         tables({{"sync_probe", QJsonArray{good}}, {"zz_nowhere", QJsonArray{QJsonObject{{"a", 1}}}}}),
         "alertMessageSyncPacketUnknownTable", {"zz_nowhere"}},
        {"the schema's own table", tables({{"schema_migration", QJsonArray{}}}),
         "alertMessageSyncPacketTableNotAllowed", {"schema_migration"}},
        {"hostile table name", tables({{"sync_probe; DROP TABLE sync_probe", QJsonArray{}}}),
         "alertMessageSyncPacketTableNotAllowed", {"sync_probe; DROP TABLE sync_probe"}},
        // Passes the checks, fails in SQLite (descr is NOT NULL): the transaction takes back the good row, and
        // the refusal names the table.
        {"refused by the database", f.probePacket({good, with(probe("X", "x"), "descr", QJsonValue::Null)}),
         "alertMessageSyncPacketRowRefused", {}},
        {"not an initial packet", QJsonObject{{"packet", "other"}, {"tables", QJsonObject{}}},
         "alertMessageSyncPacketInvalid", {}},
    };
    // The cases share one fixture and run in order, so a change that one of them let through would
    // also fail the state checks of those after it.
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(SynchroDB::applyInitialPacketFile(f.writePacket(c.packet), &error)) << c.what;
        EXPECT_EQ(error.messageTranslationKey(), c.key) << c.what;
        EXPECT_EQ(error.errorType(), Error::Blocking) << c.what;
        // An empty list means that the arguments are not compared as a whole; the row refused by
        // the database has its first argument checked separately below.
        if (!c.arguments.isEmpty()) {
            EXPECT_EQ(error.arguments(), c.arguments) << c.what;
        }
        if (c.key == QLatin1String("alertMessageSyncPacketRowRefused")) {
            EXPECT_EQ(error.arguments().value(0), "sync_probe") << c.what;
            EXPECT_TRUE(error.errorMessage().contains("NOT NULL")) << "the database's words: " << error.errorMessage().toStdString();
        }
        EXPECT_EQ(f.probeCount(), 1) << c.what;
        EXPECT_EQ(f.probeDescr("A"), QStringLiteral("Apple")) << c.what;
        // The device must not count as initialized after a refusal, so its record has to be undone
        // or never written.
        EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM remote_setup_ipad"), 0) << c.what;
    }
}

TEST(InitialPacket, AMissingOrBrokenFileIsReportedInTheUsersLanguage)
{
    PacketFixture f;
    Error error;
    EXPECT_FALSE(SynchroDB::applyInitialPacketFile(f.db.dir() + "/missing.json", &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageSyncPacketUnreadable"));
    EXPECT_TRUE(Language::hasKey(error.messageTranslationKey(), QStringLiteral("el")));
    EXPECT_TRUE(Language::hasKey(error.messageTranslationKey(), QStringLiteral("en")));
    // An untranslated key would come back as its own text, so a difference shows that a
    // translation was found.
    EXPECT_NE(error.errorMessage(), error.messageTranslationKey());
}

// A packet's file is read a row at a time: any JSON text of the same packet (members in any order, escapes,
// brackets inside texts, no spaces) applies as it does, and a file that is not whole JSON (cut short, a broken
// row, rows run together, text after its end) changes nothing and says the packet is invalid.
TEST(InitialPacket, ThePacketsFileIsReadAsJsonWhateverItsLayout)
{
    const QByteArray rows = R"J([{"code": "A", "line": 1, "descr": "Apple \"red\" \\ \u00e9"},
        {"line":1,"code":"B","descr":"Bread, [sliced] {x}"}])J";
    const QByteArray whole = R"J({"packet": "initial", "tables": {"sync_probe": )J" + rows + "}}";
    struct Case {
        const char* what;
        QByteArray text;
        bool applied;
    };
    // In the second case the rows come before both the device and the packet's kind, so neither
    // can be assumed known when the first row is read. The two cuts differ in where they fall: one
    // inside the text of B's descr, the other after A's complete row and its comma, when a good
    // row has already been read.
    const QList<Case> cases{
        {"members in the usual order", whole, true},
        {"tables first, the device between",
         R"J({"tables":{"sync_probe":)J" + rows + R"J(},"device":{"pda":"PDA9","store":"S1"},"packet":"initial"})J", true},
        {"a member of its own beside them",
         R"J({ "note" : { "a" : [1, {"b": "}]"}] } , "packet" : "initial" , "tables" : { "sync_probe" : )J" + rows
             + " } }\n",
         true},
        {"a byte order mark before it", "\xEF\xBB\xBF" + whole, true},
        {"cut short inside a row", whole.left(whole.indexOf("Bread")), false},
        {"cut short after a row", whole.left(whole.indexOf("{\"line\"")), false},
        {"a row that is not JSON", R"J({"packet": "initial", "tables": {"sync_probe": [{"code": "A", "line": 1, "descr": }]}})J", false},
        {"rows run together",
         R"J({"packet": "initial", "tables": {"sync_probe": [{"code": "A", "line": 1, "descr": "x"} {"code": "B", "line": 1, "descr": "y"}]}})J",
         false},
        {"text after the packet", whole + "\n{}", false},
        {"a text not closed", R"J({"packet": "initial", "tables": {"sync_probe": [{"code": "A, "line": 1}]}})J", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case, since the packets that do apply leave rows behind.
        PacketFixture f;
        f.db.exec("INSERT INTO sync_probe (code, line, descr) VALUES ('A', 1, 'Apple')");
        const QString path = f.db.dir() + QStringLiteral("/raw.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are written as they stand; building them from a QJsonObject would lose the
        // layout and could not express the broken texts.
        file.write(c.text);
        file.close();
        Error error;
        EXPECT_EQ(SynchroDB::applyInitialPacketFile(path, &error), c.applied) << error.detail().toStdString();
        if (c.applied) {
            // A was planted as "Apple", so this also shows that the packet's row replaced it.
            EXPECT_EQ(f.probeDescr("A"), QStringLiteral("Apple \"red\" \\ é"));
            EXPECT_EQ(f.probeDescr("B"), QStringLiteral("Bread, [sliced] {x}"));
        } else {
            EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageSyncPacketInvalid"));
            // One row still named "Apple" means that A's good row, read before the fault in
            // several of these files, was not kept.
            EXPECT_EQ(f.probeCount(), 1);
            EXPECT_EQ(f.probeDescr("A"), QStringLiteral("Apple"));
            EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM remote_setup_ipad"), 0);
        }
    }
}
