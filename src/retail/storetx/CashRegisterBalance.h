#pragma once

#include "concurrent/BackgroundWorkResult.h"
#include "core/Error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The live cash balance of one register as the back office tells it, asked off the GUI thread.
struct CashRegisterBalanceAnswer {
    QString cashRegister;
    std::optional<double> balance;
    std::optional<double> initialValue;
    // The back office was reached but failed to answer (a query error or a time-out): worth telling the
    // user that the balance is unavailable. An unreachable or unconfigured back office, or an answer
    // without the register, is not: the form simply shows no balance.
    bool unavailable = false;
    Error error;
};

namespace CashRegisterBalance {

// The cash payment-way type the balance is asked for.
inline const QString CashPaywayType = QStringLiteral("1");

// Asks now and waits (bounded by the back office's time-out); any thread.
CashRegisterBalanceAnswer fetch(const QString& cashRegister);
// Asks on a pool thread; `done` runs on `context`'s thread afterwards, never when `context` is gone.
void fetchAsync(const QString& cashRegister, QObject* context,
                std::function<void(BackgroundResult<CashRegisterBalanceAnswer>)> done);
// Whether a failed balance call is worth a notice (see CashRegisterBalanceAnswer::unavailable).
bool isWorthTelling(const Error& error);

} // namespace CashRegisterBalance
