#pragma once

// Modules the sale screen offers only when they are installed: customer loyalty (its own methods) and gift
// cards (by the store's scenario).
#include "records/GiftcardScenario.h"
#include "retail/sale/customer/CustomerLoyalMethods.h"
