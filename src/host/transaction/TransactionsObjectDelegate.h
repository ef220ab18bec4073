#pragma once

#include "transaction/MultiDelegateMethods.h"

#include "db/PersistentRecord.h"

#include <QString>
#include <QVariant>

class Pt;
class TransactionsObject;

// A screen that listens to a document. Every call is optional; a document may have several listeners.
class TransactionsObjectDelegate : public MultiDelegateTarget {
public:
    ~TransactionsObjectDelegate() override = default;

    // A header column changed (`column`, its value before).
    virtual void transactionsObjectDidRefreshTransactionColumnFromOldValue(TransactionsObject*, const QString&,
                                                                          const QVariant&) {}
    // The lines were added, removed or recomputed.
    virtual void transactionsObjectDidRefreshPtModels(TransactionsObject*) {}
    // An error to show: title key, message (a translation key, or a ready text), alert kind.
    virtual void transactionsObjectLogErrorWithTitleAndErrorMessageWithType(TransactionsObject*, const QString&,
                                                                            const QString&, int) {}
    // Lines refused with a warning the user may accept: the lines, title key, message key.
    virtual void transactionsObjectDidAddReturnItemsWithErrorTitleAndErrorMessage(TransactionsObject*,
                                                                                   const QList<std::shared_ptr<Pt>>&,
                                                                                   const QString&, const QString&) {}
    // A module of the document changed state (`TransactionModule`).
    virtual void transactionsObjectModuleStatusChangedFor(TransactionsObject*, int) {}
    // Records of `otherModelsArray` were added, changed or removed.
    virtual void transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject*, const RecordList&) {}
    // A validation ended; the flag says whether the document is valid.
    virtual void transactionsObjectDidValidated(TransactionsObject*, bool) {}
};
