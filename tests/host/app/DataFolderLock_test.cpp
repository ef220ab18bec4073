// One running application per data folder. The test program runs itself as the second application.
#include "AppTestFolder.h"

#include "app/DataFolderLock.h"
#include "core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

const char* const kChildFolder = "TAMEIO_LOCK_CHILD_DIR";

// Starts this program as a second application on `folder`; its output line.
QString secondStart(const QString& folder)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DataFolderLockChild.*")});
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
    Error error;
    const bool taken = DataFolderLock::acquire(folder, &error);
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
