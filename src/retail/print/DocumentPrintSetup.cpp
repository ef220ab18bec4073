/*
 * Defines the record of table document_print_setup and finds one row for the current store and
 * register through the class cache.
 */
#include "retail/print/DocumentPrintSetup.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"

TAMEIO_DEFINE_RECORD(DocumentPrintSetup, {.table = "document_print_setup",
                                          .primaryKey = {"store", "cash_register", "doccode"},
                                          .notNull = {"store", "cash_register", "doccode"}})

std::shared_ptr<DocumentPrintSetup> DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(const QString& doccode)
{
    if (doccode.isEmpty())
        return nullptr;
    // The values stand in the order of primaryKey above: store, cash register, doccode.
    return cachedModelForPrimaryKeyValue(
        {Globals::sharedSingletonInstance().storeCode(), GlobalsDelegateObject::cashRegisterCode(), doccode});
}
