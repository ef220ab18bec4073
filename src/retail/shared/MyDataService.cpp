/*
 * Loads service records by code, straight from storage or through the class cache, and tells
 * whether a list of document codes uses such a service. The two history checks pass their own code
 * list to one shared loop over the print setups.
 */
#include "retail/shared/MyDataService.h"

#include "records/DocumentSetup.h"
#include "retail/shared/DocumentPrintSetup.h"

TAMEIO_DEFINE_RECORD(MyDataService, {.table = "mydata_service", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<MyDataService> MyDataService::initWithCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return loadWithKey({code});
}

std::shared_ptr<MyDataService> MyDataService::cachedMyDataService(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

bool MyDataService::isMyDataServiceEnabledForDoccodesArray(const QStringList& doccodes)
{
    for (const QString& doccode : doccodes) {
        const auto setup = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(doccode);
        // A code without a print setup counts as one without a service, and an empty list gives
        // false.
        if (setup && !setup->mydata_service().isEmpty())
            return true;
    }
    return false;
}

bool MyDataService::isMyDataEnabledForSalesHistory()
{
    return isMyDataServiceEnabledForDoccodesArray(DocumentSetup::salesTranDoccodesArray());
}

bool MyDataService::isMyDataEnabledForStoreHistory()
{
    return isMyDataServiceEnabledForDoccodesArray(DocumentSetup::otherTranDoccodesArray());
}
