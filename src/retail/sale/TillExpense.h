#pragma once

class TransactionsObject;

// A till expense: a register document whose lines are variables and whose payment goes out of the till (its
// payment document type has a negative sign). No sale: no items, no customer, no discount, no change.
bool isTillExpense(const TransactionsObject* tran);
