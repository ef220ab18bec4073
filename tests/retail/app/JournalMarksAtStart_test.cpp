// The start of a device updated over a journal the last build wrote, holding answers whose marks the
// platform could not have given: they authenticate nothing, their documents stay to be sent, and the start
// names them, once.
#include "support/GuiTestApplication.h"

#include "app/AppDelegate.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shell/MyDataDocumentTrace.h"
#include "retail/shell/ui/RetailModule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plays the next process's start: the journal, cached records, database file and device code held
// in memory are dropped first, so the preparation has to find them again on disk.
bool startOverTheJournal(QList<AppDelegate::StartNotice>* notices, Error* error)
{
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
    return AppDelegate::prepareDataWithError(error, nullptr, notices);
}

// Selects by title key and not by wording, so the filter does not depend on the language.
QStringList refusedMarkNotices(const QList<AppDelegate::StartNotice>& notices)
{
    QStringList out;
    for (const AppDelegate::StartNotice& n : notices) {
        if (n.titleKey == QLatin1String("alertTitleEInvoicingJournalMarksRefused"))
            out << n.message();
    }
    return out;
}

} // namespace

// Three starts on one folder: the first makes the database, the second meets four journalled
// answers, and the third must have nothing left to tell.
TEST(JournalMarksAtStart, AJournalledMarkThatCannotBeADocumentsIsRefusedAndItsDocumentNamed)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
    const QByteArray demoDocuments = qgetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    // Without demo documents, the count of unsent traces at the end covers only the rows inserted
    // here.
    qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    GuiTestApplication::ensure();
    registerRetailModule();
    const QString language = Language::currentLanguage();
    Language::setCurrentLanguage(QStringLiteral("en"));
    Error error;
    QList<AppDelegate::StartNotice> notices;
    ASSERT_TRUE(startOverTheJournal(&notices, &error)) << error.detail().toStdString();

    struct Case {
        qint64 map;
        const char* mark; // as the last build journalled it
        bool refused;
    };
    // Zero, a negative number and a fraction are refused. The last mark is valid despite its
    // leading zero and is stored without it, as 400000000000079.
    const Case cases[] = {{1001, "0", true}, {1002, "-5", true}, {1003, "12.5", true}, {1004, "0400000000000079", false}};
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString pda = Globals::sharedSingletonInstance().pda();
    for (const Case& c : cases) {
        // The number is the map less 900, so map 1001 becomes document ALP 101, the text looked
        // for in the notice.
        ASSERT_GE(db.execute(QStringLiteral("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (?, ?, 'ALP', ?)"),
                             {c.map, pda, c.map - 900}),
                  0);
        // A trace still waiting for its answer: status -1, with its payload and no mark.
        ASSERT_GE(db.execute(QStringLiteral("INSERT INTO mydata_document_trace (map, pda, status, canceled, send_data) "
                                            "VALUES (?, ?, -1, 0, '{\"series\":\"A\"}')"),
                             {c.map, pda}),
                  0);
        // The answer goes into the journal alone. The database row keeps status -1, so only the
        // next start can bring the two together.
        auto answer = MyDataDocumentTrace::create();
        answer->setMap(c.map);
        answer->setPda(pda);
        answer->setStatus(1);
        answer->setMark(QString::fromLatin1(c.mark));
        answer->setSignature(QStringLiteral("SIG%1").arg(c.map));
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*answer));
    }

    ASSERT_TRUE(startOverTheJournal(&notices, &error)) << error.detail().toStdString();
    const QStringList told = refusedMarkNotices(notices);
    // One notice covers all refused answers: it names ALP 101, 102 and 103 and leaves out ALP 104.
    ASSERT_EQ(told.size(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(told.first().contains(QStringLiteral("ALP %1").arg(c.map - 900)), c.refused) << told.first().toStdString();
        const Rows rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT status, mark, send_data FROM mydata_document_trace WHERE map = ?"), {c.map});
        ASSERT_EQ(rows.size(), 1);
        const Row& row = rows.first();
        // A refused answer moves its trace from -1 to 0 with no mark; the accepted one moves it to
        // 1.
        EXPECT_EQ(row.value(QStringLiteral("status")).toInt(), c.refused ? 0 : 1);
        EXPECT_EQ(row.value(QStringLiteral("mark")).toString(), c.refused ? QString() : QStringLiteral("400000000000079"));
        if (c.refused)
            EXPECT_FALSE(row.value(QStringLiteral("send_data")).toString().isEmpty()) << "kept to be sent again";
    }
    // The three refused documents are back among those to send, and the accepted one is not.
    EXPECT_EQ(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).size(), 3);

    // The same list is passed in again, so the check below also relies on the start dropping the
    // notices of the run before.
    ASSERT_TRUE(startOverTheJournal(&notices, &error)) << error.detail().toStdString();
    EXPECT_TRUE(refusedMarkNotices(notices).isEmpty()) << "told once";

    Language::setCurrentLanguage(language);
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
    qputenv("TAMEIO_DATA_DIR", previous);
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (demoDocuments.isNull())
        qunsetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    else
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", demoDocuments);
}
