#pragma once

#include "core/Error.h"
#include "db/Fetched.h"
#include "transaction/TransactionsObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChangeCardScenarioPerDoc;
class Ct;
class DatabaseConnection;
class DocumentSequence;
class Dt;
class MyDataDocumentTrace;

// Error domain of the checks on lines added to a document.
inline const QString TRANSACTION_ITEM_ERROR = QStringLiteral("TransactionItemError");
// Posted by the sale screen when it parks a store document.
inline const QString TRANSACTION_STORE_TEMP_NOTIF = QStringLiteral("transactionStoreTempNotification");

// Every document the retail module enters, loads, cancels or transforms. Adds to the host document the
// device's register, the register opening and the salesman, numbering from the document sequence,
// the payment rows (`Ct`) and the e-invoicing trace.
//
// Numbers are handed out in memory: two open documents of one code may hold the same one. Finalisation
// reads the stored sequence again and moves the document past it, so a number never repeats.
class SalesTransactionObject : public TransactionsObject {
public:
    SalesTransactionObject() = default;

    std::shared_ptr<TransactionsObject> newTransactionObject() const override;

    // A subsystem's part of every sale's finishing write, run inside its transaction with the header and
    // the payment rows the document keeps; false (with the error) and nothing of the sale is written.
    using FinishStep = std::function<bool(DatabaseConnection& db, const std::shared_ptr<Dt>& header,
                                          const QList<std::shared_ptr<Ct>>& rows, Error* error)>;
    static void addFinishStep(FinishStep step);

    // ---- Held records
    std::shared_ptr<DocumentSequence> documentSequence() const { return m_documentSequence; }
    void setDocumentSequence(const std::shared_ptr<DocumentSequence>& sequence) { m_documentSequence = sequence; }
    // The exchange-card settings of the header's code, looked up once per code; nullptr for none.
    std::shared_ptr<ChangeCardScenarioPerDoc> changeCardScenarioPerDoc();

    // ---- Numbering
    // Gives the header the next number of its sequence; true when the header took a number.
    bool applyDocumentSequence();
    void checkAndApplyDocumentSequenceWithError(Error* error);
    // Validation's check: looks the sequence up without handing out a number.
    void checkDocumentSequenceWithError(Error* error);

    // ---- Payment rows
    // The rows held. A finished document reads its stored rows once; a parked document continued here
    // reads the rows kept with it (ct_temp) once, as new rows the finalisation inserts. A read that failed
    // holds nothing and counts as not read: the next ask reads again.
    Fetched<QList<std::shared_ptr<Ct>>> fetchCtModels();
    // For screens that only show: no rows while they cannot be read.
    QList<std::shared_ptr<Ct>> ctModelsArray();
    void setCtModelsArray(const QList<std::shared_ptr<Ct>>& rows) { m_ctModels = rows; }
    // The payment screen's hand-over. Every row is stamped with the document's key and date, then:
    // - unfinished document, `update` false: the rows are only held. Nothing is written now; the
    //   finalisation writes them into ct with the header, lines and sequence in one transaction (a failed
    //   or interrupted finalisation leaves no payment row behind).
    // - unfinished document kept in the temporary tables, `update` true: the rows are also kept beside
    //   the parked header (ct_temp, replaced as a set in one transaction) so that a resumed sale still
    //   has them; they move to ct in the finalising transaction and are deleted with a discarded
    //   document. An unfinished document kept in memory only holds them, as with `update` false.
    // - finished document (a manager correcting payments from the history), whatever `update` says:
    //   in one transaction the stored rows missing from `rows` are deleted and the others saved (updated,
    //   or inserted when new). An empty list changes nothing.
    // An unfinished document never writes, replaces or deletes rows of ct, so a finished document that
    // shares its key keeps its payments. On failure the database and the held rows stay as they were.
    bool applyCtModelsAndUpdateWithError(const QList<std::shared_ptr<Ct>>& rows, bool update, Error* error);
    // Both as `applyCtModelsAndUpdateWithError(rows, true, error)`.
    bool applyCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error);
    bool updateCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error);
    void applyCtModels(const QList<std::shared_ptr<Ct>>& rows) { applyCtModelsWithError(rows, nullptr); }
    // Start-up tidying: the device's document payment rows (`from_document` 1) in ct without a finished
    // document (left by versions that saved them before finalising) move beside their parked document, or
    // are deleted (logged, so the back office hears) when the document no longer exists. Cash movements of
    // the register or the store (`from_document` 0) are never touched, whether or not an amount line
    // points at them.
    static bool tidyUnfinishedPaymentRowsWithError(Error* error);

    // ---- Handwritten numbers
    // `handwrittenSeq` is a series record; its `check_exists` says how a duplicate is reported:
    // 1 a warning, 2 a blocking error, anything else nothing.
    static void checkDtAndDocumentHandwrittenSeqWithError(const std::shared_ptr<Dt>& dt,
                                                          const std::shared_ptr<PersistentRecord>& handwrittenSeq,
                                                          Error* error);
    void checkDocumentHandwrittenSeqWithError(const std::shared_ptr<PersistentRecord>& handwrittenSeq, Error* error);

    // Deletes the device's parked sales with their payment rows; stops at the first failure.
    static bool deleteParkedTransactionsWithError(Error* error);

    // ---- Cancellation, e-invoicing trace, printed flag
    bool isCancelationActive();
    // Why the document may not be cancelled now (the key of a message for the cashier); empty when it may.
    QString cancelationRefusalKey();
    bool isMyDataDocumentTraceModuleActive() const;
    bool shouldAuthenticateMyDataDocumentTrace();
    // The trace, made on first read when the document's code is e-invoiced (a finished document's stored one
    // read once; none stored, a new one). A read that failed holds nothing and is tried again at the next ask.
    Fetched<std::shared_ptr<MyDataDocumentTrace>> fetchMyDataDocumentTrace();
    // For screens that only show: nullptr while the stored trace cannot be read.
    std::shared_ptr<MyDataDocumentTrace> myDataDocumentTrace();
    void applyMyDataDocumentTrace(const std::shared_ptr<MyDataDocumentTrace>& trace);
    bool updateMyDataDocumentTraceWithError(const std::shared_ptr<MyDataDocumentTrace>& trace, Error* error);
    bool applyMyDataDocumentTraceAndUpdateWithError(const std::shared_ptr<MyDataDocumentTrace>& trace, bool update,
                                                    Error* error);
    bool didTransactionPrintedWithError(Error* error);
    // `printed` of a document whose original went to the printer without the printer's answer stored.
    static constexpr qint64 PrintAttemptStarted = 2;
    // Marks a finished, never printed document as being printed (saved at once); true when nothing had to
    // be written. The mark goes back to not printed when the printer reports that nothing came out.
    bool markPrintAttemptWithError(Error* error);
    bool clearPrintAttemptWithError(Error* error);
    // Finalisation of documents issued together: this one carries the other's date of issue. Said
    // explicitly, because the same millisecond as the date it was taken up with would read as untouched.
    void issueTogetherWith(const Dt& other);

    // ---- Hooks
    void didApplyTransaction() override;
    void didCreateNewTransaction() override;
    void willLoadRestoredTransaction() override;
    void doccodeDidChangedFrom(const QString& oldDoccode) override;
    void didTransactionModifiedForColumnWithOldValue(const QString& column, const QVariant& oldValue) override;
    void didUndoChange() override;
    QStringList requiredTransactionColumns() const override;
    QList<Error> validateTransactionForModulesAndErrorTypes(const QStringList& modules,
                                                           const QList<int>& errorTypes) override;
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels) override;
    RecordList prepareCancelationForDelete(bool forDelete) override;
    bool readForCancelationWithError(Error* error) override;
    bool readForDeletionWithError(Error* error) override;
    void createOppositeTransactionItems() override;
    // Returned exchange-card items: refused when the code takes no returns; past their exchange date a
    // warning or a refusal, as the store's scenario says.
    bool shouldAddItemModels(const QList<std::shared_ptr<Pt>>& lines) override;
    // A change that lowers the amount to pay under what the sale's card charges hold is refused.
    bool shouldAcceptTakenInChangedFrom(double takenInBefore, int paySignBefore, Error* error) override;

private:
    // The stored payment rows of the header: a finished document's in ct, a parked one's in ct_temp.
    Fetched<QList<std::shared_ptr<Ct>>> storedCtModels() const;
    bool saveFinishedCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error);
    // Finalisation: when the stored sequence already reached the held number, take the next free one.
    // False (and `error`) when the stored sequence could not be read: the number held may be taken.
    [[nodiscard]] bool moveHeldNumberPastStoredSequence(Error* error);
    // Finalisation: the numbering of the type the document has now, read inside the finishing write. A number
    // held from another type's numbering (a type the sale passed through) is not this type's: the document
    // takes its own type's next number. False (and `error`) when the numbering could not be read.
    // `numbered`: the number is one this type's numbering handed out (the database then holds it as given).
    [[nodiscard]] bool takeNumberingOfFinishedType(bool* numbered, Error* error);
    // Finalisation and a finished document's corrected rows: every row the document keeps takes the payment
    // type and sign of the document's type as it is now (a cancelled row stays as it is).
    void signRowsAsDocument(const QList<std::shared_ptr<Ct>>& rows) const;
    // Finalisation: the new trace of an e-invoiced document, "not sent" with the document to send.
    std::shared_ptr<MyDataDocumentTrace> myDataDocumentTraceForFinalization();
    // Finalisation: a numbered document is issued now. Its time (and its day, unless a working day was
    // set for it) become the moment it is finished, unless whoever made the document dated it on purpose
    // after it was taken up. A handwritten document keeps the day typed for it.
    void stampIssueMoment();
    // Finalisation: a gift-card document is finished only when its payment rows cover its value, whoever
    // finishes it; false with the user's message otherwise.
    bool checkPaidInFullWithError(Error* error);

    std::shared_ptr<DocumentSequence> m_documentSequence;
    // The numbering (store, register, code) that handed out the header's number; empty when none did (a
    // number typed, or taken from another document).
    QString m_numberedBy;
    // The numbering as it was before the last change of type: a refused change gives it back.
    struct Numbering {
        QString doccode;
        std::shared_ptr<DocumentSequence> sequence;
        QString numberedBy;
    };
    std::optional<Numbering> m_numberingBeforeTypeChange;
    std::shared_ptr<ChangeCardScenarioPerDoc> m_changeCardScenarioPerDoc;
    QList<std::shared_ptr<Ct>> m_ctModels;
    // Whether the rows kept with a parked document were read (or replaced) by this object.
    bool m_ctTempRead = false;
    // A parked document's kept rows as its deletion read them: the ones deleted with it.
    std::optional<QList<std::shared_ptr<Ct>>> m_storedCtForDeletion;
    std::shared_ptr<MyDataDocumentTrace> m_myDataDocumentTrace;
    // The header's dates as the document came into the object (created, resumed or loaded).
    QDateTime m_takenCurdate;
    QDateTime m_takenInsdate;
    // Set by issueTogetherWith: the date was given on purpose, even if it equals the taken one.
    bool m_issueMomentGiven = false;
};
