#include "core/NumberMethods.h"

#include <charconv>
#include <cmath>
#include <cstdint>

double roundedToDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 6)
        return value;
    const double scale = std::pow(10.0, decimals);
    const double magnitude = std::fabs(value);
    // Past 2^53 scaled units a double holds no further decimals to round.
    if (magnitude * scale >= 9007199254740992.0)
        return value;

    // The shortest text that reads back as this double is the number as it was typed or computed
    // for display; rounding that text avoids 1.005 being stored as 1.00499999...
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
    if (res.ec != std::errc())
        return value;
    const char* p = buf;
    const char* end = res.ptr;

    std::int64_t units = 0;
    while (p < end && *p != '.')
        units = units * 10 + (*p++ - '0');
    if (p < end)
        ++p; // the point
    for (int i = 0; i < decimals; ++i) {
        const int digit = (p < end) ? (*p++ - '0') : 0;
        units = units * 10 + digit;
    }
    if (p < end && *p >= '5')
        ++units;

    if (units == 0)
        return 0.0;
    // Exact integer over an exact power of ten: the division yields the double nearest the decimal.
    const double rounded = static_cast<double>(units) / scale;
    return value < 0 ? -rounded : rounded;
}

double withRoundedDouble(double value)
{
    return roundedToDecimals(value, 2);
}

std::optional<double> withRoundedDouble(const std::optional<double>& value)
{
    if (!value)
        return std::nullopt;
    return withRoundedDouble(*value);
}

bool checkNumberIsEqualWithNumber(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b)
        return !a && !b;
    return withRoundedDouble(*a) == withRoundedDouble(*b);
}

double getCheckedForNull(const std::optional<double>& value)
{
    return value.value_or(0.0);
}

double getCheckedForNull(const QVariant& value)
{
    return optionalNumber(value).value_or(0.0);
}

std::optional<double> optionalNumber(const QVariant& value)
{
    if (isNull(value))
        return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

bool isNullOrZero(const QVariant& value)
{
    if (isNull(value))
        return true;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && d == 0.0;
}

bool isNullOrZero(const std::optional<double>& value)
{
    return !value || *value == 0.0;
}
