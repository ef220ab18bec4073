/*
 * Builds the bottom menu entries for a document and later updates the same entry objects in place.
 * Building walks the ids of the virtual list, makes an entry for each known id and passes it
 * through the add hook and then the refresh hook. A later refresh runs only the second hook and
 * reports whether anything changed.
 */
#include "ui/transaction/TransactionMenuListMethods.h"

#include "transaction/TransactionsObject.h"

std::shared_ptr<ModelDataPickerObject> TransactionMenuListMethods::bottomMenuEntryForCodeId(int codeid)
{
    // Built once, at the first call, and shared by all later ones. Each id maps to a translation
    // key and an image name.
    static const QHash<int, QPair<QString, QString>> entries{
        {Documents, {QStringLiteral("labelBottomMenuDocuments"), QStringLiteral("check")}},
        {Giftcards, {QStringLiteral("labelBottomMenuGiftcards"), QStringLiteral("card")}},
        {Vouchers, {QStringLiteral("labelBottomMenuVouchers"), QStringLiteral("card")}},
        {Loyalties, {QStringLiteral("labelBottomMenuLoyalties"), QStringLiteral("user")}},
        {History, {QStringLiteral("labelBottomMenuHistory"), QStringLiteral("timeImageView")}},
        {Park, {QStringLiteral("labelBottomMenuPark"), QStringLiteral("downArrowButton")}},
        {Unpark, {QStringLiteral("labelBottomMenuUnpark"), QStringLiteral("rightArrowButton")}},
        {Discard, {QStringLiteral("labelBottomMenuDiscard"), QStringLiteral("cancelButton")}},
    };
    // An id without a row gives nullptr, which getBottomMenuListArrayForTranObject skips, so an
    // override that lists such an id gets no entry for it.
    if (!entries.contains(codeid))
        return nullptr;
    auto entry = ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, entries.value(codeid).first);
    entry->setImageName(entries.value(codeid).second);
    if (codeid == Discard)
        entry->setImageBackgroundColorName(QStringLiteral("buttonDestructiveBackground"));
    return entry;
}

ModelDataPickerObjectList TransactionMenuListMethods::getBottomMenuListArrayForTranObject(TransactionsObject* tranObject)
{
    ModelDataPickerObjectList out;
    for (int codeid : getActiveBottomListCodeIdArray()) {
        auto entry = bottomMenuEntryForCodeId(codeid);
        if (!entry)
            continue;
        // The add hook runs first, so the refresh hook already sees what it filled in.
        didAddPickerObjectForTranObject(entry, tranObject);
        refreshPickerObjectForTranObject(entry, tranObject);
        out.append(entry);
    }
    return out;
}

bool TransactionMenuListMethods::refreshBottomMenuListArrayForTranObject(const ModelDataPickerObjectList& entries,
                                                                         TransactionsObject* tranObject)
{
    bool changed = false;
    for (const auto& entry : entries) {
        // The loop does not stop at the first change, since the remaining entries need their
        // refresh too.
        if (entry && refreshPickerObjectForTranObject(entry, tranObject))
            changed = true;
    }
    return changed;
}

void TransactionMenuListMethods::didAddPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                                 TransactionsObject* tranObject)
{
    Q_UNUSED(entry);
    Q_UNUSED(tranObject);
}

bool TransactionMenuListMethods::refreshPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                                  TransactionsObject* tranObject)
{
    // The entry must not be null; both callers check that before they call.
    const int codeid = entry->codeid();
    if (codeid != Park && codeid != Discard)
        return false;
    // An object whose dt() is null counts as no document.
    const bool hasDocument = tranObject && tranObject->dt();
    const std::optional<int> before = entry->isProtected();
    entry->setIsProtected(hasDocument ? 0 : 1);
    // Compares the flag before and after. Going from 1 to 0 answers true, and a repeat with the
    // same document answers false. A flag that was still unset counts as a change, even when it
    // becomes 0.
    return before != entry->isProtected();
}
