#pragma once

#include <QString>

#include <memory>

class Payway;

// The way a payment screen's first row takes before the cashier picks one: the payment type's default way,
// unless that way pays only through a sheet of its own (a gift card needs its card and its balance, the
// active terminal's way its charge). A bare row of such a way would finish the sale as paid with nothing
// taken.
class DefaultPaymentWay {
public:
    // The default way of payment type `paywayDoctype` when it may stand as a bare row; nullptr otherwise.
    static std::shared_ptr<Payway> forBareRow(const QString& paywayDoctype);
    static bool mayBeBareRow(const Payway& payway);
};
