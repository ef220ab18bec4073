#pragma once

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "retail/shared/GlobalsRetail.h"

#include <QDateTime>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class AppStartupRTViewController;

// The retail screens on a fresh database: store "S1", device "PDA1", user "U1", register "CR1", the retail
// module registered, a window to present over and a GlobalsRetail installed (the start-up screen installs
// its own when a test makes one).
class ShellUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void addUser(const QString& code, std::optional<int> type, const QString& password = QStringLiteral("pw"),
                 const QString& descr = {});
    void addStore(const QString& code, const QString& descr, std::optional<int> reqPassIuser = {});
    void addUserStore(const QString& iuser, const QString& store);
    // A main register active from last year to next year.
    void addRegister(const QString& store, const QString& cashRegister, const QString& descr);
    void addPinPolicy(const QString& store, const QString& iuser);
    void addCashierAttendance(qint64 map, const QString& iuser);
    void addOpening(qint64 map, const QString& iuser);
    void markDeviceInitialised();
    // The start-up screen shown in the window (owned by the test; deleted in TearDown).
    AppStartupRTViewController* showStartup();

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<GlobalsRetail> globals;
    AppStartupRTViewController* startup = nullptr;
};
