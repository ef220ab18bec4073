#include "peers/MisbehavingPeer.h"
#include "support/GuiTestApplication.h"

#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"
#include "print/NetworkPrinterBrowser.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The printer search under way at a quit (the printer picker left open, the application closed from any
// screen): a printer of the settings that takes the question and never answers, asked with a wait far
// longer than any test runs. Only the quit's cancel can end the search; the quit's wait for background
// work then ends, and the search reports that it was cancelled.
TEST(NetworkPrinterBrowserTest, TheQuitsCancelEndsASearchWhosePrinterNeverAnswers)
{
    GuiTestApplication::ensure();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", folder.path().toUtf8());
    MisbehavingPeer printer;
    printer.holdWithoutAnswer();
    ASSERT_TRUE(printer.start());
    const QString uri = printer.url().replace(QStringLiteral("http://"), QStringLiteral("ipp://")) + QStringLiteral("/ipp/print");
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringList{uri}, QStringLiteral("NetworkPrinterURIs")));

    bool delivered = false;
    BackgroundResult<QList<NetworkPrinterBrowser::Found>> result = BackgroundResult<QList<NetworkPrinterBrowser::Found>>::answered({});
    const PrinterSearchWaits longWaits{1, 10 * 60 * 1000};
    const BackgroundTask search = NetworkPrinterBrowser::browse(
        [&](const BackgroundResult<QList<NetworkPrinterBrowser::Found>>& searched) {
            delivered = true;
            result = searched;
        },
        nullptr, longWaits);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.requestsTaken() > 0; }, 30000)) << "the printer was never asked";
    ASSERT_FALSE(search.isFinished());

    BackgroundWork::cancelAll();
    EXPECT_TRUE(BackgroundWork::waitForAll(60000)) << "the search did not hear the quit";
    QTRY_VERIFY(delivered);
    EXPECT_TRUE(result.isCancelled());
    qputenv("TAMEIO_DATA_DIR", previous);
}
