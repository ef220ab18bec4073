#pragma once

#include "ui/transaction/TransactionMenuListMethods.h"

#include <QStringList>

class TransactionsObject;

// The sale screen's fixed knowledge of its document types and its bottom menu: the catalogue of the
// store's six sale codes (label, colour, payment-button caption), the document chooser and the parked
// sales entries, and the split of the menu into the menu proper and the shortcut bar
// ("BottomMenuShortcuts" in the general settings). Its caches are kept per store code.
class SalesMenuListMethods : public TransactionMenuListMethods {
public:
    static ModelDataPickerObjectList docCodeModelDataPickerObjectsArray();
    static QStringList getSalesDocCodesArray();
    // The catalogue entry of a customer or gift-card code; nullptr otherwise.
    static std::shared_ptr<ModelDataPickerObject> getSalesModelDataPickerObjectForDocCode(const QString& doccode);
    static QString getTransalationKeyForDocCode(const QString& doccode);
    static QString getBackgroundColorNameForDocCode(const QString& doccode);
    static QString getPaymentButtonDescrForDocCode(const QString& doccode);
    static QList<int> getActiveBottomListCodeIdArrayForStore();
    static QList<int> getBottomShortCutsCodeIdArray();
    // The bottom menu of the document split into menu and shortcuts (both empty without shortcuts: then the
    // menu is the whole list).
    static void getForTranObject(TransactionsObject* tranObject, ModelDataPickerObjectList* bottomMenuListArray,
                                 ModelDataPickerObjectList* bottomShortcutsListArray);
    static bool refreshBottomMenuListArray(const ModelDataPickerObjectList& entries, TransactionsObject* tranObject);
    // Forgets the caches (a test that changes the store's setup, a new store logged in is handled by the key).
    static void forgetCaches();

    // Shortcut ids from a setting value (a dictionary of names to flags), among the active ids.
    static QList<int> shortcutCodeIdsFromSetting(const QVariant& setting, const QList<int>& activeIds);
    // The split of a menu by shortcut ids.
    static void splitMenu(const ModelDataPickerObjectList& menu, const QList<int>& shortcutIds,
                          ModelDataPickerObjectList* menuList, ModelDataPickerObjectList* shortcutList);

    QList<int> getActiveBottomListCodeIdArray() override { return getActiveBottomListCodeIdArrayForStore(); }

protected:
    void didAddPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                         TransactionsObject* tranObject) override;
    bool refreshPickerObjectForTranObject(const std::shared_ptr<ModelDataPickerObject>& entry,
                                          TransactionsObject* tranObject) override;

private:
    static SalesMenuListMethods& instance();
};
