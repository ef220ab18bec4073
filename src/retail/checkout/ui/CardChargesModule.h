#pragma once

// Plugs the card charges into the sale: every sale's finishing write books the approvals its rows stand for,
// the sale asks them about the money they hold, and what their owner has to tell the cashier shows over
// whatever screen is up (an answer of the terminal may come while no payment screen is open). Called by the
// module's registration, and by any program that rings up sales without it; a second call changes nothing.
class CardChargesModule {
public:
    static void install();
};
