#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"
#include "records/DiscLimit.h"
#include "transaction/DiscLimitMethods.h"
#include "transaction/GiftCardPaywayTran.h"
#include "transaction/TransactionConstants.h"
#include "records/TransactionPricing.h"
#include "transaction/TransactionsObjectDelegate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Customer;
class DatabaseConnection;
class DocumentRelative;
class DocumentViewPolicy;
class Dt;
class DtValuesAnalysis;
class DtRelative;
class DtVatAnalysis;
class GiftcardTran;
class Item;
class ItemBalanceInventory;
class ItemBatch;
class Pt;
class TranScenarioPerDoc;
class Variable;
class VariableTran;
class VoucherTran;

// One document: its header (`dt`), lines, other records, totals, validation and saving. Pricing rules:
// TransactionPricing.h.
//
// A document being entered (`useTemporaryModels`) lives in dt_temp / pt_temp, and every change is
// written there at once, so a crash loses nothing; finalisation moves it to dt / pt in one SQLite
// transaction. A document made with `setShouldCreateTempTransaction(false)` lives in memory until it is
// finalised. A finished document is read-only here.
//
// Every change either happens completely (memory and temporary tables) or not at all: a failed write
// leaves the object and the database as they were and reports the error. Used by one thread at a time.
//
// Subclasses override the hooks (virtual, each with a base behaviour) and `newTransactionObject`.
class TransactionsObject : public std::enable_shared_from_this<TransactionsObject> {
public:
    TransactionsObject();
    virtual ~TransactionsObject();
    TransactionsObject(const TransactionsObject&) = delete;
    TransactionsObject& operator=(const TransactionsObject&) = delete;

    // ---- The document
    std::shared_ptr<Dt> dt() const { return m_state.dt; }
    QList<std::shared_ptr<Pt>> ptModelsArray() const { return m_state.lines; }
    // The lines the user may still act on (print, exchange): every line but protected items, in order.
    QList<std::shared_ptr<Pt>> getEditableItemsArray() const;
    RecordList otherModelsArray() const { return m_state.others; }
    // The totals record (netvalue, vatvalue, totalvalue, disc_perc, disc_value, disc_voucher, disc_loyal).
    std::shared_ptr<DtValuesAnalysis> valueAnalysis() const { return m_state.valueAnalysis; }
    // One entry per VAT rate, highest first.
    QList<std::shared_ptr<DtVatAnalysis>> vatAnalysisArray() const { return m_state.vatAnalysis; }

    double totalQty() const;
    int totalTransactionItems() const { return int(m_state.lines.size()); }
    double totalInitialValue() const;
    double totalProductDiscValue() const;
    // The lines after their own discounts, before the document discount.
    double totalLineValue() const;
    // Line discounts, the document discount, vouchers and loyalty.
    double totalDiscValue() const;
    double totalPayValueFromAllPtItems() const;
    // What the customer pays: the lines plus what the other records add (`otherModelsPayValue`).
    double totalPayValue() const;
    // Which way the document's payments go: 1 it takes money in, -1 it pays it out (a return), 0 it has no
    // payment step.
    int paySign() const;
    // What the document takes in from the customer: `totalPayValue` with `paySign`.
    double payValueTakenIn() const;
    // The largest document discount: the whole of the lines' value.
    double maxDtDiscValue() const;
    // The base answers what the gift cards of a gift-card document are worth (0 on any other document).
    // The base answers what the gift cards of a gift-card document and the variable lines of a register
    // document are worth.
    virtual double otherModelsPayValue() const { return giftCardDocumentValue() + variableLinesValue(); }

    // ---- State
    bool useTemporaryModels() const { return m_state.useTemp; }
    // Whether the next created document goes to the temporary tables (the default) or lives in memory.
    void setShouldCreateTempTransaction(bool shouldCreate) { m_shouldCreateTemp = shouldCreate; }
    bool shouldCreateTempTransaction() const { return m_shouldCreateTemp; }
    bool isFinalized() const;
    // Reads a finished header again (another screen may have marked it printed or cancelled). False (and
    // `error`) when that read failed: the header held may be stale, and nothing may be decided on it.
    [[nodiscard]] bool checkAndRefreshFinalizedDt(Error* error = nullptr);
    // A document whose values are still computed (there is one and it is not finished).
    bool isCalculationActive() const;
    // A parked document continued through `editTransaction`.
    bool isSalesRestoredTransaction() const { return m_state.restored; }
    // The last validation found nothing blocking and the document may be completed.
    bool isValidTransaction() const { return m_isValid; }
    // There is something to complete: an unfinished document with lines or other records.
    bool shouldCompleteTransaction() const;
    bool isGiftCardTransaction() const;
    // The gift-card redemptions of the document, filled by the redemption screens; their sum (rounded).
    QList<std::shared_ptr<GiftCardPaywayTran>> giftCardPaywayTranArray() const { return m_giftCardPaywayTrans; }
    void setGiftCardPaywayTranArray(const QList<std::shared_ptr<GiftCardPaywayTran>>& entries)
    {
        m_giftCardPaywayTrans = entries;
    }
    double giftCardPaywayTotalValue() const;

    // ---- Gift cards and vouchers (TransactionsObjectGiftcards.cpp). Their rows are kept like lines: in
    // the temporary tables while the document is entered or parked, saved with the finalisation, gone
    // with a discarded document and marked cancelled with a cancelled one.
    // Every gift-card row: cards issued or returned by a gift-card document, cards redeemed by a sale.
    QList<std::shared_ptr<GiftcardTran>> giftCardTranArray() const { return m_state.giftcards; }
    // The vouchers the document redeems (sign -1) and, once finished, those it issued (sign 1).
    QList<std::shared_ptr<VoucherTran>> redeemVoucherTranArray() const { return m_state.redeemVouchers; }
    QList<std::shared_ptr<VoucherTran>> issuedVoucherTranArray() const { return m_state.issuedVouchers; }
    // Module items on the document: gift cards issued, returned or redeemed, or vouchers redeemed.
    bool hasSelectedModuleItems() const
    {
        return !m_state.giftcards.isEmpty() || !m_state.redeemVouchers.isEmpty() || !m_giftCardPaywayTrans.isEmpty();
    }
    // What the cards of a gift-card document are worth (issued or returned); 0 on other documents.
    double giftCardDocumentValue() const;
    // A gift-card document: a card issued (issue code) or paid back (return code) for `value`. Refused
    // with a clear error (nothing added): a bad number, a value not above 0, a card issued before or
    // already on the document, a return above the card's balance.
    std::shared_ptr<GiftcardTran> addGiftcardWithCodeAndValue(const QString& code1, std::optional<double> value,
                                                              Error* error = nullptr);
    // A sale paid in part with a gift card (the redeem module on): a redemption of `value` from the card,
    // at most its balance (less what this document already takes from it) and at most what is still due.
    std::shared_ptr<GiftcardTran> addGiftcardRedemptionWithCodeAndValue(const QString& code1,
                                                                        std::optional<double> value,
                                                                        Error* error = nullptr);
    bool removeGiftcardTran(const std::shared_ptr<GiftcardTran>& row, Error* error = nullptr);
    // A voucher redeemed on a sale: known, valid on the document's day, not redeemed before nor already on
    // the document. Its value becomes the document's `disc_voucher`.
    std::shared_ptr<VoucherTran> addRedeemVoucherWithCode(const QString& code2, Error* error = nullptr);
    bool removeRedeemVoucherTran(const std::shared_ptr<VoucherTran>& row, Error* error = nullptr);
    // What the card still holds for this document: its balance less what the document takes from it.
    qint64 availableCentsForGiftcardCode(const QString& code1, Error* error = nullptr) const;
    bool isVariableTransaction() const;
    bool isCustomerTransaction() const;
    // `agdModel`: the agreement record a document is made under; none unless a module sets one (a document
    // with one ends its sale screen with Done, not with a next sale).
    std::shared_ptr<PersistentRecord> agdModel() const { return m_agdModel; }
    void setAgdModel(const std::shared_ptr<PersistentRecord>& record) { m_agdModel = record; }

    // ---- Creating and loading. Each puts a document into the object, then `didApplyTransaction`, then
    // `didCreateNewTransaction` (a new one) or `willLoadRestoredTransaction` (a parked one continued).
    bool createTransactionWithDocCodeForCustomerCode(const QString& doccode, const QString& customerCode,
                                                     Error* error = nullptr);
    bool createTransactionWithDocCodeForCustomer(const QString& doccode, const std::shared_ptr<Customer>& customer,
                                                 Error* error = nullptr);
    // With the store's default customer.
    bool createTransactionWithDocCode(const QString& doccode, Error* error = nullptr);
    // A parked header (`DtTemp`) is continued; a finished one is loaded read-only.
    bool editTransaction(const std::shared_ptr<Dt>& dt, Error* error = nullptr);
    // Loads a document to show it (a finished one read-only).
    bool loadTransaction(const std::shared_ptr<Dt>& dt, Error* error = nullptr);

    // ---- Documents made from others. The links are written with the finished document (dt_relative).
    // A new document of `doccode` for the source's customer, with the source's lines and discounts.
    bool transformTransactionToDocCode(const std::shared_ptr<TransactionsObject>& source, const QString& doccode,
                                       Error* error = nullptr);
    // Fills the document with the lines of the given finished documents, in place of the lines an
    // earlier call copied; lines entered by hand stay.
    bool transformFromTransactions(const QList<std::shared_ptr<Dt>>& sources, const QString& fromColumn = QString(),
                                   Error* error = nullptr);
    // Links a document without copying its lines; nullptr removes the link.
    bool applyLinkedTransaction(const std::shared_ptr<Dt>& linked, const QString& fromColumn = QString(),
                                Error* error = nullptr);
    // The documents this one was made from or linked to (for a cancelling document: the cancelled one).
    QList<std::shared_ptr<TransactionsObject>> getOriginTranObjectsArray();
    QList<std::shared_ptr<Dt>> getOriginDtModelsArray();
    // The transformation sources only, in the order given.
    QList<std::shared_ptr<Dt>> getTransformedDtModelsArray();
    // The document this one follows (a link), or nullptr.
    std::shared_ptr<Dt> getLinkedDtModel();
    // The transformation rules from the sources' codes into this document's code.
    QList<std::shared_ptr<DocumentRelative>> getTransformedDocumentRelativeModelsArray();

    // ---- Changes. Each recomputes, writes a temporary document and validates.
    // A header column ("customer", "doccode", "insdate", "salesman", "disc_limit" ...); the column
    // "freelist" takes a map of column names to values.
    bool refreshTransactionValueForColumn(const QVariant& value, const QString& column, Error* error = nullptr);
    // After the caller changed the header, a line or another record directly.
    bool refreshValuesForTransactionModel(const std::shared_ptr<PersistentRecord>& model, Error* error = nullptr);
    // Writes changed records without recomputing (columns that do not change amounts).
    bool applyTransactionModelsArrayWithReload(const RecordList& models, bool reload, Error* error = nullptr);
    // Sets a value of a line or another record and recomputes.
    bool refreshTransactionModelWithValueForColumn(const std::shared_ptr<PersistentRecord>& model,
                                                   const QVariant& value, const QString& column,
                                                   Error* error = nullptr);

    // ---- Lines
    // A line for an item, not yet added (`addPtModels`): quantity 1 (or the item's default quantity),
    // the item's shelf price and VAT rate, unless given; a discount by percent or by amount.
    std::shared_ptr<Pt> newPtModelForItem(const std::shared_ptr<Item>& item, std::optional<double> qty = std::nullopt,
                                          std::optional<double> price = std::nullopt,
                                          std::optional<double> discPerc = std::nullopt,
                                          std::optional<double> discValue = std::nullopt);
    std::shared_ptr<Pt> addItemModel(const std::shared_ptr<Item>& item, std::optional<double> qty = std::nullopt,
                                     Error* error = nullptr);
    // Each item with its default quantity (`Item::defaultQty`, else 1).
    bool addItemModels(const QList<std::shared_ptr<Item>>& items, Error* error = nullptr);
    std::shared_ptr<Pt> addItemWithCode(const QString& code, double qty = 1, Error* error = nullptr);
    std::shared_ptr<Pt> addItemWithBarcode(const QString& barcode, double qty = 1, Error* error = nullptr);
    // Adds lines after asking `shouldAddItemModels` (unless `checked` is false: lines the user accepted
    // after a warning).
    bool addPtModels(const QList<std::shared_ptr<Pt>>& lines, Error* error = nullptr, bool checked = true);
    bool removePtModels(const QList<std::shared_ptr<Pt>>& lines, Error* error = nullptr);

    // ---- Other records saved with the document (payment rows, variable lines ...)
    void appendOtherTransactionModels(const RecordList& models);
    void removeOtherTransactionModels(const RecordList& models);

    // ---- Variable lines of a register document (TransactionsObjectVariables.cpp). Held among the other
    // records, recomputed (`VariableTran::calculateValues`) with every change, kept in variable_tran_temp
    // while the document is entered or parked, saved with it.
    QList<std::shared_ptr<VariableTran>> variableTranModelsArray() const;
    // The sum of the lines' values.
    double variableLinesValue() const;
    // One line per variable, without a value yet, after the others; told to the listeners
    // (`transactionsObjectDidModifiedOtherTransactionModels`).
    bool addVariableModels(const QList<std::shared_ptr<Variable>>& variables, Error* error = nullptr);
    // A line without a (known) variable or without a value blocks the document.
    QList<Error> validateVariableTranModel(const std::shared_ptr<VariableTran>& line) const;

    // ---- Document discount
    bool shouldApplyDiscPerc(std::optional<double> perc) const;
    bool shouldApplyDiscValue(std::optional<double> value) const;
    bool applyDiscPerc(std::optional<double> perc, Error* error = nullptr);
    bool applyDiscValue(std::optional<double> value, Error* error = nullptr);
    // The discount that makes the amount to pay `payValue`.
    bool calculateDiscValueForPayValue(std::optional<double> payValue, Error* error = nullptr);

    // ---- Discount limits of the document (DiscLimitMethods.h)
    DiscLimitMethods discLimitMethods() const { return DiscLimitMethods(this); }
    static bool isDiscLimitModuleActive() { return DiscLimitMethods::isDiscLimitModuleActive(); }
    QList<std::shared_ptr<DiscLimitPolicyData>> getDiscLimitPolicyDataArray() const
    {
        return discLimitMethods().getDiscLimitPolicyDataArray();
    }
    // The policies that apply to documents and their limits, read from the database once per change of the
    // document (and when first asked): a change and the drawing of its lines ask for them once per line.
    const Fetched<DiscLimitsInForce>& discLimitsInForce() const;

    // ---- Validation. Errors carry their module (TransactionConstants.h) as domain.
    // Validates every module, keeps the errors and tells the listeners; answers `isValidTransaction`.
    bool validateTransaction();
    QList<Error> validationErrorsArray() const { return m_errors; }
    QList<Error> getValidationErrorsForModule(const QString& module) const;
    QList<Error> validatePtModel(const std::shared_ptr<Pt>& pt);
    // An error counts for a validation of `modules` and `errorTypes` (empty lists: all).
    static bool shouldAddErrorForModulesAndErrorTypes(const Error& error, const QStringList& modules,
                                                      const QList<int>& errorTypes);

    // ---- Finalisation
    // Every record a finished document consists of, ready to save: header, lines, totals, VAT analysis,
    // links and what `prepareFinalizationWithErrorAndOtherModels` answers. Saves nothing.
    RecordList prepareFinalizationWithError(Error* error);
    // Saves the document as finished in one SQLite transaction (and removes its temporary copy). Only
    // after the commit is the object finished and `didFinalizeTransaction` sent; on failure nothing is
    // written and the object can be finalised again.
    bool finalizeTransactionWithError(Error* error);
    bool finalizeTransaction() { return finalizeTransactionWithError(nullptr); }
    // Finalises several documents together with records that lead them (a header that links them), in
    // one SQLite transaction: the leading records are saved first, then each object in order is
    // recalculated and validated (a blocking error stops), prepared inside the transaction (`willPrepare`,
    // when given, runs just before) and saved. After the commit each object is finished and hears
    // `didFinalizeTransaction`; on failure nothing is written and every object is as it was.
    static bool finalizeTransactionsWithError(const QList<std::shared_ptr<TransactionsObject>>& objects,
                                              const RecordList& leadingRecords, Error* error,
                                              const std::function<void(TransactionsObject&)>& willPrepare = {});

    // ---- Cancellation and deletion
    // Cancels a finished document with its opposite document (the code the scenario names for it): the
    // document is marked cancelled (`prepareCancelationForDelete(false)`) before the opposite document
    // copies its records (`createOppositeTransactionItems`); both are saved in one transaction.
    bool cancelTransactionWithErrorAndOppositeTransaction(Error* error,
                                                          std::shared_ptr<TransactionsObject>* opposite = nullptr);
    // Deletes an unfinished document (or a finished handwritten one) with the records
    // `prepareCancelationForDelete(true)` answers; the object is emptied.
    bool deleteTransactionWithError(Error* error);
    // Deletes a parked header with its lines (and its rows in the companion tables below).
    static bool deleteTempTransactionWithError(const std::shared_ptr<Dt>& dt, Error* error);
    // A table of rows (keyed by the document's `map` / `pda`) that belong to a temporary document, as a
    // module's payment rows of a parked sale do: its rows are deleted in the transaction that finishes
    // the document and with a deleted temporary document. Registered once, at load time.
    static void registerTemporaryCompanionTable(const QString& table);
    static QStringList temporaryCompanionTables();

    // ---- Scenario of the document code
    QList<std::shared_ptr<TranScenarioPerDoc>> viewTranScenarioPerDocArray();
    // The document's own copy of the column's view policy (its unlock state lasts with the document).
    std::shared_ptr<DocumentViewPolicy> getDocumentViewPolicyForColumn(const QString& column);

    // ---- Batches and local stock of a line's item
    // Whether the line's item comes in batches (it has rows in item_batch).
    bool isItemBatchNumberActiveForPtModel(const std::shared_ptr<Pt>& pt) const;
    // The batch the line names, nullptr when it names none or an unknown one.
    std::shared_ptr<ItemBatch> itemBachNumberModelForPt(const std::shared_ptr<Pt>& pt) const;
    // Values of the line shown besides its columns: "itemBatchExpiredDate" (the batch's expiry as a date
    // text, empty without one).
    QVariantMap tranItemValueObjectForPt(const std::shared_ptr<Pt>& pt) const;
    // The stock of the line's item in the logged-in store.
    double getItemStockForPt(const std::shared_ptr<Pt>& pt) const;
    // The stock rows of an item in every store (one batch's only, with a batch number).
    QList<std::shared_ptr<ItemBalanceInventory>> getItemBalanceInventoryModelsForPtForItemCodeAndBatchNumber(
        const std::shared_ptr<Pt>& pt, const QString& itemCode, const QString& batchNumber) const;

    // ---- Listeners (held, not owned; a destroyed listener is dropped)
    void addDelegate(TransactionsObjectDelegate* delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(TransactionsObjectDelegate* delegate) { m_delegates.removeDelegate(delegate); }
    MultiDelegateMethods<TransactionsObjectDelegate>& delegateMethods() { return m_delegates; }
    // Tells the listeners to show an error (its translation key, or its text) under a title key.
    void logErrorMessageWithTitle(const Error& error, const QString& titleKey);

    // ---- Hooks
    // A new object of the same kind (origins and opposite documents are made with it).
    virtual std::shared_ptr<TransactionsObject> newTransactionObject() const;
    virtual void didApplyTransaction() {}
    virtual void didCreateNewTransaction() {}
    virtual void willLoadRestoredTransaction() {}
    virtual void doccodeDidChangedFrom(const QString& oldDoccode) { Q_UNUSED(oldDoccode) }
    virtual void didTransactionModifiedForColumnWithOldValue(const QString& column, const QVariant& oldValue)
    {
        Q_UNUSED(column) Q_UNUSED(oldValue)
    }
    // Header columns validation requires.
    virtual QStringList requiredTransactionColumns() const;
    virtual QList<Error> validateTransactionForModulesAndErrorTypes(const QStringList& modules,
                                                                   const QList<int>& errorTypes);
    // The records saved with the header and lines; the base answers `otherModels`.
    virtual RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels);
    // The records saved with a cancellation (`forDelete` false: the header marked cancelled) or deleted
    // with a deletion (true: the document's own records).
    virtual RecordList prepareCancelationForDelete(bool forDelete);
    // On the new opposite document of a cancellation, after its lines were copied.
    virtual void createOppositeTransactionItems() {}
    // Before a cancellation: reads what the cancellation copies and marks beyond the header and lines; false
    // (and `error`) refuses it, as a read that failed must (the opposite would miss what it did not read).
    virtual bool readForCancelationWithError(Error* error)
    {
        Q_UNUSED(error)
        return true;
    }
    // Before a deletion: reads what `prepareCancelationForDelete(true)` deletes beyond the header and lines
    // (a finished document's links); false (and `error`) refuses it: unread, they would outlive the document.
    virtual bool readForDeletionWithError(Error* error);
    // Before lines are added; false refuses them.
    virtual bool shouldAddItemModels(const QList<std::shared_ptr<Pt>>& lines)
    {
        Q_UNUSED(lines)
        return true;
    }
    // After a finalisation committed.
    virtual void didFinalizeTransaction() {}
    // After a change was refused and the document's records went back to what they were: what a subclass
    // derived from the change goes back with them.
    virtual void didUndoChange() {}
    // After a change recomputed the amounts, before it is written: false (with the reason) undoes the change.
    // `takenInBefore` and `paySignBefore` are `payValueTakenIn` and `paySign` before it.
    virtual bool shouldAcceptTakenInChangedFrom(double takenInBefore, int paySignBefore, Error* error)
    {
        Q_UNUSED(takenInBefore) Q_UNUSED(paySignBefore) Q_UNUSED(error)
        return true;
    }

private:
    std::shared_ptr<PersistentRecord> m_agdModel;
    // Tells the listeners which other records came or went, and validates again.
    void otherTransactionModelsDidChange(const RecordList& changed);
    // Variable lines (TransactionsObjectVariables.cpp).
    QList<Error> variableLineErrors() const;
    void calculateVariableLines();
    bool writeTemporaryVariableRows(DatabaseConnection& db, Error* error);
    RecordList variableRowsForCancelation(bool forDelete);
    void copyVariableLinesFrom(const TransactionsObject& source);
    // Gift cards and vouchers (TransactionsObjectGiftcards.cpp): the cancelled document's redeemed vouchers,
    // as cancelled copies that keep their discount on the opposite document.
    void copyRedeemedVouchersFrom(const TransactionsObject& source);
    enum OriginType { OriginTransformed = 0, OriginLinked = 1, OriginCancelled = 2 };
    struct Origin {
        qint64 map = 0;
        QString pda;
        OriginType type = OriginTransformed;
        QString column;
        std::shared_ptr<Dt> dt;
        std::shared_ptr<TransactionsObject> object;
    };
    // Everything that belongs to the document in the object.
    struct State {
        std::shared_ptr<Dt> dt;
        QList<std::shared_ptr<Pt>> lines;
        // Stored lines removed since the last write of a temporary document.
        QList<std::shared_ptr<Pt>> removedLines;
        RecordList others;
        std::shared_ptr<DtValuesAnalysis> valueAnalysis;
        QList<std::shared_ptr<DtVatAnalysis>> vatAnalysis;
        TransactionPricing::DocumentAmounts amounts;
        QList<Origin> origins;
        bool originsLoaded = false;
        // A finished document's links as `readForDeletionWithError` read them, for its deletion.
        std::optional<QList<std::shared_ptr<DtRelative>>> storedLinks;
        bool useTemp = false;
        bool restored = false;
        QList<std::shared_ptr<GiftcardTran>> giftcards;
        QList<std::shared_ptr<VoucherTran>> redeemVouchers;
        QList<std::shared_ptr<VoucherTran>> issuedVouchers;
        // The gift-card or voucher rows changed since the temporary document was last written.
        bool giftcardRowsDirty = false;
        // A variable line was removed since the temporary document was last written; the next number.
        bool variableRowsDirty = false;
        qint64 nextVariableLine = 1;
    };
    // The values of the records of a State, to undo a change that could not be written.
    struct Snapshot {
        State state;
        QList<QPair<std::shared_ptr<PersistentRecord>, QVariantMap>> values;
    };

    Snapshot takeSnapshot() const;
    void restoreSnapshot(const Snapshot& snapshot);
    // Runs a change: recomputes, writes a temporary document, validates; undoes it all when a step fails.
    bool applyChange(const std::function<bool(Error*)>& change, Error* error, bool recalculate = true);
    bool requireEditable(Error* error) const;
    bool applyDocumentDiscount(const QString& column, bool allowed, std::optional<double> perc,
                               std::optional<double> value, Error* error);
    // Puts a document into the object and runs the hooks; undone when it cannot be written.
    bool applyDocument(State state, bool created, bool restored, Error* error);
    static bool loadState(const std::shared_ptr<Dt>& dt, State& state, Error* error);
    // The document's stored lines (of its temporary tables while it is one), their derived values filled.
    static bool loadStoredLines(const std::shared_ptr<Dt>& dt, QList<std::shared_ptr<Pt>>* lines, Error* error);

    void recalculate();
    // A line as the last recomputation left it: its revision then, the inputs read from it and the
    // amounts it was given. A line whose revision is still that one is neither read nor set again.
    struct PricedLine {
        quint64 revision = 0;
        TransactionPricing::LineInput input;
        TransactionPricing::LineAmounts applied;
    };
    // A line's own checks as last made: its revision and the document code they were made for.
    struct CheckedLine {
        quint64 revision = 0;
        QString doccode;
        QList<Error> errors;
    };
    // What the redeemed vouchers take off lines worth `totalLineValue` after a document discount `docDisc`.
    qint64 voucherDiscountCents(qint64 totalLineValue, qint64 docDisc) const;
    // Gift cards and vouchers: loading, the temporary copy, the finished rows and their checks.
    static bool loadGiftcardRows(const std::shared_ptr<Dt>& dt, State& state, Error* error);
    static bool loadVariableRows(const std::shared_ptr<Dt>& dt, State& state, Error* error);
    bool writeTemporaryGiftcardRows(DatabaseConnection& db, Error* error);
    bool checkGiftcardRowsForFinalization(Error* error) const;
    RecordList finalGiftcardRows();
    RecordList giftcardRowsForCancelation(bool forDelete);
    void syncGiftCardPaywayTrans();
    bool applyGiftcardRowsChange(const std::function<bool(Error*)>& change, Error* error);
    // A card row's typed number and amount: a valid number and an amount above zero (in cents).
    bool giftcardEntry(const QString& typed, std::optional<double> value, QString* code1, qint64* cents,
                       Error* error) const;
    // The card has been issued and its balance covers `cents`.
    bool checkGiftcardBalanceCovers(const QString& code1, qint64 cents, Error* error) const;
    // Takes a card or voucher row out of its list of the document, as one change.
    template <typename Row>
    bool removeGiftcardRowFrom(QList<std::shared_ptr<Row>>& rows, const std::shared_ptr<Row>& row, Error* error);
    std::shared_ptr<GiftcardTran> newGiftcardRow(const QString& code1, qint64 type, qint64 valueCents);
    static bool isSetPercent(const std::optional<double>& perc);
    void amountsFromStoredValues();
    void fillAnalysis();
    bool writeTemporary(Error* error);

    qint64 nextLineNumber() const;
    // False (and `error`) when a finished document's links could not be read: its origins stay unread,
    // to be read again at the next question.
    bool loadOrigins(Error* error = nullptr);
    // A source of a transformation: its header and lines, and its object when the caller had one loaded.
    struct TransformSource {
        std::shared_ptr<Dt> dt;
        QList<std::shared_ptr<Pt>> lines;
        std::shared_ptr<TransactionsObject> object;
    };
    QList<std::shared_ptr<Pt>> copiedLinesFrom(const TransformSource& source);
    bool transformFromObjects(const QList<std::shared_ptr<TransactionsObject>>& sources, const QString& fromColumn,
                              Error* error);
    bool transformFromSources(const QList<TransformSource>& sources, const QString& fromColumn, Error* error);
    std::shared_ptr<TransactionsObject> originObjectFor(Origin& origin);
    void adoptFinalized(const std::shared_ptr<Dt>& finalDt, const QList<std::shared_ptr<Pt>>& finalLines);
    RecordList relativesToSave() const;
    // Recomputes and validates: false (with the first blocking error) when the document cannot be finished.
    bool checkFinalizable(Error* error);
    // Inside the caller's transaction: prepares the finished records, saves them and removes the temporary
    // copy; the object takes the finished records after the commit.
    bool saveFinalizationOnConnection(DatabaseConnection& db, Error* error);
    // A cancellation's steps: this document named as `other`'s cancelled origin (answering this object as
    // the origin holds it, `owned` false when borrowed), `other` filled as its opposite, both saved together.
    std::shared_ptr<TransactionsObject> makeCancelledOriginOf(TransactionsObject& other, bool* owned);
    bool fillOppositeTransaction(TransactionsObject& other, const std::shared_ptr<TransactionsObject>& self, Error* error);
    bool saveWithOppositeTransaction(const std::shared_ptr<TransactionsObject>& other, const RecordList& originRecords,
                                     Error* error);

    QList<Error> headerErrors();
    QList<Error> lineErrors();
    QList<Error> discountErrors() const;
    void announceValidation();

    State m_state;
    // Kept by line (held, never dereferenced); a line that changed has another revision, so an entry
    // left by a removed line never matches a new one.
    QHash<const Pt*, PricedLine> m_pricedLines;
    QHash<const Pt*, CheckedLine> m_checkedLines;
    // The discount-limit policies, read once per change of the document (`discLimitsInForce`).
    mutable std::optional<Fetched<DiscLimitsInForce>> m_discLimits;
    bool m_shouldCreateTemp = true;
    QList<std::shared_ptr<GiftCardPaywayTran>> m_giftCardPaywayTrans;
    // The rows a finalisation under way saves; the object takes them after the commit.
    RecordList m_pendingGiftcardRows;
    QList<Error> m_errors;
    bool m_isValid = false;
    bool m_lastCompletable = false;
    QString m_scenarioDoccode;
    QList<std::shared_ptr<TranScenarioPerDoc>> m_scenario;
    QHash<QString, std::shared_ptr<DocumentViewPolicy>> m_policies;
    bool m_policiesLoaded = false;
    MultiDelegateMethods<TransactionsObjectDelegate> m_delegates;
};
