// Qt's waiting macros in these programs are GoogleTest assertions (tests/support/QtWaitsForGtest.h): a wait
// that runs out must fail the case, not end it quietly.
#include <QString>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

bool g_ready = false;

void waitForNever()
{
    QTRY_VERIFY_WITH_TIMEOUT(g_ready, 50);
}

void compareNever()
{
    QTRY_COMPARE_WITH_TIMEOUT(QStringLiteral("draft"), QStringLiteral("sent"), 50);
}

void compareNumbersNever()
{
    QTRY_COMPARE_WITH_TIMEOUT(2 + 2, 5, 50);
}

} // namespace

TEST(QtWaits, AWaitThatRunsOutFailsTheCaseAndNamesWhatItWaitedFor)
{
    g_ready = false;
    EXPECT_FATAL_FAILURE(waitForNever(), "waited 50 ms for: g_ready");
    EXPECT_FATAL_FAILURE(compareNever(), "actual: \"draft\"\nexpected: \"sent\"");
    EXPECT_FATAL_FAILURE(compareNumbersNever(), "actual: 4\nexpected: 5");
}

TEST(QtWaits, AWaitEndsAsSoonAsItsConditionHolds)
{
    g_ready = false;
    QTimer::singleShot(20, [] { g_ready = true; });
    QTRY_VERIFY_WITH_TIMEOUT(g_ready, 5000);
    int count = 0;
    QTimer::singleShot(20, [&count] { count = 3; });
    QTRY_COMPARE(count, 3);
}
