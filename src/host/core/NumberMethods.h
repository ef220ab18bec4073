#pragma once

#include <QVariant>

#include <optional>

// The host's number extensions. Amounts are doubles; every amount that is compared, added or stored
// goes through `withRoundedDouble` first. A missing number is std::nullopt (or a null QVariant in
// generic record code), never 0.

// `value` rounded to `decimals` places, half away from zero, as a person reads the number: the double's
// shortest decimal text is rounded, not its binary value, so 1.005 gives 1.01. Never gives -0.
double roundedToDecimals(double value, int decimals);

// `withRoundedDouble:`: two decimals, half away from zero.
double withRoundedDouble(double value);
std::optional<double> withRoundedDouble(const std::optional<double>& value);

// `checkNumber:isEqualWithNumber:`: equal when both are missing, or both present and equal once rounded.
// A missing number never equals 0.
bool checkNumberIsEqualWithNumber(const std::optional<double>& a, const std::optional<double>& b);

// `getCheckedForNull:`: the number, or 0 when it is missing.
double getCheckedForNull(const std::optional<double>& value);
double getCheckedForNull(const QVariant& value);

// A QVariant number as an optional: null (or not a number) gives std::nullopt.
std::optional<double> optionalNumber(const QVariant& value);

// `isNull:`: no value at all (an invalid or null QVariant). An empty text is a value.
bool isNull(const QVariant& value);
// `isNullOrZero:`: missing, or reads as the number zero. A text that is not a number is neither.
bool isNullOrZero(const QVariant& value);
bool isNullOrZero(const std::optional<double>& value);
