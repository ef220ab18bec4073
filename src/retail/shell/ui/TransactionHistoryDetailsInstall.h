#pragma once

// Makes the history lists open their documents in the details screen (the sales history in its subclass,
// whose delegate is the screen that opened the list), the details print through the preview and open
// variable lines in their editor, and a goods receipt open the documents it made in the details.
void installTransactionHistoryDetails();
