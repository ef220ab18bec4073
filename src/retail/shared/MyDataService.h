#pragma once

#include "db/PersistentRecord.h"

// One e-invoicing service: the provider's REST endpoint, its API key and the issuer's VAT number
// (synchronised, read only). The key is sent in the request header and nowhere else: never logged,
// shown or copied into a trace.
class MyDataService : public PersistentRecord {
    TAMEIO_RECORD(MyDataService)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(apikey, setApikey)
    TAMEIO_TEXT(vatnumber, setVatnumber)
    TAMEIO_TEXT(url_rest_api, setUrl_rest_api)
    TAMEIO_TEXT(url_doc_identification, setUrl_doc_identification)
    TAMEIO_INT(debug_mode, setDebug_mode)

    // The stored service of a code; nullptr when it cannot be loaded.
    static std::shared_ptr<MyDataService> initWithCode(const QString& code);
    // From the class cache, loaded on first use. nullptr for an empty code (no query) or when no row loads;
    // a failed load is not cached, so the next call tries again.
    static std::shared_ptr<MyDataService> cachedMyDataService(const QString& code);

    // Whether the print setup of at least one of the codes names a service.
    static bool isMyDataServiceEnabledForDoccodesArray(const QStringList& doccodes);
    static bool isMyDataEnabledForSalesHistory();
    static bool isMyDataEnabledForStoreHistory();
};
