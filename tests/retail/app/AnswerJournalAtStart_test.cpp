// The start of a device whose e-invoicing answer journal was damaged: it tells the manager, once, where
// answers could not be read back and which document to check with the provider; one that cannot be used is
// named at the start.
#include "StartOnOwnFolder.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList damageNotices(const QList<AppDelegate::StartNotice>& notices)
{
    return noticesTitled(notices, QStringLiteral("alertTitleEInvoicingJournalDamaged"));
}

QStringList refusedMarkNotices(const QList<AppDelegate::StartNotice>& notices)
{
    return noticesTitled(notices, QStringLiteral("alertTitleEInvoicingJournalMarksRefused"));
}

} // namespace

TEST(AnswerJournalAtStart, TheStartNamesWhatADamagedJournalCouldNotGiveBack)
{
    StartOnOwnFolder start([] { EInvoicingAnswerJournal::close(); });
    ASSERT_TRUE(start.valid());
    Error error;
    QList<AppDelegate::StartNotice> notices;
    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    EXPECT_TRUE(damageNotices(notices).isEmpty());

    // A document of this device the provider accepted; its answer waits in the journal when the till stops.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString pda = Globals::sharedSingletonInstance().pda();
    ASSERT_GE(db.execute(QStringLiteral("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (1001, ?, 'ALP', 77)"), {pda}), 0);
    ASSERT_GE(db.execute(QStringLiteral("INSERT INTO mydata_document_trace (map, pda, status, canceled) VALUES (1001, ?, -1, 0)"), {pda}), 0);
    auto answer = MyDataDocumentTrace::create();
    answer->setMap(1001);
    answer->setPda(pda);
    answer->setStatus(1);
    answer->setMark(QStringLiteral("400000000000077"));
    answer->setGet_data(QString(400, QLatin1Char('a')));
    ASSERT_TRUE(EInvoicingAnswerJournal::keep(*answer));
    EInvoicingAnswerJournal::close();
    {
        // A byte of its record changes on the disk.
        QFile file(QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qsizetype text = file.readAll().indexOf(QByteArray("\0a\0a\0a\0a", 8));
        ASSERT_GT(text, 0);
        ASSERT_TRUE(file.seek(text + 1));
        file.write("b");
    }

    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    const QStringList told = damageNotices(notices);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("answers could not be read back at 1 place(s)"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("ALP 77"))) << told.first().toStdString();
    EXPECT_EQ(DatabaseConnection::forCurrentThread().query(QStringLiteral("SELECT status FROM mydata_document_trace WHERE map = 1001")).first().first().toInt(),
              -1) << "nothing of the damaged record applied";

    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    EXPECT_TRUE(damageNotices(notices).isEmpty()) << "told once";

    // A journal that cannot be used (a folder in its place) is named at the start, not at the first sale.
    const QString journal = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_TRUE(QDir().mkpath(journal));
    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    const QStringList unusable = noticesTitled(notices, QStringLiteral("alertTitleEInvoicingJournalUnusable"));
    ASSERT_EQ(unusable.size(), 1);
    EXPECT_TRUE(unusable.first().contains(QDir::toNativeSeparators(journal))) << unusable.first().toStdString();
    EInvoicingAnswerJournal::close();
    QDir(journal).removeRecursively();
}

// An update's start over a journal the last build wrote, holding answers whose marks the platform could not
// have given: they authenticate nothing, their documents stay to be sent, and the start names them, once.
TEST(JournalMarksAtStart, AJournalledMarkThatCannotBeADocumentsIsRefusedAndItsDocumentNamed)
{
    StartOnOwnFolder start([] { EInvoicingAnswerJournal::close(); });
    ASSERT_TRUE(start.valid());
    Error error;
    QList<AppDelegate::StartNotice> notices;
    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();

    struct Case {
        qint64 map;
        const char* mark; // as the last build journalled it
        bool refused;
    };
    const Case cases[] = {{1001, "0", true}, {1002, "-5", true}, {1003, "12.5", true}, {1004, "0400000000000079", false}};
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString pda = Globals::sharedSingletonInstance().pda();
    for (const Case& c : cases) {
        ASSERT_GE(db.execute(QStringLiteral("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (?, ?, 'ALP', ?)"),
                             {c.map, pda, c.map - 900}),
                  0);
        ASSERT_GE(db.execute(QStringLiteral("INSERT INTO mydata_document_trace (map, pda, status, canceled, send_data) "
                                            "VALUES (?, ?, -1, 0, '{\"series\":\"A\"}')"),
                             {c.map, pda}),
                  0);
        auto answer = MyDataDocumentTrace::create();
        answer->setMap(c.map);
        answer->setPda(pda);
        answer->setStatus(1);
        answer->setMark(QString::fromLatin1(c.mark));
        answer->setSignature(QStringLiteral("SIG%1").arg(c.map));
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*answer));
    }

    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    const QStringList told = refusedMarkNotices(notices);
    ASSERT_EQ(told.size(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(told.first().contains(QStringLiteral("ALP %1").arg(c.map - 900)), c.refused) << told.first().toStdString();
        const Rows rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT status, mark, send_data FROM mydata_document_trace WHERE map = ?"), {c.map});
        ASSERT_EQ(rows.size(), 1);
        const Row& row = rows.first();
        EXPECT_EQ(row.value(QStringLiteral("status")).toInt(), c.refused ? 0 : 1);
        EXPECT_EQ(row.value(QStringLiteral("mark")).toString(), c.refused ? QString() : QStringLiteral("400000000000079"));
        if (c.refused) {
            EXPECT_FALSE(row.value(QStringLiteral("send_data")).toString().isEmpty()) << "kept to be sent again";
        }
    }
    EXPECT_EQ(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().size(), 3);

    ASSERT_TRUE(start.startAgain(&notices, &error)) << error.detail().toStdString();
    EXPECT_TRUE(refusedMarkNotices(notices).isEmpty()) << "told once";
}
