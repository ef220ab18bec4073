#pragma once

#include "support/ScreenTest.h"
#include "support/TempDatabase.h"

#include "retail/shared/GlobalsRetail.h"

#include <memory>

// A till on a fresh database and data folder (store "S1", device "PDA1", register "CR1") with the retail
// globals installed, no current attendance, salesman or last active date, and a window to present over.
class RetailScreenTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<GlobalsRetail> globals;

private:
    QByteArray m_previousDataDir;
};
