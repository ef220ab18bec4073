/*
 * Opens a temporary database and checks that it answers a query.
 */
#include "support/TempDatabase.h"
#include <gtest/gtest.h>
TEST(Smoke, opens) { TempDatabase db; EXPECT_EQ(db.scalar("select 1"), 1); }
