#pragma once

#include "core/Error.h"
#include "db/Fetched.h"
#include "db/PersistentRecord.h"

#include <QByteArray>
#include <QDateTime>

class DatabaseConnection;

// Error domain of e-invoicing; its codes are the trace statuses they cause (-2 not sent, -1 request failed
// or no whole answer, 0 refused or unreadable).
inline const QString MyDataDocumentTraceErrorDomain = QStringLiteral("MyDataDocumentTraceError");

// The e-invoicing trace of one document header (`dt`), keyed by the header's `map` and `pda`.
// `status`: 1 authenticated, 2 already held by the platform (its duplicate answer; never posted again, the
// mark is still missing), 0 refused or unreadable, -1 request failed or no whole answer, -2 not sent, null
// never tried. A post that went out without an answer saying yes or no (0 or -1) says so in its `message`
// (`isOutcomeUnknown`).
class MyDataService;

// What an attempt made of its document, as its answer was read: registered, held by the platform (its
// duplicate answer), refused, not sent (the request never went out, or the provider did not take it), or
// sent with its outcome unknown (no answer, or one that does not plainly register the document).
enum class EInvoicingOutcome { None, Registered, HeldByPlatform, Refused, NotSent, Unknown };

class MyDataDocumentTrace : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(MyDataDocumentTrace)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(mydata_service, setMydata_service)
    TAMEIO_INT(status, setStatus)
    TAMEIO_TEXT(message, setMessage)
    TAMEIO_TEXT(signature, setSignature)
    TAMEIO_TEXT(uid, setUid)
    TAMEIO_TEXT(mark, setMark)
    TAMEIO_TEXT(send_data, setSend_data)
    TAMEIO_TEXT(get_data, setGet_data)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)

    // A new trace, not cancelled, marked for insertion.
    void applyDefaultValues() override;

    // The stored trace of a document; nullptr when there is none.
    static Fetched<std::shared_ptr<MyDataDocumentTrace>> initWithMapAndPda(std::optional<qint64> map, const QString& pda);

    bool hasBeenAuthenticated() const { return status() == 1; }
    bool isHeldByPlatform() const { return status() == 2; }
    // Posting it again could only make a duplicate: the platform has it, or it was cancelled.
    bool isSettled() const { return hasBeenAuthenticated() || isHeldByPlatform() || canceled().value_or(0) == 1; }
    // The attempt's outcome: as its answer was read (`setOutcome`), else, for a row read back, from its
    // status and the reason stored with it. A status 1 or 2 always decides.
    EInvoicingOutcome outcome() const;
    void setOutcome(EInvoicingOutcome outcome) { m_outcome = outcome; }
    // Sent, its outcome unknown.
    bool isOutcomeUnknown() const { return outcome() == EInvoicingOutcome::Unknown; }
    // "isDelayedCode" of the next attempt: 2 after a refusal or an unreadable answer (status 0), 1 after a
    // failed request (-1), 0 otherwise.
    qint64 getIsDelayedCodeStatus() const;
    // The public page of an authenticated document: the service's `url_doc_identification` followed by the
    // signature; empty without a signature, a service or its address.
    QString getQRUrlForMyDataDocumentTrace() const;
    // Once authenticated, the sent JSON and the raw answer are cleared unless `service` is in debug mode:
    // the mark, identifier and signature are what the document needs from then on.
    void clearPayloadWhenAuthenticated(const MyDataService* service);

    // Every column of `answer` except the keys, the record dates and `canceled` (a cancellation is the
    // sale's own decision; an answer never undoes it); an empty `mydata_service` never blanks the trace's.
    // What the answer does not hold of the attempt's outcome (status, reason, mark, signature, uid, raw
    // answer) is cleared: nothing of an earlier attempt is left beside this one's.
    void mergeAnswerTrace(const MyDataDocumentTrace& answer);
    // Saves the trace on `db` unless its stored row was authenticated or cancelled meanwhile (read again in
    // the save's transaction): then the trace takes the stored values and nothing is written. An
    // authenticated trace is saved with its mark's canonical text; a text that is no mark (EInvoicingMark),
    // or a mark another document's authenticated trace holds in any written form, authenticates nothing:
    // the trace is saved as not sent (status 0, no mark, the reason, the JSON its row holds kept). True when
    // the database holds a settled state either way.
    bool saveUnlessSettledOnConnection(DatabaseConnection& db, Error* error = nullptr);

    // The mark of a document the platform already holds, fetched from the provider and typed by the cashier:
    // the trace is authenticated with it and saved, and nothing is posted. Refused with a clear error and
    // nothing changed: a text that is no mark, a mark another document holds, a trace that is not held by
    // the platform, or one cancelled. The mark is stored as its canonical text.
    // A trace settled meanwhile by another road keeps what is stored (read back into this one).
    bool enterMarkOfHeldDocument(const QString& text, Error* error = nullptr);

    // ---- The mark (EInvoicingMark), given to one document only.
    // Takes an answer that claimed a mark, without plainly registering the document, as sent with its outcome
    // unknown: status 0 (the next post says so), no mark, the reason (a text of ours and the mark, when there
    // was one) and what settles it before the provider's words, `json` kept for the next post, `body` as the
    // raw answer; logged. Answers the error the cashier reads.
    static Error refuseAnswerMark(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& mark,
                                  const QString& json, const QByteArray& body);
    // The same with any `detail` after the reason's text.
    static Error refuseAnswer(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& detail,
                              const QString& json, const QByteArray& body);
    // Whether an authenticated trace of another document than (map, pda) holds this mark; false for a text
    // that is no mark; a failed read says so.
    static Fetched<bool> isMarkHeldByAnotherDocument(DatabaseConnection& db, const QString& mark, qint64 map,
                                                     const QString& pda);

    // The traces still to send, newest first: not authenticated, not held by the platform, not cancelled and
    // holding their JSON.
    static Fetched<QList<std::shared_ptr<MyDataDocumentTrace>>> fetchUnsendMyDataDocumentTracesWithDbConnection(
        DatabaseConnection* db);

    // How many traces of the documents of a register opening are not authenticated (a trace never tried
    // is not counted); with both dates, only documents created between them. 0 without an opening.
    static Fetched<int> fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
        const QDateTime& fromDate, const QDateTime& toDate, std::optional<qint64> posTranMasterMap);

private:
    std::optional<EInvoicingOutcome> m_outcome;
};

class MyDataDocumentTraceLog : public MyDataDocumentTrace {
    TAMEIO_FETCHED_RECORD(MyDataDocumentTraceLog)
};
