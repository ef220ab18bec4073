// The receipt job's e-invoicing step: the document goes to the provider before it prints, the answer is
// kept in the document's trace, and the user is asked only when the document was plainly not registered.
#include "retail/print/PrintTranFormObject.h"

#include "core/Language.h"
#include "print/PrintMethods.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/print/fiscal/EInvoicingSendQuestion.h"
#include "retail/print/PrintJobPrompts.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QDebug>
#include <QTimer>

namespace {

const QString kEInvoicingAlertTitle = QStringLiteral("alertTitleEInvoicingError");

} // namespace

bool PrintTranFormObject::isUnansweredAuthentication(const Error& error)
{
    return error.code() == AuthenticationUnanswered && error.domain() == PrintMethods::PrintErrorDomain;
}

bool PrintTranFormObject::shouldAuthenticateMyDataService() const
{
    const auto tran = tranObject();
    // Only the receipt job sends the document: its change cards and vouchers print from the same document
    // and never send it again.
    return m_formType == 0 && shouldPrintData() && tran && tran->shouldAuthenticateMyDataDocumentTrace();
}

void PrintTranFormObject::myDataReceiptAuthenticationFromVC(PrintJobPresenter* presenter, bool showAlert)
{
    // A second tap while the first send (or its question) is under way must not post the document twice.
    if (m_authenticating)
        return;
    m_authenticating = true;
    m_container = presenter;
    m_containerLifetime = presenter ? presenter->delegateLifetime() : std::weak_ptr<void>();
    if (auto* listener = dynamic_cast<PrintTranFormObjectDelegate*>(presenter))
        addDelegate(listener);
    sendForAuthentication(showAlert);
}

void PrintTranFormObject::sendForAuthentication(bool showAlert)
{
    PrintJobPrompts::installed().showBusy();
    // Started on the next turn of the event loop, so the indicator is drawn before the exchange begins.
    QPointer<PrintTranFormObject> self(this);
    QTimer::singleShot(0, this, [self, showAlert] {
        if (!self)
            return;
        const auto tran = self->tranObject();
        if (!tran) {
            self->didSendForAuthentication(false, Error(), nullptr, showAlert);
            return;
        }
        EInvoicingMethods::sendInvoicingDataForTranObject(
            tran, [self, showAlert](bool sent, const Error& error, const std::shared_ptr<MyDataDocumentTrace>& trace) {
                if (self)
                    self->didSendForAuthentication(sent, error, trace, showAlert);
                else
                    PrintJobPrompts::installed().hideBusy();
            });
    });
}

void PrintTranFormObject::didSendForAuthentication(bool sent, const Error& error,
                                                   const std::shared_ptr<MyDataDocumentTrace>& trace, bool showAlert)
{
    PrintJobPrompts::installed().hideBusy();
    // Every answer that came with a trace is kept at once, a failed exchange included: the document's
    // state must be on disk before the user is asked anything (the till may be switched off meanwhile).
    Error saveError;
    if (trace) {
        if (const auto tran = tranObject()) {
            if (!tran->updateMyDataDocumentTraceWithError(trace, &saveError))
                qWarning().noquote() << "PrintTranFormObject trace save failed:" << saveError.detail();
        }
    }

    const auto stored = tranObject() ? tranObject()->myDataDocumentTrace() : nullptr;
    const EInvoicingSendQuestion question =
        EInvoicingSendQuestion::afterSend(error, trace.get(), stored.get(), saveError);
    const int kind = question.kind == EInvoicingSendQuestion::OfferSendAgain ? PrintJobPrompts::SendAgainQuestion
        : question.kind == EInvoicingSendQuestion::Tell                     ? PrintJobPrompts::Notice
                                                                            : 0;
    const QString& message = question.message;
    if (kind != 0 && showAlert) {
        PrintJobPresenter* screen = container();
        m_alertTrace = saveError.isNull() ? trace : nullptr;
        QPointer<PrintTranFormObject> self(this);
        if (PrintJobPrompts::installed().ask(PrintJobPrompts::Kind(kind), kEInvoicingAlertTitle, message,
                                             screen ? screen->alertViewController() : nullptr,
                                             [self](PrintJobPrompts::Reply reply) {
                                                 if (self)
                                                     self->didAnswerEInvoicingPrompt(reply);
                                             }))
            return; // the end is reported with the user's answer
    }
    reportAuthentication(sent, !saveError.isNull() ? saveError : error);
}

void PrintTranFormObject::didAnswerEInvoicingPrompt(int reply)
{
    if (!m_authenticating)
        return;
    const auto trace = std::exchange(m_alertTrace, nullptr);
    if (reply == PrintJobPrompts::SendAgain) {
        sendForAuthentication(true);
        return;
    }
    if (reply == PrintJobPrompts::Unanswered) {
        // Nobody chose: nothing prints and nothing is sent until someone asks again.
        reportAuthentication(false, Error::errorWithText(QStringLiteral("E-invoicing question closed unanswered"),
                                                         AuthenticationUnanswered, PrintMethods::PrintErrorDomain));
        return;
    }
    // "No" (or OK): the trace was kept before the question; printing may go on.
    reportAuthentication(trace != nullptr, Error());
}

void PrintTranFormObject::reportAuthentication(bool success, const Error& error)
{
    m_authenticating = false;
    m_delegates.forEachDelegate([&](PrintTranFormObjectDelegate* d) {
        d->printTranFormObjectDidMyDataAuthenticationCompleted(this, success, error);
    });
}
