#pragma once

#include "retail/checkout/SaleCardMoney.h"

// The cashier's notices that name the card charges a sale holds, beside the rules of that money.
class SaleCardNotices final : public SaleCardMoney {
public:
    // After a kill the newest parked sale of this device holding a card charge opens by itself, and its notice
    // names every parked sale holding one with its charges, the one on screen first.
    bool openParkedSaleHoldingMoney(SalesContainerViewController& screen) const override;
};
