#pragma once

// Makes the cashier report's three cell classes known to the file preview under their class names (the
// report names them by the prefix "CashierResumeFilePreview"). Calling it again changes nothing.
void registerCashierResumeFilePreviewCellClasses();
