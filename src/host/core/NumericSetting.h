#pragma once

#include <QString>

// A setting read as a number, checked before use: a hand-edited settings file must not turn a time-out
// into an hour or an idle lock into a few seconds. Missing: the default, silently. Not a finite number,
// or outside [min, max]: the default, and a warning logged once per key and value.
class NumericSetting {
public:
    static double readDouble(const QString& key, double defaultValue, double min, double max);
    static int readInt(const QString& key, int defaultValue, int min, int max);
};
