#pragma once

// Fixed when the module is built, only read at run time.
// The cashier's own salesman attendance starts with the cashier's shift and closes when it ends.
inline constexpr bool SyncCashierAndSalesmanShift = true;
// The cashier's own salesman attendance is shown as a tile like any other, not in the cashier area.
inline constexpr bool CashierSalesmanShiftOnCashierView = false;
