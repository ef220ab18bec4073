#pragma once

#include <QString>

// Two users, one till: the register of this device may be open in the shift of another user than the one
// logged in (a manager logged in while the cashier's register is open). The name of that shift's cashier,
// or empty when the register is closed or the logged-in user is its cashier.
QString otherCashierNameOfOpenRegister();

// The name of the user whose cashier shift is on while the register is closed, when that is not the
// logged-in user; empty otherwise.
QString otherUserNameOfOpenShift();
