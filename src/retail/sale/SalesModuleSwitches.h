#pragma once

// Modules the sale screen offers only when they are installed. Neither has a source of its own yet,
// so both answer false; the customer-loyalty and gift-card work gives them one.
class CustomerLoyalMethods {
public:
    static bool isCustomerLoyalModuleActive() { return false; }
};

class GiftcardScenario {
public:
    static bool isGiftCardModuleActive() { return false; }
};
