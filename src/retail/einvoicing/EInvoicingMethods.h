#pragma once

#include "concurrent/BackgroundWork.h"
#include "core/Error.h"
#include "db/Fetched.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/PeerRequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DatabaseConnection;
class EInvoicingDetailObject;
class EInvoicingMainObject;
class EInvoicingModel;
class MyDataDocumentTrace;
class MyDataService;
class SalesTransactionObject;

// Turns a finished sale into the platform's JSON document, checks it, posts it to the provider and reads
// the answer into an unsaved trace. Class-level operations only; the one shared state is the registry of
// documents being posted right now (one post per document at a time).
class EInvoicingMethods {
public:
    // The trace status of a document the platform already holds (its duplicate answer): not posted again.
    static constexpr qint64 HeldByPlatformStatus = 2;
    // The reason stored with a post that went out and brought no answer that plainly registers the document
    // (status -1 after a time-out or an answer cut off, 0 after one that could not be read or that gave no
    // usable mark): "Sent, outcome unknown:", `why`, then what settles it.
    static QString outcomeUnknownText(const QString& why);
    // The request error of a post that went out without a whole answer carries this info (true): the
    // attempt's outcome is unknown, whatever its words.
    static inline const QString OutcomeUnknownInfo = QStringLiteral("eInvoicingOutcomeUnknown");

    // Settings (settings.ini): the wait for the provider (seconds, fractions allowed; 10.0 by default).
    static inline const QString TimeoutKey = QStringLiteral("EInvoicingTimeoutSeconds");
    static int requestTimeoutMilliseconds();

    // ---- The document
    // The JSON bytes, or empty with the check's error; empty without error when there is no service.
    static QByteArray buildJsonDataForTransactionObject(SalesTransactionObject& sale,
                                                        const std::shared_ptr<MyDataService>& service, Error* error);
    // `error` says when a read it is made of failed (the object is then not to be sent).
    static EInvoicingMainObject getInvoicingMainObjectFromTransactionObject(SalesTransactionObject& sale,
                                                                            const std::shared_ptr<MyDataService>& service,
                                                                            Error* error = nullptr);
    static QList<EInvoicingDetailObject> getInvoicingDetailObjectsArrayFromTransactionObject(SalesTransactionObject& sale);
    static QString getTransactionSeriesFromTransactionObject(const SalesTransactionObject& sale);
    static QString getInternalDocumentIdForTransactionObject(const SalesTransactionObject& sale);
    // The marks of the source documents of a "5.1" document; an invalid QVariant (no list) for other codes.
    // Unread links or marks set `error`: the document would go naming none of the invoices it corrects.
    static QVariant getCorrelatedInvoicesMarkValuesForTransactionObject(const SalesTransactionObject& sale,
                                                                        Error* error = nullptr);
    static bool isMeasurementUnitCodeRequiredFieldForTransactionObject(const SalesTransactionObject& sale);
    // The completeness check: the first missing property of the object (code -2), or no error.
    static Error getParametersErrorForEInvoicingModel(const EInvoicingModel& model, const SalesTransactionObject& sale);

    // An amount as the platform reads it: C locale, two decimals, no grouping, never "-0.00".
    static QString decimalText(double value);
    // A number held as text ("3", "1.5"): qint64 for whole numbers, double otherwise; invalid when not a number.
    static QVariant numberFromText(const QString& text);
    // "yyyy-MM-ddTHH:mm:ss.zzz", local time.
    static QString dateIssuedText(const QDateTime& date);

    // ---- The exchange
    // The request, or an invalid one (empty URL) when the service has no `url_rest_api`.
    static PeerRequest getRequestForMyDataService(const MyDataService& service, const QByteArray& json);
    // The answer trace before any request; a service without URL gives status -2 and its error.
    static std::shared_ptr<MyDataDocumentTrace> getMyDataDocumentTraceWithMyDataServiceAndJsonData(
        const std::shared_ptr<MyDataService>& service, const QByteArray& json, Error* error);
    // Reads the provider's answer (body and request error) into the trace.
    static void updateMyDataDocumentTraceFromResponseData(MyDataDocumentTrace* trace,
                                                          const std::shared_ptr<MyDataService>& service,
                                                          const QByteArray& body, const Error& requestError,
                                                          Error* error);

    // ---- The mark (EInvoicingMark), given to one document only: the trace's own rules
    // (MyDataDocumentTrace), named here too for the exchange's callers.
    // Takes an answer that claimed a mark as sent with its outcome unknown (MyDataDocumentTrace::
    // refuseAnswerMark): status 0, no mark, the reason and what settles it before the provider's words,
    // `json` kept for the next post, `body` as the raw answer; logged. Answers the error the cashier reads.
    static Error refuseAnswerMark(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& mark,
                                  const QString& json, const QByteArray& body);
    // The same with any `detail` after the reason's text.
    static Error refuseAnswer(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& detail,
                              const QString& json, const QByteArray& body);
    // Whether an authenticated trace of another document than (map, pda) holds this mark; false for a text
    // that is no mark; a failed read says so.
    static Fetched<bool> isMarkHeldByAnotherDocument(DatabaseConnection& db, const QString& mark, qint64 map,
                                                     const QString& pda);
    // An authenticated answer for (map, pda) whose mark another document holds is refused as above, keeping
    // `json` (Refused, with the error the cashier reads). When whether another holds it could not be read, the
    // answer is left as it came and not to be stored now (Unchecked, with the read's failure in the cashier's
    // words): the caller keeps it for the resend, which stores it once the mark reads, never posting again.
    enum class MarkCheck { Taken, Refused, Unchecked };
    static MarkCheck refuseMarkOfAnotherDocument(MyDataDocumentTrace& answer, qint64 map, const QString& pda,
                                                 const QString& json, DatabaseConnection& db, Error* error = nullptr);

    // Sends a sale's document. The completion runs exactly once, on the GUI thread: at once when no request
    // went out (sent NO; also while the answer journal cannot be used), else when the answer was read (sent
    // YES); the sale object is held until then. The answer is journalled on the thread that receives it,
    // before the completion: an answer that comes during a quit, when the GUI thread runs no more, is stored
    // by the next start.
    using Completion = std::function<void(bool sent, const Error& error,
                                          const std::shared_ptr<MyDataDocumentTrace>& answer)>;
    static void sendInvoicingDataForTranObject(const std::shared_ptr<SalesTransactionObject>& sale,
                                               Completion completion);
    // Posts stored JSON and waits for the answer on the calling thread; the cancel of `owner` (the resend
    // packet's exchange, given up at the quit's budget's end) ends the wait at once, without an answer
    // (nullptr). An answer that settles `document` (its trace) is journalled as it arrives, also after the
    // wait was given up, until the quit's last step.
    static std::shared_ptr<MyDataDocumentTrace> sendJSONDataForInvoicing(const QByteArray& json,
                                                                          const std::shared_ptr<MyDataService>& service,
                                                                          Error* error,
                                                                          const BackgroundTask& owner = BackgroundTask(),
                                                                          const MyDataDocumentTrace* document = nullptr);

    // ---- One post per document at a time, shared by the sale's send and the resend packet.
    static bool tryBeginSendingDocument(qint64 map, const QString& pda);
    static void endSendingDocument(qint64 map, const QString& pda);
    static bool isSendingDocument(qint64 map, const QString& pda);
};
