#pragma once

#include "db/PersistentRecord.h"

// A store with its settings (synchronised master data).
class Store : public PersistentRecord {
    TAMEIO_RECORD(Store)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(company, setCompany)
    TAMEIO_TEXT(address, setAddress)
    TAMEIO_TEXT(city, setCity)
    TAMEIO_TEXT(district, setDistrict)
    TAMEIO_TEXT(country, setCountry)
    TAMEIO_TEXT(phone, setPhone)
    TAMEIO_TEXT(latitude, setLatitude)
    TAMEIO_TEXT(longitude, setLongitude)
    TAMEIO_TEXT(mydata_code, setMydata_code)
    TAMEIO_TEXT(def_customer, setDef_customer)
    TAMEIO_INT(req_pass_iuser, setReq_pass_iuser)
    TAMEIO_TEXT(receipt_policy_scenario, setReceipt_policy_scenario)
    TAMEIO_TEXT(document_relative_scenario, setDocument_relative_scenario)
    TAMEIO_TEXT(voucher_scenario, setVoucher_scenario)
    TAMEIO_TEXT(changecard_scenario, setChangecard_scenario)
    TAMEIO_TEXT(giftcard_scenario, setGiftcard_scenario)
    TAMEIO_TEXT(print_server_url, setPrint_server_url)
    TAMEIO_INT(active, setActive)

    // The cached store of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Store> getCachedStore(const QString& code);
    // The store the user is logged into (`Globals` storeCode), cached.
    static std::shared_ptr<Store> loggedInStore();
    static std::shared_ptr<Store> getCachedCurrentLoggedInStore() { return loggedInStore(); }

    // The store's name, or its code when it has none; empty without a store.
    static QString getDescrForStore(const std::shared_ptr<Store>& store);
    static QString getDescrForStoreCode(const QString& code);
    // Street, city and district, those present, separated by ", ".
    static QString getFullAddressForStore(const std::shared_ptr<Store>& store);
};
