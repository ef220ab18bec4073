#include "retail/print/fiscal/EInvoicingSendQuestion.h"

#include "core/Language.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/shared/MyDataDocumentTrace.h"

EInvoicingSendQuestion EInvoicingSendQuestion::afterSend(const Error& error, const MyDataDocumentTrace* answer,
                                                         const MyDataDocumentTrace* stored, const Error& saveError)
{
    // The stored trace decides when the save changed what the answer said (a mark another document holds).
    const MyDataDocumentTrace* decided = answer && stored && saveError.isNull() ? stored : answer;
    const EInvoicingOutcome outcome = decided ? decided->outcome() : EInvoicingOutcome::None;
    if (outcome == EInvoicingOutcome::Unknown) {
        // The document went out: never called not sent nor offered again; the words say what settles it.
        return {Tell, !error.isNull() ? error.errorMessage() : eInvoicingMessageForScreen(decided->message())};
    }
    if (!saveError.isNull())
        return {Tell, saveError.errorMessage()};
    if (!error.isNull() && error.isWarning() && answer
        && (outcome == EInvoicingOutcome::Refused || outcome == EInvoicingOutcome::NotSent))
        return {OfferSendAgain, QStringLiteral("%1\n\n%2").arg(error.errorMessage(),
                                                               Language::translate(QStringLiteral("alertMessageEInvoicingError")))};
    if (!error.isNull())
        return {Tell, error.errorMessage()};
    return {};
}
