#pragma once

// Force-included into every test program (tests/CMakeLists.txt). The test programs run under GoogleTest, not
// QTest::qExec: there a failing QTRY_*, QVERIFY or QCOMPARE only records a QTest failure nobody reads and
// returns, so the case ends early and passes. Here they are GoogleTest assertions: a wait that runs out fails
// the case and says what it waited for. Like Qt's, they return from the function, so they belong in
// functions that return void.

#include <QByteArray>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace QtWaitsForGtest {

// A value as the failure message shows it: Qt's strings as text, the rest as GoogleTest prints them.
template <typename T>
std::string shown(const T& value)
{
    if constexpr (std::is_same_v<T, QString>)
        return '"' + value.toStdString() + '"';
    else if constexpr (std::is_same_v<T, QByteArray>)
        return '"' + value.toStdString() + '"';
    else
        return ::testing::PrintToString(value);
}

} // namespace QtWaitsForGtest

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL

#define QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (timeout)))                                    \
        << "waited " << (timeout) << " ms for: " #expr << "; " << (message)

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                              \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (timeout))) << "waited " << (timeout)          \
                                                                           << " ms for: " #expr

#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                 \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool((actual) == (expected)); }, (timeout)))                  \
        << "waited " << (timeout) << " ms for: " #actual " == " #expected "\n  actual: "                    \
        << ::QtWaitsForGtest::shown(actual) << "\nexpected: " << ::QtWaitsForGtest::shown(expected)

// The bound of the waits without one: what must happen is waited for, and a generous bound costs time only
// when it fails. Qt's 5 s is sized for a quiet machine; a busy CI machine is many times slower.
namespace QtWaitsForGtest {
inline constexpr int kDefaultWaitMs = 30000;
}
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::QtWaitsForGtest::kDefaultWaitMs)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, ::QtWaitsForGtest::kDefaultWaitMs)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, ::QtWaitsForGtest::kDefaultWaitMs)

#define QVERIFY(expr) ASSERT_TRUE(bool(expr)) << #expr
#define QVERIFY2(expr, message) ASSERT_TRUE(bool(expr)) << #expr << "; " << (message)
#define QCOMPARE(actual, expected)                                                                           \
    ASSERT_TRUE(bool((actual) == (expected)))                                                                \
        << #actual " == " #expected "\n  actual: " << ::QtWaitsForGtest::shown(actual)                      \
        << "\nexpected: " << ::QtWaitsForGtest::shown(expected)
#define QFAIL(message) FAIL() << (message)
