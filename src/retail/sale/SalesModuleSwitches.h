#pragma once

// Modules the sale screen offers only when they are installed.
#include "retail/sale/customer/CustomerLoyalMethods.h"

class GiftcardScenario {
public:
    static bool isGiftCardModuleActive() { return false; }
};
