/*
 * Exercises the stored list of payment terminals: adding, replacing, switching active status,
 * saving and reading back. Data flows from a list loaded with getPosMutableArray, through changes
 * made in memory, to updatePlistWithPosArray, which writes the file at setupPosPath. getActivePos
 * takes no list and reads that file, so a test must save before it can see a change there. The
 * helpers build sample terminals and handle the file's raw bytes, so the tests can plant broken
 * content and check what is on disk.
 */
#include "CheckoutFixture.h"

#include "core/PropertyList.h"
#include "retail/checkout/SetupPos.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

// The map has no "active" key, so an active value found later in a list was put there by the code
// under test. Port and timeout are text, while status is a number.
QVariantMap terminal(const QString& type, const QString& payway, const QString& ip)
{
    return {{"type", type}, {"payway", payway}, {"currency", "978"}, {"ip", ip},
            {"port", "4000"}, {"timeoutInterval", "30"}, {"status", qlonglong(1)}};
}

// Opening with WriteOnly truncates, so the old content is fully replaced. ASSERT_TRUE needs a void
// function and leaves only this helper when it fails, not the calling test.
void writeBytes(const QByteArray& bytes)
{
    QFile f(SetupPos::setupPosPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray fileBytes()
{
    QFile f(SetupPos::setupPosPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using SetupPosTest = CheckoutTest;

TEST_F(SetupPosTest, AddingKeepsOneActiveTerminalAndRefusesConflicts)
{
    auto list = SetupPos::getPosMutableArray();
    // A null list means the load failed, while an empty one is valid. The assertion stops the test
    // before a null list is dereferenced.
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isEmpty());
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(terminal("T1", "02", "10.0.0.1"), {}, list));
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(terminal("T2", "03", "10.0.0.2"), {}, list));
    ASSERT_EQ(list->size(), 2);
    // Adding T2 cleared T1's flag to 0, so the terminal added last is the active one.
    EXPECT_EQ(list->at(0).toMap().value("active"), QVariant(qlonglong(0)));
    EXPECT_EQ(list->at(1).toMap().value("active"), QVariant(true));

    // A new terminal sharing the address, the way or the name of another is refused, the list unchanged.
    const auto before = *list;
    for (const auto& clash : {terminal("T3", "04", "10.0.0.1"), terminal("T3", "02", "10.0.0.3"),
                              terminal("T1", "04", "10.0.0.3")}) {
        EXPECT_FALSE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(clash, {}, list));
        EXPECT_EQ(*list, before);
    }
    ASSERT_TRUE(SetupPos::updatePlistWithPosArray(list));
    const auto active = SetupPos::getActivePos();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first().toMap().value("type"), "T2");
    EXPECT_EQ(SetupPos::activePosPayway(), "03");

    // With the file gone the result must be empty, which shows that the active terminal isn't
    // remembered from the earlier read.
    QFile::remove(SetupPos::setupPosPath());
    EXPECT_TRUE(SetupPos::getActivePos().isEmpty());
}

TEST_F(SetupPosTest, ReplaceChecksTheOthersAndLeavesTheEditedTerminalTheOnlyActiveOne)
{
    auto list = SetupPos::getPosMutableArray();
    const auto t1 = terminal("T1", "02", "10.0.0.1");
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(t1, {}, list));
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(terminal("T2", "03", "10.0.0.2"), {}, list));
    SetupPos::editPosWithActiveStatusForPosMutableArray(list->at(1), false, *list);
    SetupPos::editPosWithActiveStatusForPosMutableArray(list->at(0), true, *list);
    // Copied after the two switches, so it holds the entry's current values, including the active
    // flag.
    auto old = list->at(0).toMap();
    EXPECT_EQ(old.value("active"), QVariant(true));

    // Same name and way, new port: no conflict with itself; moves last and is the only active one.
    auto edited = old;
    edited.insert("port", "4001");
    // Passing the old entry makes this a replacement: T1 leaves index 0 and returns at the end
    // with port 4001, which shifts T2 to index 0.
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(edited, old, list));
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(1).toMap().value("port"), "4001");
    EXPECT_EQ(list->at(0).toMap().value("active"), QVariant(qlonglong(0)));
    EXPECT_EQ(list->at(1).toMap().value("active"), QVariant(true));

    // An edit taking the other terminal's address is refused.
    auto clash = list->at(1).toMap();
    const auto current = clash;
    // Name and payway stay T1's own, so the address held by T2 is the only possible cause of the
    // refusal.
    clash.insert("ip", "10.0.0.2");
    EXPECT_FALSE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(clash, current, list));
    EXPECT_EQ(list->at(1).toMap(), current);

    // Switching the active one off leaves none.
    SetupPos::editPosWithActiveStatusForPosMutableArray(list->at(1), false, *list);
    // T2 was already at 0 after the replacement, and switching T1 off must not make it active
    // again.
    for (const auto& pos : *list)
        EXPECT_FALSE(SetupPos::isActivePos(pos.toMap()));
}

TEST_F(SetupPosTest, ActiveReadsNumbersAndBooleansButNotTexts)
{
    // Written directly through PropertyList because adding a terminal sets the active flag itself.
    // The entries cover integer 1, true, text "1", integer 0, real 1.0 and a missing key.
    const QVariantList stored = {
        QVariantMap{{"type", "A"}, {"active", qlonglong(1)}}, QVariantMap{{"type", "B"}, {"active", true}},
        QVariantMap{{"type", "C"}, {"active", "1"}},          QVariantMap{{"type", "D"}, {"active", qlonglong(0)}},
        QVariantMap{{"type", "E"}, {"active", 1.0}},          QVariantMap{{"type", "F"}}};
    ASSERT_TRUE(PropertyList::writeFile(SetupPos::setupPosPath(), stored));
    QStringList names;
    for (const auto& pos : SetupPos::getActivePos())
        names << pos.toMap().value("type").toString();
    // C is left out although its text reads "1", D because it is zero and F because it has no
    // flag. The comparison also fixes the file order.
    EXPECT_EQ(names, QStringList({"A", "B", "E"}));
}

TEST_F(SetupPosTest, WrittenFileKeepsEveryKeyAndValue)
{
    auto list = SetupPos::getPosMutableArray();
    // The Greek letters and the characters <, > and & must survive both text encoding and XML
    // escaping.
    auto t = terminal("Τερματικό <1> & co", "02", "192.168.1.20");
    t.insert("port", qlonglong(4000)); // an older file may hold numbers
    t.insert("timeoutInterval", 2.5);
    ASSERT_TRUE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(t, {}, list));
    ASSERT_TRUE(SetupPos::updatePlistWithPosArray(list));
    const auto read = SetupPos::getPosMutableArray();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *list);
    // The raw bytes are checked as well, since the active flag has to be stored as a boolean
    // element.
    EXPECT_TRUE(fileBytes().contains("<true/>"));
}

TEST_F(SetupPosTest, UnreadableFileIsReportedAndNeverOverwritten)
{
    QByteArray noise(512, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    // Three ways to be unreadable as a list: random bytes, an empty file, and a well-formed
    // property list whose root is a dictionary.
    const QList<QByteArray> contents = {noise, QByteArray(),
                                        PropertyList::toXml(QVariantMap{{"type", "not a list"}})};
    for (const QByteArray& bytes : contents) {
        writeBytes(bytes);
        // Declared inside the loop so that an error from an earlier content can't satisfy the
        // check below.
        Error error;
        auto list = SetupPos::getPosMutableArray(&error);
        EXPECT_FALSE(list);
        EXPECT_TRUE(error);
        // The list is null here, so adding must return false without dereferencing it.
        EXPECT_FALSE(SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(terminal("T", "02", "1.1.1.1"), {}, list));
        // The list passed in is a proper one, so the refusal depends on what is already on disk.
        // The byte comparison that follows confirms the existing content stayed intact.
        EXPECT_FALSE(SetupPos::updatePlistWithPosArray(QVariantList{terminal("T", "02", "1.1.1.1")}, &error));
        EXPECT_EQ(fileBytes(), bytes);
        EXPECT_TRUE(SetupPos::getActivePos().isEmpty());
    }
}
