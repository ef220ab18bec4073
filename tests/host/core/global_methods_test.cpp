/*
 * Checks the numeric keys made from the date and time: their digit layout, and that successive
 * calls to keydate give rising, distinct values on one thread or several.
 */
#include "core/GlobalMethods.h"

#include <gtest/gtest.h>

#include <QSet>

#include <thread>
#include <vector>

TEST(GlobalMethods, keyNumberIsTheDateAndTimeToTheMillisecond)
{
    // The fields are joined as year, month, day, hour, minute, second and three digits of
    // milliseconds, so 7 ms ends the number as 007. An invalid date gives 0.
    EXPECT_EQ(GlobalMethods::getKeydateFromDate(QDateTime(QDate(2024, 12, 14), QTime(13, 49, 5, 7))),
              20241214134905007LL);
    EXPECT_EQ(GlobalMethods::getKeydateFromDate(QDateTime()), 0);

    const qint64 before = GlobalMethods::getKeydateFromDate(QDateTime::currentDateTime());
    // Not strictly greater, as both calls may fall in the same millisecond.
    EXPECT_GE(GlobalMethods::keydate(), before);
}

TEST(GlobalMethods, keydateStrictlyIncreasesEvenWithinOneMillisecond)
{
    qint64 last = GlobalMethods::keydate();
    for (int i = 0; i < 10000; ++i) {
        const qint64 k = GlobalMethods::keydate();
        ASSERT_GT(k, last) << "call " << i;
        last = k;
    }
}

TEST(GlobalMethods, keydatesFromSeveralThreadsAreAllDistinct)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    std::vector<std::vector<qint64>> keys(kThreads);
    std::vector<std::thread> threads;
    // Each thread fills only its own list, and the outer vector is sized beforehand, so the
    // threads need no lock here.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&keys, t] {
            keys[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                keys[t].push_back(GlobalMethods::keydate());
        });
    }
    for (auto& th : threads)
        th.join();
    QSet<qint64> all;
    for (const auto& list : keys) {
        for (int i = 1; i < int(list.size()); ++i)
            ASSERT_GT(list[i], list[i - 1]);
        for (qint64 k : list)
            all.insert(k);
    }
    // Duplicates would collapse in the set and leave fewer than 4 * 5000 = 20000 entries.
    EXPECT_EQ(all.size(), kThreads * kPerThread);
}
