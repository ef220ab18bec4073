#pragma once

#include <QString>

class Dt;

// A parked sale has no number of its own: the number it showed on screen goes to whichever sale is finished
// next. It is named by when it was made, its lines and its total ("10:42 · 3 lines · 20,99 €"; a sale of an
// earlier day with its date).
namespace ParkedSaleName {

QString nameOf(const Dt& parked);
// "1 line", "3 lines" in the user's language.
QString linesText(qint64 lines);

} // namespace ParkedSaleName
