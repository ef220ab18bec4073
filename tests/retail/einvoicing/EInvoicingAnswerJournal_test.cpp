#include "EInvoicingFixture.h"

#include "support/EInvoicingResendHere.h"

#include "core/DataFolder.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::shared_ptr<MyDataDocumentTrace> acceptedAnswer(qint64 map, const QString& mark)
{
    auto answer = MyDataDocumentTrace::create();
    answer->setMap(map);
    answer->setPda(QStringLiteral("PDA01"));
    answer->setMydata_service(QStringLiteral("SRV"));
    answer->setStatus(1);
    answer->setMark(mark);
    answer->setSend_data(QStringLiteral("{\"large\": \"the document's JSON stays in its row\"}"));
    // A provider's answer body of some size: a region holds a hundred or so.
    answer->setGet_data(QString(2000, QLatin1Char('a')));
    return answer;
}

QStringList journaledMarks()
{
    QStringList marks;
    for (const QVariantMap& values : EInvoicingAnswerJournal::answers())
        marks << values.value(QStringLiteral("mark")).toString();
    marks.sort();
    return marks;
}

// The next process's view of the file: nothing held in memory.
void reopenJournal()
{
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
}

} // namespace

// The journal's file keeps what it was given across a process's end, in its reserved space; a record torn by a
// kill in the middle of its write is not read, the ones before it are; dropping answers and rewriting the
// same document's answer again and again never needs a byte more.
TEST_F(EInvoicingTest, TheAnswerJournalKeepsWholeAnswersInItsReservedSpace)
{
    const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    // A journal a kill left half made (its space taken, no header yet) under its making name.
    {
        QFile halfMade(path + QStringLiteral(".new"));
        ASSERT_TRUE(halfMade.open(QIODevice::WriteOnly));
        ASSERT_TRUE(halfMade.resize(EInvoicingAnswerJournal::FileBytes));
    }
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    EXPECT_FALSE(EInvoicingAnswerJournal::damage().any()) << "a new journal is no damaged one";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    EXPECT_EQ(QFileInfo(path).size(), EInvoicingAnswerJournal::FileBytes);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(i, QStringLiteral("40000000000000%1").arg(i))));
    reopenJournal();
    EXPECT_EQ(journaledMarks(), (QStringList{"400000000000001", "400000000000002", "400000000000003"}));
    EXPECT_FALSE(EInvoicingAnswerJournal::answers().first().contains(QStringLiteral("send_data")));

    // The third record's last byte never reached the disk.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // Texts are stored as UTF-16.
        QByteArray mark;
        for (const QChar c : QStringLiteral("400000000000003"))
            mark.append('\0').append(char(c.unicode()));
        const qsizetype last = bytes.lastIndexOf(mark);
        ASSERT_GT(last, 0);
        file.seek(last);
        file.write("X");
    }
    reopenJournal();
    EXPECT_EQ(journaledMarks(), (QStringList{"400000000000001", "400000000000002"}));

    EInvoicingAnswerJournal::forget({EInvoicingAnswerJournal::documentKey(1, QStringLiteral("PDA01"))});
    reopenJournal();
    EXPECT_EQ(journaledMarks(), QStringList{"400000000000002"});

    // Far more writes than a region holds: each rewrite of the region keeps only what is live.
    for (int round = 0; round < 400; ++round)
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(7, QString::number(500000000000000LL + round))));
    reopenJournal();
    EXPECT_EQ(journaledMarks(), (QStringList{"400000000000002", QString::number(500000000000000LL + 399)}));
    EXPECT_EQ(QFileInfo(path).size(), EInvoicingAnswerJournal::FileBytes);
    EInvoicingAnswerJournal::close();
}

namespace {

// Where each record of the journal's file starts, in the file's order.
QList<qsizetype> recordStarts(const QByteArray& bytes)
{
    QList<qsizetype> starts;
    for (qsizetype at = bytes.indexOf("TJR1"); at >= 0; at = bytes.indexOf("TJR1", at + 1))
        starts << at;
    return starts;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

} // namespace

// A damaged file gives back every whole answer it holds, a bad record never hides the ones after it, and the
// opening says what it could not read back, naming the document where what is left of the record says
// which; the file is then written again whole, so the next opening finds no damage to report again.
TEST_F(EInvoicingTest, ADamagedAnswerJournalGivesBackEveryWholeAnswerAndSaysWhatItLost)
{
    const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    const QStringList all{"400000000000001", "400000000000002", "400000000000003"};
    const struct {
        const char* damage;
        std::function<void(QByteArray&)> apply;
        QStringList readBack;
        int unreadable;
        bool header;
        bool cut;
        QStringList named;
        bool zeroed = false;
    } cases[] = {
        {"a byte of the first record's answer changed",
         [](QByteArray& b) { b[recordStarts(b).at(0) + 400] = 'b'; },
         {"400000000000002", "400000000000003"}, 1, false, false, {"1|PDA01"}},
        {"the first record's head overwritten with random bytes",
         [](QByteArray& b) { b.replace(recordStarts(b).at(0), 40, noise(40, 7)); },
         {"400000000000002", "400000000000003"}, 1, false, false, {}},
        {"the file cut in the middle of its last record",
         [](QByteArray& b) { b.truncate(recordStarts(b).at(2) + 100); },
         {"400000000000001", "400000000000002"}, 1, false, true, {}},
        // A journal is never shorter than its reserve: an empty one is one that lost everything, not a new one.
        {"the file cut to 0 bytes", [](QByteArray& b) { b.clear(); }, {}, 0, false, true, {}},
        // Nor is one found under its name ever without a header: all zeros at full size is one wiped whole.
        {"the whole file zeros", [](QByteArray& b) { b.fill('\0'); }, {}, 0, false, false, {}, true},
        {"both headers overwritten",
         [](QByteArray& b) { b.replace(0, 16, noise(16, 3)).replace(2048, 16, noise(16, 5)); },
         all, 0, true, false, {}},
        {"the whole file random bytes",
         [](QByteArray& b) { b = noise(b.size(), 11); },
         {}, 0, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        EInvoicingAnswerJournal::close();
        QFile::remove(path);
        ASSERT_TRUE(EInvoicingAnswerJournal::open());
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(i, QStringLiteral("40000000000000%1").arg(i))));
        EInvoicingAnswerJournal::close();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            ASSERT_EQ(recordStarts(bytes).size(), 3);
            c.apply(bytes);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }

        ASSERT_TRUE(EInvoicingAnswerJournal::open());
        EXPECT_EQ(journaledMarks(), c.readBack);
        const EInvoicingAnswerJournal::Damage damage = EInvoicingAnswerJournal::damage();
        EXPECT_TRUE(damage.any());
        EXPECT_EQ(damage.unreadable, c.unreadable);
        EXPECT_EQ(damage.header, c.header);
        EXPECT_EQ(damage.cut, c.cut);
        EXPECT_EQ(damage.zeroed, c.zeroed);
        EXPECT_EQ(damage.documents, c.named);
        EXPECT_FALSE(EInvoicingPacket::journalDamageText(damage).isEmpty());

        // Written again whole: the next start reads the same answers and reports nothing.
        reopenJournal();
        EXPECT_EQ(journaledMarks(), c.readBack);
        EXPECT_FALSE(EInvoicingAnswerJournal::damage().any());
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(9, QStringLiteral("400000000000009"))));
        reopenJournal();
        EXPECT_TRUE(journaledMarks().contains(QStringLiteral("400000000000009")));
    }
    EInvoicingAnswerJournal::close();
}

// A sync that fails leaves the file's state unknown: from then on the journal keeps nothing in this run
// (answering false, also once syncs work again), so no answer is ever reported kept that the next start
// would not read. The failure that matters most is the one after a new generation's header: the old code
// went on appending to the generation that header had replaced.
TEST_F(EInvoicingTest, AFailedSyncClosesTheAnswerJournalForTheRun)
{
    for (const int failingSync : {1, 2}) {
        SCOPED_TRACE(failingSync == 1 ? "the sync of a new generation's records" : "the sync of its header");
        const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
        EInvoicingAnswerJournal::close();
        QFile::remove(path);
        ASSERT_TRUE(EInvoicingAnswerJournal::open());
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(1, QStringLiteral("400000000000001"))));
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(2, QStringLiteral("400000000000002"))));
        int syncs = 0;
        EInvoicingAnswerJournal::setSyncFault([&] { return ++syncs == failingSync; });
        // Dropping a stored answer writes a new generation: records, sync, header, sync.
        EInvoicingAnswerJournal::forget({EInvoicingAnswerJournal::documentKey(1, QStringLiteral("PDA01"))});
        EInvoicingAnswerJournal::setSyncFault(nullptr);
        EXPECT_FALSE(EInvoicingAnswerJournal::keep(*acceptedAnswer(3, QStringLiteral("400000000000003"))));
        Error why;
        EXPECT_FALSE(EInvoicingAnswerJournal::isUsable(&why));
        EXPECT_FALSE(why.isNull());

        // The next start: answer 2, kept, is there whichever header reached the disk; 3 was never kept.
        reopenJournal();
        EXPECT_TRUE(journaledMarks().contains(QStringLiteral("400000000000002")));
        EXPECT_FALSE(journaledMarks().contains(QStringLiteral("400000000000003")));
        EXPECT_TRUE(EInvoicingAnswerJournal::isUsable());
        EXPECT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(3, QStringLiteral("400000000000003"))));
    }
    // An append whose sync fails answers false as well.
    EInvoicingAnswerJournal::setSyncFault([] { return true; });
    EXPECT_FALSE(EInvoicingAnswerJournal::keep(*acceptedAnswer(4, QStringLiteral("400000000000004"))));
    EInvoicingAnswerJournal::setSyncFault(nullptr);
    EXPECT_FALSE(EInvoicingAnswerJournal::keep(*acceptedAnswer(5, QStringLiteral("400000000000005"))));
    EInvoicingAnswerJournal::close();
}

// A start whose read of a journalled answer's document fails forgets nothing: the answer stays in the
// journal, the resend of that run stores it rather than posting the document again, and once stored it goes.
TEST_F(EInvoicingTest, AStartWhoseReadFailsKeepsTheJournalledMark)
{
    unsentTrace(7, -1, QStringLiteral("S-7"), QStringLiteral("2024-03-15 10:00:00.000"));
    db.exec("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (7, 'PDA01', 'ALP', 7)");
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    ASSERT_TRUE(EInvoicingAnswerJournal::keep(*acceptedAnswer(7, QStringLiteral("400000000000007"))));
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();

    // The next start: its read of the document fails.
    RefusedReads::refuse(QStringLiteral("from dt where map"));
    EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread());
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    RefusedReads::clear();
    EXPECT_EQ(count("select status from mydata_document_trace where map = 7"), -1) << "nothing stored yet";
    EXPECT_EQ(journaledMarks(), QStringList{"400000000000007"}) << "nor forgotten";

    // The resend of this run stores the answer and posts nothing.
    const int posts = provider.postCount();
    runEInvoicingResendHere();
    EXPECT_EQ(provider.postCount(), posts);
    EXPECT_EQ(count("select status from mydata_document_trace where map = 7"), 1);
    EXPECT_EQ(count("select mark from mydata_document_trace where map = 7"), 400000000000007LL);
    EXPECT_TRUE(journaledMarks().isEmpty()) << "stored, then forgotten";
    EInvoicingAnswerJournal::close();
}
