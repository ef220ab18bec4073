/*
 * Asks for reachability with three address settings in turn: none, a live fake back office, and a
 * closed port.
 */
#include "SyncTestEnvironment.h"
#include "peers/FakeBackOffice.h"

#include "sync/BackOfficeSettings.h"
#include "sync/CheckConnection.h"

#include <gtest/gtest.h>

TEST(CheckConnection, ReachableOnlyWithAnAddressThatAnswersAndAsksAgainOnlyForANewAddress)
{
    SyncTestEnvironment env;
    CheckConnection& check = CheckConnection::sharedCheckConnection();
    // The object is shared, so an answer kept from an earlier test could otherwise decide the
    // first expectation.
    check.resetCachedAnswer();
    EXPECT_FALSE(check.isConnectionEnabledForSynchroUrl());

    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    env.setSetting(BackOfficeSettings::UrlKey, office.url());
    EXPECT_TRUE(check.isConnectionEnabledForSynchroUrl());
    EXPECT_TRUE(check.isConnectionEnabledForSynchroUrl());
    EXPECT_EQ(office.pingCount(), 1) << "the answer is kept for a while";

    // No reset here: the changed address alone must void the kept positive answer.
    env.setSetting(BackOfficeSettings::UrlKey, QStringLiteral("http://127.0.0.1:%1").arg(SyncTestEnvironment::closedPort()));
    EXPECT_FALSE(check.isConnectionEnabledForSynchroUrl());
}
