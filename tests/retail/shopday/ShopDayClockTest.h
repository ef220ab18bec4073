#pragma once

#include "ShopDayFixture.h"

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"
#include "support/ZoneScope.h"

#include "core/GlobalMethods.h"
#include "retail/shared/DocumentClock.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include <memory>

// A shop day on its own data folder with the application's clock set by the test (`clock`). The zone, when
// given, is set before the database is made and put back after everything else is gone.
class ShopDayClockTest : public ::testing::Test {
protected:
    explicit ShopDayClockTest(const char* zone = nullptr)
        : m_zone(zone ? std::make_unique<ZoneScope>(zone) : nullptr)
    {
    }
    void SetUp() override
    {
        GuiTestApplication::ensure();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalMethods::setClock([this] { return clock; });
    }
    void TearDown() override
    {
        day.stop();
        GlobalMethods::setClock(nullptr);
        DocumentClock::reset();
        if (m_previousDataDir.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }

private:
    std::unique_ptr<ZoneScope> m_zone;

protected:
    TempDatabase db;
    ShopDay day;
    QDateTime clock;

private:
    QByteArray m_previousDataDir;
};
