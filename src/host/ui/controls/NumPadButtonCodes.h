#pragma once

#include <QString>

// The codes a number pad reports. Amount, percent and custom are also the pad's modes: tapping one selects
// it, and each keeps its own decimals, bounds and starting number.
inline const QString NUMPAD_BUTTON_DONE = QStringLiteral("NUMPAD_BUTTON_DONE");
inline const QString NUMPAD_BUTTON_AMOUNT = QStringLiteral("NUMPAD_BUTTON_AMOUNT");
inline const QString NUMPAD_BUTTON_PERC = QStringLiteral("NUMPAD_BUTTON_PERC");
inline const QString NUMPAD_BUTTON_CUSTOM = QStringLiteral("NUMPAD_BUTTON_CUSTOM");
