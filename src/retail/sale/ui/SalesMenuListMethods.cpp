/*
 * Builds the document-type catalogue and bottom-menu entries of the sale screen from the store's
 * setup and the document on screen. Three static caches, for catalogue, active menu ids and
 * shortcut ids, are filled on first request and looked up by store code; a change within the same
 * store shows after forgetCaches. The catalogue answers the label, colour and caption questions
 * and also supplies the children of the document chooser. The static entry points go through one
 * shared instance, so the overrides below take part when the base class builds or refreshes a
 * menu. Adding an entry gives it its children; refreshing then decides which of them can be
 * tapped.
 */
#include "retail/sale/ui/SalesMenuListMethods.h"

#include "core/GeneralAppSettingsPlist.h"
#include "core/Globals.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/VoucherScenario.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/sale/SalesModuleSwitches.h"
#include "transaction/TransactionsObject.h"

#include <QHash>

namespace {
// The key of all three caches: logging in to another store leads to a different slot, so the
// former store's lists stay unused rather than being cleared.
QString storeKey()
{
    return Globals::sharedSingletonInstance().storeCode();
}

// Handed out by reference so that callers fill it in place. The lists in it hold shared entry
// objects: changing an entry obtained from the catalogue changes it for every later reader.
QHash<QString, ModelDataPickerObjectList>& catalogueCache()
{
    static QHash<QString, ModelDataPickerObjectList> cache;
    return cache;
}

QHash<QString, QList<int>>& activeCache()
{
    static QHash<QString, QList<int>> cache;
    return cache;
}

QHash<QString, QList<int>>& shortcutCache()
{
    static QHash<QString, QList<int>> cache;
    return cache;
}

// The order of the tests matters: a return document without a payway doctype gets the completion
// caption, not the refund one.
QString paymentCaptionForDocument(const std::shared_ptr<Document>& document)
{
    if (!document || document->payway_doctype().isEmpty())
        return QStringLiteral("labelTransactionCompleteButton");
    if (document->isReturn())
        return QStringLiteral("labelTransactionRefundButton");
    return QStringLiteral("labelTransactionPaymentButton");
}

// Names are in lower case because the lookup lowers the setting's key first. The numbers are
// compared with the active menu ids, so they must stay equal to those ids. Zero must stay free, as
// the lookup uses it for an unknown name.
const QHash<QString, int>& shortcutNames()
{
    static const QHash<QString, int> names{
        {QStringLiteral("documents"), 1}, {QStringLiteral("giftcards"), 2}, {QStringLiteral("vouchers"), 3},
        {QStringLiteral("loyalties"), 5}, {QStringLiteral("history"), 6},   {QStringLiteral("park"), 7},
        {QStringLiteral("unpark"), 8},    {QStringLiteral("discard"), 9},
    };
    return names;
}
} // namespace

SalesMenuListMethods& SalesMenuListMethods::instance()
{
    static SalesMenuListMethods methods;
    return methods;
}

// All three go together, since the shortcut ids are derived from the active ids and would
// otherwise outlive them.
void SalesMenuListMethods::forgetCaches()
{
    catalogueCache().clear();
    activeCache().clear();
    shortcutCache().clear();
}

// Builds the catalogue once per store, in the order of the table below, which is also the order of
// the chooser's children.
ModelDataPickerObjectList SalesMenuListMethods::docCodeModelDataPickerObjectsArray()
{
    const QString key = storeKey();
    auto& cache = catalogueCache();
    if (cache.contains(key))
        return cache.value(key);
    ModelDataPickerObjectList entries;
    if (const auto setup = DocumentSetup::cachedDocumentSetupForStore()) {
        const QList<std::tuple<QString, QString, QString>> keys{
            {setup->doccode_sales(), QStringLiteral("labelDocCodeSales"), QStringLiteral("salesReceiptBackgroundColor")},
            {setup->doccode_invoice(), QStringLiteral("labelDocCodeInvoice"), QStringLiteral("salesInvoiceBackgroundColor")},
            {setup->doccode_return(), QStringLiteral("labelDocCodeReturn"), QStringLiteral("salesReturnBackgroundColor")},
            {setup->doccode_order(), QStringLiteral("labelDocCodeOrder"), QStringLiteral("salesOrderBackgroundColor")},
            {setup->doccode_issue_giftcard(), QStringLiteral("labelDocCodeIssueGiftCard"),
             QStringLiteral("salesIssueGiftCardBackgroundColor")},
            {setup->doccode_return_giftcard(), QStringLiteral("labelDocCodeReturnGiftCard"),
             QStringLiteral("salesReturnGiftCardBackgroundColor")},
        };
        // A document type whose code is empty in the setup gets no entry, so the catalogue can
        // hold fewer than six.
        for (const auto& [code, label, color] : keys) {
            if (code.isEmpty())
                continue;
            auto entry = ModelDataPickerObject::create();
            entry->setCode(code);
            entry->setTranslationKey(label);
            entry->setImageBackgroundColorName(color);
            // The caption is worked out here and cached with the entry, so later changes to the
            // document record do not reach it.
            entry->setDescr(paymentCaptionForDocument(Document::cachedDocument(code)));
            entries.append(entry);
        }
    }
    cache.insert(key, entries);
    return entries;
}

QStringList SalesMenuListMethods::getSalesDocCodesArray()
{
    QStringList codes;
    for (const auto& entry : docCodeModelDataPickerObjectsArray())
        codes << entry->code();
    return codes;
}

// Both conditions must hold: the setup counts the code as a customer or gift-card one, and the
// catalogue lists it. If two types share a code, the first in catalogue order wins.
std::shared_ptr<ModelDataPickerObject> SalesMenuListMethods::getSalesModelDataPickerObjectForDocCode(const QString& doccode)
{
    if (!DocumentSetup::isCustomerTransactionDoccode(doccode) && !DocumentSetup::isGiftCardTransactionDoccode(doccode))
        return nullptr;
    for (const auto& entry : docCodeModelDataPickerObjectsArray()) {
        if (entry->code() == doccode)
            return entry;
    }
    return nullptr;
}

// For a catalogue code this gives a translation key; for another known document it gives the
// description itself, and for an unknown code an empty string.
QString SalesMenuListMethods::getTransalationKeyForDocCode(const QString& doccode)
{
    if (const auto entry = getSalesModelDataPickerObjectForDocCode(doccode))
        return entry->translationKey();
    // In the screen's language when the packet has it.
    return Document::cachedDocument(doccode) ? Document::getDescrForDocumentCode(doccode) : QString();
}

QString SalesMenuListMethods::getBackgroundColorNameForDocCode(const QString& doccode)
{
    if (const auto entry = getSalesModelDataPickerObjectForDocCode(doccode))
        return entry->imageBackgroundColorName();
    return QStringLiteral("storeTransactionsBackgroundColor");
}

// The catalogue's cached caption comes first; other codes have theirs worked out on each call by
// the same rule.
QString SalesMenuListMethods::getPaymentButtonDescrForDocCode(const QString& doccode)
{
    if (const auto entry = getSalesModelDataPickerObjectForDocCode(doccode))
        return entry->descr();
    return paymentCaptionForDocument(Document::cachedDocument(doccode));
}

// Starts from the full set and takes out the entries of modules that are switched off. The module
// switches are read once per store, then the cached answer holds.
QList<int> SalesMenuListMethods::getActiveBottomListCodeIdArrayForStore()
{
    const QString key = storeKey();
    auto& cache = activeCache();
    if (cache.contains(key))
        return cache.value(key);
    QList<int> ids{Documents, Giftcards, Vouchers, Loyalties, History, Park, Unpark, Discard};
    if (!CustomerLoyalMethods::isCustomerLoyalModuleActive())
        ids.removeAll(Loyalties);
    if (!VoucherScenario::isVoucherModuleActive())
        ids.removeAll(Vouchers);
    if (!GiftcardScenario::isGiftCardModuleActive())
        ids.removeAll(Giftcards);
    cache.insert(key, ids);
    return ids;
}

// Keeps the names whose flag is true, that are known and whose id is active, each id once. The map
// is sorted by key, capitals first: with "Park" and "documents" true and "history" false the
// answer is 7, 1. A setting that is no dictionary gives an empty map and so no shortcuts.
QList<int> SalesMenuListMethods::shortcutCodeIdsFromSetting(const QVariant& setting, const QList<int>& activeIds)
{
    QList<int> ids;
    const QVariantMap map = setting.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value().toBool())
            continue;
        const int id = shortcutNames().value(it.key().toLower(), 0);
        if (id && activeIds.contains(id) && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// The setting is filtered against the active ids, so a shortcut to a switched-off module is
// dropped even when the setting asks for it.
QList<int> SalesMenuListMethods::getBottomShortCutsCodeIdArray()
{
    const QString key = storeKey();
    auto& cache = shortcutCache();
    if (cache.contains(key))
        return cache.value(key);
    const QList<int> ids = shortcutCodeIdsFromSetting(
        GeneralAppSettingsPlist::getSettingValueForKeyCode(QStringLiteral("BottomMenuShortcuts"), false),
        getActiveBottomListCodeIdArrayForStore());
    cache.insert(key, ids);
    return ids;
}

// Each entry goes to one side and both sides keep the menu's order, whatever the order of the ids.
// With menu ids 1, 2, 6, 7 and shortcuts 7, 9 the bar gets 7 and the menu 1, 2, 6; with shortcut 9
// alone nothing matches and the menu stays whole. Either output may be null when the caller does
// not need it.
void SalesMenuListMethods::splitMenu(const ModelDataPickerObjectList& menu, const QList<int>& shortcutIds,
                                     ModelDataPickerObjectList* menuList, ModelDataPickerObjectList* shortcutList)
{
    ModelDataPickerObjectList shortcuts;
    ModelDataPickerObjectList rest;
    if (!menu.isEmpty() && !shortcutIds.isEmpty()) {
        for (const auto& entry : menu)
            (shortcutIds.contains(entry->codeid()) ? shortcuts : rest).append(entry);
    }
    if (shortcutList)
        *shortcutList = shortcuts;
    if (menuList)
        *menuList = shortcuts.isEmpty() ? menu : rest;
}

void SalesMenuListMethods::getForTranObject(TransactionsObject* tranObject, ModelDataPickerObjectList* bottomMenuListArray,
                                            ModelDataPickerObjectList* bottomShortcutsListArray)
{
    splitMenu(instance().getBottomMenuListArrayForTranObject(tranObject), getBottomShortCutsCodeIdArray(),
              bottomMenuListArray, bottomShortcutsListArray);
}

bool SalesMenuListMethods::refreshBottomMenuListArray(const ModelDataPickerObjectList& entries,
                                                      TransactionsObject* tranObject)
{
    return instance().refreshBottomMenuListArrayForTranObject(entries, tranObject);
}

// Gives the document chooser its children. An entry without a document header, or on a finalized
// document, gets none from here.
void SalesMenuListMethods::didAddPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                           TransactionsObject* tranObject)
{
    TransactionMenuListMethods::didAddPickerObjectForTranObject(entry, tranObject);
    if (entry->codeid() != Documents || !tranObject || !tranObject->dt() || tranObject->isFinalized())
        return;
    ModelDataPickerObjectList children;
    for (const QString& code : getSalesDocCodesArray()) {
        // New objects are made instead of using the catalogue's entries: refreshing sets
        // protection and a reason on each child, and on shared entries that would end up in the
        // cache.
        auto child = ModelDataPickerObject::create();
        child->setCodeid(Documents);
        child->setCode(code);
        child->setTranslationKey(getTransalationKeyForDocCode(code));
        child->setImageBackgroundColorName(getBackgroundColorNameForDocCode(code));
        children.append(child);
    }
    if (!children.isEmpty())
        entry->setModelDataPickerObjectsArray(children);
}

// The base refresh runs first for each entry; the chooser and the unpark entry then set their own
// state over it, and the rest return the base's answer.
bool SalesMenuListMethods::refreshPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                                            TransactionsObject* tranObject)
{
    const bool base = TransactionMenuListMethods::refreshPickerObjectForTranObject(entry, tranObject);
    const auto header = tranObject ? tranObject->dt() : nullptr;
    if (entry->codeid() == Documents) {
        const bool hasLines = tranObject && tranObject->totalTransactionItems() > 0;
        const QString current = header ? header->doccode() : QString();
        entry->setCode(current);
        entry->setTranslationKey(getTransalationKeyForDocCode(current));
        const auto children = entry->modelDataPickerObjectsArray();
        const bool giftCard = tranObject && tranObject->isGiftCardTransaction();
        // The whole chooser is locked when there is nothing to choose between, or when a gift-card
        // document already has lines. With fewer than two children, that reason is the one given.
        const bool whole = children.size() < 2 || (hasLines && giftCard);
        entry->setIsProtected(whole ? 1 : 0);
        // A faded entry carries the word a tap on it says (the translation key of why it takes no tap).
        entry->setObject(!whole ? QVariant()
                                : QVariant(children.size() < 2 ? QStringLiteral("messageDocumentTypeOnlyOne")
                                                               : QStringLiteral("messageGiftcardDocumentKeepsType")));
        if (!whole) {
            const auto setup = DocumentSetup::cachedDocumentSetupForStore();
            // Gift cards or vouchers belong to the document they were taken on: outside a sale or an
            // invoice no other code may take them along.
            const bool keepsModuleItems = tranObject && tranObject->hasSelectedModuleItems()
                && (!setup || (current != setup->doccode_sales() && current != setup->doccode_invoice()));
            // The first matching reason wins. On a sale with lines, the sale's own child is locked
            // as already on screen and both gift-card codes because they need an empty sale;
            // return and order stay open. Reasons are rewritten at each refresh, so a child opens
            // again once its obstacle is gone.
            for (const auto& child : children) {
                const QString code = child->code();
                QString why;
                if (code == current)
                    why = QStringLiteral("messageDocumentTypeOnScreen");
                else if (hasLines && setup
                         && (code == setup->doccode_issue_giftcard() || code == setup->doccode_return_giftcard()))
                    why = QStringLiteral("messageGiftcardDocumentNeedsEmptySale");
                else if (keepsModuleItems)
                    why = QStringLiteral("messageDocumentKeepsGiftcardsAndVouchers");
                child->setIsProtected(why.isEmpty() ? 0 : 1);
                child->setObject(why.isEmpty() ? QVariant() : QVariant(why));
            }
        }
        return true;
    }
    if (entry->codeid() == Unpark) {
        // The tile counts the other parked sales whatever is on screen (a sale that opened by itself among
        // them); it resumes one only once the sale on screen is empty.
        Error error;
        // Fetched anew at each refresh, with no cache, so the number follows sales parked or
        // resumed meanwhile.
        const auto parked = RetailTransactionsObject::fetchTempRetailSalesHistoryWithError(&error, header);
        entry->setObject(QVariant::fromValue(parked));
        entry->applyBubbleNumber(int(parked.size()));
        const bool saleOpen = tranObject && tranObject->totalTransactionItems() > 0;
        // The lock leaves the number alone: with three parked sales and a line on screen the entry
        // shows 3 but is protected.
        entry->setIsProtected(parked.isEmpty() || saleOpen ? 1 : 0);
        return true;
    }
    return base;
}
