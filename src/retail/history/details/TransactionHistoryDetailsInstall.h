#pragma once

// Makes the history lists open their documents in the details screen (the sales history in its subclass,
// whose delegate is the screen that opened the list).
void installTransactionHistoryDetails();
