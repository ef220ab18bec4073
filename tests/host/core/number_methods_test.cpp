/*
 * Checks the helpers for rounding, missing values and text. Rounding goes by the number as it is
 * written in decimal, not by its binary value, and equality of two amounts is decided after that
 * rounding. The null helpers keep missing, zero and non-numeric input apart, and some of them turn
 * a missing value into a plain default.
 */
#include "core/NumberMethods.h"
#include "core/TextMethods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

TEST(WithRoundedDouble, roundsHalfAwayFromZeroAsTheNumberReads)
{
    // 1.005 is stored slightly below its written value, so multiplying by 100 and rounding would
    // give 1.0; the expected result is 1.01. 1.004999 really reads below the half and gives 1.0.
    // Noise from arithmetic goes too: 0.1 + 0.2 becomes exactly 0.3.
    const struct {
        double in;
        double out;
    } cases[] = {
        {0.005, 0.01},   {1.005, 1.01},    {-2.675, -2.68},  {20.069999999999997, 20.07}, {2.675, 2.68},
        {-0.005, -0.01}, {1.004999, 1.0},  {0.0, 0.0},       {1.115, 1.12},               {8.345, 8.35},
        {-1.004, -1.0},  {12.3, 12.3},     {100.0, 100.0},   {1234567.895, 1234567.9},    {0.1 + 0.2, 0.3},
        {19.99 * 3, 59.97},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withRoundedDouble(c.in), c.out) << "input " << c.in;
}

TEST(WithRoundedDouble, neverGivesNegativeZeroAndLeavesWhatCannotBeRounded)
{
    // The sign bit is tested because -0.0 equals 0.0 in an ordinary comparison. NaN needs isnan
    // for a similar reason, as it does not equal itself.
    EXPECT_FALSE(std::signbit(withRoundedDouble(-0.001)));
    EXPECT_FALSE(std::signbit(withRoundedDouble(-0.0)));
    EXPECT_TRUE(std::isnan(withRoundedDouble(std::numeric_limits<double>::quiet_NaN())));
    // A double this large has no decimals to round, so it must come back unchanged. The next line
    // takes the other extreme, where the smallest positive value rounds to zero.
    EXPECT_EQ(withRoundedDouble(1e300), 1e300);
    EXPECT_EQ(withRoundedDouble(4.9e-324), 0.0);
}

TEST(WithRoundedDouble, optionalKeepsMissing)
{
    EXPECT_EQ(withRoundedDouble(std::optional<double>()), std::nullopt);
    EXPECT_EQ(withRoundedDouble(std::optional<double>(1.005)), std::optional<double>(1.01));
}

TEST(RoundedToDecimals, otherPlaces)
{
    EXPECT_EQ(roundedToDecimals(1.0005, 3), 1.001);
    // Halves move away from zero on both sides; half-to-even would give 2 and -2.
    EXPECT_EQ(roundedToDecimals(2.5, 0), 3.0);
    EXPECT_EQ(roundedToDecimals(-2.5, 0), -3.0);
}

TEST(CheckNumberIsEqualWithNumber, nullSafeOnRoundedValues)
{
    using N = std::optional<double>;
    // Missing equals only missing, not 0. Present values are compared at two decimals, so 1.005
    // equals 1.01 and -0.001 equals 0.
    const struct {
        N a, b;
        bool equal;
    } cases[] = {
        {N(), N(), true},          {N(), N(0.0), false},        {N(0.0), N(), false},
        {N(1.005), N(1.01), true}, {N(0.1 + 0.2), N(0.3), true}, {N(1.0), N(1.01), false},
        {N(-0.001), N(0.0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkNumberIsEqualWithNumber(c.a, c.b), c.equal)
            << (c.a ? std::to_string(*c.a) : "null") << " vs " << (c.b ? std::to_string(*c.b) : "null");
}

TEST(NullChecks, variantsAndOptionals)
{
    EXPECT_TRUE(isNull(QVariant()));
    EXPECT_TRUE(isNull(QVariant(QMetaType::fromType<double>()))); // SQL NULL as a driver gives it
    EXPECT_FALSE(isNull(QVariant(0)));
    // A variant that holds a string counts as a value here, even when that string is null.
    EXPECT_FALSE(isNull(QVariant(QString())));

    EXPECT_TRUE(isNullOrZero(QVariant()));
    EXPECT_TRUE(isNullOrZero(QVariant(0)));
    EXPECT_TRUE(isNullOrZero(QVariant(0.0)));
    // Text is read as a number, so "0" is zero, while "abc" is neither null nor zero.
    EXPECT_TRUE(isNullOrZero(QVariant(QStringLiteral("0"))));
    EXPECT_FALSE(isNullOrZero(QVariant(0.001)));
    EXPECT_FALSE(isNullOrZero(QVariant(QStringLiteral("abc"))));
    EXPECT_TRUE(isNullOrZero(std::optional<double>()));
    EXPECT_TRUE(isNullOrZero(std::optional<double>(0.0)));
    EXPECT_FALSE(isNullOrZero(std::optional<double>(-1.0)));

    // getCheckedForNull turns a missing number into 0, whereas optionalNumber keeps it missing and
    // treats non-numeric text the same way.
    EXPECT_EQ(getCheckedForNull(std::optional<double>()), 0.0);
    EXPECT_EQ(getCheckedForNull(QVariant(QStringLiteral("2.5"))), 2.5);
    EXPECT_EQ(optionalNumber(QVariant()), std::nullopt);
    EXPECT_EQ(optionalNumber(QVariant(QStringLiteral("x"))), std::nullopt);
}

TEST(TextChecks, nullOrEmptyAndMarkup)
{
    EXPECT_TRUE(isNullOrEmpty(QString()));
    EXPECT_TRUE(isNullOrEmpty(QStringLiteral("")));
    EXPECT_FALSE(isNullOrEmpty(QStringLiteral(" ")));
    EXPECT_TRUE(isNullOrEmpty(QVariant()));
    EXPECT_TRUE(isNullOrEmpty(QVariant(QStringLiteral(""))));
    // Zero is a value, so it is not empty.
    EXPECT_FALSE(isNullOrEmpty(QVariant(0)));

    EXPECT_EQ(getCheckedForNullOrEmpty(QVariant()), QString());
    // The comparison above cannot tell null from empty, so this line pins that the result is an
    // empty string that is not null.
    EXPECT_FALSE(getCheckedForNullOrEmpty(QVariant()).isNull());
    EXPECT_EQ(getCheckedForNullOrEmpty(QVariant(QStringLiteral("a"))), QStringLiteral("a"));

    EXPECT_EQ(stringByStrippingHTML(QStringLiteral("<p>Καλή <b>μέρα</b></p><br/>")), QStringLiteral("Καλή μέρα"));
    // A lone less-than sign is text, not the start of a tag, and must survive.
    EXPECT_EQ(stringByStrippingHTML(QStringLiteral("3 < 4")), QStringLiteral("3 < 4"));
}
