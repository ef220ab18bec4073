/*
 * Starts a loopback terminal before each test and writes terminal entries into the device's
 * settings, so that the client under test finds the simulator by the same lookup it uses for a
 * real terminal.
 */
#include "TerminalFixture.h"

#include "core/SettingsBundle.h"
#include "retail/checkout/SetupPos.h"

void TerminalTest::SetUp()
{
    CheckoutTest::SetUp();
    ASSERT_TRUE(terminal.start());
}

void TerminalTest::TearDown()
{
    // The limit is a stored setting and would otherwise carry over into the next test.
    SettingsBundle::removeSettingsValueForKey(TcpSocketConnectionMethods::ExchangeLimitSettingKey);
    CheckoutTest::TearDown();
}

QVariantMap TerminalTest::terminalEntry(const QString& type, const QString& payway, const QString& ip,
                                        const QVariant& port, const QVariant& timeoutInterval, bool active)
{
    return {{"type", type}, {"payway", payway}, {"currency", "978"}, {"ip", ip}, {"port", port},
            {"timeoutInterval", timeoutInterval}, {"status", qlonglong(1)}, {"active", active}};
}

void TerminalTest::writeTerminals(const QVariantList& terminals)
{
    ASSERT_TRUE(SetupPos::updatePlistWithPosArray(terminals));
}

void TerminalTest::useSimulator(const QVariant& timeoutInterval, const QString& payway)
{
    // The port is read from the running simulator, so SetUp must have started it.
    writeTerminals({terminalEntry("Counter", payway, "127.0.0.1", QString::number(terminal.port()), timeoutInterval, true)});
}
