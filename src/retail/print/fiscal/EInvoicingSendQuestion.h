#pragma once

#include "core/Error.h"

#include <QString>

class MyDataDocumentTrace;

// What the cashier is told once a receipt's document came back from the provider, decided from the
// attempt's outcome as a value; the screen only asks it.
struct EInvoicingSendQuestion {
    enum Kind {
        None,          // nothing to say: printing goes on
        Tell,          // words with an OK (an unknown outcome, a duplicate, a failed save)
        OfferSendAgain // the document was plainly not registered: "send it again now?"
    };
    Kind kind = None;
    QString message;

    // `error` is the exchange's, `answer` its trace, `stored` the document's trace after the answer's save
    // (the save may have refused its mark) and `saveError` that save's failure. A post that went out and
    // came back without plainly registering the document is never offered again.
    static EInvoicingSendQuestion afterSend(const Error& error, const MyDataDocumentTrace* answer,
                                            const MyDataDocumentTrace* stored, const Error& saveError);
};
