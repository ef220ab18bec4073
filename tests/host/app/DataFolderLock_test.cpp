// One running application per data folder. The test program runs itself as the second application.
#include "AppTestFolder.h"

#include "app/DataFolderLock.h"
#include "core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QProcess>

#include <cstdio>
#include <functional>
#include "support/TestChild.h"

namespace {

const char* const kChildFolder = "TAMEIO_LOCK_CHILD_DIR";
const char* const kChildWaitMs = "TAMEIO_LOCK_CHILD_WAIT_MS";

// Starts this program as a second application on `folder` (waiting at most `waitMs` for a run that closes);
// `whileWaiting` runs once the child says it waits. Its output line.
QString secondStart(const QString& folder, int waitMs = 30000, const std::function<void()>& whileWaiting = {})
{
    QProcess child;
    QProcessEnvironment env = testChildEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), folder);
    env.insert(QString::fromLatin1(kChildWaitMs), QString::number(waitMs));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DataFolderLockChild.*")});
    if (whileWaiting) {
        QByteArray said;
        while (!said.contains("WAITING ") && child.waitForReadyRead(20000))
            said = child.peek(1 << 16);
        if (!said.contains("WAITING "))
            return QStringLiteral("never waited: ") + QString::fromUtf8(said);
        whileWaiting();
    }
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished(5000);
        return QStringLiteral("no end");
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("LOCK "))
            return QString::fromUtf8(line.mid(5));
    }
    return QStringLiteral("no answer");
}

} // namespace

// The child: tries the folder's lock and says what happened.
TEST(DataFolderLockChild, TakesTheLockOrSaysWhy)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the lock test's child";
    CoreTestApplication::ensure();
    DataFolderLock::setClosingWaitMs(qEnvironmentVariableIntValue(kChildWaitMs));
    Error error;
    const bool taken = DataFolderLock::acquire(folder, &error, [](const Error& notice) {
        std::printf("WAITING %s\n", qPrintable(notice.messageTranslationKey() + QLatin1Char('|') + notice.errorMessage()));
        std::fflush(stdout);
    });
    std::printf("LOCK %s\n", taken ? "taken" : qPrintable(error.messageTranslationKey() + QLatin1Char('|') + error.errorMessage()));
    std::fflush(stdout);
}

TEST_F(AppFolderTest, SecondApplicationOnTheFolderIsRefusedInTheUsersLanguage)
{
    QDir().mkpath(folder());
    Error error;
    ASSERT_TRUE(DataFolderLock::acquire(folder(), &error)) << error.detail().toStdString();
    EXPECT_TRUE(DataFolderLock::acquire(folder(), &error)) << "the holder may ask again";

    const QString refused = secondStart(folder());
    EXPECT_TRUE(refused.startsWith(QStringLiteral("alertMessageDataFolderInUse|"))) << refused.toStdString();
    const QString text = refused.section(QLatin1Char('|'), 1);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder()))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("alertMessage"))) << "a translated text, not a key";

    // Another folder is free; once the first application ends, its folder is too.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    EXPECT_EQ(secondStart(other), QStringLiteral("taken"));
    DataFolderLock::release();
    EXPECT_EQ(secondStart(folder()), QStringLiteral("taken"));
}

// A run whose window is gone but which is still closing (the quit marks it): a new start says so, waits for
// it and starts once it has ended; a run that does not end within the bound is named as still closing,
// never as an open window to use.
TEST_F(AppFolderTest, AStartWhileThePreviousRunClosesWaitsForItBounded)
{
    QDir().mkpath(folder());
    Error error;
    ASSERT_TRUE(DataFolderLock::acquire(folder(), &error)) << error.detail().toStdString();
    // The application's quit is what marks it.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_TRUE(QFile::exists(DataFolderLock::closingFileName(folder())));

    const QString late = secondStart(folder(), 500);
    EXPECT_TRUE(late.startsWith(QStringLiteral("alertMessageDataFolderStillClosing|"))) << late.toStdString();
    EXPECT_TRUE(late.contains(QDir::toNativeSeparators(folder()))) << late.toStdString();
    EXPECT_FALSE(late.section(QLatin1Char('|'), 1).contains(QStringLiteral("alertMessage"))) << "a translated text, not a key";

    // The previous run ends while the new start waits: the new one takes the folder.
    const QString waited = secondStart(folder(), 30000, [] { DataFolderLock::release(); });
    EXPECT_EQ(waited, QStringLiteral("taken"));
    EXPECT_FALSE(QFile::exists(DataFolderLock::closingFileName(folder()))) << "the ended run's mark stays";
}
