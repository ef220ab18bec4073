#pragma once

#include "core/Error.h"
#include "transaction/TransactionsObject.h"

#include <QString>

#include <memory>

class ChangeCardScenarioPerDoc;
class Ct;
class DocumentSequence;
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
    // The rows held; a finalised document reads its stored rows once.
    QList<std::shared_ptr<Ct>> ctModelsArray();
    void setCtModelsArray(const QList<std::shared_ptr<Ct>>& rows) { m_ctModels = rows; }
    // Stamps the rows with the document and saves them. For a document that is not finalised the saved
    // set is replaced: stored rows of the document that are not in `rows` are deleted with the save.
    bool applyCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error);
    bool updateCtModelsWithError(const QList<std::shared_ptr<Ct>>& rows, Error* error);
    void applyCtModels(const QList<std::shared_ptr<Ct>>& rows) { applyCtModelsWithError(rows, nullptr); }
    bool applyCtModelsAndUpdateWithError(const QList<std::shared_ptr<Ct>>& rows, bool update, Error* error);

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
    bool isMyDataDocumentTraceModuleActive() const;
    bool shouldAuthenticateMyDataDocumentTrace();
    // The trace, made on first read when the document's code is e-invoiced.
    std::shared_ptr<MyDataDocumentTrace> myDataDocumentTrace();
    void applyMyDataDocumentTrace(const std::shared_ptr<MyDataDocumentTrace>& trace);
    bool updateMyDataDocumentTraceWithError(const std::shared_ptr<MyDataDocumentTrace>& trace, Error* error);
    bool applyMyDataDocumentTraceAndUpdateWithError(const std::shared_ptr<MyDataDocumentTrace>& trace, bool update,
                                                    Error* error);
    bool didTransactionPrintedWithError(Error* error);

    // ---- Hooks
    void didApplyTransaction() override;
    void didCreateNewTransaction() override;
    void willLoadRestoredTransaction() override;
    void doccodeDidChangedFrom(const QString& oldDoccode) override;
    void didTransactionModifiedForColumnWithOldValue(const QString& column, const QVariant& oldValue) override;
    QStringList requiredTransactionColumns() const override;
    QList<Error> validateTransactionForModulesAndErrorTypes(const QStringList& modules,
                                                           const QList<int>& errorTypes) override;
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels) override;
    RecordList prepareCancelationForDelete(bool forDelete) override;
    void createOppositeTransactionItems() override;
    // Returned exchange-card items: refused when the code takes no returns; past their exchange date a
    // warning or a refusal, as the store's scenario says.
    bool shouldAddItemModels(const QList<std::shared_ptr<Pt>>& lines) override;

private:
    // The stored payment rows of the header (any state), to replace or delete them.
    QList<std::shared_ptr<Ct>> storedCtModels() const;
    // Finalisation: when the stored sequence already reached the held number, take the next free one.
    void moveHeldNumberPastStoredSequence();

    std::shared_ptr<DocumentSequence> m_documentSequence;
    std::shared_ptr<ChangeCardScenarioPerDoc> m_changeCardScenarioPerDoc;
    QList<std::shared_ptr<Ct>> m_ctModels;
    std::shared_ptr<MyDataDocumentTrace> m_myDataDocumentTrace;
};
