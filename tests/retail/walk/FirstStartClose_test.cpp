// A new device's first start, closed by its window, ends the application: once the login is up the start's
// notices (the database being prepared for quick searches) are gone, so that its window is the only one and
// closing it is the application's end. The test program runs itself as the application in a child, on an
// empty data folder and full screen, as main() starts it.

#include "WalkFixture.h"
#include "support/ChildReady.h"
#include "support/TestChild.h"

#include "app/AppDelegate.h"
#include "retail/shell/ui/RetailModule.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

const char* const kFirstStartChildFolder = "TAMEIO_FIRST_START_CHILD_DIR";

// The windows on the screen, by name (or class), in order.
QString shownWindows()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    out.sort();
    return out.join(QLatin1Char(','));
}

} // namespace

// The child: the first start as main() runs it; once the event loop shows the start's screen, it says which
// windows are up and closes its window as the window's close button does.
TEST(FirstStartChild, StartsAndClosesItsWindow)
{
    const QString folder = qEnvironmentVariable(kFirstStartChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the first start's child";
    qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
    GuiTestApplication::ensure();
    registerRetailModule();
    auto app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    QTimer::singleShot(0, qApp, [&app] {
        // What the start handed over is gone by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("ready\nwindows %s\n", qPrintable(shownWindows()));
        std::fflush(stdout);
        app->window()->close();
    });
    runChildApplicationToItsEnd(app);
}

TEST(FirstStart, ANewDevicesFirstStartShowsOneWindowAndEndsWhenItCloses)
{
    GuiTestApplication::ensure();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess child;
    QProcessEnvironment env = testChildEnvironment();
    env.insert(QString::fromLatin1(kFirstStartChildFolder), folder);
    env.insert(QStringLiteral("TAMEIO_NO_DEMO_DOCUMENTS"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FirstStartChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(waitForChildReady(child, 180000)) << child.readAllStandardError().toStdString();

    // Its window closed, the application ends by itself; past a minute it has hung on a window left open.
    const bool ended = child.waitForFinished(60000);
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    EXPECT_TRUE(ended) << "still running after its window closed; it showed: " << said.section('\n', 0, 0).toStdString();
    ASSERT_TRUE(said.startsWith(QStringLiteral("windows "))) << said.toStdString();
    const QString windows = said.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 1);
    EXPECT_FALSE(windows.isEmpty()) << "no window shown";
    EXPECT_FALSE(windows.contains(QLatin1Char(','))) << "more than one window: " << windows.toStdString();
    if (ended) {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("\nended\n"))) << said.toStdString();
    }
}
