// A shutdown's SIGTERM while the application starts: the start ends after the step under way, the process
// ends normally, and the database it leaves is whole for the next start. The test program runs itself as
// the application: a child started with TAMEIO_START_CHILD_DIR starts it on that data folder, with one more
// start step that says it is under way and works until the signal has come.
#include "support/ChildReady.h"
#include "support/GuiTestApplication.h"
#include "support/TestChild.h"

#include "app/AppDelegate.h"
#include "app/DataFolderLock.h"
#include "app/QuitSignals.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shell/ui/RetailModule.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

const char* const kStartChildFolder = "TAMEIO_START_CHILD_DIR";

} // namespace

// The child: main()'s start, with a step that takes until the signal has come and then ends its work.
TEST(QuitDuringStartTest, ChildStartsTheApplication)
{
    const QString folder = qEnvironmentVariable(kStartChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the start test's child";
    GuiTestApplication::ensure();
    qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    registerRetailModule();
    AppDelegate::addStartStep([](Error*) {
        std::printf("step under way\n");
        std::fflush(stdout);
        QDeadlineTimer deadline(60000);
        while (!QuitSignals::received() && !deadline.hasExpired())
            QThread::msleep(10);
        // The step's own write, after the signal: it is whole or the step did not end.
        return DatabaseConnection::forCurrentThread().execute(
                   QStringLiteral("CREATE TABLE IF NOT EXISTS start_step_done (id INTEGER)"))
            >= 0;
    });
    bool started = false;
    {
        AppDelegate delegate;
        started = delegate.launchWithQuitSignals({QStringLiteral("tameio"), QStringLiteral("--windowed")});
    }
    std::printf(started ? "started\n" : "start ended\n");
    std::fflush(stdout);
    DataFolderLock::release();
    std::exit(started ? 1 : 0);
}

TEST(QuitDuringStartTest, ASigtermDuringTheStartEndsItAfterTheStepUnderWayWithTheDatabaseWhole)
{
    if (!qEnvironmentVariable(kStartChildFolder).isEmpty())
        GTEST_SKIP() << "the child runs only its own test";
    GuiTestApplication::ensure();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data"));
    QProcess child;
    QProcessEnvironment env = testChildEnvironment();
    env.insert(QString::fromLatin1(kStartChildFolder), folder);
    env.insert(QStringLiteral("TAMEIO_DATA_DIR"), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuitDuringStartTest.ChildStartsTheApplication")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_FALSE(waitForChildLine(child, "step under way", 60000).isEmpty()) << child.readAllStandardError().toStdString();
    ASSERT_TRUE(signalTestChild(child, SIGTERM)) << "the child is not running";
    const QByteArray outcome = waitForChildLine(child, "start", 60000);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the signal killed the start";
    EXPECT_EQ(outcome, QByteArray("start ended"));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    // The next start on that folder: the database is whole, with the step's work in it, and starts.
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
    DatabaseConnection::setDatabaseFile(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
    const Rows integrity = DatabaseConnection::forCurrentThread().query(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_FALSE(integrity.isEmpty());
    EXPECT_EQ(integrity.first().first().toString(), QStringLiteral("ok"));
    EXPECT_FALSE(DatabaseConnection::forCurrentThread()
                     .query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'start_step_done'"))
                     .isEmpty());
    DatabaseConnection::setDatabaseFile(QString());
    PersistentRecord::uncacheAllModels();
    Globals::sharedSingletonInstance().setPda(QString());
    Error error;
    QStringList gaps;
    EXPECT_TRUE(AppDelegate::prepareDataWithError(&error, &gaps)) << error.detail().toStdString();
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QStringLiteral(", ")).toStdString();
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
    qputenv("TAMEIO_DATA_DIR", previous);
}
