#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/OwedPacket.h"

#include <gtest/gtest.h>

// Owed, settled, and a table that cannot be read: no answer and the error, never "not owed" (the start would
// then skip the packet silently).
TEST(OwedPacketTest, AFailedReadIsNoAnswerRatherThanNotOwed)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    DatabaseConnection& c = DatabaseConnection::forCurrentThread();
    EXPECT_EQ(OwedPacket::isOwed(c, OwedPacket::Demo), false);
    ASSERT_TRUE(OwedPacket::owe(c, OwedPacket::Demo));
    EXPECT_EQ(OwedPacket::isOwed(c, OwedPacket::Demo), true);

    db.exec(QStringLiteral("ALTER TABLE owed_packet RENAME TO owed_packet_away"));
    Error e;
    EXPECT_EQ(OwedPacket::isOwed(c, OwedPacket::Demo, &e), std::nullopt);
    EXPECT_TRUE(e);
    db.exec(QStringLiteral("ALTER TABLE owed_packet_away RENAME TO owed_packet"));

    ASSERT_TRUE(OwedPacket::settle(c, OwedPacket::Demo));
    EXPECT_EQ(OwedPacket::isOwed(c, OwedPacket::Demo), false);
}
