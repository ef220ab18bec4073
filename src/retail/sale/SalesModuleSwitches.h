#pragma once

#include "records/GiftcardScenario.h"

// Modules the sale screen offers only when they are installed. Customer loyalty has no source of its
// own yet, so it answers false; gift cards answer by the store's scenario (GiftcardScenario).
class CustomerLoyalMethods {
public:
    static bool isCustomerLoyalModuleActive() { return false; }
};
