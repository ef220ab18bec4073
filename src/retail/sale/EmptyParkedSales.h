#pragma once

#include "core/Error.h"

// A sale on screen with nothing in it is not parked: its screen drops it when it moves on or goes. A kill
// (or a power cut) gives the screen no chance, and the empty document stays among the parked ones. At the
// start, before any screen holds a document, such documents go: no line, no payment or gift-card, voucher
// or variable row, no card request or approval and no related document; anything else stays parked.
class EmptyParkedSales {
public:
    static bool dropWithError(Error* error);
};
