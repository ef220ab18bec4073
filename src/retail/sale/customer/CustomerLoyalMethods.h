#pragma once

// The customer-loyalty module: on for the stores whose `loyalty_active` is 1.
class CustomerLoyalMethods {
public:
    // The logged-in store has loyalty on.
    static bool isCustomerLoyalModuleActive();
};
