/*
 * Asks the back office for a register's cash balance and sorts the outcome into figures, a failure
 * worth a notice, or nothing to show. fetch blocks its caller, and fetchAsync runs the same
 * function through BackgroundWork.
 */
#include "retail/storetx/CashRegisterBalance.h"

#include "concurrent/BackgroundWork.h"
#include "retail/shared/PosPerStore.h"
#include "sync/BackOfficeRequest.h"

namespace CashRegisterBalance {

bool isWorthTelling(const Error& error)
{
    if (!error)
        return false;
    // The time-out mark is tested before the message key, so a timed-out call is told even if its
    // key is one of the two quiet ones below.
    if (error.customInfoObject(BackOfficeTimedOutInfoKey).toBool())
        return true;
    const QString key = error.messageTranslationKey();
    return key != QLatin1String("alertMessageBackOfficeUnreachable")
           && key != QLatin1String("alertMessageBackOfficeNotConfigured");
}

CashRegisterBalanceAnswer fetch(const QString& cashRegister)
{
    CashRegisterBalanceAnswer answer;
    answer.cashRegister = cashRegister;
    if (cashRegister.isEmpty())
        return answer;
    Error error;
    const QMap<QString, PosPerStore::OnlineData> data =
        PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError({cashRegister}, CashPaywayType, &error);
    if (error) {
        answer.error = error;
        answer.unavailable = isWorthTelling(error);
        return answer;
    }
    // A register missing from the answer leaves both values empty, which differs from a balance of
    // 0.
    const auto it = data.constFind(cashRegister);
    if (it != data.constEnd()) {
        answer.balance = it->balance;
        answer.initialValue = it->initialValue;
    }
    return answer;
}

void fetchAsync(const QString& cashRegister, QObject* context,
                std::function<void(BackgroundResult<CashRegisterBalanceAnswer>)> done)
{
    BackgroundWork::run(context, [cashRegister] { return fetch(cashRegister); }, std::move(done));
}

} // namespace CashRegisterBalance
