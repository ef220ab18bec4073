#pragma once

#include "ui/controls/ModelDataPickerObject.h"

#include <QList>

class TransactionsObject;

// The bottom menu of a document screen: which entries there are, with their texts and images, and
// two hooks a module overrides to fill and refresh its own entries.
class TransactionMenuListMethods {
public:
    // Entry ids (`codeid`).
    enum BottomMenuCodeId {
        Documents = 1,
        Giftcards = 2,
        Vouchers = 3,
        Loyalties = 5,
        History = 6,
        Park = 7,
        Unpark = 8,
        Discard = 9,
    };

    virtual ~TransactionMenuListMethods() = default;

    // The entries for the document, in menu order.
    ModelDataPickerObjectList getBottomMenuListArrayForTranObject(TransactionsObject* tranObject);
    // Brings the entries in line with the document; true when any entry may have changed.
    bool refreshBottomMenuListArrayForTranObject(const ModelDataPickerObjectList& entries, TransactionsObject* tranObject);

    // The entry ids this kind of screen offers, in order.
    virtual QList<int> getActiveBottomListCodeIdArray() { return {History, Park, Unpark, Discard}; }
    // A new entry for an id, with its caption and image (nullptr for an unknown id).
    static std::shared_ptr<ModelDataPickerObject> bottomMenuEntryForCodeId(int codeid);

protected:
    virtual void didAddPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                 TransactionsObject* tranObject);
    // The base protects park and discard without a document to act on; answers whether it changed anything.
    virtual bool refreshPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                  TransactionsObject* tranObject);
};
