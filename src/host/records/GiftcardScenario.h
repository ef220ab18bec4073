#pragma once

#include "db/PersistentRecord.h"

// A gift-card scenario: a store that names one sells gift cards (the gift-card documents and the sale
// screen's gift-card entry); `allows_redeem` lets its sales be paid with them.
class GiftcardScenario : public PersistentRecord {
    TAMEIO_RECORD(GiftcardScenario)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(allows_redeem, setAllows_redeem)
    TAMEIO_TEXT(payway_redeem, setPayway_redeem)

    // The scenario the logged-in store names; nullptr when it names none or an unknown one.
    static std::shared_ptr<GiftcardScenario> storeGiftcardScenario();
    // Gift cards are on when the logged-in store has a scenario.
    static bool isGiftCardModuleActive();
    // Sales may be paid with gift cards.
    static bool isGiftcardRedeemModuleActive();
    // The payment way a redemption is paid with: the scenario's, else the first active gift-card way
    // (type 3); empty when there is none.
    static QString redeemPaywayCode();
};
