#include "Fixture.h"

#include "DemoPacket.h"
#include "core/Globals.h"

void RecordsTest::SetUp()
{
    // Settings go to a folder of the test's own, never to the user's.
    qputenv("TAMEIO_DATA_DIR", m_dataDir.path().toUtf8());
    m_db = std::make_unique<TempDatabase>();
}

void RecordsTest::TearDown()
{
    m_db.reset();
    qunsetenv("TAMEIO_DATA_DIR");
}

void RecordsTest::loadDemo()
{
    QString failure;
    ASSERT_TRUE(loadDemoPacket(&failure)) << failure.toStdString();
    Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S01"));
}
