#include "CheckoutFixture.h"

#include "retail/checkout/CardAnswerJournal.h"

#include "core/DataFolder.h"

#include <QDir>
#include <QFile>

namespace {

class CardAnswerJournalTest : public CheckoutTest {
protected:
    void TearDown() override
    {
        CardAnswerJournal::setSyncFault({});
        CardAnswerJournal::close();
        CheckoutTest::TearDown();
    }

    static TcpSocketConnectionObject approvalOf(double amount, qint64 auth)
    {
        TcpSocketConnectionObject answer;
        answer.amount = amount;
        answer.cardpanMasked = QStringLiteral("************1234");
        answer.authCode = auth;
        answer.rrn = 600123456789;
        return answer;
    }

    // What a new process reads from the data folder's journal: request map -> amount.
    static QMap<qint64, double> readBack()
    {
        CardAnswerJournal::close();
        QMap<qint64, double> out;
        for (const auto& entry : CardAnswerJournal::entries())
            out.insert(entry.requestMap, entry.answer.amount.value_or(-1));
        return out;
    }

    static QString path() { return QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName); }
};

} // namespace

// What a kill finds on the disk after each way a write can end: whole, torn half way, or its sync refused
// (what reached the disk is then unknown: nothing more is written in the run, memory holds the rest).
TEST_F(CardAnswerJournalTest, AKillFindsTheLastWholeListOfApprovals)
{
    enum class End { Whole, Torn, SyncRefused };
    const struct {
        const char* name;
        End end;
        QMap<qint64, double> kept;
    } cases[] = {
        {"every list written whole", End::Whole, {{1, 10.0}, {2, 20.5}, {3, 3.0}}},
        {"the last list torn", End::Torn, {{1, 10.0}, {2, 20.5}}},
        {"a sync refused", End::SyncRefused, {{1, 10.0}, {2, 20.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        CardAnswerJournal::close();
        ASSERT_TRUE(CardAnswerJournal::keep(1, "PDA1", approvalOf(10.0, 111111)));
        ASSERT_TRUE(CardAnswerJournal::keep(2, "PDA1", approvalOf(20.5, 222222)));
        if (c.end == End::SyncRefused)
            CardAnswerJournal::setSyncFault([] { return true; });
        EXPECT_EQ(CardAnswerJournal::keep(3, "PDA1", approvalOf(3.0, 333333)), c.end != End::SyncRefused);
        CardAnswerJournal::setSyncFault({});
        if (c.end == End::SyncRefused) {
            // Closed for the run: a later approval reaches no disk either, but memory holds it.
            EXPECT_FALSE(CardAnswerJournal::keep(4, "PDA1", approvalOf(4.0, 444444)));
            EXPECT_EQ(CardAnswerJournal::entries().size(), 4);
            // The refused list's bytes are not to be trusted: the test makes them unreadable.
        }
        if (c.end != End::Whole) {
            // The third list went to the second slot (the lists alternate, the first in the second slot).
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(CardAnswerJournal::SlotBytes + 60));
            file.write(QByteArray(200, '\0'));
        }
        EXPECT_EQ(readBack(), c.kept);
    }
}

TEST_F(CardAnswerJournalTest, AnApprovalIsKeptWithItsCardDataButNotTheCardNumberUntilForgotten)
{
    ASSERT_TRUE(CardAnswerJournal::keep(7, "PDA1", approvalOf(12.34, 123456)));
    CardAnswerJournal::close();
    const auto answer = CardAnswerJournal::answerOf(7, "PDA1");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->amount, 12.34);
    EXPECT_EQ(answer->authCode, 123456);
    EXPECT_EQ(answer->rrn, 600123456789);
    EXPECT_EQ(answer->cardpanMasked, "1234");
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), CardAnswerJournal::FileBytes);
    EXPECT_FALSE(bytes.contains(QStringLiteral("*1234").toUtf8()));
    EXPECT_FALSE(bytes.contains(QByteArray::fromRawData(reinterpret_cast<const char*>(u"*1234"), 10)));

    CardAnswerJournal::forget(7, "PDA1");
    EXPECT_TRUE(readBack().isEmpty());
}
