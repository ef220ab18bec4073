// The start's upkeep of the data folder works in the background on the records' classes and the folder's
// database; an application that ends stops it first, as what it reads goes next (the next start opens
// another folder, a program's end frees the classes).

#include "WalkFixture.h"

#include "concurrent/BackgroundWork.h"
#include "db/DatabaseConnection.h"
#include "support/BackgroundIdle.h"

#include <QDir>

TEST_F(WalkTest, AnApplicationThatEndsLeavesNoUpkeepAtWork)
{
    start(QSize(1024, 768));
    TearDown();
    ASSERT_TRUE(awaitBackgroundIdle());
    // Enough rows the back office has taken for the upkeep to be at work long after the start: thousands of
    // batches, with a pause for the counter after each.
    {
        auto db = DatabaseConnection::openSeparate(QDir(dataDir.path()).filePath(QStringLiteral("tameio.sqlite")));
        Error e;
        ASSERT_GE(db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000) "
                                             "INSERT INTO ct_log (log_transfer, log_transfer2) SELECT 1, 1 FROM n"),
                              {}, &e),
                  0)
            << e.detail().toStdString();
    }
    start(QSize(1024, 768));
    ASSERT_GT(BackgroundWork::outstanding(), 0) << "the upkeep ended before the application: nothing shown";
    TearDown();
    EXPECT_EQ(BackgroundWork::outstanding(), 0);
}
