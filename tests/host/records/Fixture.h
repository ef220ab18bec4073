#pragma once

#include "support/TempDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh database and a fresh settings folder per test; `withDemo` also loads the demo packet and
// logs the session into store S01.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void loadDemo();

    QTemporaryDir m_dataDir;
    std::unique_ptr<TempDatabase> m_db;
};
