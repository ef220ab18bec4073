#pragma once

#include <QString>

// A trace's stored message is written once, in the language of the screen at that moment (our own words,
// then the provider's). Read back on a screen in another language, our words are given in its language;
// the provider's words stay as the provider wrote them.
QString eInvoicingMessageForScreen(const QString& stored);

// Whether a stored message says the post went out and its outcome is unknown (a time-out, an answer cut
// off or unreadable), in whichever language it was written.
bool isOutcomeUnknownMessage(const QString& stored);

// The reason stored with a post that went out and brought no answer that plainly registers the document:
// "Sent, outcome unknown:", `why`, then what settles it, in the language of the moment.
QString eInvoicingOutcomeUnknownText(const QString& why);
