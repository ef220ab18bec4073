/*
 * Finds the settings of a store's cash registers and asks the back office for their live balances.
 * Single registers are read by store and register code, directly or through the class cache; lists
 * are queried from the table, two of them narrowed by the payment document type. The balance path
 * builds a procedure call, receives rows of text cells and turns them into a map by register code.
 * The session supplies the store and the device's register wherever the caller does not name them.
 */
#include "retail/shared/PosPerStore.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/NumberMethods.h"
#include "db/RecordQuery.h"
#include "records/PaywayDoctype.h"
#include "sync/CheckConnection.h"
#include "sync/JSON.h"
#include "sync/RemoteCell.h"

#include <QDate>

// The loads by key pass their values in this order, store first and then register; a change here
// must be made there too.
TAMEIO_DEFINE_RECORD(PosPerStore, {.table = "pos_per_store",
                                   .primaryKey = {"store", "cash_register"},
                                   .notNull = {"store", "cash_register"}})

namespace {

// Both ends of the active period are compared with midnight, not with the present moment: a period
// ending today at 00:00 still passes `>=` for the whole day.
QDateTime startOfToday()
{
    return QDate::currentDate().startOfDay();
}

void narrowByViewListPos(RecordQuery& q, const std::shared_ptr<PaywayDoctype>& doctype)
{
    // A missing document type or value counts as 0. Values other than 1 and 2 add no condition, so
    // the query keeps main registers and others alike.
    const qint64 view = doctype ? doctype->view_list_pos().value_or(0) : 0;
    if (view == 1)
        q.where(QStringLiteral("pos_per_store.is_main"), QStringLiteral("="), 1);
    else if (view == 2)
        q.where(QStringLiteral("pos_per_store.is_main"), QStringLiteral("="), 0);
}

// A number as the back office writes it; nothing for a text that is no number, which must not pass
// for a balance of 0.
std::optional<double> amountFromCell(const QString& value)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(withRoundedDouble(d)) : std::nullopt;
}

} // namespace

std::shared_ptr<PosPerStore> PosPerStore::initWithStoreAndCashRegister(const QString& store,
                                                                       const QString& cashRegister)
{
    if (store.isEmpty() || cashRegister.isEmpty())
        return nullptr;
    return loadWithKey({store, cashRegister});
}

std::shared_ptr<PosPerStore> PosPerStore::cachedPosPerStoreForCashRegister(const QString& store,
                                                                           const QString& cashRegister)
{
    if (store.isEmpty() || cashRegister.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({store, cashRegister});
}

std::shared_ptr<PosPerStore> PosPerStore::globalPosPerStore()
{
    // Without a store or a register code in the session the cached lookup gives nullptr, so
    // callers must test the result.
    return cachedPosPerStoreForCashRegister(Globals::sharedSingletonInstance().storeCode(),
                                            GlobalsDelegateObject::cashRegisterCode());
}

QList<std::shared_ptr<PosPerStore>> PosPerStore::fetchPosPerStore(const QString& store)
{
    // The test is for null, not for empty: the default argument stands for the logged-in store,
    // while a store code that is set but empty stays empty and ends at the next check.
    const QString code = store.isNull() ? Globals::sharedSingletonInstance().storeCode() : store;
    if (code.isEmpty())
        return {};
    return RecordQuery::initWithModel<PosPerStore>()
        .where(QStringLiteral("store"), QStringLiteral("="), code)
        .where(QStringLiteral("fdateactive"), QStringLiteral("<="), startOfToday())
        .where(QStringLiteral("tdateactive"), QStringLiteral(">="), startOfToday())
        .where(QStringLiteral("is_main"), QStringLiteral("="), 1)
        .orderBy(QStringLiteral("cash_register"))
        .queryAs<PosPerStore>();
}

QList<std::shared_ptr<PosPerStore>> PosPerStore::fetchStorePosPerStoreForTransferTransactionDoctype(
    const std::shared_ptr<PaywayDoctype>& doctype)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    if (store.isEmpty())
        return {};
    RecordQuery q = RecordQuery::initWithModel<PosPerStore>();
    // No active period is asked for here, unlike in the other two lists, so a register outside its
    // period is listed too.
    q.where(QStringLiteral("pos_per_store.store"), QStringLiteral("="), store)
        .where(QStringLiteral("pos_per_store.cash_register"), QStringLiteral("IS NOT"),
               GlobalsDelegateObject::cashRegisterCode());
    narrowByViewListPos(q, doctype);
    return q.orderBy(QStringLiteral("cash_register")).queryAs<PosPerStore>();
}

QList<std::shared_ptr<PosPerStore>> PosPerStore::fetchStorePosPerStoreForTransactionDoctype(
    const std::shared_ptr<PaywayDoctype>& doctype)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    if (store.isEmpty())
        return {};
    RecordQuery q = RecordQuery::initWithModel<PosPerStore>();
    // The block keeps the OR to its two conditions. Without it the device's register code alone
    // would let a row through, whatever its store or active period.
    q.where(QStringLiteral("pos_per_store.store"), QStringLiteral("="), store)
        .where(QStringLiteral("pos_per_store.fdateactive"), QStringLiteral("<="), startOfToday())
        .where(QStringLiteral("pos_per_store.tdateactive"), QStringLiteral(">="), startOfToday())
        .beginBlock()
        .where(QStringLiteral("pos_per_store.is_main"), QStringLiteral("="), 0)
        .where(QStringLiteral("pos_per_store.cash_register"), QStringLiteral("="),
               GlobalsDelegateObject::cashRegisterCode(), QStringLiteral("OR"))
        .endBlock();
    // This condition is added to the block above. View 1 therefore leaves just the device's own
    // register, and that only if it is a main one; view 2 leaves the registers that are not main.
    narrowByViewListPos(q, doctype);
    return q.orderBy(QStringLiteral("pos_per_store.cash_register")).queryAs<PosPerStore>();
}

QList<QStringList> PosPerStore::executeBalanceCashRegisterProcedureForCashRegisterArrayAndPaywayTypeWithError(
    const QStringList& cashRegisters, const QString& paywayType, Error* error)
{
    if (cashRegisters.isEmpty() || paywayType.isEmpty()
        || !CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl())
        return {};
    // Codes and type come from synchronised data: each goes into its N'...' literal quoted.
    const QString query = JSON::getQuerySyntaxForProcedure(QStringLiteral("spc_tavro_balance_cash_register"))
        + QStringLiteral(" ,@cash_registers = N'%1'").arg(JSON::quoteSqlLiteral(cashRegisters.join(QLatin1Char(','))))
        + QStringLiteral(" ,@type_payway = N'%1'").arg(JSON::quoteSqlLiteral(paywayType));
    // The register codes travel as one comma-separated text: "01" and "02" are sent as N'01,02'.
    return JSON::getStatementsForQuery(query, error);
}

QMap<QString, PosPerStore::OnlineData> PosPerStore::getOnlineDataForCashRegisterArrayAndPaywayTypeWithError(
    const QStringList& cashRegisters, const QString& paywayType, Error* error)
{
    QMap<QString, OnlineData> answer;
    Error callError;
    const QList<QStringList> rows =
        executeBalanceCashRegisterProcedureForCashRegisterArrayAndPaywayTypeWithError(cashRegisters, paywayType,
                                                                                      &callError);
    // The call reports into a local error, so the failure can be tested here whatever the caller
    // passed as `error`.
    if (callError) {
        setError(error, callError);
        return answer;
    }
    for (const QStringList& row : rows) {
        QString code;
        OnlineData data;
        // Cells are matched by name, so their order in the row does not matter. An unreadable or
        // empty cell is skipped and leaves its value missing, not 0.
        for (const QString& text : row) {
            const auto cell = RemoteCell::fromText(text);
            if (!cell || cell->value.isEmpty())
                continue;
            if (cell->name == QLatin1String("1"))
                code = cell->value;
            else if (cell->name == QLatin1String("2"))
                data.balance = amountFromCell(cell->value);
            else if (cell->name == QLatin1String("3"))
                data.initialValue = amountFromCell(cell->value);
        }
        // A row without a code has no key and is dropped; of two rows with the same code the later
        // one stays. Cells "1" = "01" and "2" = "12.50" give the entry "01" with balance 12.5 and
        // no initial value.
        if (!code.isEmpty())
            answer.insert(code, data);
    }
    return answer;
}
