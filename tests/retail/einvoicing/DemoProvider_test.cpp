// The demo's provider numbers its marks on from one start to the next: a till whose documents of an earlier
// start hold its marks is never given one of them again (which it would rightly refuse as another document's).
#include "EInvoicingFixture.h"

#include "support/EInvoicingResendHere.h"

#include "db/PersistentRecord.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QDir>
#include <QFile>

namespace {

// A new start of the demo's provider, at another port, as the demo program makes it, and the till's service
// pointed at it (nullptr: it did not start).
std::unique_ptr<FakeEInvoicingProvider> startDemoProviderAgain(TempDatabase& db, const QString& markFile)
{
    auto demo = std::make_unique<FakeEInvoicingProvider>();
    demo->setMarkFile(markFile);
    if (!demo->start())
        return nullptr;
    db.exec("UPDATE mydata_service SET url_rest_api = ?, apikey = NULL", {demo->invoicesUrl()});
    PersistentRecord::uncacheAllModels();
    return demo;
}

} // namespace

TEST_F(EInvoicingTest, TheDemoProviderStartedAgainOnOneFolderNeverRepeatsAMark)
{
    const QString markFile = QDir(db.dir()).filePath(QStringLiteral("demo-einvoicing-mark"));
    QStringList marks;
    for (qint64 start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        const auto demo = startDemoProviderAgain(db, markFile);
        ASSERT_TRUE(demo);
        unsentTrace(start, -1, QStringLiteral("S-%1").arg(start), QStringLiteral("2024-03-15 10:00:00.000"));

        const SynchroStatus status = runEInvoicingResendHere();
        EXPECT_EQ(status.status, 1) << status.error_text.toStdString();
        EXPECT_EQ(demo->postCount(), 1);
        PersistentRecord::uncacheAllModels();
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(start, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status(), 1) << stored->message().toStdString();
        ASSERT_FALSE(stored->mark().isEmpty());
        EXPECT_FALSE(marks.contains(stored->mark())) << stored->mark().toStdString();
        if (!marks.isEmpty()) {
            EXPECT_GT(stored->mark().toLongLong(), marks.last().toLongLong()) << "numbered on";
        }
        marks << stored->mark();
        QFile file(markFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().trimmed(), stored->mark().toUtf8()) << "the last mark given is on the disk";
    }
}

// A document the demo's provider accepted before it was started again is a duplicate when posted again, as
// the platform answers: a post whose answer was lost then reaches the cashier as "held by the platform".
TEST_F(EInvoicingTest, TheDemoProviderStartedAgainKnowsTheDocumentsItAccepted)
{
    const QString markFile = QDir(db.dir()).filePath(QStringLiteral("demo-einvoicing-mark"));
    QString mark;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const auto demo = startDemoProviderAgain(db, markFile);
        ASSERT_TRUE(demo);
        // The same document each time; its first answer never reached the till the second time round.
        unsentTrace(1, -1, QStringLiteral("S-1"), QStringLiteral("2024-03-15 10:00:00.000"));
        runEInvoicingResendHere();
        EXPECT_EQ(demo->postCount(), 1);
        PersistentRecord::uncacheAllModels();
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(1, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        if (start == 1) {
            EXPECT_EQ(stored->status(), 1) << stored->message().toStdString();
            mark = stored->mark();
            continue;
        }
        EXPECT_TRUE(stored->isHeldByPlatform()) << stored->message().toStdString();
        EXPECT_TRUE(stored->mark().isEmpty()) << "no second mark";
        EXPECT_TRUE(QFile::exists(markFile + QStringLiteral("-accepted"))) << "kept beside the mark counter";
    }
    EXPECT_FALSE(mark.isEmpty());
}
