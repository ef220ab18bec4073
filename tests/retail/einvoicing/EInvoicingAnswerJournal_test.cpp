#include "EInvoicingFixture.h"

#include "core/DataFolder.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shell/MyDataDocumentTrace.h"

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
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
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
