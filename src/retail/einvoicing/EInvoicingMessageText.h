#pragma once

#include <QString>

// A trace's stored message is written once, in the language of the screen at that moment (our own words,
// then the provider's). Read back on a screen in another language, our words are given in its language;
// the provider's words stay as the provider wrote them.
QString eInvoicingMessageForScreen(const QString& stored);
