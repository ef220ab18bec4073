#pragma once

// Makes every sale's finishing write book the card approvals its rows stand for (CardCharges::bookWithSale),
// and the sale ask its card charges of the money they hold (SaleCardMoney).
// Installed by the module's registration (CardChargesModule), and by a program of the records and rules alone
// that rings up sales; a second call changes nothing (twice would book each approval twice).
class CardChargesBooking {
public:
    static void install();
};
